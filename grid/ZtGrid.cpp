/*
 * Stores each grid row as one line of text whose fields, split by Separator, are its cells, so
 * column c is read and written as field c + 1 of that line. Marks live in TZtMarkList: a list
 * keeps the marking order and a hash map from key to list node finds or removes a key without
 * scanning. A mark's key comes from OnPointToCell when the owner sets one, else from the column
 * and row packed together. Property setters store the value and then either repaint or call
 * Redisplay, which also closes the editor. WndProc turns the grid's own messages into editor,
 * navigation and scroll calls.
 */
#include "ZtGrid.h"

#include "ZtGridInplaceEditor.h"
#include "ZtGridInternal.h"
#include "ZtLib.h"

#include <QScrollBar>

// A duplicate key changes nothing and returns false. The map keeps the new node's iterator, which
// stays valid when other nodes are erased.
bool TZtMarkList::Add(TZtCellKey key) {
    if (Contains(key)) return false;
    Order.push_back(key);
    Index.emplace(key, std::prev(Order.end()));
    return true;
}

// The list node is erased through the stored iterator before the map entry that holds it is
// dropped.
bool TZtMarkList::Remove(TZtCellKey key) {
    const auto found = Index.find(key);
    if (found == Index.end()) return false;
    Order.erase(found->second);
    Index.erase(found);
    return true;
}

void TZtMarkList::Clear() {
    Order.clear();
    Index.clear();
}

namespace {

// Column c is field c + 1 of a line; the last column number has no field of its own rather than an overflow.
int FieldOf(int col) {
    return ztgrid::Narrow(std::int64_t{col} + 1);
}

} // namespace

TZtGrid::TZtGrid(QWidget* parent)
    : MessageWindow<QFrame>(parent), HorzBar(new QScrollBar(Qt::Horizontal, this)),
      VertBar(new QScrollBar(Qt::Vertical, this)) {
    ColAxis.ScaleAble = true;
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::TabFocus);
    for (QScrollBar* bar : {HorzBar, VertBar})
        bar->setFocusPolicy(Qt::NoFocus);
    ConnectScrollBar(ztidHorz);
    ConnectScrollBar(ztidVert);
    resize(100, 80);
    UpdateScrollBars(Qt::Horizontal | Qt::Vertical);
}

// The editor goes first, while the grid it reports to is whole.
TZtGrid::~TZtGrid() {
    delete Editor;
}

QString TZtGrid::GetCell(int ACol, int ARow) const {
    if (ARow < 0 || ARow >= RowList.size()) return QString();
    return GetField(RowList[ARow], FieldOf(ACol), Separator, true);
}

void TZtGrid::SetCell(int ACol, int ARow, const QString& Value) {
    // A value that is only the separator is dropped: nothing is stored and OnChange does not fire.
    if (Value.size() == 1 && Value[0] == Separator) return;
    // A negative row has no line: nothing is stored and nothing fires.
    if (ARow < 0) return;
    // Pads with empty lines up to ARow. For example, SetCell(0, 3, ...) on a one-line grid appends
    // three lines.
    while (RowList.size() <= ARow)
        RowList.append(QString());
    RowList[ARow] = SetField(RowList[ARow], FieldOf(ACol), Separator, Value);
    update();
    if (OnChange) OnChange(this, ACol, ARow);
}

void TZtGrid::SetRows(const QStringList& lines) {
    ShowEditor(false);
    RowList = lines;
    Redisplay();
}

void TZtGrid::ClearRows() {
    ShowEditor(false);
    // Keeps the fixed header lines. A negative FixedRowCount counts as 0, so the loop then empties
    // the list.
    while (RowList.size() > std::max(RowAxis.Fixed, 0))
        RowList.removeLast();
    SetRowCount(RowAxis.Fixed);
}

QString TZtGrid::GetColParam(int ACol) const {
    // An empty field falls back to DefColParam. With ColParams "c;;r", column 1 reads field 2,
    // which is empty, so it gets the default.
    const QString param = GetField(ColParamText, FieldOf(ACol), u';', true);
    return AsciiUpper(param.isEmpty() ? DefColParamText : param);
}

TZtHorzAlign ztgrid::ColumnAlignment(const QString& param) {
    // The first match wins in the order C, R, W, so "CR" centres.
    if (param.contains(u'C')) return zthaCenter;
    if (param.contains(u'R')) return zthaRight;
    if (param.contains(u'W')) return zthaWidth;
    return zthaLeft;
}

TZtCellKey TZtGrid::CellKey(TPoint Cell) {
    TZtCellKey key = ztNoCellKey;
    if (OnPointToCell) OnPointToCell(this, Cell.X, Cell.Y, key);
    if (key != ztNoCellKey) return key;
    // Fallback key: low 16 bits of the column in the high half, low 16 bits of the row in the low
    // half. For example, cell (2, 5) gives 0x00020005.
    return (static_cast<TZtCellKey>(Cell.X) & 0xFFFFu) << 16 | (static_cast<TZtCellKey>(Cell.Y) & 0xFFFFu);
}

bool TZtGrid::IsMarked(TPoint Cell) {
    return MarkList.Contains(CellKey(Cell));
}

void TZtGrid::Mark(TPoint Cell, bool Notify) {
    // Marking an already marked cell neither repaints nor notifies.
    if (!MarkList.Add(CellKey(Cell))) return;
    update();
    if (Notify && OnMarkCell) OnMarkCell(this, Cell.X, Cell.Y);
}

void TZtGrid::Unmark(TPoint Cell, bool Notify) {
    if (!MarkList.Remove(CellKey(Cell))) return;
    update();
    if (Notify && OnUnmarkCell) OnUnmarkCell(this, Cell.X, Cell.Y);
}

void TZtGrid::ToggleMark(TPoint Cell, bool Notify) {
    if (IsMarked(Cell))
        Unmark(Cell, Notify);
    else
        Mark(Cell, Notify);
}

void TZtGrid::ClearMarks(bool Notify) {
    MarkList.Clear();
    // Resetting the anchor makes the next range extension start from its Old argument.
    Anchor = {-1, -1};
    update();
    if (Notify && OnUnmarkCell) OnUnmarkCell(this, -1, -1);
}

void TZtGrid::SetColParams(const QString& v) {
    ColParamText = v;
    Redisplay();
}

void TZtGrid::SetDefColParam(const QString& v) {
    DefColParamText = v;
    Redisplay();
}

void TZtGrid::SetOptions(TZtGridOptions v) {
    OptionSet = v;
    Redisplay();
}

void TZtGrid::SetWordWrap(bool v) {
    WordWrapOn = v;
    update();
}

void TZtGrid::SetBorderStyle(TBorderStyle v) {
    // The editor is closed even when the style is unchanged and the method returns early.
    ShowEditor(false);
    if (v == Border) return;
    Border = v;
    setFrameStyle(v == bsSingle ? QFrame::WinPanel | QFrame::Sunken : QFrame::NoFrame);
    SizeChanged();
}

void TZtGrid::DoSelect() {
    if (OnSelect) OnSelect(this, Col(), Row());
}

void TZtGrid::WndProc(int msg, std::int32_t wParam, std::int32_t lParam) {
    switch (msg) {
    case WM_GRIDEDITOR:
        ShowEditor(wParam == 1);
        break;
    case WM_GRIDENTER:
        NavigateKey(VK_RETURN, wParam == 0, false, false);
        break;
    case WM_GRIDKEY:
        // Bit 4 of lParam is passed as Shift, bit 2 as Ctrl and bit 1 as Alt.
        NavigateKey(wParam & 0xFFFF, lParam & 4, lParam & 2, lParam & 1);
        break;
    case WM_HSCROLL:
        Scroll(ztidHorz, wParam, lParam);
        break;
    case WM_VSCROLL:
        Scroll(ztidVert, wParam, lParam);
        break;
    }
}
