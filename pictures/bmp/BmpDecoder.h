#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Decodes a BMP file held in memory into an RGB32 image, transparent parts white. Raises PictureError for a file
// that is damaged or not supported, and, before allocating, for a picture whose bitmap would exceed memoryLimit.
QImage DecodeBmp(const QByteArray& file, std::int64_t memoryLimit);
