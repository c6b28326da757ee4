#include "AssemblyMap.h"

#include "Bitmap.h"
#include "JpegDecoder.h"
#include "JpegEncoder.h"
#include "PictureFile.h"
#include "SheetMarks.h"

#include <algorithm>

void AssemblyMap::Draw(Canvas& canvas, const Bitmap& picture) const {
    const TRect area{Page.Left + Margin, Page.Top + Margin + 2 * FontHeight, Page.Right - Margin, Page.Bottom - Margin};
    if (area.Width() <= 0 || area.Height() <= 0 || PosterWidth <= 0 || PosterHeight <= 0 || picture.Empty()) return;
    canvas.Font = TFont{QStringLiteral("MS Sans Serif"), -FontHeight, 0, clBlack};
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(area.Left, Page.Top + Margin, Title);

    const double scale =
        std::min(static_cast<double>(area.Width()) / PosterWidth, static_cast<double>(area.Height()) / PosterHeight);
    auto x = [&](int dots) { return area.Left + static_cast<int>(dots * scale); };
    auto y = [&](int dots) { return area.Top + static_cast<int>(dots * scale); };
    const TRect map{x(0), y(0), x(PosterWidth), y(PosterHeight)};
    // A reduced copy keeps the page small and quick to make: 50 pixels an inch show every sheet's part of the picture
    // well enough to find it, whatever the printer's resolution, and never more than the picture has.
    constexpr int PixelsPerInch = 50;
    const int dpi = std::max(1, DotsPerInch);
    const QSize least(std::clamp(map.Width() * PixelsPerInch / dpi, 1, picture.Width()),
                      std::clamp(map.Height() * PixelsPerInch / dpi, 1, picture.Height()));
    const QImage reduced =
        picture.Reduced(picture.Rect(), least).Image.scaled(least, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // As a JPEG, whose blocks the print document takes as they are: a fraction of the page's bytes.
    const QByteArray jpeg = EncodedJpeg(reduced, 85);
    QImage decoded;
    try {
        if (!jpeg.isEmpty()) decoded = DecodeJpegPart(jpeg, 1, reduced.rect(), PictureMemoryLimit());
    } catch (const PictureError&) {
        // The pixels go in as they are.
    }
    Bitmap small;
    if (decoded.isNull())
        small.Assign(reduced);
    else
        small.Assign(decoded, jpeg);
    canvas.CopyRect(map, small, {0, 0, small.Width(), small.Height()}, TScaleMode::smSmooth);

    const int font = std::max(1, FontHeight * 3 / 4);
    for (const Sheet& sheet : Sheets) {
        const TRect box{x(sheet.Poster.Left), y(sheet.Poster.Top), x(sheet.Poster.Right), y(sheet.Poster.Bottom)};
        if (!sheet.Printed) {
            canvas.Brush = {SheetMarks::HatchColor, TBrushStyle::bsSolid};
            canvas.FillRect(box);
        }
        canvas.Pen = {SheetMarks::MarkColor, TPenStyle::psSolid};
        canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.Rectangle(box);
        canvas.Font = TFont{QStringLiteral("MS Sans Serif"), -font, 0, clBlack};
        const int width = canvas.TextWidth(sheet.Name);
        if (width + 4 > box.Width() || font + 4 > box.Height()) continue;
        canvas.Brush = {clWhite, TBrushStyle::bsSolid};
        canvas.TextRect({box.Left + 2, box.Top + 2, box.Left + 2 + width, box.Top + 2 + font}, box.Left + 2,
                        box.Top + 2, sheet.Name);
    }
}
