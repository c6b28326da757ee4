#pragma once

#include "BmpHeader.h"

#include <QImage>

// The pixels of a device-independent bitmap.
struct DibPixels {
    QImage Image;           // ARGB32; transparent where the file makes a pixel so or leaves it out
    bool UsesAlpha = false; // the bit-fields carry alpha and at least one pixel is not fully transparent
};

// Decodes the pixels that start at bitsOffset. Raises PictureError when uncompressed pixels are missing or
// compressed ones end before the picture does, and, before allocating, for a picture over memoryLimit.
DibPixels DecodeDibPixels(const DibHeader& header, const LittleEndianBytes& bytes, std::int64_t bitsOffset,
                          std::int64_t memoryLimit);
