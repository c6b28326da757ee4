#pragma once

#include "PixelSource.h"
#include "ScaledPart.h"

#include <QPoint>
#include <cstdint>
#include <memory>

class PdfReader;

// A PDF page as a picture's pixels at 96 pixels per inch, drawn by Poppler for the part asked only: the page is never
// drawn whole at that resolution unless that is asked. A copy of the whole page reduced for the preview is drawn at
// once, which also shows that the page can be drawn; other parts are drawn at the coarsest scale of 1 / 2^n that gives
// enough pixels, and the last part of each kind is kept for the next request. One thread at a time, as Poppler's
// documents are: made by a load in the background, then asked by the window.
class PdfPagePixels : public PixelSource {
public:
    // The least size of the reduced copy, where the page has that many pixels: the preview is 210 pixels wide and
    // about 300 high on the usual papers, either way round.
    static constexpr int PreviewSide = 300;

    // size: the page's pixels at 96 pixels per inch. Raises PictureError when the reduced copy cannot be drawn within
    // PdfReader::PageTimeLimit, or would exceed memoryLimit, which also bounds what is held later.
    PdfPagePixels(std::unique_ptr<PdfReader> reader, int pageIndex, QSize size, std::int64_t memoryLimit);
    ~PdfPagePixels() override;

    QSize Size() const override { return PictureSize; }
    // White where the page cannot be drawn in PdfReader::PageTimeLimit.
    QImage Pixels(const QRect& area) override;
    ScaledPixels Reduced(const QRect& area, const QSize& least) override;

    // The bytes of pixels held: the reduced copy and the parts kept.
    std::int64_t HeldBytes() const;
    // The scale of the reduced copy: 1 / ReducedDenominator().
    int ReducedDenominator() const { return Copy.Denominator; }

private:
    using Part = ScaledPart;

    // scaled, a rectangle of the page at the scale 1 / denominator, white beyond the page and where it cannot be
    // drawn in time (drawn then false); null when memory does not allow it.
    QImage Draw(int denominator, const QRect& scaled, bool& drawn) const;
    // kept, or, when it does not hold area at the scale 1 / denominator, kept replaced by a new part that holds area
    // and as much around it as grow (in pixels of the whole picture) adds on each side, or the whole rows of that when
    // asked, where memory allows; nothing where memory does not allow even area.
    const Part& PartHolding(const QRect& area, int denominator, int grow, bool wholeRows, Part& kept);

    std::unique_ptr<PdfReader> Reader;
    int PageIndex;
    QSize PictureSize;
    std::int64_t MemoryLimit;
    Part Copy;
    Part KeptFull;
    Part KeptScaled;
};
