#pragma once

#include "Canvas.h"
#include "QtPrinting.h"

#include <QImage>
#include <vector>

// A canvas that records every operation with the pen, brush and font in force, and paints fills, lines,
// rectangles and copies exactly into a raster so that tests can read pixels. Text metrics are fixed, so
// results do not depend on installed fonts: a character is half the font's height wide, and a font of
// height 0 is 12 pixels high.
class RecordingCanvas : public Canvas {
public:
    enum class OpKind { FillRect, Line, Rectangle, Ellipse, Polygon, TextOut, TextRect, CopyRect };

    struct Op {
        OpKind Kind;
        TRect Rect;   // FillRect, Rectangle, Ellipse, the clip of TextRect, the target of CopyRect
        TRect Source; // CopyRect
        int X = 0, Y = 0, X2 = 0, Y2 = 0;
        QString Text;
        TPen Pen;
        TBrush Brush;
        TFont Font;
        TScaleMode Mode = TScaleMode::smSmooth;
        std::vector<TPoint> Points; // Polygon
    };

    explicit RecordingCanvas(int width = 0, int height = 0, TColor background = clWhite);

    void FillRect(const TRect& rect) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(const TRect& rect) override;
    void Ellipse(const TRect& box) override;
    void Polygon(const std::vector<TPoint>& points) override;
    void TextOut(int x, int y, const QString& text) override;
    void TextRect(const TRect& clip, int x, int y, const QString& text) override;
    int TextWidth(const QString& text) override;
    int TextHeight(const QString& text) override;
    void CopyRect(const TRect& target, const Bitmap& bitmap, const TRect& source, TScaleMode mode) override;

    static int FontHeight(const TFont& font);
    static int CharWidth(const TFont& font);

    // The colour painted at (x, y), as a TColor (0x00BBGGRR); system colours are stored as they were given.
    TColor Pixel(int x, int y) const;
    std::vector<Op> OpsOf(OpKind kind) const;
    // The texts drawn by TextOut and TextRect, in order.
    QStringList Texts() const;
    void Clear() { Ops.clear(); }

    std::vector<Op> Ops;

private:
    Op Record(OpKind kind);
    void Paint(const TRect& rect, TColor color);

    int RasterWidth;
    int RasterHeight;
    std::vector<TColor> Raster;
};
