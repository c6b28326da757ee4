/*
 * Checks how the main window fills its printer table G and its output table O from the metrics of
 * the test platform's printer, and how those numbers turn into text and preview sizes. Each test
 * calls Start, then reads cells, or changes Platform.Printer.Caps or List and calls
 * RefreshPrinterTables so that the window reads them again. With the default metrics the sheet is
 * 4960 dots across at 600 dots per inch.
 */
#include "MainWindowFixture.h"
#include "QtPrinting.h"

#include <QLabel>
#include <QLocale>

namespace {

using PrinterTables = MainWindowTest;

TEST_F(PrinterTables, FillsThePrinterTableFromThePrintersMetrics) {
    Start();
    const struct {
        int Row;
        QStringList Values;
    } rows[] = {
        {1, {"21.00", "8.27", "4960"}},   {2, {"29.71", "11.69", "7016"}}, {3, {"0.42", "0.17", "100"}},
        {4, {"0.42", "0.17", "100"}},     {5, {"0.42", "0.17", "100"}},    {6, {"0.42", "0.17", "100"}},
        {7, {"236", "600", ""}},          {8, {"236", "600", ""}},         {9, {"20.16", "7.93", "4760"}},
        {10, {"28.86", "11.36", "6816"}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Values(Window->G, r.Row), r.Values) << "row " << r.Row;
    EXPECT_EQ(Window->G->GetCell(0, 1), "Ширина листа");
    EXPECT_EQ(Window->G->Rows()[0], "Свойства\tсм\tдюймы\tточки");
}

// Rows 1 and 2 of O depend on the picture, so without one they hold "?". The rows that come from
// the printer (3, 9, 11 and 12) repeat what G shows.
TEST_F(PrinterTables, FillsThePrinterDependentRowsOfTheOutputTableAndLeavesThePictureRows) {
    Start();
    EXPECT_EQ(Values(Window->O, 1), (QStringList{"?", "?", "?"}));
    EXPECT_EQ(Values(Window->O, 2), (QStringList{"?", "?", "?"}));
    EXPECT_EQ(Values(Window->O, 3), (QStringList{"236", "600", ""}));
    EXPECT_EQ(Values(Window->O, 5), (QStringList{"0.00", "0.00", "0"}));
    EXPECT_EQ(Values(Window->O, 9), (QStringList{"0.42", "0.17", "100"}));
    EXPECT_EQ(Values(Window->O, 11), (QStringList{"20.16", "7.93", "4760"}));
    EXPECT_EQ(Values(Window->O, 12), (QStringList{"28.86", "11.36", "6816"}));
    EXPECT_EQ(Window->O->Rows()[13], "Расст. м/у маркерами\t0.00\t0.00");
    // These results fit numbers above 10 being rows of O shifted by ten: 21 reads O row 11's 4760
    // and 13 reads O row 3's 236, while 1 reads G row 1.
    EXPECT_EQ(Window->ReadTableInt(21, 3), 4760);
    EXPECT_EQ(Window->ReadTableInt(1, 3), 4960);
    EXPECT_EQ(Window->ReadTableInt(11, 3), 0); // "?" reads as 0
    EXPECT_EQ(Window->ReadTableInt(13, 1), 236);
}

// Axis 1 follows LogPixelsX. At 600, 300 dots are 0.50 inch and 1.27 cm. Negative dots keep their
// sign, and a single dot rounds to 0.00.
TEST_F(PrinterTables, DotsTextGivesCentimetresInchesAndDots) {
    Start();
    const struct {
        int Dots, Axis;
        QString Text;
    } cases[] = {
        {300, 1, "1.27\t0.50\t300"},
        {1, 1, "0.00\t0.00\t1"},
        {-100, 1, "-0.42\t-0.17\t-100"},
        {0, 0, "0.00\t0.00\t0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Window->DotsText(c.Dots, c.Axis), c.Text) << c.Dots;

    Platform.Printer.Caps.LogPixelsX = 300;
    Window->RefreshPrinterTables();
    EXPECT_EQ(Window->DotsText(2480, 1), "21.00\t8.27\t2480");
    // G row 7 column 1 is dots per centimetre, the dpi over 2.54, rounded: 300 gives 118.1, so
    // 118; 360 gives 141.7, so 142; 1200 gives 472.4, so 472.
    const std::pair<int, QString> perCentimetre[] = {{300, "118"}, {360, "142"}, {1200, "472"}};
    for (const auto& [dpi, text] : perCentimetre) {
        Platform.Printer.Caps.LogPixelsX = dpi;
        Window->RefreshPrinterTables();
        EXPECT_EQ(Window->G->GetCell(1, 7), text) << dpi;
    }
}

// With LogPixelsX at zero the lengths fall to zero, but the dot count is still printed as given.
TEST_F(PrinterTables, AZeroResolutionGivesZeroLengthsAndKeepsTheRatios) {
    Start();
    Platform.Printer.Caps.LogPixelsX = 0;
    Window->RefreshPrinterTables();
    EXPECT_EQ(Window->DotsText(300, 1), "0.00\t0.00\t300");
    EXPECT_EQ(Window->State.DpiRatio[0], 0.0L); // DpiX / DpiY = 0 / 600
    EXPECT_EQ(Window->State.DpiRatio[1], 1.0L); // 600 / 0 failed: kept
}

// The 7016 dots of the sheet's height map to the 297-pixel preview image, and PreS stays two
// pixels taller than the image.
TEST_F(PrinterTables, ThePreviewFollowsThePapersProportions) {
    Start();
    EXPECT_EQ(Window->DotsToPreview(7016), 297);
    EXPECT_EQ(Window->PreIm->height(), 297);
    EXPECT_EQ(Window->PreS->height(), 299);

    // Swapping width and height turns the sheet landscape, so the image becomes 210 wide and 148
    // high.
    std::swap(Platform.Printer.Caps.PhysicalWidth, Platform.Printer.Caps.PhysicalHeight);
    Window->RefreshPrinterTables();
    EXPECT_EQ(Window->PreIm->height(), 148);
    EXPECT_EQ(Window->PreIm->width(), 210);

    // No sheet width: no scale, so the preview keeps its last height.
    Platform.Printer.Caps.PhysicalWidth = 0;
    Window->RefreshPrinterTables();
    EXPECT_EQ(Window->DotsToPreview(7016), std::nullopt);
    EXPECT_EQ(Window->PreIm->height(), 148);
}

// The name and the port are cut from the printer's text around " on " or " на ". When neither is
// present, the whole text is the name and the port label keeps only its prefix.
TEST_F(PrinterTables, ShowsThePrintersNameAndPort) {
    const struct {
        QString Text, Name, Port;
    } cases[] = {
        {"HP LaserJet on LPT1:", "HP LaserJet", "Порт: LPT1:"},
        {"Принтер на USB001", "Принтер", "Порт: USB001"},
        {"Lonely printer", "Lonely printer", "Порт: "},
    };
    Start();
    for (const auto& c : cases) {
        Platform.Printer.List = {c.Text};
        Window->RefreshPrinterTables();
        EXPECT_EQ(Window->LPrint->text(), c.Name);
        EXPECT_EQ(Window->LPrintPort->text(), c.Port);
    }
}

// Start leaves a default locale whose decimal point is a point, even though German was set before
// it.
TEST_F(PrinterTables, NumbersUseAPointWhateverTheLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Start();
    EXPECT_EQ(Window->DotsText(300, 1), "1.27\t0.50\t300");
    EXPECT_EQ(QLocale().decimalPoint(), ".");
}

// With no printer listed and no index, FormCreate returns false without an error box, and the
// window stays hidden.
TEST_F(PrinterTables, WithoutAPrinterTheWindowIsNeverShown) {
    Platform.Printer.List.clear();
    Platform.Printer.Index = -1;
    EXPECT_FALSE(Window->FormCreate());
    EXPECT_FALSE(Window->isVisible());
    EXPECT_TRUE(Platform.Desktop.ErrorBoxes.empty());
}

} // namespace
