#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Decodes a PNG file held in memory with libpng into an RGB32 image: the first image of the file, every colour type
// and depth, interlaced or not, turned upright by its Exif orientation. A colour key (tRNS) is matched at the file's
// own depth, transparency is composited over white at the file's precision and only then rounded to 8 bits; gamma
// and colour profiles are not applied. Raises PictureError for a damaged or cut file and, before decoding, for a
// picture whose 32-bit bitmap would exceed memoryLimit. Ancillary chunks other than the colour key are skipped
// unread, so one claiming far more than the file holds costs nothing before the file is found cut short.
QImage DecodePng(const QByteArray& file, std::int64_t memoryLimit);
