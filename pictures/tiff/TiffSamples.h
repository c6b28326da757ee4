#pragma once

#include <QImage>
#include <cstdint>
#include <tiffio.h>

// Grey, palette, RGB and CMYK pictures whose samples libtiff's RGBA reader would round down to 8 bits too early or
// not read at all (more than 8 bits, signed or floating point, CMYK, an alpha sample), converted at full precision.

// The largest single buffer a read of a picture within memoryLimit may take besides its bitmap: twice the bitmap, as
// one strip of 16-bit RGBA samples needs.
std::int64_t TiffBufferLimit(std::int64_t memoryLimit);

// True when the open file's first page is such a picture.
bool HasFullPrecisionLayout(TIFF* tiff);

// Its pixels as stored (the orientation not applied), alpha composited over white, as RGB32. Raises PictureError.
QImage ReadFullPrecision(TIFF* tiff, std::int64_t memoryLimit);
