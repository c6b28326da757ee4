/*
 * Reads the page and paper metrics of the current printer for TPrinterInfo and converts between
 * dots and millimetres. Each getter asks Printer() anew, and the metric getters take a fresh
 * Capabilities() through Caps, so nothing is cached. The millimetre getters therefore read the
 * printer twice: once for the size in dots and once for the resolution.
 */
#include "Print.h"

#include "Printer.h"
#include "ZtLib.h"

#include <cstdint>

namespace {

DeviceCaps Caps() {
    return Printer().Capabilities();
}

// Millimetres from dots, in long double arithmetic: 600 dots at 300 dpi give 600 × 25.40633 / 300
// = 50.81, which RoundInt rounds half away from zero to 51. A zero resolution, or a result that
// RoundInt throws on, gives 0.
int DotsToMM(int dots, int dpi) {
    try {
        if (dpi == 0) return 0;
        return RoundInt(static_cast<double>(dots * MillimetresPerInch / dpi));
    } catch (const InvalidOperation&) {
        return 0;
    }
}

// Dots from millimetres: 100 mm at 300 dpi give 30000 / 25.40633 ≈ 1180.8, rounded to 1181. An
// overflowing product or rounding gives 0.
int MMToDots(int mm, int dpi) {
    // The product is a 32-bit integer; out of that range the length is beyond what a poster can be.
    std::int32_t product = 0;
    if (__builtin_mul_overflow(mm, dpi, &product)) return 0;
    try {
        return RoundInt(static_cast<double>(product / MillimetresPerInch));
    } catch (const InvalidOperation&) {
        return 0;
    }
}

} // namespace

bool TPrinterInfo::PrinterPresent() const {
    return !Printer().Printers().isEmpty();
}
TPrinterOrientation TPrinterInfo::Orientation() const {
    return Printer().Orientation();
}
int TPrinterInfo::PaperWidth() const {
    return Caps().PhysicalWidth;
}
int TPrinterInfo::PaperHeight() const {
    return Caps().PhysicalHeight;
}
int TPrinterInfo::PaperWidthInMM() const {
    return DotsToMMX(PaperWidth());
}
int TPrinterInfo::PaperHeightInMM() const {
    return DotsToMMY(PaperHeight());
}
int TPrinterInfo::PageOffsetX() const {
    return Caps().PhysicalOffsetX;
}
int TPrinterInfo::PageOffsetY() const {
    return Caps().PhysicalOffsetY;
}
int TPrinterInfo::PageWidth() const {
    return Caps().HorzRes;
}
int TPrinterInfo::PageHeight() const {
    return Caps().VertRes;
}
int TPrinterInfo::PageWidthInMM() const {
    return Caps().HorzSize;
}
int TPrinterInfo::PageHeightInMM() const {
    return Caps().VertSize;
}
int TPrinterInfo::PixelsPerInchX() const {
    return Caps().LogPixelsX;
}
int TPrinterInfo::PixelsPerInchY() const {
    return Caps().LogPixelsY;
}
int TPrinterInfo::BitsPerPixel() const {
    return Caps().BitsPixel;
}
int TPrinterInfo::NumColors() const {
    return Caps().NumColors;
}

int TPrinterInfo::DotsToMMX(int Dots) const {
    return DotsToMM(Dots, PixelsPerInchX());
}
int TPrinterInfo::DotsToMMY(int Dots) const {
    return DotsToMM(Dots, PixelsPerInchY());
}
int TPrinterInfo::MMToDotsX(int MM) const {
    return MMToDots(MM, PixelsPerInchX());
}
int TPrinterInfo::MMToDotsY(int MM) const {
    return MMToDots(MM, PixelsPerInchY());
}
