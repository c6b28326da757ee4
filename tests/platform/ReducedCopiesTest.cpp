#include "Bitmap.h"
#include "QtCanvas.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <vector>

namespace {

// White with 4-px black lines every 48 px across and down: the detail a bilinear sample at a factor of 10 or more
// steps over.
QImage FineGrid(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int x = 21; x < width; x += 48)
        painter.fillRect(x, 0, 4, height, Qt::black);
    for (int y = 21; y < height; y += 48)
        painter.fillRect(0, y, width, 4, Qt::black);
    return image;
}

// Weights of the source pixels that target pixel i covers when count source pixels from first shrink to size.
std::vector<std::vector<std::pair<int, double>>> Coverage(int first, int count, int size) {
    std::vector<std::vector<std::pair<int, double>>> covers(size);
    const double step = static_cast<double>(count) / size;
    for (int i = 0; i < size; ++i) {
        const double from = first + i * step, to = first + (i + 1) * step;
        for (int s = static_cast<int>(std::floor(from)); s < to; ++s)
            covers[i].push_back({s, (std::min<double>(s + 1, to) - std::max<double>(s, from)) / step});
    }
    return covers;
}

// The red channel of source (a rectangle of image) averaged over the area each pixel of a w x h target covers.
std::vector<double> AreaAverage(const QImage& image, const QRect& source, int w, int h) {
    const auto across = Coverage(source.left(), source.width(), w);
    const auto down = Coverage(source.top(), source.height(), h);
    std::vector<double> result(static_cast<std::size_t>(w) * h, 0.0);
    for (int y = 0; y < h; ++y)
        for (const auto& [row, rowWeight] : down[y]) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
            for (int x = 0; x < w; ++x)
                for (const auto& [column, weight] : across[x])
                    result[static_cast<std::size_t>(y) * w + x] += rowWeight * weight * qRed(line[column]);
        }
    return result;
}

// The mean difference, of 255, between the red channel of shown and reference.
double MeanDifference(const QImage& shown, const std::vector<double>& reference) {
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            sum += std::abs(qRed(shown.pixel(x, y)) - reference[static_cast<std::size_t>(y) * shown.width() + x]);
    return sum / (static_cast<double>(shown.width()) * shown.height());
}

QImage SmoothCopy(const Bitmap& bitmap, const QRect& source, const QSize& size) {
    QImage shown(size, QImage::Format_RGB32);
    shown.fill(Qt::white);
    QtCanvas(&shown).CopyRect({0, 0, size.width(), size.height()}, bitmap,
                              {source.left(), source.top(), source.right() + 1, source.bottom() + 1},
                              TScaleMode::smSmooth);
    return shown;
}

struct Reduction {
    const char* Name;
    QSize Picture;
    QRect Source;
    QSize Target;
};

class FineDetail : public ::testing::TestWithParam<Reduction> {};

// A held JPEG's reduced decode lies 2.5 to 5.8 of 255 from the area average; a picture held whole does no worse.
TEST_P(FineDetail, ASmoothCopyStaysCloseToTheAreaAverage) {
    const Reduction& reduction = GetParam();
    Bitmap bitmap;
    bitmap.Assign(FineGrid(reduction.Picture.width(), reduction.Picture.height()));
    const QImage shown = SmoothCopy(bitmap, reduction.Source, reduction.Target);
    const double difference = MeanDifference(
        shown, AreaAverage(bitmap.Image(), reduction.Source, reduction.Target.width(), reduction.Target.height()));
    EXPECT_LT(difference, 4.0) << reduction.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Reductions, FineDetail,
    ::testing::Values(Reduction{"whole picture, factor 12.7", {2500, 2500}, {0, 0, 2500, 2500}, {197, 197}},
                      Reduction{"one sheet's share, factor 10.3", {3001, 2203}, {1237, 0, 1764, 2203}, {171, 214}},
                      Reduction{"odd picture to a few pixels", {1999, 1001}, {0, 0, 1999, 1001}, {37, 19}}),
    [](const auto& info) { return std::to_string(info.index); });

// The reduced copies follow the pixels: after drawing on the picture its preview shows the drawing.
TEST(ReducedCopies, DrawingOnThePictureReachesItsReduction) {
    Bitmap bitmap;
    bitmap.Assign(FineGrid(2400, 2400));
    const QRect whole(0, 0, 2400, 2400);
    ASSERT_NE(SmoothCopy(bitmap, whole, {100, 100}).pixel(50, 50), qRgb(0, 0, 0));
    bitmap.Canvas().Brush.Color = clBlack;
    bitmap.Canvas().FillRect({0, 0, 2400, 2400});
    EXPECT_EQ(SmoothCopy(bitmap, whole, {100, 100}).pixel(50, 50), qRgb(0, 0, 0));
    bitmap.Assign(FineGrid(1200, 1200));
    EXPECT_NE(SmoothCopy(bitmap, QRect(0, 0, 1200, 1200), {100, 100}).pixel(50, 50), qRgb(0, 0, 0));
}

} // namespace
