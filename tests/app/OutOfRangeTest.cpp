/*
 * Checks when caption cells of the output table are drawn red. IsRed runs a row's column-0 text
 * through OGetDrawValue and looks for the red font prefix. Each case starts a fresh window with a
 * 1600×1200 picture, commits a dot count to one row, and checks the caption's colour on each side
 * of a limit.
 */
#include "MainWindowFixture.h"

#include <QCheckBox>

namespace {

using OutOfRange = MainWindowTest;

bool IsRed(TFMain& window, int row) {
    QString value = window.O->GetCell(0, row);
    window.OGetDrawValue(window.O, 0, row, value);
    return value.startsWith("{$FB CclRed}");
}

TEST_F(OutOfRange, CaptionsTurnRedExactlyAtThePrintersLimits) {
    const struct {
        int Row;
        QString Dots;
        bool Red;
    } cases[] = {
        {1, "599", true},   {1, "600", false},   {2, "599", true},  {2, "600", false},
        {7, "99", true},    {7, "100", false},   {10, "99", true},  {10, "100", false},
        {11, "4761", true}, {11, "4760", false}, {11, "599", true}, {12, "6817", true},
        {5, "2380", true},  {5, "2379", false},  {6, "3408", true}, {6, "3407", false},
    };
    for (const auto& c : cases) {
        StartWithPicture(1600, 1200);
        // Proportions off, so typing one row's dots does not rewrite the other rows and move their
        // own limits.
        Window->CBProp->setChecked(false);
        Type(3, c.Row, c.Dots);
        EXPECT_EQ(IsRed(*Window, c.Row), c.Red) << "row " << c.Row << " at " << c.Dots.toStdString();
        // A new window for every case, so values typed in one case cannot shift the limits tested
        // by the next; the next StartWithPicture creates it.
        Window = std::make_unique<RecordingWindow>();
    }
}

TEST_F(OutOfRange, NoPrintableWidthTurnsBothSideMarginsRed) {
    StartWithPicture(1600, 1200);
    Type(3, 11, "0");
    EXPECT_TRUE(IsRed(*Window, 7));
    EXPECT_TRUE(IsRed(*Window, 9));
    EXPECT_FALSE(IsRed(*Window, 8));
}

TEST_F(OutOfRange, FewerThanOnePixelPerCentimetreIsRed) {
    StartWithPicture(1600, 1200);
    Type(2, 3, "2"); // two pixels per inch: 1 per centimetre
    EXPECT_FALSE(IsRed(*Window, 3));
    Type(2, 3, "1");
    EXPECT_TRUE(IsRed(*Window, 3));
}

TEST_F(OutOfRange, HeaderDistanceValueCellsAndADisabledTableAreNeverRed) {
    Start();
    EXPECT_FALSE(IsRed(*Window, 1)); // "?" would read as 0, but no picture is loaded
    StartWithPicture(1600, 1200);
    Type(3, 1, "10");
    EXPECT_TRUE(IsRed(*Window, 1));
    EXPECT_FALSE(IsRed(*Window, 13));
    EXPECT_FALSE(IsRed(*Window, 0));
    QString value = Window->O->GetCell(3, 1);
    // Only the caption column gets the colour prefix: the value cell of a red row is still drawn
    // as its plain text.
    Window->OGetDrawValue(Window->O, 3, 1, value);
    EXPECT_EQ(value, "10");
}

} // namespace
