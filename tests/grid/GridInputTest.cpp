/*
 * Drives TZtGrid through simulated keys, mouse clicks and drags, wheel steps, posted grid messages
 * and scroll-bar actions. Each test checks where the current cell ends up, which cells are marked,
 * what the range anchor holds, and which editor requests and handler calls follow. Fixtures from
 * GridTestSupport build grids of known geometry. HeaderGrid and OutputTable add fixed lines and
 * column parameters on top of them. Handlers such as OnKeyDown, OnKeyPress, OnAppend and
 * OnSetValue are installed as lambdas that record what they receive, so a test can check both the
 * order of calls and the effect of a value a handler changes.
 */
#include "GridTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

using Cells = std::set<std::pair<int, int>>;

// The marked cells among columns -1 .. 11 and rows 0 .. 11.
Cells Marked(TZtGrid& grid) {
    // Column -1 is scanned because whole-row marks under row select show up there, as
    // InsertTogglesRowMarksOnlyUnderRangeAndRowSelect and RowSelectClicksMarkWholeRows expect.
    // Marks in rows 12 and beyond are never reported, so tests on the 14-row OutputTable only
    // compare marks in its upper rows.
    Cells cells;
    for (int r = 0; r < 12; ++r)
        for (int c = -1; c < 12; ++c)
            if (grid.IsMarked({c, r})) cells.insert({c, r});
    return cells;
}

TPoint Current(const TZtGrid& grid) {
    // Column first, then row, so the result compares directly with the TPoint values passed to
    // MoveTo and used in the expectations.
    return {grid.Col(), grid.Row()};
}

void MoveMouse(TZtGrid& grid, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The event is built by hand so that its buttons argument can report the left button as held,
    // which a drag needs. The button argument stays NoButton, as for any move. sendEvent delivers
    // the event synchronously, so the grid has reacted before the caller checks anything.
    QMouseEvent event(QEvent::MouseMove, pos, grid.mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(&grid, &event);
}

// Ten by ten cells of 50 x 20 pixels with one fixed column and row; 150 x 80 pixels are left for scrolled cells, so
// three columns and four rows fit.
struct HeaderGrid : SmallGrid<EditorProbe> {
    explicit HeaderGrid(TZtGridOptions options = ztgoDefaultOptions) {
        // With one fixed column and one fixed row, the first scrolled cell is (1, 1). Home and the
        // Enter walks below land there rather than at 0.
        grid.SetFixedColCount(1);
        grid.SetFixedRowCount(1);
        grid.SetOptions(options);
        // Tab reaches the grid only with WantTabs set, as TabReachesTheGridOnlyWithWantTabs shows.
        // The tables below rely on that for Tab.
        grid.WantTabs = true;
    }
};

// Every case starts at (3, 3). Under row select, Left and Right stay put unless
// ztgoDrawFocusSelected is set, and Home/End and Ctrl+Home swap axes. A page step is one less than
// the visible lines: Page Down gives 3 + (4 - 1) = 6, Ctrl+Right gives 3 + (3 - 1) = 5, and Page
// Up gives 3 - 3 = 0, clamped to the first scrolled row 1.
TEST(GridInput, KeyTablesMoveTheCurrentCell) {
    const TZtGridOptions rowSelect = ztgoDefaultOptions | ztgoRowSelect;
    const struct {
        const char* name;
        TZtGridOptions options;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TPoint expected; // from (3, 3)
    } cases[] = {
        {"Left", ztgoDefaultOptions, Qt::Key_Left, Qt::NoModifier, {2, 3}},
        {"Right", ztgoDefaultOptions, Qt::Key_Right, Qt::NoModifier, {4, 3}},
        {"Up", ztgoDefaultOptions, Qt::Key_Up, Qt::NoModifier, {3, 2}},
        {"Down", ztgoDefaultOptions, Qt::Key_Down, Qt::NoModifier, {3, 4}},
        {"Alt+Left", ztgoDefaultOptions, Qt::Key_Left, Qt::AltModifier, {2, 3}},
        {"Left, row select", rowSelect, Qt::Key_Left, Qt::NoModifier, {3, 3}},
        {"Right, row select", rowSelect, Qt::Key_Right, Qt::NoModifier, {3, 3}},
        {"Left, row select drawing the range", rowSelect | ztgoDrawFocusSelected, Qt::Key_Left, Qt::NoModifier, {2, 3}},
        {"Home: the first scrolled column", ztgoDefaultOptions, Qt::Key_Home, Qt::NoModifier, {1, 3}},
        {"End", ztgoDefaultOptions, Qt::Key_End, Qt::NoModifier, {9, 3}},
        {"Home, row select", rowSelect, Qt::Key_Home, Qt::NoModifier, {3, 1}},
        {"End, row select", rowSelect, Qt::Key_End, Qt::NoModifier, {3, 9}},
        {"Ctrl+Home", ztgoDefaultOptions, Qt::Key_Home, Qt::ControlModifier, {3, 1}},
        {"Ctrl+End", ztgoDefaultOptions, Qt::Key_End, Qt::ControlModifier, {3, 9}},
        {"Ctrl+Home, row select", rowSelect, Qt::Key_Home, Qt::ControlModifier, {1, 3}},
        {"Page Down: four rows visible", ztgoDefaultOptions, Qt::Key_PageDown, Qt::NoModifier, {3, 6}},
        {"Page Up, clamped", ztgoDefaultOptions, Qt::Key_PageUp, Qt::NoModifier, {3, 1}},
        {"Ctrl+Right: three columns visible", ztgoDefaultOptions, Qt::Key_Right, Qt::ControlModifier, {5, 3}},
        {"Ctrl+Down", ztgoDefaultOptions, Qt::Key_Down, Qt::ControlModifier, {3, 6}},
        {"Ctrl+Page Down is not handled", ztgoDefaultOptions, Qt::Key_PageDown, Qt::ControlModifier, {3, 3}},
    };
    for (const auto& c : cases) {
        // A fresh grid per case keeps the options and scroll position of one case from leaking
        // into the next.
        HeaderGrid g(c.options);
        g.grid.MoveTo({3, 3}, false, false);
        QTest::keyClick(&g.grid, c.key, c.modifiers);
        EXPECT_EQ(Current(g.grid), c.expected) << c.name;
    }
}

TEST(GridInput, PageDownWithOneVisibleRowStays) {
    SmallGrid<> g;
    // A client height of 30 pixels leaves room for one row, which the assertion confirms before
    // any key is pressed. Page Down followed by Page Up must then leave the current cell at row 4.
    SetClientSize(g.grid, 200, 30);
    ASSERT_EQ(g.grid.VisibleRowCount(), 1);
    g.grid.MoveTo({0, 4}, false, false);
    QTest::keyClick(&g.grid, Qt::Key_PageDown);
    QTest::keyClick(&g.grid, Qt::Key_PageUp);
    EXPECT_EQ(Current(g.grid), (TPoint{0, 4}));
}

TEST(GridInput, KeysWithoutShiftResetTheRangeAnchorEvenWithoutMoving) {
    // Ctrl+click under row select records the anchor in the first scrolled column (1, 2), not in
    // the clicked column 2. Left does not move the current cell under row select, yet it still
    // clears the anchor to (-1, -1).
    HeaderGrid g(ztgoDefaultOptions | ztgoRangeSelect | ztgoRowSelect);
    Activate(g.grid);
    QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::ControlModifier, CellPoint(g.grid, 2, 2));
    ASSERT_EQ(g.grid.RangeAnchor(), (TPoint{1, 2}));
    QTest::keyClick(&g.grid, Qt::Key_Left);
    EXPECT_EQ(Current(g.grid), (TPoint{2, 2}));
    EXPECT_EQ(g.grid.RangeAnchor(), (TPoint{-1, -1}));
}

// The output table of the main window: a caption column and three value columns, Enter walks down.
struct OutputTable : SmallGrid<EditorProbe> {
    // Four columns and 14 rows. With the fixed column and fixed row, the value cells span columns
    // 1..3 and rows 1..13.
    OutputTable() : SmallGrid(4, 14) {
        SetClientSize(grid, 200, 400);
        grid.SetFixedColCount(1);
        grid.SetFixedRowCount(1);
        grid.SetColParams("L;R;R;R");
        // A vertical input direction makes Enter move down a column rather than along a row.
        grid.InputDirection = ztidVert;
    }
};

// From the last row of column 1, Enter goes to the top scrolled row of column 2, (2, 1), skipping
// fixed row 0. At (3, 13) there is no next cell and no growing option, so the cell stays. Shift
// walks backward, from (2, 1) to (1, 13), and stops at (1, 1). Ctrl+Enter does not move.
TEST(GridInput, EnterWalksDownAValueColumnAndOnToTheNext) {
    OutputTable t;
    const struct {
        TPoint from;
        Qt::KeyboardModifiers modifiers;
        TPoint expected;
    } cases[] = {
        {{1, 5}, Qt::NoModifier, {1, 6}},      {{1, 13}, Qt::NoModifier, {2, 1}},
        {{3, 13}, Qt::NoModifier, {3, 13}}, // the last cell: stays
        {{2, 1}, Qt::ShiftModifier, {1, 13}},  {{1, 1}, Qt::ShiftModifier, {1, 1}},
        {{1, 5}, Qt::ControlModifier, {1, 5}},
    };
    for (const auto& c : cases) {
        // The same grid serves every case, so each case places its starting cell first.
        t.grid.MoveTo(c.from, false, false);
        QTest::keyClick(&t.grid, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(Current(t.grid), c.expected) << c.from.X << "," << c.from.Y << " " << c.modifiers;
    }
    // Walking off the end without a growing option must not add rows.
    EXPECT_EQ(t.grid.RowCount(), 14);
}

TEST(GridInput, GridMessagesCarryEnterAndNavigationKeys) {
    OutputTable t;
    t.grid.SetOptions(t.grid.Options() | ztgoRangeSelect);
    t.grid.MoveTo({2, 1}, false, false);
    // A posted message sits in the queue until ProcessPendingMessages runs. Checking earlier would
    // still see (2, 1).
    PostMessage(&t.grid, WM_GRIDENTER, 0, 0); // with Shift: backward
    ProcessPendingMessages();
    EXPECT_EQ(Current(t.grid), (TPoint{1, 13}));

    t.grid.MoveTo({1, 2}, false, false);
    // Both messages are queued before processing and run in posting order. From (1, 2), they end
    // at (2, 3), and under range select the four marks cover the rectangle between the two cells.
    PostMessage(&t.grid, WM_GRIDKEY, VK_DOWN, 4);
    PostMessage(&t.grid, WM_GRIDKEY, VK_RIGHT | 0x10000, 4);
    ProcessPendingMessages();
    EXPECT_EQ(Current(t.grid), (TPoint{2, 3}));
    EXPECT_EQ(Marked(t.grid), (Cells{{1, 2}, {2, 2}, {1, 3}, {2, 3}}));
}

TEST(GridInput, TabReachesTheGridOnlyWithWantTabs) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new TZtGrid;
    auto* edit = new QLineEdit;
    layout->addWidget(grid);
    layout->addWidget(edit);
    grid->SetColCount(3);
    grid->SetRowCount(3);
    Activate(window);
    // Focus is set after Activate so that the grid, not the line edit, receives the first Tab.
    grid->setFocus();

    QTest::keyClick(grid, Qt::Key_Tab);
    // Without WantTabs, Tab moves the focus on to the line edit and the current cell stays at (0,
    // 0).
    EXPECT_EQ(Current(*grid), (TPoint{0, 0}));
    EXPECT_TRUE(edit->hasFocus());

    // The first Tab took the focus away, so it is given back before the second Tab.
    grid->setFocus();
    grid->WantTabs = true;
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(Current(*grid), (TPoint{1, 0}));
    EXPECT_TRUE(grid->hasFocus());
}

TEST(GridInput, WithoutWantReturnsEnterGoesOnToTheWindow) {
    // A local widget subclass records the keys that reach the parent window. The grid is its
    // child, so keys the grid ignores propagate to it.
    struct Window : QWidget {
        void keyPressEvent(QKeyEvent* event) override { Keys.push_back(event->key()); }
        std::vector<int> Keys;
    } window;
    auto* grid = new TZtGrid(&window);
    grid->SetRowCount(5);
    grid->SetColCount(2);
    grid->WantReturns = false;
    std::vector<int> seen;
    // The handler records only the keys the grid itself processes. Return and Escape must not
    // appear.
    grid->OnKeyDown = [&](TZtGrid*, int& key, Qt::KeyboardModifiers) { seen.push_back(key); };

    QTest::keyClick(grid, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Escape);
    QTest::keyClick(grid, Qt::Key_Down);
    // With WantReturns false, Return and Escape go on to the window and never reach OnKeyDown.
    // Down is still handled and moves to row 1.
    EXPECT_EQ(window.Keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Escape}));
    EXPECT_EQ(seen, std::vector<int>{VK_DOWN});
    EXPECT_EQ(Current(*grid), (TPoint{0, 1}));
}

TEST(GridInput, TabWalkSkipsColumnsThatAreNotEditedAndStopsAtTheEnds) {
    SmallGrid<> g(5, 2);
    g.grid.WantTabs = true;
    // A "-" marks a column the Tab walk skips, here columns 1 and 3. From (0, 0), Tab visits
    // columns 2 and 4, then wraps to (0, 1). Shift+Tab walks back the same way and stays at (0,
    // 0), the first cell.
    g.grid.SetColParams("L;-;R;-;R");
    const struct {
        Qt::KeyboardModifiers modifiers;
        TPoint expected;
    } steps[] = {
        {Qt::NoModifier, {2, 0}},    {Qt::NoModifier, {4, 0}},    {Qt::NoModifier, {0, 1}},
        {Qt::ShiftModifier, {4, 0}}, {Qt::ShiftModifier, {2, 0}}, {Qt::ShiftModifier, {0, 0}},
        {Qt::ShiftModifier, {0, 0}},
    };
    for (const auto& s : steps) {
        QTest::keyClick(&g.grid, Qt::Key_Tab, s.modifiers);
        EXPECT_EQ(Current(g.grid), s.expected) << s.modifiers;
    }
    // (4, 1) is the last cell and no growing option is set, so Tab leaves it in place.
    g.grid.MoveTo({4, 1}, false, false);
    QTest::keyClick(&g.grid, Qt::Key_Tab);
    EXPECT_EQ(Current(g.grid), (TPoint{4, 1}));
}

TEST(GridInput, TabAndEnterAppendLinesThroughTheGrowingOptionsAndOnAppend) {
    const struct {
        const char* name;
        TZtGridOptions options;
        int answer; // what OnAppend leaves; 99: no handler
        TZtGridInputDirection direction;
        TPoint from;
        TPoint expected;
        int cols, rows;
    } cases[] = {
        {"row growing", ztgoRowGrowing, 99, ztidVert, {1, 13}, {1, 14}, 4, 15},
        {"column growing", ztgoColGrowing, 99, ztidHorz, {3, 5}, {4, 5}, 5, 14},
        {"OnAppend refuses with -1", ztgoRowGrowing, -1, ztidVert, {1, 13}, {1, 13}, 4, 14},
        {"OnAppend declines with 0: next column", ztgoRowGrowing, 0, ztidVert, {1, 13}, {2, 1}, 4, 14},
        {"OnAppend agrees without the option", TZtGridOptions(), 1, ztidVert, {3, 13}, {3, 14}, 4, 15},
        {"a new row after the last column", ztgoRowGrowing, 99, ztidHorz, {3, 13}, {1, 14}, 4, 15},
    };
    for (const auto& c : cases) {
        // A fresh OutputTable per case, because appended lines would change the counts in later
        // cases.
        OutputTable t;
        t.grid.SetOptions(t.grid.Options() | c.options);
        t.grid.InputDirection = c.direction;
        // The handler captures the case by reference. That stays valid because the grid holding
        // the handler is destroyed at the end of the same iteration.
        if (c.answer != 99) t.grid.OnAppend = [&](TZtGrid*, TZtGridInputDirection, int& result) { result = c.answer; };
        t.grid.MoveTo(c.from, false, false);
        QTest::keyClick(&t.grid, Qt::Key_Return);
        EXPECT_EQ(Current(t.grid), c.expected) << c.name;
        EXPECT_EQ(t.grid.ColCount(), c.cols) << c.name;
        EXPECT_EQ(t.grid.RowCount(), c.rows) << c.name;
    }
}

// When appending is allowed and no cell takes input, the walk gives up after a bounded number of new lines.
TEST(GridInput, AWalkThatFindsNoCellIsBounded) {
    OutputTable t;
    t.grid.SetOptions(t.grid.Options() | ztgoRowGrowing);
    // Appended rows (14 and beyond) are never selectable. The walk from the last value cell
    // therefore keeps appending until it reaches MaxWalkAppends, then gives up and leaves the cell
    // at (3, 13).
    t.grid.OnCheckCell = [](TZtGrid*, int, int r, bool& canSelect) { canSelect = r < 14; };
    t.grid.MoveTo({3, 13}, false, false);
    QTest::keyClick(&t.grid, Qt::Key_Return);
    EXPECT_EQ(Current(t.grid), (TPoint{3, 13}));
    EXPECT_EQ(t.grid.RowCount(), 14 + TZtGrid::MaxWalkAppends);

    // A walk that finds its cell among the appended lines keeps it.
    OutputTable u;
    u.grid.SetOptions(u.grid.Options() | ztgoRowGrowing);
    // Rows 14..19 are rejected and row 20 is accepted. The walk appends seven rows, 14 through 20,
    // stops at the first one it can select, and leaves 21 rows. The test therefore needs
    // MaxWalkAppends to be at least seven.
    u.grid.OnCheckCell = [](TZtGrid*, int, int r, bool& canSelect) { canSelect = r < 14 || r >= 20; };
    u.grid.MoveTo({3, 13}, false, false);
    QTest::keyClick(&u.grid, Qt::Key_Return);
    EXPECT_EQ(Current(u.grid), (TPoint{3, 20}));
    EXPECT_EQ(u.grid.RowCount(), 21);
}

TEST(GridInput, DeleteClearsAValueCellThroughOnSetValue) {
    const struct {
        const char* name;
        TZtGridOptions options;
        int col;
        QString expected;
        int setValueCalls;
    } cases[] = {
        {"value cell", ztgoEditing | ztgoEasyEdit, 1, "cleared", 1},
        {"column not edited", ztgoEditing | ztgoEasyEdit, 2, "b", 0},
        {"without easy editing", ztgoEditing, 1, "a", 0},
        {"row select", ztgoEditing | ztgoEasyEdit | ztgoRowSelect, 1, "a", 0},
    };
    for (const auto& c : cases) {
        SmallGrid<EditorProbe> g(3, 2);
        g.grid.SetOptions(c.options);
        // Column 2 is "-", the column not edited in the second case.
        g.grid.SetColParams("L;R;-");
        // Rows() hands back the row list by reference. Tab-separated text puts "x", "a" and "b" in
        // columns 0, 1 and 2 of row 0.
        g.grid.Rows() = QStringList{"x\ta\tb"};
        int calls = 0;
        // The grid passes an empty value for cell (1, 0), which the check col * 10 + row == 10
        // encodes. The handler's replacement text is what ends up in the cell.
        g.grid.OnSetValue = [&](TZtGrid*, int col, int row, QString& value) {
            ++calls;
            EXPECT_TRUE(value.isEmpty());
            EXPECT_EQ(col * 10 + row, 10);
            value = "cleared";
        };
        g.grid.MoveTo({c.col, 0}, false, false);
        QTest::keyClick(&g.grid, Qt::Key_Delete);
        EXPECT_EQ(g.grid.GetCell(c.col, 0), c.expected) << c.name;
        EXPECT_EQ(calls, c.setValueCalls) << c.name;
        // Requests hold true for each editor opening. Delete must cause none.
        const std::vector<bool> requests = g.grid.TakeRequests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), true), 0) << c.name << ": Delete is no typing";
    }
}

TEST(GridInput, InsertTogglesRowMarksOnlyUnderRangeAndRowSelect) {
    // Under range and row select, each Insert toggles the row mark in column -1 and moves down one
    // row. From row 2, this marks rows 2 and 3 and ends at row 4.
    HeaderGrid rows(ztgoDefaultOptions | ztgoRangeSelect | ztgoRowSelect);
    rows.grid.MoveTo({1, 2}, false, false);
    QTest::keyClick(&rows.grid, Qt::Key_Insert);
    QTest::keyClick(&rows.grid, Qt::Key_Insert);
    EXPECT_EQ(Marked(rows.grid), (Cells{{-1, 2}, {-1, 3}}));
    EXPECT_EQ(Current(rows.grid), (TPoint{1, 4}));

    // The sheet grid: the owner marks the cell in OnKeyDown, the grid does nothing more.
    HeaderGrid sheets(ztgoDefaultOptions | ztgoRangeSelect);
    // Without row select, the grid leaves Insert alone. The handler's ToggleMark of (1, 2) is the
    // only change, and the current cell stays.
    sheets.grid.OnKeyDown = [](TZtGrid* grid, int& key, Qt::KeyboardModifiers) {
        if (key == VK_INSERT) grid->ToggleMark({grid->Col(), grid->Row()}, true);
    };
    sheets.grid.MoveTo({1, 2}, false, false);
    QTest::keyClick(&sheets.grid, Qt::Key_Insert);
    EXPECT_EQ(Marked(sheets.grid), (Cells{{1, 2}}));
    EXPECT_EQ(Current(sheets.grid), (TPoint{1, 2}));
}

TEST(GridInput, OnKeyDownComesFirstAndMaySwallowTheKey) {
    SmallGrid<> g;
    std::vector<std::pair<int, int>> keysAndRows;
    // The handler sees the row before the grid acts on the key. It zeroes every key pressed with
    // Ctrl held, including the Ctrl key itself, so the grid ignores Ctrl+Down.
    g.grid.OnKeyDown = [&](TZtGrid* grid, int& key, Qt::KeyboardModifiers shift) {
        keysAndRows.emplace_back(key, grid->Row());
        if (shift & Qt::ControlModifier) key = 0;
    };
    QTest::keyClick(&g.grid, Qt::Key_Down);
    QTest::keyClick(&g.grid, Qt::Key_Down, Qt::ControlModifier);
    // The first Down is reported at row 0 and moves to row 1. The Ctrl press (17) and then Down
    // are both reported at row 1, and the row stays 1.
    EXPECT_EQ(keysAndRows, (std::vector<std::pair<int, int>>{{VK_DOWN, 0}, {17, 1}, {VK_DOWN, 1}}))
        << "the Ctrl key itself comes first";
    EXPECT_EQ(g.grid.Row(), 1);
}

TEST(GridInput, OnKeyDownGetsTheVirtualKeyCodeOfEveryKey) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The codes are Windows virtual-key codes. A shifted key reports its unshifted key:
        // Shift+1 reports 49, the key 1, not the "!" it types. Keypad keys have their own codes
        // unless they act as navigation keys.
        std::vector<int> codes; // with a modifier, its own key comes first
    } cases[] = {
        {"a", Qt::Key_A, Qt::NoModifier, {65}},
        {"Shift+z", Qt::Key_Z, Qt::ShiftModifier, {16, 90}},
        {"Ctrl+m", Qt::Key_M, Qt::ControlModifier, {17, 77}},
        {"0", Qt::Key_0, Qt::NoModifier, {48}},
        {"9", Qt::Key_9, Qt::NoModifier, {57}},
        {"Shift+1 is the key 1", Qt::Key_Exclam, Qt::ShiftModifier, {16, 49}},
        {"Shift+0", Qt::Key_ParenRight, Qt::ShiftModifier, {16, 48}},
        {"Space", Qt::Key_Space, Qt::NoModifier, {32}},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, {27}},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, {8}},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, {9}},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, {16, 9}},
        {"Enter", Qt::Key_Return, Qt::NoModifier, {13}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, {13}},
        {"F1", Qt::Key_F1, Qt::NoModifier, {112}},
        {"F12", Qt::Key_F12, Qt::NoModifier, {123}},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, {33}},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, {34}},
        {"End", Qt::Key_End, Qt::NoModifier, {35}},
        {"Home", Qt::Key_Home, Qt::NoModifier, {36}},
        {"Left", Qt::Key_Left, Qt::NoModifier, {37}},
        {"Down", Qt::Key_Down, Qt::NoModifier, {40}},
        {"Insert", Qt::Key_Insert, Qt::NoModifier, {45}},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, {46}},
        {"Shift", Qt::Key_Shift, Qt::NoModifier, {16}},
        {"Ctrl", Qt::Key_Control, Qt::NoModifier, {17}},
        {"Alt", Qt::Key_Alt, Qt::NoModifier, {18}},
        {"Caps Lock", Qt::Key_CapsLock, Qt::NoModifier, {20}},
        {"Pause", Qt::Key_Pause, Qt::NoModifier, {19}},
        {"Num Lock", Qt::Key_NumLock, Qt::NoModifier, {144}},
        {"Menu", Qt::Key_Menu, Qt::NoModifier, {93}},
        {"keypad 0", Qt::Key_0, Qt::KeypadModifier, {96}},
        {"keypad 9", Qt::Key_9, Qt::KeypadModifier, {105}},
        {"keypad *", Qt::Key_Asterisk, Qt::KeypadModifier, {106}},
        {"keypad +", Qt::Key_Plus, Qt::KeypadModifier, {107}},
        {"keypad -", Qt::Key_Minus, Qt::KeypadModifier, {109}},
        {"keypad .", Qt::Key_Period, Qt::KeypadModifier, {110}},
        {"keypad /", Qt::Key_Slash, Qt::KeypadModifier, {111}},
        {"keypad 7 without Num Lock", Qt::Key_Home, Qt::KeypadModifier, {36}},
        {"keypad 5 without Num Lock", Qt::Key_Clear, Qt::KeypadModifier, {12}},
        {";", Qt::Key_Semicolon, Qt::NoModifier, {186}},
        {"Shift+;", Qt::Key_Colon, Qt::ShiftModifier, {16, 186}},
        {"=", Qt::Key_Equal, Qt::NoModifier, {187}},
        {"Shift+=", Qt::Key_Plus, Qt::ShiftModifier, {16, 187}},
        {",", Qt::Key_Comma, Qt::NoModifier, {188}},
        {"-", Qt::Key_Minus, Qt::NoModifier, {189}},
        {"Shift+-", Qt::Key_Underscore, Qt::ShiftModifier, {16, 189}},
        {".", Qt::Key_Period, Qt::NoModifier, {190}},
        {"/", Qt::Key_Slash, Qt::NoModifier, {191}},
        {"`", Qt::Key_QuoteLeft, Qt::NoModifier, {192}},
        {"[", Qt::Key_BracketLeft, Qt::NoModifier, {219}},
        {"\\", Qt::Key_Backslash, Qt::NoModifier, {220}},
        {"]", Qt::Key_BracketRight, Qt::NoModifier, {221}},
        {"'", Qt::Key_Apostrophe, Qt::NoModifier, {222}},
        {"Shift+'", Qt::Key_QuoteDbl, Qt::ShiftModifier, {16, 222}},
    };
    SmallGrid<> g;
    // WantTabs lets Tab and Shift+Tab reach the grid and its handler.
    g.grid.WantTabs = true;
    std::vector<int> seen;
    Qt::KeyboardModifiers lastShift;
    g.grid.OnKeyDown = [&](TZtGrid*, int& key, Qt::KeyboardModifiers shift) {
        seen.push_back(key);
        lastShift = shift;
        // Zeroing every key keeps the grid from acting on it, so the current cell and focus stay
        // the same for every case in the loop.
        key = 0;
    };
    for (const auto& c : cases) {
        seen.clear();
        QTest::keyClick(&g.grid, c.key, c.modifiers);
        EXPECT_EQ(seen, c.codes) << c.name;
        // Masking with the case's modifiers lets extra flags pass. The check only requires that
        // the expected modifiers are all present.
        EXPECT_EQ(lastShift & c.modifiers, c.modifiers) << c.name;
    }
}

// The desktop names a key by its place too: the XKB keycode, the evdev code + 8.
void PressKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, const QString& text, quint32 scanCode) {
    // The native virtual key and modifiers are 0. The grid only gets the Qt key, the text and the
    // scan code.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text);
    QApplication::sendEvent(&widget, &press);
}

TEST(GridInput, OnKeyDownGetsTheKeyByItsPlaceOnEveryLayout) {
    const struct {
        const char* name;
        int key;
        QString text;
        quint32 scanCode;
        Qt::KeyboardModifiers modifiers;
        int code;
    } cases[] = {
        {"a", Qt::Key_A, "a", 38, Qt::NoModifier, 65},
        {"Russian ф is the key A", 0x0424, "ф", 38, Qt::NoModifier, 65},
        {"Russian Shift+я is the key Z", 0x042F, "Я", 52, Qt::ShiftModifier, 90},
        {"Russian Ctrl+с is the key C", 0x0421, "с", 54, Qt::ControlModifier, 67},
        {"Russian Shift+2 types a quote on the key 2", Qt::Key_QuoteDbl, "\"", 11, Qt::ShiftModifier, 50},
        {"Russian Shift+3 types the numero sign", 0x2116, "№", 12, Qt::ShiftModifier, 51},
        {"Russian . is on the key /", Qt::Key_Period, ".", 61, Qt::NoModifier, 191},
        {"Russian б is the key ,", 0x0411, "б", 59, Qt::NoModifier, 188},
        {"Russian ё is the key `", 0x0401, "ё", 49, Qt::NoModifier, 192},
        {"Russian х is the key [", 0x0425, "х", 34, Qt::NoModifier, 219},
        {"the key beside Left Shift on ISO keyboards", Qt::Key_Slash, "/", 94, Qt::NoModifier, 226},
        {"German y on the key Z", Qt::Key_Y, "y", 52, Qt::NoModifier, 90},
        {"Space is known by its name", Qt::Key_Space, " ", 65, Qt::NoModifier, 32},
        {"Enter is known by its name", Qt::Key_Return, "\r", 36, Qt::NoModifier, 13},
        {"keypad 1 is known by its name", Qt::Key_1, "1", 87, Qt::KeypadModifier, 97},
        {"keypad 1 without Num Lock is End", Qt::Key_End, "", 87, Qt::KeypadModifier, 35},
    };
    SmallGrid<> g;
    std::vector<int> seen;
    g.grid.OnKeyDown = [&](TZtGrid*, int& key, Qt::KeyboardModifiers) {
        seen.push_back(key);
        key = 0;
    };
    for (const auto& c : cases) {
        seen.clear();
        PressKey(g.grid, c.key, c.modifiers, c.text, c.scanCode);
        EXPECT_EQ(seen, std::vector<int>{c.code}) << c.name;
    }
}

// Alt or Ctrl alone make a key a command: OnKeyDown sees it, nothing is typed and no editor opens.
TEST(GridInput, CtrlOrAltAloneTypesNoCharacter) {
    const struct {
        const char* name;
        int key;
        QString text;
        quint32 scanCode;
        Qt::KeyboardModifiers modifiers;
        int code;
        QString typed;
    } cases[] = {
        {"Alt+a", Qt::Key_A, "a", 38, Qt::AltModifier, 65, ""},
        {"Ctrl+1", Qt::Key_1, "1", 10, Qt::ControlModifier, 49, ""},
        {"Ctrl+-", Qt::Key_Minus, "-", 20, Qt::ControlModifier, 189, ""},
        {"Ctrl+.", Qt::Key_Period, ".", 60, Qt::ControlModifier, 190, ""},
        {"Ctrl+Shift+1", Qt::Key_Exclam, "!", 10, Qt::ControlModifier | Qt::ShiftModifier, 49, ""},
        {"Russian Ctrl+с", 0x0421, "с", 54, Qt::ControlModifier, 67, ""},
        {"Ctrl+a gives its control character", Qt::Key_A, "\x01", 38, Qt::ControlModifier, 65, "\x01"},
        {"Ctrl+Alt+1 types", Qt::Key_1, "1", 10, Qt::ControlModifier | Qt::AltModifier, 49, "1"},
        {"Russian Ctrl+Alt+с types", 0x0421, "с", 54, Qt::ControlModifier | Qt::AltModifier, 67, "с"},
        {"Shift+1 types", Qt::Key_Exclam, "!", 10, Qt::ShiftModifier, 49, "!"},
        {"Russian ф types", 0x0424, "ф", 38, Qt::NoModifier, 65, "ф"},
    };
    SmallGrid<EditorProbe> g;
    g.grid.SetOptions(ztgoDefaultOptions | ztgoEditing | ztgoEasyEdit);
    std::vector<int> keys;
    QString typed;
    g.grid.OnKeyDown = [&](TZtGrid*, int& key, Qt::KeyboardModifiers) { keys.push_back(key); };
    g.grid.OnKeyPress = [&](TZtGrid*, QChar& key) { typed += key; };
    for (const auto& c : cases) {
        keys.clear();
        typed.clear();
        // Requests left over from the previous case are cleared so that each case counts only its
        // own.
        g.grid.TakeRequests();
        PressKey(g.grid, c.key, c.modifiers, c.text, c.scanCode);
        EXPECT_EQ(keys, std::vector<int>{c.code}) << c.name;
        EXPECT_EQ(typed, c.typed) << c.name;
        // An editor request is expected only when the typed text starts with a character of code
        // 32 or above. Empty text and control characters request none.
        const bool printable = !c.typed.isEmpty() && c.typed.front().unicode() >= 32;
        EXPECT_EQ(g.grid.TakeRequests(), std::vector<bool>(printable ? 1 : 0, true)) << c.name << ": the editor";
    }
}

TEST(GridInput, KeysTheGridRefusesLeaveTheRangeAnchor) {
    const struct {
        const char* name;
        TZtGridOptions options;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"Insert without row select", ztgoRangeSelect, Qt::Key_Insert, Qt::NoModifier},
        {"Delete in a column not edited", ztgoRangeSelect | ztgoEditing | ztgoEasyEdit, Qt::Key_Delete, Qt::NoModifier},
        {"Ctrl+Page Down", ztgoRangeSelect, Qt::Key_PageDown, Qt::ControlModifier},
        {"Ctrl+Insert", ztgoRangeSelect | ztgoRowSelect, Qt::Key_Insert, Qt::ControlModifier},
        {"a letter", ztgoRangeSelect, Qt::Key_X, Qt::NoModifier},
    };
    for (const auto& c : cases) {
        HeaderGrid g(ztgoDefaultOptions | c.options);
        g.grid.SetColParams("L;-");
        Activate(g.grid);
        // The Ctrl+click on (1, 2) sets the anchor and the current cell that the checks compare
        // against afterwards.
        QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::ControlModifier, CellPoint(g.grid, 1, 2));
        const TPoint anchor = g.grid.RangeAnchor();
        ASSERT_NE(anchor, (TPoint{-1, -1})) << c.name;
        const auto marked = Marked(g.grid);
        QTest::keyClick(&g.grid, c.key, c.modifiers);
        EXPECT_EQ(g.grid.RangeAnchor(), anchor) << c.name;
        EXPECT_EQ(Current(g.grid), (TPoint{1, 2})) << c.name;
        EXPECT_EQ(Marked(g.grid), marked) << c.name;
    }
}

TEST(GridInput, F2SwitchesTheLastingEditingMode) {
    SmallGrid<EditorProbe> g;
    // Requests made while the grid was set up are discarded first.
    g.grid.TakeRequests();
    QTest::keyClick(&g.grid, Qt::Key_F2);
    EXPECT_TRUE(g.grid.Options() & ztgoAlwaysShowEditor);
    ProcessPendingMessages();
    // The first F2 sets ztgoAlwaysShowEditor. It closes the editor at once (false), and the
    // reopening (true) appears only after pending messages are processed.
    EXPECT_EQ(g.grid.TakeRequests(), (std::vector<bool>{false, true})) << "closed, then reopened once idle";

    QTest::keyClick(&g.grid, Qt::Key_F2);
    EXPECT_TRUE(g.grid.Options() & ztgoAlwaysShowEditor) << "no editor is open, so F2 adds the option again";
}

TEST(GridInput, TypingRequestsTheEditorUnderEasyEditing) {
    const struct {
        const char* name;
        TZtGridOptions options;
        bool swallow;
        bool opens;
    } cases[] = {
        {"easy editing", ztgoEditing | ztgoEasyEdit, false, true},
        {"without easy editing", ztgoEditing, false, false},
        {"OnKeyPress clears the character", ztgoEditing | ztgoEasyEdit, true, false},
    };
    for (const auto& c : cases) {
        SmallGrid<EditorProbe> g;
        g.grid.SetOptions(c.options);
        std::vector<QChar> typed;
        g.grid.OnKeyPress = [&](TZtGrid*, QChar& key) {
            typed.push_back(key);
            if (c.swallow) key = QChar();
        };
        g.grid.TakeRequests();
        QTest::keyClick(&g.grid, Qt::Key_A);
        EXPECT_EQ(typed, std::vector<QChar>{u'a'}) << c.name;
        EXPECT_EQ(g.grid.TakeRequests(), c.opens ? std::vector<bool>{true} : std::vector<bool>{}) << c.name;
    }
}

TEST(GridInput, CtrlClickThenShiftClicksSelectRectanglesByMarks) {
    HeaderGrid g(ztgoDefaultOptions | ztgoRangeSelect);
    Activate(g.grid);
    // The mark on (3, 1) is placed before any range exists. It shows how a range treats cells that
    // were already marked.
    g.grid.Mark({3, 1}, false);

    QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::ControlModifier, CellPoint(g.grid, 1, 1));
    // Ctrl+click adds (1, 1) to the marks, keeps (3, 1), and anchors the range at the clicked
    // cell.
    EXPECT_EQ(Marked(g.grid), (Cells{{1, 1}, {3, 1}}));
    EXPECT_EQ(g.grid.RangeAnchor(), (TPoint{1, 1}));

    QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::ShiftModifier, CellPoint(g.grid, 3, 3));
    EXPECT_EQ(Marked(g.grid), (Cells{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}))
        << "(3, 1) was marked before, so the range unmarks it";

    QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::ShiftModifier, CellPoint(g.grid, 2, 2));
    // Shrinking the range to (1, 1)..(2, 2) returns every cell that left it to its state before
    // the range. (3, 1) is marked again, and (3, 2), (1, 3), (2, 3) and (3, 3) lose their marks,
    // which leaves five.
    EXPECT_EQ(Marked(g.grid), (Cells{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}}));
    EXPECT_EQ(g.grid.RangeEnd(), (TPoint{2, 2}));

    // A plain click ends the range by clearing the anchor, but does not touch the existing marks.
    QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::NoModifier, CellPoint(g.grid, 3, 3));
    EXPECT_EQ(g.grid.RangeAnchor(), (TPoint{-1, -1}));
    EXPECT_EQ(g.grid.MarkCount(), 5) << "a plain click keeps the marks";
}

TEST(GridInput, RowSelectClicksMarkWholeRows) {
    HeaderGrid g(ztgoDefaultOptions | ztgoRangeSelect | ztgoRowSelect);
    Activate(g.grid);
    // Under row select, the range runs across every scrolled column: anchor (1, 1), end (9, 1).
    // Marks then appear per row in column -1, covering rows 1..3 after the Shift+click on row 3.
    QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::ControlModifier, CellPoint(g.grid, 2, 1));
    EXPECT_EQ(g.grid.RangeAnchor(), (TPoint{1, 1}));
    EXPECT_EQ(g.grid.RangeEnd(), (TPoint{9, 1}));
    QTest::mouseClick(&g.grid, Qt::LeftButton, Qt::ShiftModifier, CellPoint(g.grid, 3, 3));
    EXPECT_EQ(Marked(g.grid), (Cells{{-1, 1}, {-1, 2}, {-1, 3}}));
}

TEST(GridInput, ADragWithoutCtrlStartsAFreshSelection) {
    HeaderGrid g(ztgoDefaultOptions | ztgoRangeSelect);
    Activate(g.grid);
    g.grid.Mark({3, 4}, false);
    EventLog log;
    log.Attach(g.grid);

    // A press without Ctrl starts tracking at (1, 1). Events logged by the press are discarded so
    // that only those of the first move are compared.
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::NoModifier, CellPoint(g.grid, 1, 1));
    EXPECT_TRUE(g.grid.Tracking());
    log.Take();
    MoveMouse(g.grid, CellPoint(g.grid, 2, 2));
    // The first move selects (2, 2), clears the earlier mark on (3, 4) with "unmark -1,-1", and
    // marks the rectangle from the press cell, row by row.
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{"select 2,2", "unmark -1,-1", "mark 1,1", "mark 2,1", "mark 1,2", "mark 2,2"}));

    // Moving back to row 1 shrinks the rectangle to (1, 1)..(2, 1).
    MoveMouse(g.grid, CellPoint(g.grid, 2, 1));
    EXPECT_EQ(Marked(g.grid), (Cells{{1, 1}, {2, 1}}));
    QTest::mouseRelease(&g.grid, Qt::LeftButton, Qt::NoModifier, CellPoint(g.grid, 2, 1));
    EXPECT_FALSE(g.grid.Tracking());
    MoveMouse(g.grid, CellPoint(g.grid, 3, 3));
    EXPECT_EQ(Current(g.grid), (TPoint{2, 1})) << "no tracking after the release";

    // With Ctrl held, the marks that were there stay.
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::ControlModifier, CellPoint(g.grid, 3, 3));
    MoveMouse(g.grid, CellPoint(g.grid, 3, 4), Qt::ControlModifier);
    EXPECT_EQ(Marked(g.grid), (Cells{{1, 1}, {2, 1}, {3, 3}, {3, 4}}));
}

TEST(GridInput, DraggingPastTheEdgeScrollsOneLinePerMove) {
    HeaderGrid g;
    Activate(g.grid);
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::NoModifier, CellPoint(g.grid, 3, 2));
    // 400 pixels lies beyond the right edge of the client area. A height of 30 falls in row 1,
    // below the 20-pixel fixed row, so the current row becomes 1.
    const QPoint beyond = g.grid.ClientRect().topLeft() + QPoint(400, 30);
    for (int move = 1; move <= 3; ++move) {
        // Each move is one pixel further right, so every event has its own position. Each one
        // advances the current column and LeftCol by one: the first move gives column 4 with
        // LeftCol 2.
        MoveMouse(g.grid, beyond + QPoint(move, 0));
        EXPECT_EQ(Current(g.grid), (TPoint{3 + move, 1}));
        EXPECT_EQ(g.grid.LeftCol(), 1 + move);
    }
    g.grid.clearFocus();
    EXPECT_FALSE(g.grid.Tracking()) << "losing the focus ends tracking";
}

TEST(GridInput, MouseDownTakesTheFocusAndMovesForAnyButton) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* grid = new TZtGrid(&window);
    grid->SetScaleAbleCol(false);
    grid->SetColCount(5);
    grid->SetRowCount(5);
    grid->SetFixedColCount(1);
    // The grid sits below the line edit, which holds the focus before the click.
    grid->setGeometry(0, 30, 200, 150);
    Activate(window);
    edit->setFocus();
    std::vector<TPoint> seenBefore;
    // The handler records the current cell before the grid moves it. (1, 0) is the start, and (2,
    // 3) comes from the right click.
    grid->OnMouseDown = [&](TZtGrid* sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        seenBefore.push_back(Current(*sender));
    };

    // A right button click still takes the focus and moves the current cell, but starts no
    // tracking.
    QTest::mouseClick(grid, Qt::RightButton, Qt::NoModifier, CellPoint(*grid, 2, 3));
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(Current(*grid), (TPoint{2, 3}));
    EXPECT_FALSE(grid->Tracking());

    // A click on the fixed column goes to the first scrolled one.
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->ClientRect().topLeft() + QPoint(5, 25));
    EXPECT_EQ(Current(*grid), (TPoint{1, 1}));
    EXPECT_EQ(seenBefore, (std::vector<TPoint>{{1, 0}, {2, 3}}));
}

TEST(GridInput, DoubleClickClearsMarksOrRequestsTheEditor) {
    HeaderGrid g(ztgoDefaultOptions | ztgoRangeSelect);
    Activate(g.grid);
    g.grid.Mark({3, 3}, false);
    int marksAtDblClick = -1;
    // The handler sees no marks, so the grid clears them before OnDblClick runs.
    g.grid.OnDblClick = [&](TZtGrid* sender) { marksAtDblClick = sender->MarkCount(); };
    DoubleClick(g.grid, CellPoint(g.grid, 2, 2));
    EXPECT_EQ(marksAtDblClick, 0) << "OnDblClick comes after the grid's own handling";
    EXPECT_EQ(Current(g.grid), (TPoint{2, 2}));

    // Under ztgoEasyEdit, a double click requests the editor instead of clearing the marks, so the
    // mark on (3, 3) stays.
    g.grid.SetOptions(g.grid.Options() | ztgoEasyEdit);
    g.grid.Mark({3, 3}, false);
    g.grid.TakeRequests();
    DoubleClick(g.grid, CellPoint(g.grid, 2, 2));
    EXPECT_EQ(g.grid.MarkCount(), 1);
    EXPECT_EQ(g.grid.TakeRequests(), std::vector<bool>{true});
}

// Sends one wheel step and returns whether the grid took it.
bool Wheel(TZtGrid& grid, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF pos = grid.ClientRect().center();
    // The angle delta holds the wheel step in its vertical part. 120 is one notch, and negative
    // scrolls down or right.
    QWheelEvent event(pos, grid.mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&grid, &event);
    // Pending messages are processed before the result is read, so any queued follow-up has run
    // when the test checks the scroll position.
    ProcessPendingMessages();
    return event.isAccepted();
}

TEST(GridInput, TheWheelScrollsRowsOrElseColumns) {
    SmallGrid<> g(10, 3);
    // With three rows, all of them fit, so a wheel step scrolls the columns one at a time instead.
    EXPECT_TRUE(Wheel(g.grid, -120));
    EXPECT_EQ(g.grid.LeftCol(), 1) << "rows all fit, so the columns scroll";
    EXPECT_TRUE(Wheel(g.grid, 120));
    EXPECT_EQ(g.grid.LeftCol(), 0);

    g.grid.SetRowCount(20);
    // Two notches scroll two rows.
    EXPECT_TRUE(Wheel(g.grid, -240));
    EXPECT_EQ(g.grid.TopRow(), 2);
    EXPECT_TRUE(Wheel(g.grid, -60));
    EXPECT_TRUE(Wheel(g.grid, -60));
    EXPECT_EQ(g.grid.TopRow(), 3) << "two half steps make one";
    // Ctrl pages by one less than the visible rows: 3 + (5 - 1) = 7. The columns stay as they are.
    EXPECT_TRUE(Wheel(g.grid, -120, Qt::ControlModifier));
    EXPECT_EQ(g.grid.TopRow(), 7) << "Ctrl pages: five rows visible";
    EXPECT_EQ(g.grid.LeftCol(), 0);

    g.grid.SetColCount(2);
    g.grid.SetRowCount(2);
    // With a 2 x 2 grid nothing can scroll, so the grid leaves the event unaccepted and it passes
    // on to the window.
    EXPECT_FALSE(Wheel(g.grid, -120)) << "nothing to scroll: the window gets the wheel";
}

TEST(GridInput, ScrollMessagesSetTheFirstColumn) {
    const struct {
        int code;
        int position;
        int expected; // from LeftCol 3 with four columns visible out of 20
    } cases[] = {
        {SB_LINEUP, 0, 2},   {SB_LINEDOWN, 0, 4},        {SB_PAGEUP, 0, 0},
        {SB_PAGEDOWN, 0, 6}, {SB_THUMBPOSITION, 11, 11}, {SB_THUMBTRACK, 40, 19},
        {SB_TOP, 0, 0},      {SB_BOTTOM, 0, 16},         {SB_ENDSCROLL, 7, 3},
    };
    for (const auto& c : cases) {
        // A fresh grid per case, so each case starts from LeftCol 3.
        SmallGrid<> g(20, 3);
        g.grid.SetLeftCol(3);
        SendMessage(&g.grid, WM_HSCROLL, c.code, c.position);
        EXPECT_EQ(g.grid.LeftCol(), c.expected) << "code " << c.code;
    }
    SmallGrid<> g(3, 20);
    SendMessage(&g.grid, WM_VSCROLL, SB_BOTTOM, 0);
    // Five of 20 rows are visible, so the bottom is at 20 - 5 = 15.
    EXPECT_EQ(g.grid.TopRow(), 15);
}

TEST(GridInput, ScrollBarActionsBecomeScrollMessages) {
    // 50000 columns push scroll positions beyond 16 bits.
    SmallGrid<> g(50000, 3);
    QScrollBar* bar = Bar(g.grid, Qt::Horizontal);
    EventLog log;
    log.Attach(g.grid);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(g.grid.LeftCol(), 1);
    // Scrolling the bar leaves the current cell at (0, 0). The only logged event is "select 0,0".
    EXPECT_EQ(log.Take(), std::vector<std::string>{"select 0,0"});
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step moves three columns, one less than the four visible: 1 + 3 = 4.
    EXPECT_EQ(g.grid.LeftCol(), 4);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // The maximum is 50000 - 4. The bar's value matches the grid's LeftCol.
    EXPECT_EQ(g.grid.LeftCol(), 49996);
    EXPECT_EQ(bar->value(), 49996);

    // Dragging the thumb scrolls live, with positions beyond 16 bits.
    bar->setSliderDown(true);
    // While the slider is down, each new position scrolls at once, without waiting for the
    // release.
    bar->setSliderPosition(40000);
    EXPECT_EQ(g.grid.LeftCol(), 40000);
    bar->setSliderDown(false);
    EXPECT_EQ(g.grid.LeftCol(), 40000);
    // Releasing the thumb keeps the scrolled position, and the current column stays at 0
    // throughout.
    EXPECT_EQ(g.grid.Col(), 0);
}

} // namespace
