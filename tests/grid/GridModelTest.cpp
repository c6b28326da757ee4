/*
 * Checks the grid's state apart from painting: how column parameters are looked up, how a cell
 * becomes a mark key, how the mark list changes and reports those changes, what ClearRows keeps,
 * and which property writes ask the in-place editor to close. Each test builds its own grid.
 * EventLog turns mark notifications into strings such as "mark 1,2", and EditorProbe records open
 * and close requests instead of showing an editor.
 */
#include "GridTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(GridModel, ColumnParameterComesFromItsFieldOrTheDefaultUpperCased) {
    TZtGrid grid;
    // Fields are split at ';', trimmed and upper-cased, so " rc " becomes "RC" and "w-" becomes
    // "W-"; the empty third field gives way to the default.
    grid.SetColParams(" rc ;L;;w-");
    grid.SetDefColParam("c");
    // Column 4 lies past the four fields, so it falls back to the default, as do -1 and INT_MAX;
    // the lookup has to bound both ends.
    const struct {
        int col;
        QString expected;
    } cases[] = {{0, "RC"}, {1, "L"}, {2, "C"}, {3, "W-"}, {4, "C"}, {-1, "C"}, {std::numeric_limits<int>::max(), "C"}};
    for (const auto& c : cases)
        EXPECT_EQ(grid.GetColParam(c.col), c.expected) << "column " << c.col;

    // A non-ASCII letter comes back exactly as stored.
    grid.SetColParams(QString::fromUtf8("ж"));
    EXPECT_EQ(grid.GetColParam(0), QString::fromUtf8("ж")) << "only ASCII letters are upper-cased";
}

TEST(GridModel, CellKeyPacksColumnAndRowIntoSixteenBitsEach) {
    TZtGrid grid;
    // The column goes into the high half and the row into the low half: 3 << 16 | 2.
    EXPECT_EQ(grid.CellKey({3, 2}), 0x00030002u);
    // 5 + 65536 is 0x10005; masking to 16 bits leaves 5, so both cells get the same key.
    EXPECT_EQ(grid.CellKey({0, 5}), grid.CellKey({0, 5 + 65536})) << "only the low 16 bits of the row count";
    EXPECT_EQ(grid.CellKey({-1, 7}), 0xFFFF0007u) << "a whole row has all high bits set";

    // Marks are stored by key, so a cell that aliases (0, 5) reads as marked.
    grid.Mark({0, 5}, false);
    EXPECT_TRUE(grid.IsMarked({0, 5 + 65536}));
}

TEST(GridModel, OnPointToCellSuppliesTheKeyUnlessItLeavesMinusOne) {
    TZtGrid grid;
    // The handler writes a key only for real columns; for column -1 it leaves the key alone and
    // the default packing is used.
    grid.OnPointToCell = [](TZtGrid*, int c, int r, TZtCellKey& result) {
        if (c >= 0) result = static_cast<TZtCellKey>(c * 1000 + r);
    };
    // 3 * 1000 + 70000 = 73000, with no 16-bit masking applied to the handler's key.
    EXPECT_EQ(grid.CellKey({3, 70000}), 73000u);
    EXPECT_EQ(grid.CellKey({-1, 7}), 0xFFFF0007u);

    // Cells that share a key share their mark.
    grid.Mark({1, 5}, false);
    // (1, 5) gives 1005 and (0, 1005) gives 0 + 1005, the same key.
    EXPECT_TRUE(grid.IsMarked({0, 1005}));
    EXPECT_FALSE(grid.IsMarked({1, 6}));
}

TEST(GridModel, MarkUnmarkAndToggleNotifyOnlyWhenTheListChanges) {
    TZtGrid grid;
    EventLog log;
    log.Attach(grid);

    grid.Mark({1, 2}, true);
    // A second Mark of a cell already in the list neither adds it again nor notifies.
    grid.Mark({1, 2}, true);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"mark 1,2"});

    // Unmarking a cell that was never marked sends nothing.
    grid.Unmark({3, 3}, true);
    grid.Unmark({1, 2}, true);
    grid.Unmark({1, 2}, true);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"unmark 1,2"});

    grid.ToggleMark({4, 4}, true);
    grid.ToggleMark({4, 4}, true);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"mark 4,4", "unmark 4,4"}));

    // With notify false the toggle still takes effect; only the event is left out.
    grid.ToggleMark({5, 5}, false);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(grid.IsMarked({5, 5}));
    EXPECT_EQ(grid.MarkCount(), 1);
}

TEST(GridModel, ClearMarksEmptiesTheListAndNotifiesOnceEvenWhenEmpty) {
    TZtGrid grid;
    EventLog log;
    log.Attach(grid);
    grid.Mark({1, 1}, false);
    grid.Mark({2, 1}, false);

    // One "unmark -1,-1" stands for the whole list, however many cells were in it.
    grid.ClearMarks(true);
    EXPECT_EQ(grid.MarkCount(), 0);
    EXPECT_FALSE(grid.IsMarked({1, 1}));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"unmark -1,-1"});

    // The event fires even when the list is already empty.
    grid.ClearMarks(true);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"unmark -1,-1"});
    grid.ClearMarks(false);
    EXPECT_TRUE(log.Take().empty());
}

TEST(GridModel, MarkListKeepsTheOrderOfMarking) {
    TZtGrid grid;
    for (TPoint cell : {TPoint{1, 1}, TPoint{2, 1}, TPoint{3, 1}})
        grid.Mark(cell, false);
    grid.Unmark({2, 1}, false);
    // A re-marked cell goes to the end, so the list reads 0x10001, 0x30001, 0x20001.
    grid.Mark({2, 1}, false);
    EXPECT_EQ(grid.MarkedKeys(), (std::list<TZtCellKey>{0x10001u, 0x30001u, 0x20001u}));
}

// The sheet grid of a large poster: every sheet marked, then a checkerboard taken out again.
TEST(GridModel, ManyMarksStayExact) {
    TZtGrid grid;
    constexpr int side = 150;
    // This marks 150 * 150 = 22500 cells.
    for (int r = 1; r <= side; ++r)
        for (int c = 1; c <= side; ++c)
            grid.Mark({c, r}, false);
    // Row r starts at column 1 + r % 2 and steps by 2, which unmarks every cell where c + r is
    // odd. Because side is even, exactly half, 11250, stay marked.
    for (int r = 1; r <= side; ++r)
        for (int c = 1 + r % 2; c <= side; c += 2)
            grid.Unmark({c, r}, false);

    EXPECT_EQ(grid.MarkCount(), side * side / 2);
    for (int r = 1; r <= side; ++r)
        for (int c = 1; c <= side; ++c)
            ASSERT_EQ(grid.IsMarked({c, r}), (c + r) % 2 == 0) << c << "," << r;
}

TEST(GridModel, ClearRowsKeepsTheHeaderLines) {
    TZtGrid grid;
    grid.SetRowCount(12);
    grid.SetFixedRowCount(1);
    for (int r = 0; r < 12; ++r)
        grid.SetCell(0, r, QString::number(r));

    // Only the single fixed header row survives, with its text "0".
    grid.ClearRows();
    EXPECT_EQ(grid.Rows(), QStringList{"0"});
    EXPECT_EQ(grid.RowCount(), 1);
}

// Writes that change what a cell shows close the in-place editor first; under ztgoAlwaysShowEditor it reopens
// once the pending messages are handled.
TEST(GridModel, PropertyWritesCloseTheEditor) {
    const struct {
        const char* write;
        std::function<void(TZtGrid&)> apply;
        bool closes;
    } cases[] = {
        {"Options", [](TZtGrid& g) { g.SetOptions(g.Options() | ztgoEditing); }, true},
        {"ColParams", [](TZtGrid& g) { g.SetColParams("R"); }, true},
        {"DefColParam", [](TZtGrid& g) { g.SetDefColParam("C"); }, true},
        {"ColWidths", [](TZtGrid& g) { g.SetColWidths("30"); }, true},
        {"DefRowHeight", [](TZtGrid& g) { g.SetDefRowHeight(12); }, true},
        {"ScaleAbleRow", [](TZtGrid& g) { g.SetScaleAbleRow(true); }, true},
        {"Rows", [](TZtGrid& g) { g.SetRows({"a"}); }, true},
        {"ClearRows", [](TZtGrid& g) { g.ClearRows(); }, true},
        {"BorderStyle", [](TZtGrid& g) { g.SetBorderStyle(bsNone); }, true},
        {"ColCount", [](TZtGrid& g) { g.SetColCount(3); }, true},
        {"ColCount unchanged", [](TZtGrid& g) { g.SetColCount(2); }, false},
        {"WordWrap", [](TZtGrid& g) { g.SetWordWrap(true); }, false},
    };
    for (const auto& c : cases) {
        EditorProbe grid;
        // SetColCount may itself send requests, so they are taken before the write under test.
        grid.SetColCount(2);
        grid.TakeRequests();
        c.apply(grid);
        const std::vector<bool> requests = grid.TakeRequests();
        // A write counts as closing only when its first request is a close (false). Writing the
        // same column count sends no close.
        EXPECT_EQ(!requests.empty() && !requests.front(), c.closes) << c.write;
    }

    EditorProbe grid;
    // Turning the option on closes the editor at once, and it reopens only once the event loop has
    // run.
    grid.SetOptions(grid.Options() | ztgoAlwaysShowEditor);
    EXPECT_EQ(grid.TakeRequests(), std::vector<bool>{false});
    ProcessPendingMessages();
    EXPECT_EQ(grid.TakeRequests(), std::vector<bool>{true});
}

} // namespace
