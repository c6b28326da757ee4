#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Decodes a GIF file held in memory with giflib into an RGB32 image of the file's canvas showing its first frame as a
// viewer shows it: every image block up to the first that is shown for a while (a delay), transparent pixels and the
// canvas outside the blocks white. Raises PictureError for a damaged or cut file, anywhere in it, and, before
// decoding, for a canvas whose 32-bit bitmap would exceed memoryLimit.
QImage DecodeGif(const QByteArray& file, std::int64_t memoryLimit);
