/*
 * Checks cell reads and writes on TZtGrid's rows, where each line holds tab-separated fields.
 * Reads trim the field and give empty text for any column or line outside the rows. Writes pad the
 * missing lines and fields and report the cell through OnChange.
 */
#include "QtPrinting.h"
#include "ZtGrid.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Keeps each (column, row) that OnChange reports, in order, so a test can tell a write that
// notified from one that did not.
struct ChangeLog {
    std::vector<std::pair<int, int>> Changes;
    void Attach(TZtGrid& grid) {
        grid.OnChange = [this](TZtGrid*, int c, int r) { Changes.emplace_back(c, r); };
    }
};

TEST(GridCells, GetCellReadsTrimmedFieldsAndEmptyOutsideTheLines) {
    TZtGrid grid;
    grid.Rows() = QStringList{"a\t b \tc", "x"};
    EXPECT_EQ(grid.GetCell(1, 0), "b");
    EXPECT_EQ(grid.GetCell(0, 1), "x");
    EXPECT_EQ(grid.GetCell(5, 0), "");
    EXPECT_EQ(grid.GetCell(0, -1), "");
    EXPECT_EQ(grid.GetCell(0, 2), "");
    EXPECT_EQ(grid.GetCell(std::numeric_limits<int>::max(), 0), "");
}

TEST(GridCells, SetCellAppendsLinesAndExtendsTheLine) {
    TZtGrid grid;
    ChangeLog log;
    log.Attach(grid);
    grid.Rows() = QStringList{"r0", "r1"};
    grid.SetCell(3, 5, "x");
    ASSERT_EQ(grid.Rows().size(), 6);
    EXPECT_EQ(grid.Rows()[5], "\t\t\tx");
    EXPECT_EQ(grid.Rows()[2], "");
    EXPECT_EQ(log.Changes, (std::vector<std::pair<int, int>>{{3, 5}}));
}

TEST(GridCells, SeparatorAloneOrNegativeRowStoresNothing) {
    TZtGrid grid;
    ChangeLog log;
    log.Attach(grid);
    grid.Rows() = QStringList{"a\tb"};
    // A value that is only the separator, and a row below 0, both leave the lines as they were and
    // fire no OnChange.
    grid.SetCell(1, 0, "\t");
    grid.SetCell(0, -1, "x");
    EXPECT_EQ(grid.Rows(), QStringList{"a\tb"});
    EXPECT_TRUE(log.Changes.empty());
}

TEST(GridCells, NegativeColumnKeepsTheLineButStillNotifies) {
    TZtGrid grid;
    ChangeLog log;
    log.Attach(grid);
    grid.Rows() = QStringList{"a\tb"};
    // A negative row stays silent, but a negative column still reaches OnChange even though no
    // line changes.
    grid.SetCell(-1, 0, "x");
    EXPECT_EQ(grid.Rows(), QStringList{"a\tb"});
    EXPECT_EQ(log.Changes.size(), 1u);
}

} // namespace
