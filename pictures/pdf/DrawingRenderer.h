#pragma once

#include "VectorDrawing.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <chrono>
#include <deque>
#include <memory>

class PdfReader;

// A drawing shown on screen: any part of the picture drawn from its vectors at the pixels it is shown at, never
// enlarged from the picture's bitmap.
class DrawingRenderer {
public:
    // The most pixels one part is drawn at; a larger part is left to the bitmap.
    static constexpr std::int64_t MostPixels = std::int64_t{4096} * 4096;

    // pictureSize: the picture's bitmap, whose pixels areas are given in. Raises PictureError when the drawing's
    // document cannot be read.
    DrawingRenderer(const VectorDrawing& drawing, QSize pictureSize);
    ~DrawingRenderer();

    // area (picture pixels, perhaps reaching beyond the picture) drawn at size pixels in RGB32, white beyond the
    // picture. A null image when it takes longer than timeLimit, cannot be drawn or is larger than MostPixels.
    QImage Render(const QRect& area, const QSize& size, std::chrono::milliseconds timeLimit) const;

private:
    // A part drawn lately: the preview and the magnifier ask for the same parts again as a sheet is shown twice.
    struct Drawn {
        QRect Area;
        QSize Size;
        QImage Image;
    };
    static constexpr std::size_t RecentParts = 2;

    QImage Draw(const QRect& area, const QSize& size, std::chrono::milliseconds timeLimit) const;

    std::unique_ptr<PdfReader> Reader;
    int PageIndex;
    QSizeF PageSize;
    QSize PictureSize;
    mutable std::deque<Drawn> Recent;
};
