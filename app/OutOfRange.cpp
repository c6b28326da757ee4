#include "UMain.h"

bool TFMain::CannotBePrinted(int ARow) const {
    const int c = TrimToInt(O->GetCell(3, ARow));
    const int pw = ReadTableInt(21, 3), ph = ReadTableInt(22, 3);
    switch (ARow) {
    case 1:
        return c < State.Dpi[1]; // narrower than an inch
    case 2:
        return c < State.Dpi[0];
    case 3:
    case 4:
        return TrimToInt(O->GetCell(1, ARow)) < 1; // less than a pixel per centimetre
    case 5:
        return pw / 2 <= c; // overlapping half the printable width
    case 6:
        return ph / 2 <= c;
    case 7:
    case 9:
        return pw < 1 || c < ReadTableInt(ARow == 7 ? 3 : 5, 3); // inside the printer's unprintable margin
    case 8:
    case 10:
        return ph < 1 || c < ReadTableInt(ARow == 8 ? 4 : 6, 3);
    case 11:
        return c > ReadTableInt(9, 3) || c < State.Dpi[1];
    case 12:
        return c > ReadTableInt(10, 3) || c < State.Dpi[0];
    default:
        return false;
    }
}

void TFMain::OGetDrawValue(TZtGrid*, int ACol, int ARow, QString& Value) {
    if (ACol != 0 || ARow == 0 || !O->isEnabled()) return;
    if (CannotBePrinted(ARow)) Value = QStringLiteral("{$FB CclRed}") + Value;
}
