#include "PdfPagePixels.h"

#include "PdfReader.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr double PixelsPerInch = 96;

// The coarsest scale is 1 / MostDenominator: enough for the preview of a page hundreds of inches wide.
constexpr int MostDenominator = 256;

// The most pixels drawn beyond each side of a full-resolution request, kept for the requests that follow.
constexpr int MaxGrowth = 512;

// The most bytes of pixels drawn at once to serve later requests too: the whole page at the scale a preview asked
// for, since the next sheet will ask for the same; whole rows of the page otherwise, since the sheets of a row of the
// poster show the same rows.
constexpr std::int64_t ReuseBudget = std::int64_t{32} << 20;

std::int64_t BytesOf(const QSize& size) {
    return std::int64_t{4} * size.width() * size.height();
}

} // namespace

PdfPagePixels::PdfPagePixels(std::unique_ptr<PdfReader> reader, int pageIndex, QSize size, std::int64_t memoryLimit)
    : Reader(std::move(reader)), PageIndex(pageIndex), PictureSize(size), MemoryLimit(memoryLimit) {
    int denominator = 1;
    for (int candidate = MostDenominator; candidate > 1; candidate /= 2) {
        const QSize scaled = ScaledCover(QRect(QPoint(0, 0), size), candidate).size();
        if (scaled.width() >= std::min(size.width(), PreviewSide) &&
            scaled.height() >= std::min(size.height(), PreviewSide)) {
            denominator = candidate;
            break;
        }
    }
    bool drawn = false;
    QImage copy = Draw(denominator, ScaledCover(QRect(QPoint(0, 0), size), denominator), drawn);
    if (copy.isNull()) throw PictureError("the page's reduced copy is too large for the memory limit");
    if (!drawn) throw PictureError("the page cannot be drawn in the time allowed");
    Copy = {denominator, QPoint(0, 0), std::move(copy)};
}

PdfPagePixels::~PdfPagePixels() = default;

std::int64_t PdfPagePixels::HeldBytes() const {
    return Copy.Image.sizeInBytes() + KeptFull.Image.sizeInBytes() + KeptScaled.Image.sizeInBytes();
}

QImage PdfPagePixels::Draw(int denominator, const QRect& scaled, bool& drawn) const {
    drawn = false;
    // Poppler's own bitmap and its converted copy live beside the part while it is drawn.
    if (3 * BytesOf(scaled.size()) > MemoryLimit - HeldBytes()) return {};
    QImage image(scaled.size(), QImage::Format_RGB32);
    if (image.isNull()) return {};
    image.fill(Qt::white);
    const QRect inside = scaled.intersected(ScaledCover(QRect(QPoint(0, 0), PictureSize), denominator));
    if (inside.isEmpty()) return image;
    const double resolution = PixelsPerInch / denominator;
    const QImage part = Reader->Render(PageIndex, resolution, resolution, inside, PdfReader::PageTimeLimit);
    if (part.isNull()) return image;
    QPainter(&image).drawImage(inside.topLeft() - scaled.topLeft(), part);
    drawn = true;
    return image;
}

const PdfPagePixels::Part& PdfPagePixels::PartHolding(const QRect& area, int denominator, int grow, bool wholeRows,
                                                      Part& kept) {
    if (!kept.Holds(area).isEmpty()) return kept;
    kept = {};
    const QRect picture(QPoint(0, 0), PictureSize);
    const QRect grown = area.adjusted(-grow, -grow, grow, grow).intersected(picture);
    QRect rows(0, grown.top(), PictureSize.width(), grown.height());
    if (!wholeRows || BytesOf(ScaledCover(rows, denominator).size()) > ReuseBudget) rows = grown;
    for (const QRect& wanted : {rows, grown, area}) {
        const QRect scaled = ScaledCover(wanted, denominator);
        bool drawn = false;
        QImage image = Draw(denominator, scaled, drawn);
        if (!image.isNull()) {
            kept = {denominator, scaled.topLeft(), std::move(image)};
            break;
        }
        // Less around area may still fit in memory.
    }
    return kept;
}

QImage PdfPagePixels::Pixels(const QRect& area) {
    // Neighbouring requests (the magnifier moving by a millimetre) are served from the same part.
    const int grow = std::min(std::max(area.width(), area.height()) / 2, MaxGrowth);
    const Part& part = Copy.Denominator == 1 ? Copy : PartHolding(area, 1, grow, false, KeptFull);
    const QRectF place = part.Holds(area);
    return place.isEmpty() ? QImage() : part.Image.copy(place.toRect());
}

ScaledPixels PdfPagePixels::Reduced(const QRect& area, const QSize& least) {
    int denominator = 1;
    for (int candidate = MostDenominator; candidate > 1; candidate /= 2) {
        if (area.width() / candidate >= least.width() && area.height() / candidate >= least.height()) {
            denominator = candidate;
            break;
        }
    }
    if (denominator < Copy.Denominator &&
        BytesOf(ScaledCover(QRect(QPoint(0, 0), PictureSize), denominator).size()) <= ReuseBudget) {
        bool drawn = false;
        KeptScaled = {};
        QImage finer = Draw(denominator, ScaledCover(QRect(QPoint(0, 0), PictureSize), denominator), drawn);
        // A finer copy that could not be drawn would hide the coarser one that was.
        if (drawn) Copy = {denominator, QPoint(0, 0), std::move(finer)};
    }
    const Part& part = denominator >= Copy.Denominator ? Copy : PartHolding(area, denominator, 0, true, KeptScaled);
    return {part.Image, part.Holds(area)};
}
