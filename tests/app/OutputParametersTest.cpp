/*
 * Tests the number parser behind typed cells, and the chain of posted messages that a commit to
 * the output table starts. ParseTypedNumber turns text into Fixed4, an integer count of
 * ten-thousandths, and ShortNumberText writes it back. The window tests load a 1600×1200 picture
 * on the 600-dpi printer and commit a text with Type or TypeInCell. They then compare a row's
 * centimetre, inch and dot cells and Chain, the ordered WM_CELLCHANGED and WM_RECALCSHEETS
 * messages handled, where LParam carries a row number, negated in some follow-up posts.
 */
#include "MainWindowFixture.h"
#include "TypedNumber.h"
#include "ZtGridInplaceEditor.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

namespace {

using OutputParameters = MainWindowTest;

constexpr int CC = WM_CELLCHANGED;
constexpr int RS = WM_RECALCSHEETS;

TEST(TypedNumbers, ParseToTenThousandthsWithTiesToEven) {
    const struct {
        QString Text;
        std::optional<Fixed4> Value;
    } cases[] = {
        {"21", 210000},
        {" 12.5 ", 125000},
        {"007", 70000},
        {"-3.25", -32500},
        {"+1e2", 1000000},
        {"2.5E-1", 2500},
        {"0.00005", 0},
        {"0.00015", 2},
        {"0.000051", 1},
        {"-0.00005", 0},
        {"5.", 50000},
        {"1e-30", 0},
        {"12,5", std::nullopt},
        {".5", std::nullopt},
        {"1e", std::nullopt},
        {"abc", std::nullopt},
        {"1 2", std::nullopt},
        {"5\n", std::nullopt},
        {"5 \n", std::nullopt},
        {"5\r\n", std::nullopt},
        {"", std::nullopt},
        {"922337203685477.5807", 9223372036854775807},
        {"922337203685477.5808", std::nullopt},
        {"1e400", std::nullopt},
        {"1e-100001", 0},
        {"0e100001", 0},
        {"0.0e99999999999999999999999", 0},
        {"1e-99999999999999999999999", 0},
        {"1e100001", std::nullopt},
        {"0.0001e000000000000000000000000001", 10},
        {"-922337203685477.5808", std::numeric_limits<Fixed4>::min()},
        {"-922337203685477.58085", std::numeric_limits<Fixed4>::min()},
        {"-922337203685477.58086", std::nullopt},
        {"-92233720368547758.08e-2", std::numeric_limits<Fixed4>::min()},
        {"٣", std::nullopt},
    };
    // Ties go to the even neighbour: 0.00005 is half a unit and gives 0, while 0.00015 is one and
    // a half and gives 2. Likewise -922337203685477.58085 lands on the even minimum, and ...58086
    // falls beyond it. A zero or tiny mantissa with a huge exponent still gives 0, but 1e400 and
    // 1e100001 overflow and are refused.
    for (const auto& c : cases)
        EXPECT_EQ(ParseTypedNumber(c.Text), c.Value) << c.Text.toStdString();
}

// Digits after the point are kept only up to the last non-zero one: 125000 gives 12.5, 70000 gives
// 7 with no point, and 1 gives 0.0001.
TEST(TypedNumbers, ShortestFormHasNoTrailingZeros) {
    EXPECT_EQ(ShortNumberText(125000), "12.5");
    EXPECT_EQ(ShortNumberText(70000), "7");
    EXPECT_EQ(ShortNumberText(0), "0");
    EXPECT_EQ(ShortNumberText(-2500), "-0.25");
    EXPECT_EQ(ShortNumberText(1), "0.0001");
}

TEST_F(OutputParameters, TwentyOneCentimetresWideRunsTheWholeChain) {
    StartWithPicture(1600, 1200);
    EXPECT_EQ(Type(1, 1, "21"), "21");
    // 21 cm is 210 mm × 600 / 25.40633 ≈ 4959.4, so 4959 dots. With proportions on, the height
    // follows as 1200 × 4959 / 1600 = 3719.25 → 3719.
    EXPECT_EQ(Values(Window->O, 1), (QStringList{"21.00", "8.27", "4959"}));
    EXPECT_EQ(Values(Window->O, 2), (QStringList{"15.75", "6.20", "3719"}));
    EXPECT_EQ(Values(Window->O, 3), (QStringList{"76", "194", ""}));
    EXPECT_EQ(Values(Window->O, 4), (QStringList{"76", "194", ""}));
    // The typed width posts its dots for row 1. Then the derived resolution 1600 × 600 / 4959 ≈
    // 193.6 → 194 is posted for row -3, and the recalculation closes the chain.
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, 4959, 1}, {CC, 194, -3}, {RS, -1, -1}}));
}

TEST_F(OutputParameters, TypedValuesBecomeDotsThroughWholeHundredthsOfAMillimetre) {
    StartWithPicture(1600, 1200);
    Type(2, 1, "10");
    EXPECT_EQ(Values(Window->O, 1), (QStringList{"25.41", "10.00", "6000"}));
    // Centimetres are shown by converting dots back at 25.40633 mm per inch, so 10 inches (6000
    // dots) reads 25.41 cm. One centimetre is 10 × 600 / 25.40633 ≈ 236.2 → 236 dots.
    Type(1, 5, "1");
    EXPECT_EQ(Values(Window->O, 5), (QStringList{"1.00", "0.39", "236"}));
    Type(3, 6, "55");
    EXPECT_EQ(Values(Window->O, 6), (QStringList{"0.23", "0.09", "55"}));
}

TEST_F(OutputParameters, AResolutionSetsThePrintedSize) {
    StartWithPicture(1600, 1200);
    Type(1, 3, "100");
    EXPECT_EQ(Values(Window->O, 3), (QStringList{"100", "254", ""}));
    // 100 pixels per centimetre is 254 per inch, so the 1600-pixel width takes 1600 × 600 / 254 ≈
    // 3779.5 → 3780 dots. The extra 0.01 cm comes from converting those dots back.
    EXPECT_EQ(Values(Window->O, 1), (QStringList{"16.01", "6.30", "3780"}));
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, 254, 3}, {CC, 3780, -1}, {RS, -1, -1}}));
}

TEST_F(OutputParameters, TheMarkerDistanceScalesThePicture) {
    StartWithPicture(1600, 1200);
    Window->State.Markers = {MarkerPoint{0, 0}, MarkerPoint{300, 400}};
    Type(1, 13, "10");
    // Markers 300 by 400 pixels apart are 500 pixels apart, and 10 cm is 2362 dots. So the width
    // becomes 1600 × 2362 / 500 ≈ 7558 dots and the height 1200 × 2362 / 500 ≈ 5669. Each is
    // followed by its resolution, 127, and a recalculation.
    const std::vector<HandledMessage> expected{
        {CC, 2362, 13}, {CC, 7558, 1}, {CC, 5669, 2}, {RS, -1, -1},
        {CC, 127, -3},  {RS, -1, -1},  {CC, 127, -4}, {RS, -1, -1},
    };
    EXPECT_EQ(Window->Chain(), expected);
}

TEST_F(OutputParameters, CoincidingMarkersPostNothingButTheRecalculation) {
    StartWithPicture(1600, 1200);
    Type(1, 13, "10");
    // With no distance between the markers no scale can be derived, so only the distance's own
    // post and the recalculation follow.
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, 2362, 13}, {RS, -1, -1}}));
}

TEST_F(OutputParameters, MarginChainsFollowTheTable) {
    StartWithPicture(1600, 1200);
    Type(3, 7, "200");
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, 200, 7}, {CC, 4660, -11}, {RS, -1, -1}}));
    EXPECT_EQ(Window->O->GetCell(3, 11), "4660");

    Window->Handled.clear();
    Type(3, 11, "4000");
    // Narrowing the printable width to 4000 gives the 660 dots it lost to the right margin (760).
    // The printable width is posted once more after the recalculation.
    const std::vector<HandledMessage> printable{{CC, 4000, 11}, {CC, 760, -9}, {RS, -1, -1}, {CC, 4000, -11}};
    EXPECT_EQ(Window->Chain(), printable);
    EXPECT_EQ(Window->O->GetCell(3, 9), "760");

    Window->Handled.clear();
    Type(3, 5, "30");
    // Row 5 drives no other cell, so only its own post and the recalculation follow.
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, 30, 5}, {RS, -1, -1}}));

    Window->Handled.clear();
    Type(3, 10, "300");
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, 300, 10}, {CC, 6616, -12}, {RS, -1, -1}}));
}

TEST_F(OutputParameters, ARejectedOrEmptyTextRunsZeroThroughTheChain) {
    StartWithPicture(1600, 1200);
    // A comma is no decimal point: the text is refused with a beep and committed as 0.
    EXPECT_EQ(Type(1, 1, "12,5"), "0");
    EXPECT_EQ(Platform.Desktop.Beeps, 1);
    EXPECT_EQ(Values(Window->O, 1), (QStringList{"0.00", "0.00", "0"}));
    EXPECT_EQ(Values(Window->O, 2), (QStringList{"0.00", "0.00", "0"}));
    // A zero width cannot give a resolution: that post is skipped, the recalculation still comes.
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, 0, 1}, {RS, -1, -1}}));

    Window->Handled.clear();
    EXPECT_EQ(Type(1, 5, ""), "0");
    // Still one beep: an empty text becomes 0 without being refused.
    EXPECT_EQ(Platform.Desktop.Beeps, 1);
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, 0, 5}, {RS, -1, -1}}));
}

// The edit box keeps a pasted line end; the number before it is still refused.
TEST_F(OutputParameters, APastedLineFeedMakesTheTextNoNumber) {
    StartWithPicture(1600, 1200);
    QGuiApplication::clipboard()->setText(QStringLiteral("5\n"));
    Window->O->MoveTo({1, 5}, false, false);
    ASSERT_TRUE(Window->O->ShowEditor(true));
    Window->O->InplaceEditor()->paste();
    EXPECT_EQ(Window->O->InplaceEditor()->text(), "5\n");
    // Cleared just before closing the editor, so Chain holds only what the confirmation posts.
    Window->Handled.clear();
    Window->O->ShowEditor(false);
    RunQueue();
    EXPECT_EQ(Platform.Desktop.Beeps, 1);
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, 0, 5}, {RS, -1, -1}}));
}

TEST_F(OutputParameters, TheDotsCellOfResolutionsAndDistanceCannotBeTyped) {
    StartWithPicture(1600, 1200);
    // These rows have no typable dots cell: the text is emptied and nothing is posted.
    for (int row : {3, 4, 13})
        EXPECT_EQ(Type(3, row, "55"), "") << row;
    EXPECT_TRUE(Window->Chain().empty());
}

TEST_F(OutputParameters, WithoutProportionsOnlyTheRowAndItsResolutionChange) {
    StartWithPicture(1600, 1200);
    Window->CBProp->setChecked(false);
    const QStringList height = Values(Window->O, 2), vertical = Values(Window->O, 4);
    Type(1, 1, "21");
    EXPECT_EQ(Window->O->GetCell(3, 1), "4959");
    // The resolution is the same 194 as with proportions on, but the height row and the vertical
    // resolution row keep their old values.
    EXPECT_EQ(Window->O->GetCell(2, 3), "194");
    EXPECT_EQ(Values(Window->O, 2), height);
    EXPECT_EQ(Values(Window->O, 4), vertical);
}

TEST_F(OutputParameters, ValuesBeyondThe32BitRangeAreNeverPosted) {
    StartWithPicture(1600, 1200);
    Type(1, 1, "99999999999"); // hundredths of a millimetre beyond 32 bits
    Type(3, 1, "1e12");        // dots beyond 32 bits
    Type(3, 7, "-2147483648"); // the printable width would overflow
    // Only the margin is posted, since INT32_MIN still fits. Its follow-up printable width would
    // overflow, so that post is skipped. The two other texts are refused before anything is
    // posted, so row 1 keeps its 1600 dots.
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, INT32_MIN, 7}, {RS, -1, -1}}));
    EXPECT_EQ(Window->O->GetCell(3, 1), "1600");
}

TEST_F(OutputParameters, TypedTextsAreTakenOrRefusedWhole) {
    const struct {
        const char* Case;
        int Col, Row;
        QString Text;
        int Beeps;
        QStringList Cells; // the edited row afterwards
        std::vector<HandledMessage> Chain;
    } cases[] = {
        {"a tiny value with a long exponent is 0",
         3,
         5,
         "1e-100001",
         0,
         {"0.00", "0.00", "0"},
         {{CC, 0, 5}, {RS, -1, -1}}},
        {"zero with a long exponent is 0", 3, 5, "0e100001", 0, {"0.00", "0.00", "0"}, {{CC, 0, 5}, {RS, -1, -1}}},
        {"a text that is no number beeps and counts as 0",
         3,
         5,
         "1e",
         1,
         {"0.00", "0.00", "0"},
         {{CC, 0, 5}, {RS, -1, -1}}},
        {"dots beyond 32 bits keep the cell", 3, 1, "3000000000", 1, {"6.78", "2.67", "1600"}, {}},
        {"the most negative typed value keeps the cell",
         3,
         1,
         "-922337203685477.5808",
         1,
         {"6.78", "2.67", "1600"},
         {}},
        {"centimetres beyond 32 bits keep the cell", 1, 1, "99999999999", 1, {"6.78", "2.67", "1600"}, {}},
        {"inches beyond 32 bits keep the cell", 2, 5, "1e9", 1, {"0.00", "0.00", "0"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        StartWithPicture(1600, 1200);
        const QString counts = Window->LRes->text();
        const QStringList height = Values(Window->O, 2);
        TypeInCell(c.Col, c.Row, c.Text);
        EXPECT_EQ(Platform.Desktop.Beeps, c.Beeps);
        EXPECT_EQ(Values(Window->O, c.Row), c.Cells);
        EXPECT_EQ(Window->Chain(), c.Chain);
        // For a refused text, nothing else may change either: the resolution label and the height
        // row are compared with their values before typing.
        if (c.Chain.empty()) {
            EXPECT_EQ(Window->LRes->text(), counts);
            EXPECT_EQ(Values(Window->O, 2), height);
        }
        // Beeps are counted on the shared Platform, not on the window, so they are reset by hand
        // before the next case's new window.
        Platform.Desktop.Beeps = 0;
        Window = std::make_unique<RecordingWindow>();
    }
}

TEST_F(OutputParameters, AZeroResolutionSkipsOnlyTheFailingSteps) {
    StartWithPicture(1600, 1200);
    Type(2, 3, "0");
    // A resolution of 0 cannot give a width in dots, so only that post is skipped; the
    // recalculation still comes.
    EXPECT_EQ(Window->Chain(), (std::vector<HandledMessage>{{CC, 0, 3}, {RS, -1, -1}}));
    EXPECT_EQ(Values(Window->O, 3), (QStringList{"0", "0", ""}));
}

TEST_F(OutputParameters, MarkerDistanceIsWrittenInCentimetresAndInches) {
    StartWithPicture(1600, 1200);
    Window->UpdateMarkerDistance();
    EXPECT_EQ(Window->O->Rows()[13], "Расст. м/у маркерами\t0.00\t0.00");
    Window->State.Markers = {MarkerPoint{0, 0}, MarkerPoint{300, 400}};
    Window->UpdateMarkerDistance();
    // 500 pixels at one dot per pixel and 600 dots per inch.
    EXPECT_EQ(Values(Window->O, 13), (QStringList{"2.12", "0.83", ""}));
    // With DpiX at 0 no conversion is possible, and both units are written as "?".
    Window->State.DpiX() = 0;
    Window->UpdateMarkerDistance();
    EXPECT_EQ(Values(Window->O, 13), (QStringList{"?", "?", ""}));
}

} // namespace
