#include "ReducedCopies.h"

#include <algorithm>
#include <cstdint>

namespace {

// Pixels of a copy across (and down) for each of the target: the pixels that straddle target pixels blur the result
// by at most a quarter of one.
constexpr int PixelsPerTarget = 4;

// The four channels of a pixel, each in its own 16 bits, so that four pixels add without carrying into each other.
std::uint64_t Spread(std::uint32_t pixel) {
    const std::uint64_t value = pixel;
    return (value & 0x00FF00FFu) | ((value & 0xFF00FF00u) << 24);
}

// The mean of four spread pixels, rounded to the nearest, packed back into one.
std::uint32_t MeanOf(std::uint64_t sum) {
    constexpr std::uint64_t Half = 0x0002000200020002u;
    const std::uint64_t mean = ((sum + Half) >> 2) & 0x00FF00FF00FF00FFu;
    return static_cast<std::uint32_t>(mean | (mean >> 24));
}

// Half the width and height (rounded up) of an RGB32 image, each pixel the mean of the 2 x 2 it covers; an odd last
// column or row is averaged with itself.
QImage Halved(const QImage& image) {
    const int width = image.width(), height = image.height();
    QImage half((width + 1) / 2, (height + 1) / 2, QImage::Format_RGB32);
    if (half.isNull()) return half;
    const int pairs = width / 2;
    for (int y = 0; y < half.height(); ++y) {
        const auto* top = reinterpret_cast<const std::uint32_t*>(image.constScanLine(2 * y));
        const auto* bottom =
            reinterpret_cast<const std::uint32_t*>(image.constScanLine(std::min(2 * y + 1, height - 1)));
        auto* out = reinterpret_cast<std::uint32_t*>(half.scanLine(y));
        for (int x = 0; x < pairs; ++x)
            out[x] =
                MeanOf(Spread(top[2 * x]) + Spread(top[2 * x + 1]) + Spread(bottom[2 * x]) + Spread(bottom[2 * x + 1]));
        if (width % 2) out[pairs] = MeanOf(2 * (Spread(top[width - 1]) + Spread(bottom[width - 1])));
    }
    return half;
}

} // namespace

ScaledPixels ReducedCopies::Of(const QImage& picture, const QRect& area, const QSize& least) {
    // Each copy halves the area; the last one wanted still has PixelsPerTarget pixels for each of least.
    const int leastWidth = PixelsPerTarget * std::max(1, least.width());
    const int leastHeight = PixelsPerTarget * std::max(1, least.height());
    std::size_t wanted = 0;
    while ((area.width() >> (wanted + 1)) >= leastWidth && (area.height() >> (wanted + 1)) >= leastHeight)
        ++wanted;
    while (Copies.size() < wanted) {
        QImage half = Halved(Copies.empty() ? picture : Copies.back());
        // Without memory for it the reduction starts from the copy before.
        if (half.isNull()) break;
        Copies.push_back(std::move(half));
    }
    const std::size_t used = std::min(wanted, Copies.size());
    if (used == 0) return {picture, QRectF(area)};
    const double scale = 1.0 / (1 << used);
    return {Copies[used - 1],
            QRectF(area.left() * scale, area.top() * scale, area.width() * scale, area.height() * scale)};
}
