#include "ZtGrid.h"

#include "ZtLib.h"

TZtGrid::TZtGrid(QWidget* parent) : MessageWindow<QWidget>(parent) {}

TZtGrid::~TZtGrid() = default;

QString TZtGrid::GetCell(int ACol, int ARow) const {
    if (ARow < 0 || ARow >= RowList.size()) return QString();
    return GetField(RowList[ARow], ACol + 1, Separator, true);
}

void TZtGrid::SetCell(int ACol, int ARow, const QString& Value) {
    if (Value.size() == 1 && Value[0] == Separator) return;
    // A negative row has no line: nothing is stored and nothing fires.
    if (ARow < 0) return;
    while (RowList.size() <= ARow) RowList.append(QString());
    RowList[ARow] = SetField(RowList[ARow], ACol + 1, Separator, Value);
    update();
    if (OnChange) OnChange(this, ACol, ARow);
}

void TZtGrid::WndProc(int, std::int32_t, std::int32_t) {}
