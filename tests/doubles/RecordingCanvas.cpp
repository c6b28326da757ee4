/*
 * Each drawing call builds an Op stamped with the current pen, brush and font and appends it to
 * Ops. Fills, lines and rectangles also paint a raster of TColor values that Pixel reads back;
 * ellipses, polygons and copies are only recorded, and texts paint at most their clip. Text
 * measures come from the font height alone, so they are the same on any machine.
 */
#include "RecordingCanvas.h"

#include "Bitmap.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <limits>

// Negative sizes count as 0, giving an empty raster in which every pixel reads as clNone.
RecordingCanvas::RecordingCanvas(int width, int height, TColor background)
    : RasterWidth(width), RasterHeight(height),
      Raster(static_cast<std::size_t>(std::max(0, width) * std::max(0, height)), background) {}

RecordingCanvas::Op RecordingCanvas::Record(OpKind kind) {
    // Only the kind and the drawing state are filled in; each caller sets the geometry it needs
    // before pushing the op.
    Op op{kind, {}, {}, 0, 0, 0, 0, {}, Pen, Brush, Font, TScaleMode::smSmooth, {}};
    return op;
}

void RecordingCanvas::Paint(const TRect& rect, TColor color) {
    // Clips the rectangle to the raster, with right and bottom edges exclusive, so any part
    // outside is dropped without error.
    for (int y = std::max(0, rect.Top); y < std::min(RasterHeight, rect.Bottom); ++y)
        for (int x = std::max(0, rect.Left); x < std::min(RasterWidth, rect.Right); ++x)
            Raster[static_cast<std::size_t>(y * RasterWidth + x)] = color;
}

void RecordingCanvas::FillRect(const TRect& rect) {
    Op op = Record(OpKind::FillRect);
    op.Rect = rect;
    Ops.push_back(op);
    // Only a solid brush fills; other styles are recorded but leave the raster untouched.
    if (Brush.Style == TBrushStyle::bsSolid) Paint(rect, Brush.Color);
}

void RecordingCanvas::Line(int x1, int y1, int x2, int y2) {
    Op op = Record(OpKind::Line);
    op.X = x1, op.Y = y1, op.X2 = x2, op.Y2 = y2;
    Ops.push_back(op);
    // Exact for horizontal and vertical lines, which are all that the program draws; the end point is left out.
    if (y1 == y2)
        Paint({std::min(x1, x2 + 1), y1, std::max(x1 + 1, x2), y1 + 1}, Pen.Color);
    else if (x1 == x2)
        Paint({x1, std::min(y1, y2 + 1), x1 + 1, std::max(y1 + 1, y2)}, Pen.Color);
}

void RecordingCanvas::Rectangle(const TRect& rect) {
    Op op = Record(OpKind::Rectangle);
    op.Rect = rect;
    Ops.push_back(op);
    if (Brush.Style == TBrushStyle::bsSolid) Paint(rect, Brush.Color);
    // The pen draws a one-pixel frame on the inside edge of the rectangle, over the fill.
    Paint({rect.Left, rect.Top, rect.Right, rect.Top + 1}, Pen.Color);
    Paint({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, Pen.Color);
    Paint({rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, Pen.Color);
    Paint({rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, Pen.Color);
}

void RecordingCanvas::Ellipse(const TRect& box) {
    Op op = Record(OpKind::Ellipse);
    op.Rect = box;
    Ops.push_back(op);
}

void RecordingCanvas::Polygon(const std::vector<TPoint>& points) {
    Op op = Record(OpKind::Polygon);
    op.Points = points;
    Ops.push_back(op);
}

void RecordingCanvas::TextOut(int x, int y, const QString& text) {
    Op op = Record(OpKind::TextOut);
    op.X = x, op.Y = y, op.Text = text;
    Ops.push_back(op);
}

void RecordingCanvas::TextRect(const TRect& clip, int x, int y, const QString& text) {
    Op op = Record(OpKind::TextRect);
    op.Rect = clip, op.X = x, op.Y = y, op.Text = text;
    Ops.push_back(op);
    // Only the clip is filled with the brush; the glyphs themselves are not painted.
    if (Brush.Style == TBrushStyle::bsSolid) Paint(clip, Brush.Color);
}

int RecordingCanvas::FontHeight(const TFont& font) {
    // A negative height counts by its size, so -12 and 12 both give 12.
    return font.Height == 0 ? 12 : std::abs(font.Height);
}

int RecordingCanvas::CharWidth(const TFont& font) {
    // Height 12 gives 6; height 1 gives 1, never 0.
    return std::max(1, FontHeight(font) / 2);
}

int RecordingCanvas::TextWidth(const QString& text) {
    // Saturates as a real canvas's measure does, for the huge fonts a markup tag may ask for.
    return static_cast<int>(
        std::min<std::int64_t>(std::int64_t{text.size()} * CharWidth(Font), std::numeric_limits<int>::max()));
}

int RecordingCanvas::TextHeight(const QString&) {
    return FontHeight(Font);
}

void RecordingCanvas::CopyRect(const TRect& target, const Bitmap& bitmap, const TRect& source, TScaleMode mode) {
    // The bitmap is not read: only the target, the source and the scale mode are recorded.
    Op op = Record(OpKind::CopyRect);
    op.Rect = target, op.Source = source, op.Mode = mode;
    Ops.push_back(op);
    (void)bitmap;
}

TColor RecordingCanvas::Pixel(int x, int y) const {
    // Outside the raster, and so for every point of a canvas built with no size, the answer is
    // clNone.
    if (x < 0 || y < 0 || x >= RasterWidth || y >= RasterHeight) return clNone;
    return Raster[static_cast<std::size_t>(y * RasterWidth + x)];
}

std::vector<RecordingCanvas::Op> RecordingCanvas::OpsOf(OpKind kind) const {
    std::vector<Op> result;
    // Keeps the ops in the order they were drawn.
    std::copy_if(Ops.begin(), Ops.end(), std::back_inserter(result), [kind](const Op& op) { return op.Kind == kind; });
    return result;
}

QStringList RecordingCanvas::Texts() const {
    QStringList result;
    for (const Op& op : Ops)
        if (op.Kind == OpKind::TextOut || op.Kind == OpKind::TextRect) result << op.Text;
    return result;
}
