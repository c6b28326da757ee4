#include "AreaAverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// A source pixel and its share in one target pixel.
struct Share {
    int Pixel;
    float Weight;
};

// For each of count target pixels, the source pixels in [from, from + length) that it covers, and their shares.
std::vector<std::vector<Share>> Coverage(double from, double length, int count, int limit) {
    std::vector<std::vector<Share>> covers(count);
    const double step = length / count;
    for (int i = 0; i < count; ++i) {
        const double begin = from + i * step, end = std::min(from + (i + 1) * step, static_cast<double>(limit));
        for (int pixel = std::max(0, static_cast<int>(std::floor(begin))); pixel < end; ++pixel) {
            const double inside = std::min<double>(pixel + 1, end) - std::max<double>(pixel, begin);
            if (inside > 0) covers[i].push_back({pixel, static_cast<float>(inside)});
        }
    }
    return covers;
}

} // namespace

QImage AreaAveraged(const QImage& image, const QRectF& area, const QSize& size) {
    if (area.isEmpty() || size.isEmpty()) return {};
    QImage result(size, QImage::Format_RGB32);
    if (result.isNull()) return result;
    const auto across = Coverage(area.left(), area.width(), size.width(), image.width());
    const auto down = Coverage(area.top(), area.height(), size.height(), image.height());
    // What each target column covers of the image: less than its share of area at the image's edge.
    std::vector<float> columnWeights(size.width(), 0.0f);
    for (int x = 0; x < size.width(); ++x)
        for (const Share& column : across[x])
            columnWeights[x] += column.Weight;
    // The red, green and blue sums of one target row.
    std::vector<std::array<float, 3>> sums(size.width());
    for (int y = 0; y < size.height(); ++y) {
        std::fill(sums.begin(), sums.end(), std::array<float, 3>{});
        float rowWeight = 0;
        for (const Share& line : down[y]) {
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(line.Pixel));
            for (int x = 0; x < size.width(); ++x) {
                std::array<float, 3> sum{};
                for (const Share& column : across[x]) {
                    const QRgb pixel = pixels[column.Pixel];
                    sum[0] += column.Weight * qRed(pixel);
                    sum[1] += column.Weight * qGreen(pixel);
                    sum[2] += column.Weight * qBlue(pixel);
                }
                for (int c = 0; c < 3; ++c)
                    sums[x][c] += line.Weight * sum[c];
            }
            rowWeight += line.Weight;
        }
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const float weight = rowWeight * columnWeights[x];
            const auto channel = [&](int c) { return weight > 0 ? static_cast<int>(sums[x][c] / weight + 0.5f) : 255; };
            out[x] = qRgb(channel(0), channel(1), channel(2));
        }
    }
    return result;
}
