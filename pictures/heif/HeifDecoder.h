#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Decodes the primary image of a HEIF file (HEIC photos) held in memory with libheif into an RGB32 image, turned,
// mirrored and cropped as the file's own transformations say, transparent parts white. Raises PictureError for a
// damaged or unsupported file and, before decoding, for a picture whose bitmap would exceed memoryLimit, or any of
// the pictures it is built from (see HeifCanvases).
QImage DecodeHeif(const QByteArray& file, std::int64_t memoryLimit);
