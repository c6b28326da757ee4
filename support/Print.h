#pragma once

#include "Printer.h"

// The page metrics of the current printer, read afresh from the printer at every call, and conversions
// between printer dots and millimetres at 25.40633 millimetres per inch.
class TPrinterInfo {
public:
    bool PrinterPresent() const;
    TPrinterOrientation Orientation() const;
    int PaperWidth() const;
    int PaperHeight() const;
    int PaperWidthInMM() const;
    int PaperHeightInMM() const;
    int PageOffsetX() const;
    int PageOffsetY() const;
    int PageWidth() const;
    int PageHeight() const;
    int PageWidthInMM() const;
    int PageHeightInMM() const;
    int PixelsPerInchX() const;
    int PixelsPerInchY() const;
    int BitsPerPixel() const;
    int NumColors() const;

    // Linear, so hundredths of a millimetre give hundredths of a dot.
    int DotsToMMX(int Dots) const;
    int DotsToMMY(int Dots) const;
    int MMToDotsX(int MM) const;
    int MMToDotsY(int MM) const;
};

constexpr long double MillimetresPerInch = 25.40633L;
