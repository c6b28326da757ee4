#pragma once

#include "PictureFile.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <cstdint>

class JpegRestartPoints;

// Loads a JPEG file held in memory. One of a single scan shown as stored (CanCopyJpegBlocks) is kept as its file (a
// HeldJpeg) and not decoded whole; any other is decoded into an RGB32 image turned upright as its Exif orientation
// asks, with the file kept beside it when printing may copy its blocks. Raises
// PictureError for a file that is damaged (a cut or corrupt scan included) or not supported (12-bit samples), and,
// before decompressing, for a picture whose pixels would exceed memoryLimit. Loaded for printing only, a held file's
// damaged scan is found later (see LoadFor).
LoadedPicture DecodeJpeg(const QByteArray& file, std::int64_t memoryLimit, LoadFor purpose = LoadFor::Showing);

// The size of a picture of size decoded at the scale 1 / denominator (1, 2, 4 or 8).
QSize ScaledJpegSize(const QSize& size, int denominator);

// The pixels inside area, a rectangle of the picture decoded at the scale 1 / denominator (1, 2, 4 or 8), as RGB32;
// only the rows and columns around area are decoded, and they equal those of a whole decode. For a file of 8-bit
// YCbCr or grey samples. Decoding starts at the last of restarts above area, when given, instead of the top; one that
// starts at the top records there the points it passes (see JpegRestartPoints). Raises PictureError when the file
// does not decode or when the pixels and libjpeg's buffers would exceed memoryLimit.
QImage DecodeJpegPart(const QByteArray& file, int denominator, const QRect& area, std::int64_t memoryLimit,
                      JpegRestartPoints* restarts = nullptr);
