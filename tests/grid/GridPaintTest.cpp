/*
 * Paints small grids into a recording canvas and checks what landed where: pixel colours for each
 * cell state, the mode set passed for each cell, the order of draw events, what draw handlers may
 * remove or change, and where cell texts go after markup. Every case builds a fresh PaintGrid and
 * paints it with Paint, whose canvas starts out Unpainted, so the tests can tell untouched pixels
 * from drawn ones. The last test goes through real window painting instead.
 */
#include "GridTestSupport.h"
#include "RecordingCanvas.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// The grids here have cells of 50 x 20 pixels in a client area of 200 x 100, one fixed column and one fixed row:
// columns at x 0, 50, 100 and rows at y 0, 20, 40, 60. The rest of each row starts right of x = 150, and the area
// below the rows at y = 80. The recording canvas measures a character as 6 pixels and a row of text as 12.

namespace {

// What a pixel shows when no step painted it.
constexpr TColor Unpainted = 0x123456;

// With the defaults this gives fixed column 0 and scrolled columns 1 and 2 at x 50 and 100, plus
// fixed row 0 and rows 1 to 3. The starting current cell, (1, 1), spans x 50..99 and y 20..39.
struct PaintGrid : SmallGrid<> {
    explicit PaintGrid(TZtGridOptions options = ztgoDefaultOptions, int cols = 3, int rows = 4)
        : SmallGrid(cols, rows) {
        grid.SetFixedColCount(1);
        grid.SetFixedRowCount(1);
        grid.SetOptions(options);
    }
};

// Every paint gets a new 200 x 100 canvas, so no pixel carries over between cases.
RecordingCanvas Paint(TZtGrid& grid) {
    RecordingCanvas canvas(200, 100, Unpainted);
    grid.PaintTo(canvas);
    return canvas;
}

// Formats "a,b". It names cells as col,row and also prints rectangle spans.
std::string Text(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

// Each cell's right and bottom pixel lines are drawn in the grid-line colour, so cell (0, 0) has
// its lines at x 49 and y 19. The current cell's frame also covers its left and upper neighbours'
// lines, at x 49 and y 19, but stops at x 99, so (100, 19) is still a header line.
TEST(GridPaint, StateColoursLinesFrameAndOutline) {
    const TZtGrid defaults;
    const TZtGridOptions plain = ztgoDefaultOptions;
    const TZtGridOptions rowSelect = plain | ztgoRowSelect;
    const TZtGridOptions highlighting = plain | ztgoHighlighting;
    const TZtGridOptions outlined = plain | ztgoDrawFocusSelected;
    const auto none = [](TZtGrid&) {};
    const auto moveTo22 = [](TZtGrid& g) { g.MoveTo({2, 2}, false, false); };
    const auto range11To22 = [](TZtGrid& g) {
        g.MoveTo({2, 2}, false, false);
        g.ExtendRange({1, 1});
    };
    const struct {
        const char* name;
        TZtGridOptions options;
        std::function<void(TZtGrid&)> setup;
        int x, y;
        TColor expected;
    } cases[] = {
        {"fixed cell", plain, none, 25, 10, defaults.FixedColor},
        {"fixed cell's bottom line", plain, none, 25, 19, defaults.FixedGridColor},
        {"fixed cell's right line", plain, none, 49, 10, defaults.FixedGridColor},
        {"scrolled cell", plain, none, 125, 50, defaults.Color},
        {"scrolled cell's bottom line", plain, none, 125, 59, defaults.GridColor},
        {"scrolled cell's right line", plain, none, 149, 50, defaults.GridColor},
        {"no horizontal lines", plain & ~ztgoHorzLine, none, 125, 59, defaults.Color},
        {"no fixed vertical lines", plain & ~ztgoFixedVertLine, none, 49, 10, defaults.FixedColor},
        {"current cell", plain, none, 75, 30, defaults.HotColor},
        {"frame over the left neighbour's line", plain, none, 49, 30, defaults.BorderColor},
        {"frame over the upper neighbour's line", plain, none, 75, 19, defaults.BorderColor},
        {"frame's right edge", plain, none, 99, 30, defaults.BorderColor},
        {"frame's bottom edge", plain, none, 75, 39, defaults.BorderColor},
        {"frame ends at its right edge", plain, none, 100, 19, defaults.FixedGridColor},
        {"pixel column next to the last cell", plain, none, 150, 30, Unpainted},
        {"rest of the row", plain, none, 151, 30, defaults.Color},
        {"rest of the row reaches the next row", plain, none, 199, 40, defaults.Color},
        {"below the last row", plain, none, 25, 90, defaults.Color},
        {"marked cell", plain,
         [](TZtGrid& g) {
             // Cell (2, 2) covers x 100..149 and y 40..59.
             g.Mark({2, 2}, false);
         },
         125, 50, defaults.CheckedColor},
        {"marked row, first column", plain,
         [](TZtGrid& g) {
             // Column -1 marks the whole row, so both scrolled cells of row 2 show the marked
             // colour.
             g.Mark({-1, 2}, false);
         },
         75, 50, defaults.CheckedColor},
        {"marked row, last column", plain,
         [](TZtGrid& g) {
             g.Mark({-1, 2}, false);
         },
         125, 50, defaults.CheckedColor},
        {"marked current cell", plain,
         [](TZtGrid& g) {
             // A mark on the current cell gives the combined hot-and-marked colour rather than
             // either one alone.
             g.Mark({1, 1}, false);
         },
         75, 30, defaults.HotCheckedColor},
        {"current cell in a marked row", plain,
         [](TZtGrid& g) {
             g.Mark({-1, 1}, false);
         },
         75, 30, defaults.HotCheckedColor},
        {"row select: the whole row is current", rowSelect, none, 125, 30, defaults.HotColor},
        {"row select: left edge at the first scrolled column", rowSelect, none, 49, 30, defaults.BorderColor},
        {"row select: the line between cells keeps the grid colour", rowSelect, none, 99, 30, defaults.GridColor},
        {"row select: right edge at the last column", rowSelect, none, 149, 30, defaults.BorderColor},
        {"row select: top edge along the row", rowSelect, none, 125, 19, defaults.BorderColor},
        {"highlighting: header of the current column", highlighting, moveTo22, 125, 10, defaults.HotColor},
        {"highlighting: its line", highlighting, moveTo22, 125, 19, defaults.BorderColor},
        {"highlighting: header of the current row", highlighting, moveTo22, 25, 50, defaults.HotColor},
        {"highlighting: other headers", highlighting, moveTo22, 75, 10, defaults.FixedColor},
        {"highlighting, row select: column headers stay", highlighting | ztgoRowSelect, moveTo22, 125, 10,
         defaults.FixedColor},
        {"highlighting, row select: row header", highlighting | ztgoRowSelect, moveTo22, 25, 50, defaults.HotColor},
        {"outline of the current cell, left", outlined, none, 50, 30, defaults.RangeBorderColor},
        {"outline over the left neighbour", outlined, none, 49, 30, defaults.RangeBorderColor},
        {"outline of the current cell, right", outlined, none, 98, 30, defaults.RangeBorderColor},
        {"outline of the current cell, top", outlined, none, 75, 20, defaults.RangeBorderColor},
        {"outline of the current cell, bottom", outlined, none, 75, 38, defaults.RangeBorderColor},
        {"inside the outline", outlined, none, 51, 30, defaults.HotColor},
        {"range: left edge in its second row", outlined, range11To22, 49, 50, defaults.RangeBorderColor},
        {"range: right edge in its first row", outlined, range11To22, 148, 30, defaults.RangeBorderColor},
        {"range: top edge in its second column", outlined, range11To22, 125, 19, defaults.RangeBorderColor},
        {"range: bottom edge in its first column", outlined, range11To22, 75, 58, defaults.RangeBorderColor},
        {"range: line between its cells", outlined, range11To22, 99, 30, defaults.GridColor},
        {"range: its cells are marked", outlined, range11To22, 75, 30, defaults.CheckedColor},
    };
    // Every case paints a new grid, so no setup leaks into the next case.
    for (const auto& c : cases) {
        PaintGrid g(c.options);
        c.setup(g.grid);
        EXPECT_EQ(Paint(g.grid).Pixel(c.x, c.y), c.expected) << c.name << " at " << Text(c.x, c.y);
    }
}

// Row 1 holds the fixed cell, the current cell (1, 1), the marked cell (2, 1) and the rest of the
// row as column -1. The rest of the row gets an empty mode set. Under row select the marked cell
// is focused as well.
TEST(GridPaint, ModeSetsTellTheStateOfEachCell) {
    const struct {
        const char* name;
        TZtGridOptions options;
        std::map<std::string, TZtGridDrawModeSet> expected; // cells of row 1 and the rest of row 1
    } cases[] = {
        {"plain", ztgoDefaultOptions, {{"0,1", ztdmFixed}, {"1,1", ztdmFocused}, {"2,1", ztdmMarked}, {"-1,1", {}}}},
        {"row select",
         ztgoDefaultOptions | ztgoRowSelect,
         {{"0,1", ztdmFixed}, {"1,1", ztdmFocused}, {"2,1", ztdmMarked | ztdmFocused}, {"-1,1", {}}}},
    };
    for (const auto& c : cases) {
        PaintGrid g(c.options);
        g.grid.Mark({2, 1}, false);
        std::map<std::string, TZtGridDrawModeSet> modes;
        g.grid.OnDrawCell = [&](TZtGrid*, int col, int row, const TRect&, TZtGridDrawModeSet mode,
                                TZtGridDrawOperationSet&) {
            // Only row 1 is kept, keyed by "col,row".
            if (row == 1) modes[Text(col, row)] = mode;
        };
        Paint(g.grid);
        EXPECT_EQ(modes, c.expected) << c.name;
    }
}

// Column 1 and row 1 have zero size, so they raise no events. Column 2 then sits at x 50..100, and
// the rest of each row starts at 101.
TEST(GridPaint, EventsComeInOrderAndSkipHiddenLines) {
    PaintGrid g(ztgoDefaultOptions, 3, 4);
    g.grid.SetColWidths("50;0;50");
    g.grid.SetRowHeights("20;0;20;20");
    std::vector<std::string> log;
    g.grid.OnBeginDraw = [&](TZtGrid*) { log.push_back("begin"); };
    g.grid.OnEndDraw = [&](TZtGrid*) { log.push_back("end"); };
    // The row rectangle is logged as top,bottom. Row -1 covers the area below the last row, y
    // 60..100.
    g.grid.OnDrawRow = [&](TZtGrid*, int row, const TRect& rect, bool& handled) {
        log.push_back("row " + std::to_string(row) + " " + Text(rect.Top, rect.Bottom));
        // Because row 3 is handled, it raises no cell or value events, and the grid paints nothing
        // in it.
        handled = row == 3; // the handler draws row 3 itself
    };
    g.grid.OnDrawCell = [&](TZtGrid*, int col, int row, const TRect& rect, TZtGridDrawModeSet,
                            TZtGridDrawOperationSet&) {
        log.push_back("cell " + Text(col, row) + " x " + Text(rect.Left, rect.Right));
    };
    g.grid.OnGetDrawValue = [&](TZtGrid*, int col, int row, QString&) { log.push_back("value " + Text(col, row)); };
    const RecordingCanvas canvas = Paint(g.grid);
    // Each cell raises its draw event and then its value event. The rest of a row, column -1, has
    // no value event.
    const std::vector<std::string> expected = {
        "begin",
        "row 0 0,20",
        "cell 0,0 x 0,50",
        "value 0,0",
        "cell 2,0 x 50,100",
        "value 2,0",
        "cell -1,0 x 101,200",
        "row 2 20,40",
        "cell 0,2 x 0,50",
        "value 0,2",
        "cell 2,2 x 50,100",
        "value 2,2",
        "cell -1,2 x 101,200",
        "row 3 40,60",
        "row -1 60,100",
        "end",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(canvas.Pixel(75, 50), Unpainted) << "a handled row is left to its handler";
}

TEST(GridPaint, DrawCellHandlerRemovesSteps) {
    PaintGrid g(ztgoDefaultOptions | ztgoDrawFocusSelected);
    // Row 0 is empty. The cells of rows 1 and 2 are separated by tabs.
    g.grid.Rows() = QStringList{"", "\tcurrent\tno text", "\tplain\tnothing"};
    g.grid.OnDrawCell = [](TZtGrid*, int col, int row, const TRect&, TZtGridDrawModeSet,
                           TZtGridDrawOperationSet& operations) {
        // Clearing the whole set skips fill, lines and text for (1, 1), (2, 2) and the rest of row
        // 1. The current cell's outline is still drawn.
        if ((col == 1 && row == 1) || (col == 2 && row == 2) || (col == -1 && row == 1)) operations = {};
        // For (2, 1) only the text step is removed, so its fill and line stay and "no text" is
        // never drawn.
        if (col == 2 && row == 1) operations &= ~TZtGridDrawOperationSet(ztdoText);
    };
    const TZtGrid defaults;
    const RecordingCanvas canvas = Paint(g.grid);
    EXPECT_EQ(canvas.Pixel(75, 30), Unpainted) << "the current cell is not filled";
    EXPECT_EQ(canvas.Pixel(50, 30), defaults.RangeBorderColor) << "but keeps its outline";
    EXPECT_EQ(canvas.Pixel(75, 20), defaults.RangeBorderColor) << "but keeps its outline";
    EXPECT_EQ(canvas.Pixel(125, 50), Unpainted) << "not filled";
    EXPECT_EQ(canvas.Pixel(149, 50), Unpainted) << "no right line";
    EXPECT_EQ(canvas.Pixel(125, 59), Unpainted) << "no bottom line";
    EXPECT_EQ(canvas.Pixel(125, 30), defaults.Color) << "the text step alone was removed";
    EXPECT_EQ(canvas.Pixel(149, 30), defaults.GridColor);
    EXPECT_EQ(canvas.Pixel(170, 30), Unpainted) << "the rest of the row is the handler's";
    EXPECT_EQ(canvas.Pixel(170, 50), defaults.Color);
    // "current" and "nothing" are gone too, so only (1, 2) draws its text.
    EXPECT_EQ(canvas.Texts(), QStringList{"plain"});
}

TEST(GridPaint, DrawCellHandlerGetsTheStateColoursAndMayChangeThem) {
    PaintGrid g;
    RecordingCanvas canvas(200, 100, Unpainted);
    // The handler paints into the same canvas the grid uses, so it sees the brush, pen and font
    // just set for cell (2, 2).
    g.grid.OnDrawCell = [&canvas, &g](TZtGrid*, int col, int row, const TRect&, TZtGridDrawModeSet,
                                      TZtGridDrawOperationSet&) {
        if (col != 2 || row != 2) return;
        EXPECT_EQ(canvas.Pen.Color, g.grid.GridColor);
        EXPECT_EQ(canvas.Brush.Color, g.grid.Color);
        EXPECT_EQ(canvas.Brush.Style, TBrushStyle::bsSolid);
        EXPECT_EQ(canvas.Font, g.grid.Font);
        // The brush change fills this cell and the pen change colours its right and bottom lines.
        // The next cell is set up from the grid's colours again.
        canvas.Brush.Color = clYellow;
        canvas.Pen.Color = clRed;
    };
    g.grid.PaintTo(canvas);
    EXPECT_EQ(canvas.Pixel(125, 50), clYellow);
    EXPECT_EQ(canvas.Pixel(149, 50), clRed);
    EXPECT_EQ(canvas.Pixel(125, 59), clRed);
    EXPECT_EQ(canvas.Pixel(125, 70), g.grid.Color) << "the next cell gets its own colours";
}

// One TextRect operation: the string, its clip rectangle, the point it starts at and the font in
// effect.
struct DrawnText {
    QString Text;
    TRect Clip;
    int X = 0;
    int Y = 0;
    TFont Font;
};

// Keeps the canvas's drawing order, which for one row is left to right.
std::vector<DrawnText> DrawnTexts(const RecordingCanvas& canvas) {
    std::vector<DrawnText> result;
    for (const auto& op : canvas.OpsOf(RecordingCanvas::OpKind::TextRect))
        result.push_back({op.Text, op.Rect, op.X, op.Y, op.Font});
    return result;
}

TEST(GridPaint, CellTextsGoThroughTheMarkupRenderer) {
    PaintGrid g(ztgoDefaultOptions, 4, 4);
    g.grid.SetColParams("L;R;C;W");
    g.grid.Font = TFont{QStringLiteral("Arial"), 0, 0, clBlue};
    // Row 1 has one text per column; the third carries a tag with cell parameters in front of
    // "ab".
    g.grid.Rows() = QStringList{"", "title\t12\t{$C BclYellow BW3}ab\tx"};
    const QStringList stored = g.grid.Rows();
    g.grid.OnGetDrawValue = [](TZtGrid*, int col, int row, QString& value) {
        if (col == 0 && row == 1) value = "{$FB CclRed}" + value;
    };
    const RecordingCanvas canvas = Paint(g.grid);
    const std::vector<DrawnText> texts = DrawnTexts(canvas);
    // Only the four non-empty cells of row 1 draw text.
    ASSERT_EQ(texts.size(), 4u);

    // Each text area is the cell less its line pixels and the margins 1, 0, 1, 1: x + 1 .. x + 48, y .. y + 18; a
    // row of text 12 pixels high is centred in it at y + 3.
    EXPECT_EQ(texts[0].Text, "title");
    // Cell x 0 plus the left margin 1 gives 1. Y is 20 + (18 - 12) / 2 = 23.
    EXPECT_EQ(texts[0].X, 1);
    EXPECT_EQ(texts[0].Y, 23);
    EXPECT_EQ(texts[0].Font.Color, clRed);
    EXPECT_EQ(texts[0].Font.Style, fsBold);

    EXPECT_EQ(texts[1].Text, "12");
    // The text area is x 51..98, 47 pixels wide. "12" is 2 * 6 = 12 pixels, so it starts at 51 +
    // 47 - 12 = 86.
    EXPECT_EQ(texts[1].X, 51 + 47 - 12) << "right-aligned";
    EXPECT_EQ(texts[1].Font.Color, clBlue) << "the next cell is drawn in the grid's font again";
    EXPECT_EQ(texts[1].Font.Style, 0u);
    EXPECT_EQ(texts[1].Font.Name, "Arial");

    // The cell-parameter tag gives the background and the border, but not the margins.
    EXPECT_EQ(texts[2].Text, "ab");
    // A 3-pixel border plus the 1-pixel margin moves the left edge from 100 to 104 and leaves 44
    // pixels. "ab" at 12 pixels starts at 104 + 16 = 120.
    EXPECT_EQ(texts[2].X, 104 + (44 - 12) / 2) << "centred within the 3-pixel border and the margins";
    EXPECT_EQ(canvas.Pixel(104, 30), clYellow);
    // x 101 lies inside the border strip, just left of the yellow area that starts at 104.
    EXPECT_EQ(canvas.Pixel(101, 30), clWindowText) << "the border strip";
    EXPECT_EQ(canvas.Pixel(149, 30), g.grid.GridColor) << "the cell's own line is outside the text's rectangle";

    EXPECT_EQ(texts[3].Text, "x");
    // Column 3 starts at 150, and 150 + 1 = 151, the same as left alignment.
    EXPECT_EQ(texts[3].X, 151) << "W aligns like L";

    EXPECT_EQ(g.grid.Rows(), stored) << "the stored text stays";
}

TEST(GridPaint, WordWrapBreaksLongTexts) {
    for (const bool wrap : {false, true}) {
        PaintGrid g;
        g.grid.SetWordWrap(wrap);
        // Row 1 is 40 pixels high, at y 20..59, which leaves a text area of 38 pixels.
        g.grid.SetRowHeights("20;40");
        g.grid.Rows() = QStringList{"", "\taaaa bbbb"};
        const std::vector<DrawnText> texts = DrawnTexts(Paint(g.grid));
        std::vector<std::pair<QString, int>> rows;
        for (const DrawnText& t : texts)
            rows.emplace_back(t.Text, t.Y);
        // "aaaa bbbb" is 54 pixels, wider than the 47-pixel area, so it breaks after the space.
        // Two lines of 12 start at 20 + (38 - 24) / 2 = 27 and then 39. Unwrapped, one line starts
        // at 20 + (38 - 12) / 2 = 33.
        if (wrap)
            EXPECT_EQ(rows, (std::vector<std::pair<QString, int>>{{"aaaa ", 27}, {"bbbb", 39}}));
        else
            EXPECT_EQ(rows, (std::vector<std::pair<QString, int>>{{"aaaa bbbb", 33}}));
    }
}

// Through the window's own painting, with real fonts: only the colours are compared.
TEST(GridPaint, WindowShowsBoldRedCellTextInItsCellOnly) {
    PaintGrid g(ztgoDefaultOptions, 3, 3);
    g.grid.Font.Height = -14;
    g.grid.Rows() = QStringList{"", "\t{$FB CclRed}WWWW\tWWWW", ""};
    // Moving the current cell to row 2 keeps row 1 out of the current-cell state.
    g.grid.MoveTo({1, 2}, false, false);
    const QImage image = g.grid.grab().toImage();
    // grab() is in widget coordinates, so cell positions are offset by the client area's corner.
    const QPoint origin = g.grid.ClientRect().topLeft();
    // Counts strongly red pixels inside the text part of one row-1 cell. The colour bounds allow
    // for anti-aliased edges.
    const auto redPixels = [&](int left) {
        int count = 0;
        for (int y = 21; y < 39; ++y)
            for (int x = left + 1; x < left + 48; ++x) {
                const QColor c = image.pixelColor(origin + QPoint(x, y));
                if (c.red() > 160 && c.green() < 90 && c.blue() < 90) ++count;
            }
        return count;
    };
    EXPECT_GT(redPixels(50), 10);
    // Column 2 shows the same text with no markup, so a red pixel there would mean the colour had
    // spread into the next cell.
    EXPECT_EQ(redPixels(100), 0);
    // (175, 30) lies in the rest of row 1, which is filled with the grid's colour.
    EXPECT_EQ(image.pixelColor(origin + QPoint(175, 30)), ToQColor(g.grid.Color)) << "the buffer's background";
}

} // namespace
