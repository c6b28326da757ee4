#include "HeldJpeg.h"

#include "JpegDecoder.h"
#include "JpegLib.h"
#include "PictureFile.h"

#include <algorithm>

namespace {

constexpr int Denominators[] = {8, 4, 2, 1};

// The most pixels decoded beyond each side of a full-resolution request, kept for the requests that follow.
constexpr int MaxGrowth = 512;

// The most bytes of pixels decoded at once to serve later requests too: whole rows of the picture for a preview,
// since the sheets of a row of the poster show the same rows; the whole picture at the scale a preview asked for,
// since the next sheet will ask for the same.
constexpr std::int64_t ReuseBudget = std::int64_t{64} << 20;

// A reduced copy at 1/4 of at most this many bytes is made instead of one at 1/8: the previews of a poster of many
// sheets need it, and making it at once saves decoding the file a second time.
constexpr std::int64_t SmallCopyBytes = std::int64_t{8} << 20;

std::int64_t BytesOf(const QSize& size) {
    return std::int64_t{4} * size.width() * size.height();
}

} // namespace

HeldJpeg::HeldJpeg(QByteArray file, std::int64_t memoryLimit, LoadFor purpose)
    : File(std::move(file)), MemoryLimit(memoryLimit) {
    {
        JpegDecompressor jpeg;
        if (!ReadJpegHeader(&jpeg, &File, memoryLimit)) throw PictureError(jpeg.Errors.Message);
        PictureSize = QSize(static_cast<int>(jpeg.Info.image_width), static_cast<int>(jpeg.Info.image_height));
        Restarts = JpegRestartPoints(File, jpeg.Info);
    }
    for (int denominator : Denominators) {
        const QSize scaled = ScaledJpegSize(PictureSize, denominator);
        if (scaled.width() >= std::min(PictureSize.width(), PreviewSide) &&
            scaled.height() >= std::min(PictureSize.height(), PreviewSide)) {
            CopyDenominator = denominator;
            break;
        }
    }
    if (CopyDenominator == 8 && BytesOf(ScaledJpegSize(PictureSize, 4)) <= SmallCopyBytes) CopyDenominator = 4;
    if (purpose == LoadFor::Showing) MakeCopy();
}

void HeldJpeg::MakeCopy() {
    const QSize copySize = ScaledJpegSize(PictureSize, CopyDenominator);
    Copy = {CopyDenominator, QPoint(0, 0),
            DecodeJpegPart(File, CopyDenominator, QRect(QPoint(0, 0), copySize), MemoryLimit - HeldBytes(), &Restarts)};
}

const HeldJpeg::Part& HeldJpeg::ReducedCopy() {
    if (Copy.Image.isNull() && !CopyRefused) {
        try {
            MakeCopy();
        } catch (const PictureError&) {
            CopyRefused = true;
        }
    }
    return Copy;
}

void HeldJpeg::ReplaceCopy(int denominator) {
    const QRect whole(QPoint(0, 0), ScaledJpegSize(PictureSize, denominator));
    try {
        QImage finer = DecodeJpegPart(File, denominator, whole, MemoryLimit - HeldBytes(), &Restarts);
        Copy = {denominator, QPoint(0, 0), std::move(finer)};
        CopyDenominator = denominator;
        KeptScaled = {};
    } catch (const PictureError&) {
        // The coarser copy stays; the part asked for is decoded alone.
    }
}

std::int64_t HeldJpeg::HeldBytes() const {
    return File.size() + Copy.Image.sizeInBytes() + KeptFull.Image.sizeInBytes() + KeptScaled.Image.sizeInBytes();
}

const HeldJpeg::Part& HeldJpeg::PartHolding(const QRect& area, int denominator, int grow, bool wholeRows, Part& kept) {
    if (!kept.Holds(area).isEmpty()) return kept;
    kept = {};
    const QRect picture(QPoint(0, 0), PictureSize);
    const QRect grown = area.adjusted(-grow, -grow, grow, grow).intersected(picture);
    QRect rows(0, grown.top(), PictureSize.width(), grown.height());
    if (!wholeRows || BytesOf(rows.size()) > ReuseBudget) rows = grown;
    for (const QRect& wanted : {rows, grown, area}) {
        const QRect scaled = ScaledCover(wanted, denominator);
        try {
            kept = {denominator, scaled.topLeft(),
                    DecodeJpegPart(File, denominator, scaled, MemoryLimit - HeldBytes(), &Restarts)};
            return kept;
        } catch (const PictureError&) {
            // Less around area may still fit in memory.
        }
        if (wanted == area) break;
    }
    // White, when even that fits; else nothing.
    const QRect scaled = ScaledCover(area, denominator);
    if (std::int64_t{scaled.width()} * scaled.height() * 4 > MemoryLimit - HeldBytes()) return kept;
    kept = {denominator, scaled.topLeft(), QImage(scaled.size(), QImage::Format_RGB32)};
    kept.Image.fill(Qt::white);
    return kept;
}

QImage HeldJpeg::Pixels(const QRect& area) {
    // Neighbouring requests (the magnifier moving by a millimetre) are served from the same part.
    const int grow = std::min(std::max(area.width(), area.height()) / 2, MaxGrowth);
    // The magnifier's few pixels are decoded alone: from the point above them that is sooner than whole rows.
    const Part& part = CopyDenominator == 1 ? ReducedCopy() : PartHolding(area, 1, grow, false, KeptFull);
    return part.Image.copy(part.Holds(area).toRect());
}

ScaledPixels HeldJpeg::Reduced(const QRect& area, const QSize& least) {
    int denominator = 1;
    for (int candidate : Denominators) {
        if (area.width() / candidate >= least.width() && area.height() / candidate >= least.height()) {
            denominator = candidate;
            break;
        }
    }
    if (denominator < CopyDenominator && BytesOf(ScaledJpegSize(PictureSize, denominator)) <= ReuseBudget)
        ReplaceCopy(denominator);
    const Part& part =
        denominator >= CopyDenominator ? ReducedCopy() : PartHolding(area, denominator, 0, true, KeptScaled);
    return {part.Image, part.Holds(area)};
}
