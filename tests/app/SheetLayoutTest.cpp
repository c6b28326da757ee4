/*
 * Checks how the window splits a picture, printed at the width typed into the output table, into
 * sheets. It covers the caption with the count, the selection grid GSel with one marked cell per
 * sheet and hexadecimal headers, the source and target rectangles of each sheet, and toggling
 * marks with a key. StartWithPicture loads a picture of the given size, and each value typed into
 * the table lays the sheets out again. A layout that cannot be built clears the grid and sends
 * WM_SHOWSHEET with -1, -1.
 */
#include "MainWindowFixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

namespace {

using SheetLayout = MainWindowTest;

// The grid's first column and row hold headers, so the sheet count is one less. A grid emptied to
// zero columns gives 0, not -1.
int SheetColumns(TZtGrid* grid) {
    return std::max(0, grid->ColCount() - 1);
}
int SheetRows(TZtGrid* grid) {
    return std::max(0, grid->RowCount() - 1);
}

// Headers have at least two hexadecimal digits, so column 1 and row 1 both read "01".
TEST_F(SheetLayout, APictureNarrowerThanASheetTakesOneSheetMarked) {
    StartWithPicture(1600, 1200);
    Window->RecalcSheets();
    // 1600 of 4760 printable dots across, 1200 of 6816 down.
    EXPECT_EQ(Window->LRes->text(), "Площадь, листов: 0.3 x 0.2");
    EXPECT_EQ(Window->State.SheetsAcross, 3361);
    EXPECT_EQ(SheetColumns(Window->GSel), 1);
    EXPECT_EQ(SheetRows(Window->GSel), 1);
    EXPECT_TRUE(Window->GSel->IsMarked({1, 1}));
    EXPECT_EQ(Window->GSel->MarkCount(), 1);
    EXPECT_EQ(Window->GSel->GetCell(1, 0), "01");
    EXPECT_EQ(Window->GSel->GetCell(0, 1), "01");
    RunQueue();
    // The grid reports its first sheet, which the preview then shows.
    EXPECT_EQ(Window->Last(WM_SHOWSHEET), (HandledMessage{WM_SHOWSHEET, 0, 0}));
}

// Every case starts from a 1000 x 800 picture, so the printed height is 0.8 of the width. For
// example, 9520 over a printable 4760 is exactly 2.0, which gives 3 columns, and down 7616 over
// 6816 is 1.1. Margins of 3000 each leave 4960 - 6000 = -1040 printable, so a width of 1000 gives
// -0.96, shown as -1.0. Margins of 2500 each leave -40, so 1000 gives -25.0.
TEST_F(SheetLayout, CountsFollowTheStepsAsTheTablesSayThem) {
    const struct {
        const char* Case;
        int Width; // dots; the height follows the picture's proportions
        int LeftMargin, RightMargin;
        QString Caption;
        int Columns;
    } cases[] = {
        {"an exact whole count gets one more column", 9520, 100, 100, "2.0 x 1.1", 3},
        {"a fraction rounds up", 10000, 100, 100, "2.1 x 1.2", 3},
        {"a count between -1 and 0 keeps one column", 1000, 3000, 3000, "-1.0 x 0.1", 1},
        {"a negative count below -1 leaves none", 2000, 3000, 3000, "-1.9 x 0.2", 0},
        {"a count of -25 leaves none", 1000, 2500, 2500, "-25.0 x 0.1", 0},
        {"256 columns are headed 100", 1216180, 100, 100, "255.5 x 142.7", 256},
        // One decimal is shown with halves away from zero, as the other displayed roundings.
        {"a tie of 1.25 sheets shows 1.3", 5950, 100, 100, "1.3 x 0.7", 2},
        {"a tie of 0.05 sheets shows 0.1", 238, 100, 100, "0.1 x 0.0", 1},
        {"a tie of -1.25 sheets shows -1.3", 1300, 3000, 3000, "-1.3 x 0.2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        StartWithPicture(1000, 800);
        Type(3, 7, QString::number(c.LeftMargin));
        Type(3, 9, QString::number(c.RightMargin));
        Type(3, 1, QString::number(c.Width));
        EXPECT_EQ(Window->LRes->text(), "Площадь, листов: " + c.Caption);
        EXPECT_EQ(SheetColumns(Window->GSel), c.Columns);
        // The headers are hexadecimal, so column 256 reads "100".
        if (c.Columns == 256) {
            EXPECT_EQ(Window->GSel->GetCell(256, 0), "100");
        }
        // A fresh window for each case keeps the margins typed for one case out of the next.
        Window = std::make_unique<RecordingWindow>();
    }
}

// An overlap equal to the printable width leaves a step of zero between sheets. The caption, the
// grid and SheetsAcross all fall back.
TEST_F(SheetLayout, AZeroStepTakesTheFailurePath) {
    StartWithPicture(1000, 800);
    Type(3, 5, "4760"); // the overlap eats the whole printable width
    EXPECT_EQ(Window->LRes->text(), "Площадь, листов: ?");
    EXPECT_EQ(Window->State.SheetsAcross, 0);
    EXPECT_EQ(Window->GSel->RowCount(), 0);
    EXPECT_EQ(Window->GSel->MarkCount(), 0);
    EXPECT_EQ(Window->Last(WM_SHOWSHEET), (HandledMessage{WM_SHOWSHEET, -1, -1}));
}

// At a one-dot step, 100000 dots need more sheet columns than the grid holds, so the layout fails
// in the same way as a zero step.
TEST_F(SheetLayout, LayoutsBeyondWhatTheGridCanHoldTakeTheFailurePath) {
    StartWithPicture(1000, 800);
    Type(3, 1, "100000");
    Type(3, 5, "4759"); // a step of one dot: 95241 sheet columns
    EXPECT_EQ(Window->LRes->text(), "Площадь, листов: ?");
    EXPECT_EQ(Window->GSel->RowCount(), 0);
    EXPECT_EQ(Window->GSel->MarkCount(), 0);
}

// This is the widest layout the grid still takes. It must be built within 5 seconds, and its last
// header reads "FFFF", which is 65535 in hexadecimal.
TEST_F(SheetLayout, TheWidestGridALayoutMayTakeIsBuiltWithoutAFreeze) {
    StartWithPicture(1000, 10);
    Type(3, 5, "4759"); // a step of one dot
    QElapsedTimer timer;
    timer.start();
    Type(3, 1, "70293"); // 65534 sheets across, one down
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(SheetColumns(Window->GSel), 65535);
    EXPECT_EQ(SheetRows(Window->GSel), 1);
    EXPECT_EQ(Window->GSel->GetCell(1, 0), "01");
    EXPECT_EQ(Window->GSel->GetCell(65535, 0), "FFFF");
    EXPECT_EQ(Window->GSel->MarkCount(), 65535);
}

TEST_F(SheetLayout, WithoutAPictureTheCountIsUnknown) {
    Start();
    EXPECT_EQ(Window->LRes->text(), "Площадь, листов: ?");
    EXPECT_EQ(Window->GSel->RowCount(), 0);
}

// 10000 dots over 1000 pixels is 10 dots per pixel, so a sheet's 4760 by 6816 printable dots take
// 476 by 682 pixels. The last column keeps 1000 - 952 = 48 pixels, printed as 480 dots, and the
// last row keeps 800 - 682 = 118 pixels, printed as 1180 dots. In the preview, 297 pixels stand
// for 7016 dots: 100 dots give 4, 4860 give 206 and 6916 give 293.
TEST_F(SheetLayout, SheetRectanglesOnThePageAndInThePreview) {
    StartWithPicture(1000, 800);
    Type(3, 1, "10000"); // 10 dots per pixel: 0.1 pixel per dot, 8000 dots high
    const struct {
        int I, J;
        bool Preview;
        TRect Source, Target;
    } cases[] = {
        {0, 0, false, {0, 0, 476, 682}, {0, 0, 4760, 6816}},   {1, 0, false, {476, 0, 952, 682}, {0, 0, 4760, 6816}},
        {2, 0, false, {952, 0, 1000, 682}, {0, 0, 480, 6816}}, // the last column: what is left, same scale
        {0, 1, false, {0, 682, 476, 800}, {0, 0, 4760, 1180}}, // the last row
        {1, 0, true, {476, 0, 952, 682}, {4, 4, 206, 293}},    // in preview pixels
    };
    for (const auto& c : cases) {
        TRect source, target;
        ASSERT_TRUE(Window->SheetRects(c.I, c.J, source, target, c.Preview)) << c.I << "," << c.J;
        EXPECT_EQ(source, c.Source) << c.I << "," << c.J;
        EXPECT_EQ(target, c.Target) << c.I << "," << c.J;
    }
}

// 9520 dots over 1000 pixels gives sheets 500 pixels wide, so column 2 starts at the picture's
// right edge, 1000, and has no width. SheetRects still succeeds for it.
TEST_F(SheetLayout, TheSheetBeyondAnExactCountIsEmpty) {
    StartWithPicture(1000, 800);
    Type(3, 1, "9520");
    TRect source, target;
    ASSERT_TRUE(Window->SheetRects(2, 0, source, target, false));
    EXPECT_EQ(source.Left, 1000);
    EXPECT_EQ(source.Width(), 0);
    EXPECT_EQ(target.Width(), 0);
}

// A printed width of 0 leaves no scale, so SheetRects returns false.
TEST_F(SheetLayout, SheetRectsFailsWithoutAPrintedSize) {
    StartWithPicture(1000, 800);
    Type(3, 1, "0");
    TRect source, target;
    EXPECT_FALSE(Window->SheetRects(0, 0, source, target, false));
}

// Sheets start marked. The first key press unmarks the current cell and the second marks it again,
// and the key passed by reference comes back unchanged.
TEST_F(SheetLayout, InsertTogglesTheCurrentSheetOnlyWhenPrintingIsPossible) {
    StartWithPicture(1000, 800);
    Type(3, 1, "10000");
    int key = 45;
    Window->GSelKeyDown(Window->GSel, key, {});
    EXPECT_FALSE(Window->GSel->IsMarked({1, 1}));
    Window->GSelKeyDown(Window->GSel, key, {});
    EXPECT_TRUE(Window->GSel->IsMarked({1, 1}));
    EXPECT_EQ(key, 45);

    // While BPrint is disabled, the key leaves the mark as it was.
    Window->BPrint->setEnabled(false); // a job runs
    Window->GSelKeyDown(Window->GSel, key, {});
    EXPECT_TRUE(Window->GSel->IsMarked({1, 1}));

    // A marked cell is drawn as "X".
    QString value;
    Window->GSelGetDrawValue(Window->GSel, 1, 1, value);
    EXPECT_EQ(value, "X");
}

} // namespace
