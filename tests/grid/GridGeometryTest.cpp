/*
 * Checks how TZtGrid measures and scrolls its lines. Column widths and row heights come from
 * ;-separated fields with a default, optionally scaled to the client area. Further checks cover
 * the walks that count wholly visible lines, the ColAt hit test, MoveTo's clamping and scrolling,
 * the select and OnRemove events, cell rectangles and the scroll bars. Two tests compare the walks
 * with plain reference loops and random operation sequences with the invariants. The rest pin
 * exact numbers on SmallGrid's 200 x 100 client area of 50 x 20 cells.
 */
#include "GridTestSupport.h"

#include <QStyle>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

constexpr int IntMaxValue = std::numeric_limits<int>::max();

TEST(GridGeometry, ColumnWidthsFollowTheirFieldsTheDefaultAndTheClientWidth) {
    // When scaled, a field is a percentage of the client width, truncated: at 285, 46 gives 131
    // and the default 18 gives 51. At client width 0 the raw numbers come back. A field that is
    // not a number, or is negative, gives 0. An empty field, one past the last and column -1 take
    // the default. A default of 0 becomes 1, and 2147483647 percent stays at INT_MAX.
    const struct {
        QString widths;
        int def;
        bool scaled;
        int client;
        std::vector<int> expected; // columns -1, 0, 1, 2, 3
    } cases[] = {
        {"46", 18, true, 285, {51, 131, 51, 51, 51}},
        {"46", 18, true, 0, {18, 46, 18, 18, 18}},
        {"abc;;5", 20, false, 100, {20, 0, 20, 5, 20}},
        {"0; -3 ;7", 20, false, 100, {20, 0, 0, 7, 20}},
        {"2147483647", 10, true, 285, {28, IntMaxValue, 28, 28, 28}},
        {"", 0, false, 100, {1, 1, 1, 1, 1}},
    };
    TZtGrid grid;
    grid.show();
    grid.SetColCount(2);
    for (const auto& c : cases) {
        grid.SetColWidths(c.widths);
        grid.SetDefColWidth(c.def);
        grid.SetScaleAbleCol(c.scaled);
        SetClientSize(grid, c.client, 50);
        std::vector<int> widths;
        // Column -1, and column 3 past the two-column count, still have widths.
        for (int col = -1; col <= 3; ++col)
            widths.push_back(grid.ColWidth(col));
        EXPECT_EQ(widths, c.expected) << c.widths.toStdString() << " at client width " << c.client;
    }
}

TEST(GridGeometry, RowHeightsAreTheTwinOfColumnWidths) {
    TZtGrid grid;
    grid.show();
    grid.SetRowHeights("25;x");
    grid.SetDefRowHeight(10);
    grid.SetScaleAbleRow(true);
    SetClientSize(grid, 50, 200);
    // Rows follow the same rules on a 200-pixel height: 25 gives 50, "x" gives 0 and the default
    // 10 gives 20.
    EXPECT_EQ(grid.RowHeight(0), 50);
    EXPECT_EQ(grid.RowHeight(1), 0);
    EXPECT_EQ(grid.RowHeight(2), 20);
}

TEST(GridGeometry, CountVisibleColsWalksForwardOrBackwardPastTheEnds) {
    TZtGrid grid;
    grid.show();
    grid.SetScaleAbleCol(false);
    grid.SetDefColWidth(10);
    grid.SetColWidths("30;0;20");
    SetClientSize(grid, 100, 50);
    grid.SetColCount(3);
    // The count is taken from the start column, going backward from its absolute value when start
    // is negative. The fixed columns' widths are taken off the client width first. Columns past
    // either end keep the default width of 10.
    const struct {
        int fixed;
        int start;
        int expected;
    } cases[] = {
        {0, 0, 8},             // 30, hidden, 20, then five default columns beyond the end
        {0, -2, 8},            // backward: 20, hidden, 30, then five default columns before column 0
        {0, 5, 10}, {1, 1, 7}, // the fixed column's 30 pixels are taken first
        {0, 3, 10},
    };
    for (const auto& c : cases) {
        grid.SetFixedColCount(c.fixed);
        EXPECT_EQ(grid.CountVisibleCols(c.start), c.expected) << "fixed " << c.fixed << ", start " << c.start;
    }
    // At 25 pixels the 30-pixel column 0 fails, so the walk stops there even though the hidden and
    // 20-pixel columns after it would fit.
    SetClientSize(grid, 25, 50);
    grid.SetFixedColCount(0);
    EXPECT_EQ(grid.CountVisibleCols(0), 0) << "the first column does not fit wholly";
}

// The walks against a literal one, column by column, for widths above 0.
TEST(GridGeometry, CountVisibleColsAndColAtAgreeWithAPlainWalk) {
    std::mt19937 random(7);
    TZtGrid grid;
    grid.show();
    grid.SetScaleAbleCol(false);
    grid.SetColCount(40);
    for (int round = 0; round < 200; ++round) {
        QStringList fields;
        for (int i = std::uniform_int_distribution(0, 8)(random); i > 0; --i)
            fields << QString::number(std::uniform_int_distribution(1, 60)(random));
        grid.SetColWidths(fields.join(u';'));
        grid.SetDefColWidth(std::uniform_int_distribution(1, 40)(random));
        SetClientSize(grid, std::uniform_int_distribution(1, 300)(random), 50);
        grid.SetFixedColCount(std::uniform_int_distribution(0, 3)(random));
        grid.SetLeftCol(std::uniform_int_distribution(0, 39)(random));
        const int client = grid.ClientRect().width();

        int fixedWidth = 0;
        for (int c = 0; c < grid.FixedColCount(); ++c)
            fixedWidth += grid.ColWidth(c);
        // The reference walk starts at |start| and steps toward the sign of start. It counts
        // columns while each fits in what the fixed columns leave. Every width here is at least 1,
        // so the loop ends.
        const int start = std::uniform_int_distribution(-20, 20)(random);
        int count = 0;
        for (int col = std::abs(start), left = client - fixedWidth; grid.ColWidth(col) <= left;
             col += start >= 0 ? 1 : -1, ++count)
            left -= grid.ColWidth(col);
        ASSERT_EQ(grid.CountVisibleCols(start), count) << "widths " << fields.join(u';').toStdString();

        // ColAt reference: x is first taken through the fixed columns, then through the scrolled
        // ones from LeftCol. The answer is the first column wider than what is left. An x below 0
        // gives column 0 when any column is fixed, otherwise LeftCol.
        const int x = std::uniform_int_distribution(-5, 400)(random);
        int expectedAt = -1;
        int rest = x;
        for (int c = 0; c < grid.FixedColCount() && expectedAt < 0; ++c) {
            if (grid.ColWidth(c) > rest) expectedAt = c;
            rest -= grid.ColWidth(c);
        }
        for (int c = grid.LeftCol(); expectedAt < 0; ++c) {
            if (grid.ColWidth(c) > rest) expectedAt = c;
            rest -= grid.ColWidth(c);
        }
        ASSERT_EQ(grid.ColAt(x), expectedAt) << "x " << x << ", widths " << fields.join(u';').toStdString();
    }
}

// Proportional widths round to 0 on a client area narrower than 100 / width: the walks still end, counting the
// hidden columns up to the grid's edges.
TEST(GridGeometry, WalksOverHiddenColumnsEndAtTheGridsEdges) {
    TZtGrid grid;
    grid.show();
    grid.SetColCount(6);
    grid.SetDefColWidth(20);
    // 20 percent of a 4-pixel client is 0.8, truncated to 0, so every column is hidden.
    SetClientSize(grid, 4, 50);
    ASSERT_EQ(grid.ColWidth(0), 0);
    // Walks over zero-width columns end at the grid's edges. From 0 they count six and from 2
    // four. Backward from 3 they count four, columns 3 to 0, and from 9 none.
    EXPECT_EQ(grid.CountVisibleCols(0), 6);
    EXPECT_EQ(grid.CountVisibleCols(2), 4);
    EXPECT_EQ(grid.CountVisibleCols(-3), 4);
    EXPECT_EQ(grid.CountVisibleCols(9), 0);
    // An x past all the hidden columns gives 6, the column count.
    EXPECT_EQ(grid.ColAt(3), 6);
    EXPECT_EQ(grid.VisibleColCount(), 6);

    // "100" makes column 0 the whole 4 pixels. x 3 falls inside it and x 4 lands past every
    // column, giving 6 again.
    grid.SetColWidths("100");
    EXPECT_EQ(grid.ColWidth(0), 4);
    EXPECT_EQ(grid.ColAt(3), 0);
    EXPECT_EQ(grid.ColAt(4), 6);

    // With all six columns counted as visible, the move to column 5 leaves LeftCol at 0.
    grid.MoveTo({5, 0}, false, false);
    EXPECT_EQ(grid.Col(), 5);
    EXPECT_EQ(grid.LeftCol(), 0);
}

TEST(GridGeometry, ColCountZeroLeavesNoCurrentColumn) {
    SmallGrid<> g(6, 3);
    g.grid.MoveTo({4, 1}, false, false);
    EventLog log;
    log.Attach(g.grid);
    // Removing every column sets Col to -1 and LeftCol and the fixed count to 0. One select event
    // reports it, with the row kept at 1.
    g.grid.SetColCount(0);
    EXPECT_EQ(g.grid.Col(), -1);
    EXPECT_EQ(g.grid.LeftCol(), 0);
    EXPECT_EQ(g.grid.FixedColCount(), 0);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"select -1,1"});
}

TEST(GridGeometry, FixedColCountMakesTheFirstScrolledColumnCurrent) {
    SmallGrid<> g(6, 3);
    g.grid.MoveTo({4, 1}, false, false);
    // One fixed column moves the current column 4 to 1, the first scrolled column, and the view
    // returns there.
    g.grid.SetFixedColCount(1);
    EXPECT_EQ(g.grid.Col(), 1);
    EXPECT_EQ(g.grid.LeftCol(), 1);

    // A fixed count above the six columns is clamped to 6. Col becomes 5, the last column, and
    // LeftCol 6, one past the end, since no scrolled column is left.
    g.grid.SetFixedColCount(9);
    EXPECT_EQ(g.grid.FixedColCount(), 6);
    EXPECT_EQ(g.grid.Col(), 5);
    EXPECT_EQ(g.grid.LeftCol(), 6);

    // A negative fixed count becomes 0.
    g.grid.SetFixedColCount(-2);
    EXPECT_EQ(g.grid.FixedColCount(), 0);
    EXPECT_EQ(g.grid.LeftCol(), 0);
}

// Columns report every change of their state; rows only a move of the view or of the current row.
TEST(GridGeometry, WhichWritesFireOnSelect) {
    const struct {
        const char* write;
        std::function<void(TZtGrid&)> apply;
        bool fires;
    } cases[] = {
        {"ColCount", [](TZtGrid& g) { g.SetColCount(12); }, true},
        {"RowCount", [](TZtGrid& g) { g.SetRowCount(12); }, false},
        {"ColCount unchanged", [](TZtGrid& g) { g.SetColCount(10); }, false},
        {"FixedColCount alone", [](TZtGrid& g) { g.SetFixedColCount(1); }, true},
        {"FixedRowCount alone", [](TZtGrid& g) { g.SetFixedRowCount(1); }, false},
        {"FixedRowCount moving the row", [](TZtGrid& g) { g.SetFixedRowCount(2); }, true},
        {"RowCount cutting off the current row", [](TZtGrid& g) { g.SetRowCount(1); }, true},
        {"LeftCol", [](TZtGrid& g) { g.SetLeftCol(3); }, true},
        {"TopRow", [](TZtGrid& g) { g.SetTopRow(3); }, true},
        {"TopRow unchanged", [](TZtGrid& g) { g.SetTopRow(1); }, false},
        {"MoveTo another cell",
         [](TZtGrid& g) {
             g.MoveTo({2, 2}, false, false);
         },
         true},
        {"MoveTo the current cell",
         [](TZtGrid& g) {
             g.MoveTo({1, 1}, false, false);
         },
         false},
        {"MoveTo the current cell with Force",
         [](TZtGrid& g) {
             g.MoveTo({1, 1}, false, true);
         },
         true},
        {"ColWidths", [](TZtGrid& g) { g.SetColWidths("10"); }, false},
    };
    for (const auto& c : cases) {
        // Current cell (1, 1), scrolled by one column and one row.
        SmallGrid<> g;
        g.grid.SetLeftCol(1);
        g.grid.SetTopRow(1);
        g.grid.MoveTo({1, 1}, false, false);
        EventLog log;
        log.Attach(g.grid);
        c.apply(g.grid);
        const std::vector<std::string> events = log.Take();
        EXPECT_EQ(events.size(), c.fires ? 1u : 0u) << c.write;
    }
}

TEST(GridGeometry, MoveToRepaintsAndNotifiesOnlyOnChangeOrForce) {
    SmallGrid<EditorProbe> g;
    g.grid.MoveTo({2, 3}, false, false);
    // Clears the requests left by the setup move, so each later check sees only its own.
    g.grid.TakeRequests();
    EventLog log;
    log.Attach(g.grid);

    g.grid.MoveTo({2, 3}, false, false);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(g.grid.TakeRequests().empty()) << "no redisplay, so the editor is left alone";

    // Force on the same cell reports once and makes one request, carrying false.
    g.grid.MoveTo({2, 3}, false, true);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"select 2,3"});
    EXPECT_EQ(g.grid.TakeRequests(), std::vector<bool>{false});

    g.grid.MoveTo({3, 3}, false, false);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"select 3,3"}) << "one report for a move";
}

TEST(GridGeometry, MoveToScrollsTheTargetIntoViewFromEitherSide) {
    SmallGrid<> g(10, 20);
    g.grid.SetFixedColCount(1); // 150 pixels for scrolled columns: three fit
    const struct {
        TPoint target;
        int left, top;
    } moves[] = {
        {{7, 0}, 5, 0},    // right of the view: the last column wholly visible
        {{2, 0}, 2, 0},    // left of the view: the first one
        {{2, 12}, 2, 8},   // below: rows 8 to 12 fill the 100 pixels
        {{2, 3}, 2, 3},    // above
        {{0, -5}, 1, 0},   // clamped to the first scrolled column and to row 0
        {{99, 99}, 7, 15}, // clamped to the last cell, which ends the view
    };
    // The moves run in order, each starting from the view the previous one left.
    for (const auto& m : moves) {
        g.grid.MoveTo(m.target, false, false);
        EXPECT_EQ(g.grid.LeftCol(), m.left) << m.target.X << "," << m.target.Y;
        EXPECT_EQ(g.grid.TopRow(), m.top) << m.target.X << "," << m.target.Y;
    }
    EXPECT_EQ(g.grid.Col(), 9);
    EXPECT_EQ(g.grid.Row(), 19);
}

TEST(GridGeometry, ClampToViewMovesAtMostOneLinePastTheView) {
    SmallGrid<> g(20, 20);
    // Clamping lets a move go at most one line past the view from (0, 0). Columns 0 to 3 and rows
    // 0 to 4 show, so (30, 30) becomes (4, 5) and the view scrolls by one each way.
    g.grid.MoveTo({30, 30}, true, false);
    EXPECT_EQ(g.grid.Col(), 4);
    EXPECT_EQ(g.grid.Row(), 5);
    EXPECT_EQ(g.grid.LeftCol(), 1);
    EXPECT_EQ(g.grid.TopRow(), 1);

    // The other way, one line before the view is column 0, row 0, and LeftCol returns to 0.
    g.grid.MoveTo({-30, -30}, true, false);
    EXPECT_EQ(g.grid.Col(), 0);
    EXPECT_EQ(g.grid.Row(), 0);
    EXPECT_EQ(g.grid.LeftCol(), 0);
}

TEST(GridGeometry, ScrollingKeepsTheCurrentCellWhereItIs) {
    SmallGrid<> g(10, 10);
    g.grid.MoveTo({1, 1}, false, false);
    // SetLeftCol scrolls without moving the current cell. 50 is clamped to 9, the last column, and
    // a negative TopRow to 0.
    g.grid.SetLeftCol(5);
    EXPECT_EQ(g.grid.LeftCol(), 5);
    EXPECT_EQ(g.grid.Col(), 1);
    g.grid.SetLeftCol(50);
    EXPECT_EQ(g.grid.LeftCol(), 9);
    g.grid.SetTopRow(-3);
    EXPECT_EQ(g.grid.TopRow(), 0);
}

TEST(GridGeometry, OnRemoveMayDropTheLastRowWhenTheCurrentCellLeavesIt) {
    for (int answer : {0, 1}) {
        SmallGrid<> g(3, 8);
        g.grid.MoveTo({0, 7}, false, false);
        std::vector<TZtGridInputDirection> asked;
        // Leaving the last row, 7, asks OnRemove once with ztidVert. A result of 1 drops that row
        // and 0 keeps it, and the move lands on row 2 either way.
        g.grid.OnRemove = [&](TZtGrid*, TZtGridInputDirection dir, int& result) {
            asked.push_back(dir);
            result = answer;
        };
        g.grid.MoveTo({0, 2}, false, false);
        EXPECT_EQ(asked, std::vector<TZtGridInputDirection>{ztidVert});
        EXPECT_EQ(g.grid.RowCount(), 8 - answer);
        EXPECT_EQ(g.grid.Row(), 2);
        // The bar's maximum is the row count less the five rows the view holds: 3 with eight rows,
        // 2 with seven.
        EXPECT_EQ(Bar(g.grid, Qt::Vertical)->maximum(), 8 - answer - 5) << "the bar follows the shorter count";
    }

    // With every row fixed there is no row to move back to, and nothing is offered.
    SmallGrid<> g(3, 3);
    // Three fixed rows of three leave the current row on 2, a fixed row. Moving to row 0 then
    // keeps the count at 3 despite the handler's answer of 1.
    g.grid.SetFixedRowCount(3);
    ASSERT_EQ(g.grid.Row(), 2);
    g.grid.OnRemove = [](TZtGrid*, TZtGridInputDirection, int& result) { result = 1; };
    g.grid.MoveTo({0, 0}, false, false);
    EXPECT_EQ(g.grid.RowCount(), 3);
    EXPECT_EQ(g.grid.FixedRowCount(), 3);
}

TEST(GridGeometry, CellRectOnlyForWhollyVisibleScrolledCells) {
    SmallGrid<> g(10, 10);
    SetClientSize(g.grid, 220, 100); // column 4 shows 20 of its 50 pixels
    g.grid.SetFixedColCount(1);
    g.grid.SetFixedRowCount(1);
    g.grid.SetLeftCol(2);
    int x = -1, y = -1, w = -1, h = -1;
    // Fixed column 0 and LeftCol 2 put column 3 at 50 + 50 = 100. One fixed row and a first
    // scrolled row of 1 put row 2 at 40.
    ASSERT_TRUE(g.grid.CellRect(3, 2, x, y, w, h));
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{100, 40, 50, 20}));

    // Column 5 is only partly in view, 1 is scrolled away, column 0 and row 0 are fixed, row 5
    // lies below the view and column 10 is past the count. A false result leaves the outputs
    // alone.
    const struct { int col, row; } hidden[] = {{5, 2}, {1, 2}, {0, 2}, {3, 0}, {3, 5}, {10, 2}};
    for (const auto& c : hidden) {
        x = y = w = h = -1;
        EXPECT_FALSE(g.grid.CellRect(c.col, c.row, x, y, w, h)) << c.col << "," << c.row;
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{-1, -1, -1, -1})) << "outputs untouched";
    }
}

TEST(GridGeometry, ScrollBarsCountLinesAndStayShownDisabledWhenAllFits) {
    SmallGrid<> g(10, 3);
    g.grid.SetFixedColCount(1);
    g.grid.SetLeftCol(4);
    QScrollBar* horz = Bar(g.grid, Qt::Horizontal);
    QScrollBar* vert = Bar(g.grid, Qt::Vertical);
    // The horizontal bar starts at 1, after the fixed column, sits at LeftCol 4 and has a page of
    // the three scrolled columns that fit. Its maximum of 7 makes 7 + 3 - 1 reach the last column,
    // 9.
    EXPECT_EQ((std::vector<int>{horz->minimum(), horz->maximum(), horz->pageStep(), horz->value()}),
              (std::vector<int>{1, 7, 3, 4}));
    EXPECT_TRUE(horz->isEnabled());
    // All three rows fit in the 100 pixels, so the vertical bar stays visible but disabled.
    EXPECT_TRUE(vert->isVisible());
    EXPECT_FALSE(vert->isEnabled());

    g.grid.SetColCount(3);
    EXPECT_FALSE(horz->isEnabled());
    EXPECT_TRUE(horz->isVisible());
}

TEST(GridGeometry, TheClientAreaExcludesBorderAndScrollBars) {
    SmallGrid<> g(10, 10);
    const int bar = g.grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &g.grid);
    // A 2-pixel border surrounds the 200 x 100 client area, with the bars inside the border beside
    // and below it.
    EXPECT_EQ(g.grid.ClientRect(), QRect(2, 2, 200, 100));
    EXPECT_EQ(g.grid.width(), 200 + 4 + bar);
    EXPECT_EQ(Bar(g.grid, Qt::Vertical)->geometry(), QRect(202, 2, bar, 100));
    EXPECT_EQ(Bar(g.grid, Qt::Horizontal)->geometry(), QRect(2, 102, 200, bar));
    EXPECT_EQ(g.grid.VisibleColCount(), 4);

    g.grid.SetBorderStyle(bsNone);
    // Without a border the client area grows by 4 each way. Widening by 50 gives 254 pixels, room
    // for a fifth 50-pixel column, and the bar's page follows.
    EXPECT_EQ(g.grid.ClientRect(), QRect(0, 0, 204, 104));
    g.grid.resize(g.grid.width() + 50, g.grid.height());
    EXPECT_EQ(g.grid.VisibleColCount(), 5) << "a size change recounts what fits";
    EXPECT_EQ(Bar(g.grid, Qt::Horizontal)->pageStep(), 5);
}

// Huge counts and widths: every result stays within range and nothing overflows.
TEST(GridGeometry, ExtremeValuesStayInRange) {
    TZtGrid grid;
    grid.show();
    grid.SetScaleAbleCol(false);
    // Column 0 is INT_MAX wide and every other column is 1. Fixing all but the last column makes
    // that column current.
    grid.SetColWidths("2147483647;1");
    grid.SetColCount(IntMaxValue);
    grid.SetFixedColCount(IntMaxValue - 1);
    EXPECT_EQ(grid.Col(), IntMaxValue - 1);
    EXPECT_EQ(grid.CountVisibleCols(std::numeric_limits<int>::min()), 0);
    // x at INT_MAX - 1 is still inside column 0. At INT_MAX it reaches column 1 without the sum
    // overflowing.
    EXPECT_EQ(grid.ColAt(IntMaxValue - 1), 0);
    EXPECT_EQ(grid.ColAt(IntMaxValue), 1);

    grid.SetColWidths("1");
    grid.SetFixedColCount(0);
    // A clamped move and then an unclamped one to INT_MAX land on the last column, and the view
    // ends with it.
    grid.MoveTo({IntMaxValue, 0}, true, false);
    grid.MoveTo({IntMaxValue, 0}, false, false);
    EXPECT_EQ(grid.Col(), IntMaxValue - 1);
    EXPECT_EQ(grid.LeftCol(), IntMaxValue - grid.VisibleColCount());
    EXPECT_GT(grid.ColAt(IntMaxValue), grid.LeftCol());
    int x, y, w, h;
    EXPECT_FALSE(grid.CellRect(IntMaxValue - 1, 0, x, y, w, h)) << "no rows";
}

// After any sequence of writes, moves and scrolls the state is consistent and the scroll bars show it.
TEST(GridGeometry, RandomOperationsKeepTheStateConsistent) {
    std::mt19937 random(20240501);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
    TZtGrid grid;
    grid.show();
    // OnRemove drops the row about one time in four, so moves can also shrink the row count.
    grid.OnRemove = [&](TZtGrid*, TZtGridInputDirection, int& result) { result = pick(0, 3) == 0; };
    // Width strings with hidden, defaulted, non-numeric and wide fields, picked at random for both
    // axes.
    const QStringList widths{"", "30;0;20", "5", "abc;40", "0", "120;10;10;10"};
    grid.SetColCount(5);
    grid.SetRowCount(5);

    // The lowest current line allowed depends on the last operation on that axis: MoveTo keeps it on a scrolled
    // line, the property writes and scrolling allow -1.
    bool colMoved = false, rowMoved = false;
    for (int step = 0; step < 3000; ++step) {
        // Ranges reach past both ends of every count, so each write and move also goes through the
        // clamping.
        switch (pick(0, 9)) {
        case 0:
            grid.SetColCount(pick(-2, 25));
            colMoved = false;
            break;
        case 1:
            grid.SetRowCount(pick(-2, 25));
            rowMoved = false;
            break;
        case 2:
            grid.SetFixedColCount(pick(-1, 6));
            colMoved = false;
            break;
        case 3:
            grid.SetFixedRowCount(pick(-1, 6));
            rowMoved = false;
            break;
        case 4:
        case 5:
            grid.MoveTo({pick(-3, 28), pick(-3, 28)}, pick(0, 1), pick(0, 1));
            colMoved = rowMoved = true;
            break;
        case 6:
            if (pick(0, 1))
                grid.SetLeftCol(pick(-3, 28));
            else
                SendMessage(&grid, WM_HSCROLL, pick(SB_LINEUP, SB_BOTTOM), pick(-3, 28));
            colMoved = false;
            break;
        case 7:
            if (pick(0, 1))
                grid.SetTopRow(pick(-3, 28));
            else
                SendMessage(&grid, WM_VSCROLL, pick(SB_LINEUP, SB_BOTTOM), pick(-3, 28));
            rowMoved = false;
            break;
        case 8:
            // A zero client size is among the sizes tried.
            SetClientSize(grid, pick(0, 300), pick(0, 200));
            break;
        case 9:
            grid.SetColWidths(widths[pick(0, widths.size() - 1)]);
            grid.SetRowHeights(widths[pick(0, widths.size() - 1)]);
            grid.SetScaleAbleCol(pick(0, 1));
            break;
        }
        const struct {
            const char* name;
            int count, fixed, first, current, visible, recount;
            QScrollBar* bar;
            bool moved;
        } axes[] = {
            {"columns", grid.ColCount(), grid.FixedColCount(), grid.LeftCol(), grid.Col(), grid.VisibleColCount(),
             grid.CountVisibleCols(grid.LeftCol()), Bar(grid, Qt::Horizontal), colMoved},
            {"rows", grid.RowCount(), grid.FixedRowCount(), grid.TopRow(), grid.Row(), grid.VisibleRowCount(),
             grid.CountVisibleRows(grid.TopRow()), Bar(grid, Qt::Vertical), rowMoved},
        };
        for (const auto& a : axes) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", " << a.name);
            ASSERT_GE(a.fixed, 0);
            ASSERT_LE(a.fixed, a.count);
            // With a scrolled line, the first shown line lies among the scrolled lines. With none,
            // it sits at the fixed count.
            if (a.count > a.fixed) {
                ASSERT_GE(a.first, a.fixed);
                ASSERT_LE(a.first, a.count - 1);
            } else {
                ASSERT_EQ(a.first, a.fixed);
            }
            const int lowest = a.moved ? a.fixed : -1;
            // Holds when current lies in lowest to count - 1, or equals lowest when that range is
            // empty. For example, with no columns after a property write, Col is -1.
            ASSERT_EQ(a.current, std::max(lowest, std::min(a.current, a.count - 1)));
            // The stored visible count must match a fresh walk from the first shown line.
            ASSERT_EQ(a.visible, a.recount);
            ASSERT_EQ(a.bar->minimum(), a.fixed);
            ASSERT_EQ(a.bar->value(), a.first);
            // The bar is enabled only when it can scroll. Its maximum plus page less 1 reaches the
            // last line, or fixed + page - 1 when everything fits, as in 7 + 3 - 1 = 9 for ten
            // columns.
            ASSERT_EQ(a.bar->isEnabled(), a.bar->maximum() > a.bar->minimum());
            ASSERT_EQ(a.bar->maximum() + a.bar->pageStep() - 1, std::max(a.count - 1, a.fixed + a.bar->pageStep() - 1));
        }
    }
}

} // namespace
