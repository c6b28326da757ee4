#pragma once

#include "Color.h"

#include <QString>
#include <vector>

class Bitmap;

// Rectangles exclude their right and bottom edges: Width() == Right - Left.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

struct TPoint {
    int X = 0;
    int Y = 0;

    bool operator==(const TPoint&) const = default;
};

enum class TPenStyle { psSolid, psDot };
enum class TBrushStyle { bsSolid, bsClear };

enum TFontStyle : unsigned { fsBold = 1u, fsItalic = 2u, fsUnderline = 4u };
using TFontStyles = unsigned;

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = TPenStyle::psSolid;

    bool operator==(const TPen&) const = default;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;

    bool operator==(const TBrush&) const = default;
};

// Height in pixels: positive is the line height of the font, negative its character height without internal
// leading, 0 the default size.
struct TFont {
    QString Name = QStringLiteral("MS Sans Serif");
    int Height = 0;
    TFontStyles Style = 0;
    TColor Color = clWindowText;

    bool operator==(const TFont&) const = default;
};

// How a scaled copy resamples: smoothly (for reductions and for print) or pixel for pixel (the magnifier).
enum class TScaleMode { smSmooth, smNearest };

// A drawing surface. Pen, brush and font are plain state that each operation reads when it runs.
class Canvas {
public:
    virtual ~Canvas() = default;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    // Fills with the brush colour; a clear brush paints nothing.
    virtual void FillRect(const TRect& rect) = 0;
    // FillRect for each rectangle: a surface that sets up for each operation may do it once.
    virtual void FillRects(const std::vector<TRect>& rects) {
        for (const TRect& rect : rects)
            FillRect(rect);
    }
    // A one-pixel line in the pen colour; the end point is not drawn.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Outline with the pen over Left..Right-1, Top..Bottom-1; the inside filled unless the brush is clear.
    virtual void Rectangle(const TRect& rect) = 0;
    // Ellipse inscribed in the box: outline with the pen, inside with the brush.
    virtual void Ellipse(const TRect& box) = 0;
    // A closed shape through the points (pixel corners): inside with the brush, outline with the pen.
    virtual void Polygon(const std::vector<TPoint>& points) = 0;
    // Text with its top-left corner at (x, y); a solid brush paints the text's cell first.
    virtual void TextOut(int x, int y, const QString& text) = 0;
    // Text at (x, y) clipped to clip; a solid brush paints the whole clip rectangle first.
    virtual void TextRect(const TRect& clip, int x, int y, const QString& text) = 0;
    virtual int TextWidth(const QString& text) = 0;
    virtual int TextHeight(const QString& text) = 0;
    // Copies source (a rectangle of the bitmap) scaled to fill target.
    virtual void CopyRect(const TRect& target, const Bitmap& bitmap, const TRect& source, TScaleMode mode) = 0;
};
