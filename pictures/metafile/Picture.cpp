/*
 * Sizes, allocates and finishes the decoder's raster picture. PictureSize rounds and bounds the
 * requested dimensions, WhitePicture allocates a white image of that size through
 * SharedPictureImage, and FinishPicture, called once drawing is done, makes every pixel opaque in
 * place.
 */
#include "Picture.h"

#include "Failure.h"
#include "SharedPicture.h"

#include <QRgb>
#include <cmath>
#include <new>
#include <stdexcept>

namespace {

// The largest side that cairo's image surfaces and Qt's raster engine draw.
constexpr double MaxSide = 32767;
constexpr double BytesPerPixel = 4;

} // namespace

QSize PictureSize(double width, double height, std::int64_t memoryLimit) {
    const double w = std::round(width);
    const double h = std::round(height);
    // Written as a negated test so that a NaN width or height, which fails both comparisons, also
    // counts as damaged.
    if (!(w >= 1 && h >= 1)) ThrowDamaged("the picture is smaller than a pixel");
    if (w > MaxSide || h > MaxSide) throw MetafileFailure(DecoderProtocol::TooLarge, "the picture is too wide or tall");
    // Computed in double, so the product cannot overflow; e.g. 10000 x 10000 pixels need
    // 400,000,000 bytes, which a 268,435,456-byte limit refuses.
    if (w * h * BytesPerPixel > static_cast<double>(memoryLimit))
        throw MetafileFailure(DecoderProtocol::TooLarge, "the picture exceeds the memory limit");
    return {static_cast<int>(w), static_cast<int>(h)};
}

QImage WhitePicture(QSize size, QImage::Format format) {
    try {
        QImage picture = SharedPictureImage(size, format);
        picture.fill(Qt::white);
        return picture;
    } catch (const std::bad_alloc&) {
        throw MetafileFailure(DecoderProtocol::TooLarge, "not enough memory for the picture");
    }
}

void FinishPicture(QImage& picture) {
    // A copy of the picture would never reach the program.
    if (!IsSharedPicture(picture)) throw std::logic_error("the picture left the shared memory");
    // Each scanline is walked as 32-bit QRgb words; setting the top byte makes alpha 0xff without
    // touching the colour bytes.
    for (int y = 0; y < picture.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            pixels[x] |= 0xff000000u;
    }
}
