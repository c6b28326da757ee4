#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Decodes the first page of a TIFF file held in memory with libtiff into an RGB32 image: every sample layout libtiff
// reads, turned upright by its orientation tag, alpha composited over white as the file's extra samples say.
// Raises PictureError for a damaged or unsupported file and, before its pixels are read, for a picture whose 32-bit
// bitmap would exceed memoryLimit (libtiff's own buffers are held to it too).
QImage DecodeTiff(const QByteArray& file, std::int64_t memoryLimit);
