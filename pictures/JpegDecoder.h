#pragma once

#include "PictureFile.h"

#include <QByteArray>
#include <cstdint>

// Decodes a JPEG file held in memory into an RGB32 image, turned upright as its Exif orientation asks, and keeps the
// file beside it when printing may copy its blocks (CanCopyJpegBlocks). Raises
// PictureError for a file that is damaged (a cut or corrupt scan included) or not supported (12-bit samples), and,
// before decompressing, for a picture whose bitmap would exceed memoryLimit.
LoadedPicture DecodeJpeg(const QByteArray& file, std::int64_t memoryLimit);
