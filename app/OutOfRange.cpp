/*
 * Decides, for each data row of the output table, whether its value can be printed, and marks the
 * label of each row that cannot. OutOfRangeOf compares the row's dot count with the printer
 * resolution and with the values ReadTableInt returns. OGetDrawValue uses it to prefix the red
 * colour tag.
 */
#include "UMain.h"

OutOfRange TFMain::OutOfRangeOf(int ARow) const {
    const int c = TrimToInt(O->GetCell(3, ARow));
    const int pw = ReadTableInt(21, 3), ph = ReadTableInt(22, 3);
    const auto when = [](bool out, OutOfRange reason) { return out ? reason : OutOfRange::None; };
    switch (ARow) {
    case 1:
        return when(c < State.Dpi[1], OutOfRange::UnderAnInch);
    case 2:
        return when(c < State.Dpi[0], OutOfRange::UnderAnInch);
    case 3:
    case 4:
        return when(TrimToInt(O->GetCell(1, ARow)) < 1, OutOfRange::UnderAPixelPerCentimetre);
    case 5:
        // The halving is integer division: a printable width of 4801 dots gives 2400, so an
        // overlap of 2400 dots is already refused.
        return when(pw / 2 <= c, OutOfRange::HalfThePrintableArea);
    case 6:
        return when(ph / 2 <= c, OutOfRange::HalfThePrintableArea);
    case 7:
    case 9:
        if (pw < 1) return OutOfRange::NoPrintableArea;
        return when(c < ReadTableInt(ARow == 7 ? 3 : 5, 3), OutOfRange::InsidePrinterMargin);
    case 8:
    case 10:
        if (ph < 1) return OutOfRange::NoPrintableArea;
        return when(c < ReadTableInt(ARow == 8 ? 4 : 6, 3), OutOfRange::InsidePrinterMargin);
    case 11:
        if (c > ReadTableInt(9, 3)) return OutOfRange::BeyondPrinterArea;
        return when(c < State.Dpi[1], OutOfRange::UnderAnInch);
    case 12:
        if (c > ReadTableInt(10, 3)) return OutOfRange::BeyondPrinterArea;
        return when(c < State.Dpi[0], OutOfRange::UnderAnInch);
    default:
        return OutOfRange::None;
    }
}

void TFMain::OGetDrawValue(TZtGrid*, int ACol, int ARow, QString& Value) {
    // Only the label column of data rows is touched, and only while the table is enabled.
    if (ACol != 0 || ARow == 0 || !O->isEnabled()) return;
    if (OutOfRangeOf(ARow) != OutOfRange::None) Value = QStringLiteral("{$FB CclRed}") + Value;
}
