/*
 * Checks a bitmap's size against a memory limit before anything is allocated, then takes its
 * pixels from a replaceable allocator. By default that allocator gives each image new memory of
 * its own. FlattenOverWhite blends ARGB32 pixels over white in place and relabels the result as
 * RGB32.
 */
#include "PictureImages.h"

#include <limits>

namespace {

constexpr std::int64_t BytesPerPixel = 4;

QImage OwnImage(int width, int height, QImage::Format format) {
    return QImage(width, height, format);
}

// Set once, before any picture is decoded.
PictureAllocator Allocator = OwnImage;

} // namespace

void SetPictureAllocator(PictureAllocator allocator) {
    Allocator = allocator;
}

void CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t memoryLimit) {
    if (width <= 0 || height <= 0) throw PictureError("the picture has no pixels");
    // The limit is divided instead of width times height being multiplied, so no product can
    // overflow. With a 400-byte limit and a height of 10, 400 / 4 / 10 = 10, so a width of 11 is
    // refused.
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max() ||
        width > memoryLimit / BytesPerPixel / height)
        throw PictureError("the picture is too large for the memory limit");
}

QImage NewPictureImage(std::int64_t width, std::int64_t height, QImage::Format format, std::int64_t memoryLimit) {
    CheckPictureSize(width, height, memoryLimit);
    QImage image = Allocator(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull()) throw PictureError("not enough memory for the picture");
    return image;
}

QImage FlattenOverWhite(QImage image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            // The +127 rounds the division by 255. Alpha 0 gives 255 (white), alpha 255 leaves the
            // channel unchanged, and channel 100 at alpha 128 gives (12800 + 32385 + 127) / 255 =
            // 177.
            const int white = 255 * (255 - alpha);
            auto over = [&](int channel) { return (channel * alpha + white + 127) / 255; };
            row[x] = qRgb(over(qRed(row[x])), over(qGreen(row[x])), over(qBlue(row[x])));
        }
    }
    // qRgb already made every pixel opaque, so the bytes are kept and only the format changes.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}
