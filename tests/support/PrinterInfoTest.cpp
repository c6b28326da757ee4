/*
 * Checks TPrinterInfo's conversions between printer dots and millimetres, and its page measures,
 * against the printer that TestPlatform sets up. Each test builds TPrinterInfo once, yet changes
 * made to platform.Printer afterwards show in its answers. A zero resolution, or a product past 32
 * bits, gives zero.
 */
#include "Print.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

namespace {

TEST(PrinterInfo, ConvertsAt25_40633MillimetresPerInch) {
    TestPlatform platform;
    const TPrinterInfo info;
    EXPECT_EQ(info.DotsToMMX(4960), 210);
    EXPECT_EQ(info.DotsToMMY(7016), 297);
    EXPECT_EQ(info.MMToDotsX(210), 4959);
    EXPECT_EQ(info.MMToDotsX(297), 7014);
    // At 600 dots per inch, 210 mm is 4959.39 dots and gives 4959, while -1 mm is -23.6 dots and
    // gives -24: results round to the nearest dot, not toward zero.
    EXPECT_EQ(info.MMToDotsX(-1), -24);
    // Hundredths of a millimetre give hundredths of a dot: 21 cm is 4959.39 dots.
    EXPECT_EQ(info.MMToDotsX(21000), 495939);
    EXPECT_EQ(info.PaperWidthInMM(), 210);
    EXPECT_EQ(info.PaperHeightInMM(), 297);
}

TEST(PrinterInfo, ReadsTheCurrentPrinterAtEveryCall) {
    TestPlatform platform;
    const TPrinterInfo info;
    EXPECT_EQ(info.PaperWidth(), 4960);
    EXPECT_EQ(info.PageOffsetX(), 100);
    EXPECT_EQ(info.PageWidth(), 4760);
    EXPECT_EQ(info.PageHeightInMM(), 289);
    platform.Printer.Caps.PhysicalWidth = 2480;
    platform.Printer.Caps.LogPixelsX = 300;
    EXPECT_EQ(info.PaperWidth(), 2480);
    EXPECT_EQ(info.PaperWidthInMM(), 210);
    EXPECT_TRUE(info.PrinterPresent());
    platform.Printer.List.clear();
    EXPECT_FALSE(info.PrinterPresent());
}

TEST(PrinterInfo, ZeroResolutionAndOverflowGiveZero) {
    TestPlatform platform;
    platform.Printer.Caps.LogPixelsX = 0;
    const TPrinterInfo info;
    EXPECT_EQ(info.DotsToMMX(4960), 0);
    EXPECT_EQ(info.MMToDotsX(210), 0);
    platform.Printer.Caps.LogPixelsY = 600;
    EXPECT_EQ(info.MMToDotsY(4000000), 0); // beyond 32 bits once multiplied by the resolution
}

} // namespace
