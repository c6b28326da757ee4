#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Decodes a JPEG file held in memory into an RGB32 image, turned upright as its Exif orientation asks. Raises
// PictureError for a file that is damaged (a cut or corrupt scan included) or not supported (12-bit samples), and,
// before decompressing, for a picture whose bitmap would exceed memoryLimit.
QImage DecodeJpeg(const QByteArray& file, std::int64_t memoryLimit);
