#include "ZtGrid.h"

#include "QtCanvas.h"
#include "ZtGLib.h"
#include "ZtGridInternal.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>

using ztgrid::Narrow;

namespace {

// The selection range with its corners ordered, both ends included: from the anchor to the end, or the current
// cell alone when no range is being extended.
struct CellRange {
    int Left, Top, Right, Bottom;

    bool HasCol(int c) const { return Left <= c && c <= Right; }
    bool HasRow(int r) const { return Top <= r && r <= Bottom; }
};

CellRange SelectionRange(const TZtGrid& grid) {
    const TPoint anchor = grid.RangeAnchor();
    if (anchor == TPoint{-1, -1}) return {grid.Col(), grid.Row(), grid.Col(), grid.Row()};
    const TPoint end = grid.RangeEnd();
    return {std::min(anchor.X, end.X), std::min(anchor.Y, end.Y), std::max(anchor.X, end.X), std::max(anchor.Y, end.Y)};
}

// How a cell is drawn unless OnDrawCell says otherwise.
struct CellLook {
    TZtGridDrawModeSet Mode;
    TColor Pen;
    TColor Brush;
    bool HorzLines;
    bool VertLines;
};

// Headers in line with the selection stand out; under row select only the row headers do.
CellLook FixedLook(const TZtGrid& grid, int c, int r, const CellRange& range) {
    const TZtGridOptions options = grid.Options();
    const bool highlighted = (options & ztgoHighlighting) && ((range.HasCol(c) && !(options & ztgoRowSelect)) ||
                                                              (range.HasRow(r) && range.Top >= grid.FixedRowCount()));
    return {ztdmFixed, highlighted ? grid.BorderColor : grid.FixedGridColor,
            highlighted ? grid.HotColor : grid.FixedColor, bool(options & ztgoFixedHorzLine),
            bool(options & ztgoFixedVertLine)};
}

// Not const: OnPointToCell may supply the keys of the marks.
CellLook ScrolledLook(TZtGrid& grid, int c, int r) {
    const TZtGridOptions options = grid.Options();
    CellLook look{{}, grid.GridColor, grid.Color, bool(options & ztgoHorzLine), bool(options & ztgoVertLine)};
    const bool marked = grid.IsMarked({c, r}) || grid.IsMarked({-1, r});
    if (marked) {
        look.Mode |= ztdmMarked;
        look.Brush = grid.CheckedColor;
    }
    if (r == grid.Row() && (c == grid.Col() || (options & ztgoRowSelect))) {
        look.Mode |= ztdmFocused;
        look.Brush = marked ? grid.HotCheckedColor : grid.HotColor;
    }
    return look;
}

// Each cell owns its right pixel column and its bottom pixel row.
void DrawGridLines(Canvas& canvas, const TRect& cell, bool horz, bool vert) {
    if (horz) canvas.Line(cell.Left, cell.Bottom - 1, cell.Right, cell.Bottom - 1);
    if (vert) canvas.Line(cell.Right - 1, cell.Top, cell.Right - 1, cell.Bottom);
}

// The frame of the current cell lies over the lines of its left and upper neighbours. Under row select it runs
// around the whole row: its left edge only at the first scrolled column, its right edge only at the last column,
// and the lines between the cells keep the pen they were given.
void DrawFocusFrame(Canvas& canvas, const TZtGrid& grid, int c, const TRect& cell, bool vertLines) {
    const bool rowSelect = grid.Options() & ztgoRowSelect;
    const bool lastCol = c == grid.ColCount() - 1;
    if (!rowSelect || lastCol) canvas.Pen.Color = grid.BorderColor;
    if (!rowSelect || lastCol || vertLines) canvas.Line(cell.Right - 1, cell.Top, cell.Right - 1, cell.Bottom);
    canvas.Pen.Color = grid.BorderColor;
    if (!rowSelect || c == grid.FixedColCount()) canvas.Line(cell.Left - 1, cell.Top, cell.Left - 1, cell.Bottom);
    canvas.Line(cell.Left - 1, cell.Top - 1, cell.Right, cell.Top - 1);
    canvas.Line(cell.Left - 1, cell.Bottom - 1, cell.Right, cell.Bottom - 1);
}

// Two pixels wide, half of it over the neighbours' lines.
void DrawRangeOutline(Canvas& canvas, const TZtGrid& grid, int c, int r, const TRect& cell, const CellRange& range) {
    canvas.Brush = {grid.RangeBorderColor, TBrushStyle::bsSolid};
    if (range.HasRow(r)) {
        if (c == range.Left) canvas.FillRect({cell.Left - 1, cell.Top, cell.Left + 1, cell.Bottom});
        if (c == range.Right) canvas.FillRect({cell.Right - 2, cell.Top, cell.Right, cell.Bottom});
    }
    if (range.HasCol(c)) {
        if (r == range.Top) canvas.FillRect({cell.Left - 1, cell.Top - 1, cell.Right, cell.Top + 1});
        if (r == range.Bottom) canvas.FillRect({cell.Left - 1, cell.Bottom - 2, cell.Right, cell.Bottom});
    }
}

// Calls draw for the fixed lines, then for the scrolled ones from the first shown, while pos (which draw advances)
// stays below end.
template <class Draw> void ForEachShown(const TZtGridAxis& axis, const int& pos, int end, Draw draw) {
    for (int i = 0; i < axis.Fixed && pos < end; ++i)
        draw(i);
    for (int i = axis.First; i < axis.Count && pos < end; ++i)
        draw(i);
}

} // namespace

// Drawn off screen onto a buffer of the background colour and shown in one step, so nothing flickers and pixels
// that no step paints show Color.
void TZtGrid::paintEvent(QPaintEvent* event) {
    MessageWindow<QFrame>::paintEvent(event);
    const QRect client = ClientRect();
    if (client.isEmpty()) return;
    const qreal ratio = devicePixelRatio();
    QImage buffer(client.size() * ratio, QImage::Format_RGB32);
    buffer.setDevicePixelRatio(ratio);
    buffer.fill(ToQColor(Color));
    QtCanvas canvas(&buffer);
    PaintTo(canvas);
    QPainter painter(this);
    painter.drawImage(client.topLeft(), buffer);
    // The grid with the keyboard focus, or its editor, shows it on its border: its cells look the same either way.
    const QWidget* focused = QApplication::focusWidget();
    if (frameWidth() > 0 && focused && (focused == this || isAncestorOf(focused))) {
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TZtGrid::PaintTo(Canvas& canvas) {
    canvas.Font = Font;
    if (OnBeginDraw) OnBeginDraw(this);
    const QRect client = ClientRect();
    int y = 0;
    ForEachShown(RowAxis, y, client.height(), [&](int r) { DrawRow(canvas, r, y); });
    if (y < client.height()) {
        canvas.Brush = {Color, TBrushStyle::bsSolid};
        const TRect below{0, y, client.width(), client.height()};
        bool handled = false;
        if (OnDrawRow) OnDrawRow(this, -1, below, handled);
        if (!handled) canvas.FillRect(below);
    }
    if (OnEndDraw) OnEndDraw(this);
}

void TZtGrid::DrawRow(Canvas& canvas, int ARow, int& y) {
    const int h = RowHeight(ARow);
    if (h <= 0) return;
    const int width = ClientRect().width();
    bool handled = false;
    if (OnDrawRow) OnDrawRow(this, ARow, {0, y, width, Narrow(std::int64_t{y} + h)}, handled);
    if (!handled) {
        int x = 0;
        ForEachShown(ColAxis, x, width, [&](int c) { DrawCell(canvas, c, ARow, x, y, h); });
        if (x < width) FillRowRest(canvas, ARow, {x + 1, y, width, Narrow(std::int64_t{y} + h + 1)});
    }
    y = Narrow(std::int64_t{y} + h);
}

// The area right of the last column; the pixel column next to the last cell is not part of it.
void TZtGrid::FillRowRest(Canvas& canvas, int ARow, const TRect& rect) {
    canvas.Brush = {Color, TBrushStyle::bsSolid};
    TZtGridDrawOperationSet operations = ztdoFill;
    if (OnDrawCell) OnDrawCell(this, -1, ARow, rect, {}, operations);
    if (operations & ztdoFill) canvas.FillRect(rect);
}

void TZtGrid::DrawCell(Canvas& canvas, int ACol, int ARow, int& x, int y, int h) {
    const int w = ColWidth(ACol);
    if (w <= 0) return;
    // Set anew for every cell, so that what a text's tags left does not reach the next one.
    canvas.Font = Font;
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    const CellRange range = SelectionRange(*this);
    const bool fixed = ACol < FixedColCount() || ARow < FixedRowCount();
    const CellLook look = fixed ? FixedLook(*this, ACol, ARow, range) : ScrolledLook(*this, ACol, ARow);
    canvas.Pen.Color = look.Pen;
    canvas.Brush.Color = look.Brush;
    const TRect cell{x, y, Narrow(std::int64_t{x} + w), Narrow(std::int64_t{y} + h)};
    TZtGridDrawOperationSet operations = ztdoFill | ztdoText | ztdoLines;
    if (OnDrawCell) OnDrawCell(this, ACol, ARow, cell, look.Mode, operations);
    if (operations & ztdoFill) canvas.FillRect(cell);
    if (operations & ztdoText) DrawCellText(canvas, ACol, ARow, cell);
    if (operations & ztdoLines) {
        if (look.Mode & ztdmFocused)
            DrawFocusFrame(canvas, *this, ACol, cell, look.VertLines);
        else
            DrawGridLines(canvas, cell, look.HorzLines, look.VertLines);
    }
    // The outline stays even when the handler took every step over.
    if (!fixed && (OptionSet & ztgoDrawFocusSelected)) DrawRangeOutline(canvas, *this, ACol, ARow, cell, range);
    x = cell.Right;
}

void TZtGrid::DrawCellText(Canvas& canvas, int ACol, int ARow, const TRect& cell) {
    QString text = GetCell(ACol, ARow);
    if (OnGetDrawValue) OnGetDrawValue(this, ACol, ARow, text);
    RenderParams params;
    text = SplitCellParams(text, params);
    // Whatever the tag says, the text keeps clear of the cell's lines.
    params.MarginLeft = 1;
    params.MarginTop = 0;
    params.MarginRight = 1;
    params.MarginBottom = 1;
    DrawMarkupText(canvas, {cell.Left, cell.Top, cell.Right - 1, cell.Bottom - 1}, text, nullptr,
                   ztgrid::ColumnAlignment(GetColParam(ACol)), ztvaCenter, WordWrapOn, &params);
}
