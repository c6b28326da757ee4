#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Decodes the largest image of an icon file held in memory (of equal sizes, the one with most bits per pixel)
// into an RGB32 image, transparent parts white. Images may be bitmaps with an AND mask or alpha, or PNG. Sizes
// are taken from each image's own header, not from the directory. Raises PictureError for a damaged file and,
// before allocating, for a picture whose bitmap would exceed memoryLimit.
QImage DecodeIco(const QByteArray& file, std::int64_t memoryLimit);
