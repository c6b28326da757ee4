#pragma once

#include "Canvas.h"
#include "Messages.h"

#include <QFlags>
#include <QFrame>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>

class QScrollBar;
class TZtGrid;
class TZtGridInplaceEditor;

// Messages the grid handles in its own window.
constexpr int WM_GRIDEDITOR = WM_USER + 1; // wParam 1 opens the in-place editor, anything else closes it
constexpr int WM_GRIDENTER = WM_USER + 2;  // Enter; wParam 0 means with Shift
constexpr int WM_GRIDKEY = WM_USER + 3;    // wParam: key code in the low 16 bits; lParam: 4 Shift, 2 Ctrl, 1 Alt

// Scroll messages: wParam an action code, lParam the thumb position of SB_THUMBPOSITION and SB_THUMBTRACK.
constexpr int WM_HSCROLL = 0x0114;
constexpr int WM_VSCROLL = 0x0115;
enum TScrollCode {
    SB_LINEUP,
    SB_LINEDOWN,
    SB_PAGEUP,
    SB_PAGEDOWN,
    SB_THUMBPOSITION,
    SB_THUMBTRACK,
    SB_TOP,
    SB_BOTTOM,
    SB_ENDSCROLL
};

// Virtual key codes of the keys the grid acts on. OnKeyDown carries the code of any key, WM_GRIDKEY these.
constexpr int VK_TAB = 9;
constexpr int VK_RETURN = 13;
constexpr int VK_PRIOR = 33; // Page Up
constexpr int VK_NEXT = 34;  // Page Down
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_INSERT = 45;
constexpr int VK_DELETE = 46;
constexpr int VK_F2 = 113;

enum TZtGridOption : unsigned {
    ztgoFixedHorzLine = 1u << 0,
    ztgoFixedVertLine = 1u << 1,
    ztgoHorzLine = 1u << 2,
    ztgoVertLine = 1u << 3,
    ztgoColSizing = 1u << 4, // stored only
    ztgoRowSizing = 1u << 5, // stored only
    ztgoColMoving = 1u << 6, // stored only
    ztgoRowMoving = 1u << 7, // stored only
    ztgoColGrowing = 1u << 8,
    ztgoRowGrowing = 1u << 9,
    ztgoRangeSelect = 1u << 10,
    ztgoRowSelect = 1u << 11,
    ztgoDrawFocusSelected = 1u << 12,
    ztgoEditing = 1u << 13,
    ztgoEasyEdit = 1u << 14,
    ztgoAlwaysShowEditor = 1u << 15,
    ztgoHighlighting = 1u << 16,
};
Q_DECLARE_FLAGS(TZtGridOptions, TZtGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZtGridOptions)

// The first eight options: lines everywhere, and the four that have no behaviour.
constexpr TZtGridOptions ztgoDefaultOptions{0xFFu};

// The direction of Tab and Enter; also names the axis in OnAppend and OnRemove (ztidHorz: columns).
enum TZtGridInputDirection : std::uint8_t { ztidHorz, ztidVert };

enum TBorderStyle : std::uint8_t { bsNone, bsSingle };

enum TZtGridDrawMode : unsigned { ztdmFixed = 1u << 0, ztdmMarked = 1u << 1, ztdmFocused = 1u << 2 };
Q_DECLARE_FLAGS(TZtGridDrawModeSet, TZtGridDrawMode)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZtGridDrawModeSet)

enum TZtGridDrawOperation : unsigned { ztdoFill = 1u << 0, ztdoText = 1u << 1, ztdoLines = 1u << 2 };
Q_DECLARE_FLAGS(TZtGridDrawOperationSet, TZtGridDrawOperation)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZtGridDrawOperationSet)

// A marked cell's key: column in the high half, row in the low half, unless OnPointToCell supplies another.
using TZtCellKey = std::uint32_t;
// What OnPointToCell leaves in Result to keep the grid's own key (-1).
constexpr TZtCellKey ztNoCellKey = 0xFFFFFFFFu;

// Events: the sender first, then what the owner may read, then by reference what it may change.
using TZtGridEvent = std::function<void(TZtGrid* Sender)>;
using TZtGridNotifyEvent = std::function<void(TZtGrid* Sender, int ACol, int ARow)>;
using TZtGridDrawRowEvent = std::function<void(TZtGrid* Sender, int ARow, const TRect& RowRect, bool& Handled)>;
using TZtGridDrawCellEvent = std::function<void(TZtGrid* Sender, int ACol, int ARow, const TRect& RowRect,
                                                TZtGridDrawModeSet ModeSet, TZtGridDrawOperationSet& AOperationSet)>;
using TZtGridCellValue = std::function<void(TZtGrid* Sender, int ACol, int ARow, QString& Value)>;
using TZtGridCheckCell = std::function<void(TZtGrid* Sender, int ACol, int ARow, bool& CanSelect)>;
using TZtGridCheckLine = std::function<void(TZtGrid* Sender, TZtGridInputDirection ADir, int& Result)>;
using TZtGridPointToCell = std::function<void(TZtGrid* Sender, int ACol, int ARow, TZtCellKey& Result)>;
// Input as the owner sees it before the grid handles it; X and Y are client coordinates.
using TZtGridKeyEvent = std::function<void(TZtGrid* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TZtGridKeyPressEvent = std::function<void(TZtGrid* Sender, QChar& Key)>;
using TZtGridMouseEvent =
    std::function<void(TZtGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TZtGridMouseMoveEvent =
    std::function<void(TZtGrid* Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y)>;

// One direction of the grid. Columns and rows follow the same rules of sizing, counting and scrolling, so each is
// one of these: for columns Sizes is ColWidths, Count ColCount, Fixed FixedColCount, First LeftCol, Visible
// VisibleColCount and Current Col.
struct TZtGridAxis {
    QString Sizes;
    int DefSize = 20;
    bool ScaleAble = false;
    int Count = 0;
    int Fixed = 0;
    int First = 0;
    int Visible = 0;
    int Current = 0;

    // Pixels of line `index`. A field that is not a number, or below 1, hides the line (0 pixels); an empty or
    // missing field gives DefSize. With ScaleAble the numbers are percentages of a client extent above 0.
    int Size(int index, int client) const;
    // How many whole lines fit beside the fixed ones, walking forward from `start`, or backward from -start when
    // start is negative. The walk goes past either end of the grid with the sizes the rule above gives there; where
    // nothing but hidden lines is left it would never end, so hidden lines beyond the grid's edges do not count.
    int CountVisible(int start, int client) const;
    // The line under client coordinate `pos`: a fixed line, else one from First on, possibly beyond the last line.
    int At(int pos, int client) const;
    // Pixels from the client edge to line `index` (fixed lines first, then the lines from First).
    std::int64_t Offset(int index, int client) const;
};

// The marked cells: their keys in the order of marking, with a lookup that does not scan.
class TZtMarkList {
public:
    bool Contains(TZtCellKey key) const { return Index.contains(key); }
    // False when the key was already there.
    bool Add(TZtCellKey key);
    // False when the key was not there.
    bool Remove(TZtCellKey key);
    void Clear();
    int Count() const { return static_cast<int>(Order.size()); }
    const std::list<TZtCellKey>& Keys() const { return Order; }

private:
    std::list<TZtCellKey> Order;
    std::unordered_map<TZtCellKey, std::list<TZtCellKey>::iterator> Index;
};

// A self-drawn grid of text cells. A row is one line of Rows; its cells are the fields of the line split by
// Separator, so the owner may read and change whole rows directly.
//
// Counts, scroll origin and current cell change only through SetColState and SetRowState, which keep them
// consistent (0 <= FixedColCount <= ColCount, LeftCol within the scrolled columns, VisibleColCount what fits from
// LeftCol, Col within the columns or -1 — or FixedColCount, one past the last column, when every column is fixed),
// scroll, close the in-place editor and notify the owner.
// Client coordinates start at the top-left corner of ClientRect.
class TZtGrid : public MessageWindow<QFrame> {
public:
    explicit TZtGrid(QWidget* parent = nullptr);
    ~TZtGrid() override;

    // Cells.
    // The stored text of a cell, trimmed; empty for a row or field that does not exist.
    virtual QString GetCell(int ACol, int ARow) const;
    // Stores a cell, adding lines as needed; repaints and fires OnChange.
    virtual void SetCell(int ACol, int ARow, const QString& Value);

    // The grid's own lines. Changing them directly neither repaints nor fires OnChange.
    QStringList& Rows() { return RowList; }
    const QStringList& Rows() const { return RowList; }
    // Closes the editor and replaces every line.
    void SetRows(const QStringList& lines);
    // Deletes the lines below the fixed rows and sets RowCount to FixedRowCount.
    void ClearRows();

    // The upper-cased parameter of a column: its field of ColParams, else DefColParam. "C" centres, "R" aligns
    // right, "W" justifies, "-" keeps the column from being edited.
    QString GetColParam(int ACol) const;

    // Marks.
    // Not const: OnPointToCell may supply the key.
    TZtCellKey CellKey(TPoint Cell);
    bool IsMarked(TPoint Cell);
    void Mark(TPoint Cell, bool Notify);
    void Unmark(TPoint Cell, bool Notify);
    void ToggleMark(TPoint Cell, bool Notify);
    int MarkCount() const { return MarkList.Count(); }
    // Keys of the marked cells in the order of marking.
    const std::list<TZtCellKey>& MarkedKeys() const { return MarkList.Keys(); }
    // Removes every mark and the range anchor; with Notify fires OnUnmarkCell(-1, -1) once.
    void ClearMarks(bool Notify);
    TPoint RangeAnchor() const { return Anchor; }
    TPoint RangeEnd() const { return End; }
    // Range selection by marks: toggles the old range back, then the range from the anchor (Old when there is
    // none) to the current cell. So the marks inside the range are the opposite of what they were before.
    void ExtendRange(TPoint Old);
    // The same with whole rows, from OldRow to the current row.
    void ExtendRowRange(int OldRow);

    // Counts and position.
    int ColCount() const { return ColAxis.Count; }
    int RowCount() const { return RowAxis.Count; }
    int FixedColCount() const { return ColAxis.Fixed; }
    int FixedRowCount() const { return RowAxis.Fixed; }
    int LeftCol() const { return ColAxis.First; }
    int TopRow() const { return RowAxis.First; }
    int VisibleColCount() const { return ColAxis.Visible; }
    int VisibleRowCount() const { return RowAxis.Visible; }
    int Col() const { return ColAxis.Current; }
    int Row() const { return RowAxis.Current; }
    void SetColCount(int v);
    void SetRowCount(int v);
    // Also makes the first scrolled column (row) current and scrolls to the start.
    void SetFixedColCount(int v);
    void SetFixedRowCount(int v);
    // Scrolls; the current cell stays and may leave the view.
    void SetLeftCol(int v);
    void SetTopRow(int v);
    // Makes Cell the current cell, scrolling it into view. ClampToView first limits it to one column and row
    // beyond the view; Force repaints and fires OnSelect even when nothing changed.
    void MoveTo(TPoint Cell, bool ClampToView, bool Force);
    // Apply a whole column (row) state; true when anything changed.
    bool SetColState(int NewCount, int NewFixed, bool FireSelect, bool Repaint, bool EnsureVisible, bool AllowNoCell,
                     int NewCol, int NewLeft);
    bool SetRowState(int NewCount, int NewFixed, bool FireSelect, bool Repaint, bool EnsureVisible, bool AllowNoCell,
                     int NewRow, int NewTop);

    // Sizes.
    const QString& ColWidths() const { return ColAxis.Sizes; }
    const QString& RowHeights() const { return RowAxis.Sizes; }
    int DefColWidth() const { return ColAxis.DefSize; }
    int DefRowHeight() const { return RowAxis.DefSize; }
    bool ScaleAbleCol() const { return ColAxis.ScaleAble; }
    bool ScaleAbleRow() const { return RowAxis.ScaleAble; }
    // ';'-separated widths (heights), in pixels or, when scaled, percentages of the client width (height).
    void SetColWidths(const QString& v);
    void SetRowHeights(const QString& v);
    // At least 1.
    void SetDefColWidth(int v);
    void SetDefRowHeight(int v);
    void SetScaleAbleCol(bool v);
    void SetScaleAbleRow(bool v);

    // Geometry, in client coordinates.
    QRect ClientRect() const;
    int ColWidth(int ACol) const;
    int RowHeight(int ARow) const;
    int CountVisibleCols(int start) const;
    int CountVisibleRows(int start) const;
    int ColAt(int x) const;
    int RowAt(int y) const;
    // Where a cell lies; the outputs are set only when it is wholly visible (a fixed cell never is).
    bool CellRect(int ACol, int ARow, int& X, int& Y, int& W, int& H) const;
    void UpdateScrollBars(Qt::Orientations Which);
    // Closes the editor, repaints, and reopens the editor later under ztgoAlwaysShowEditor.
    void Redisplay();

    // Other properties with side effects.
    const QString& ColParams() const { return ColParamText; }
    const QString& DefColParam() const { return DefColParamText; }
    TZtGridOptions Options() const { return OptionSet; }
    bool WordWrap() const { return WordWrapOn; }
    TBorderStyle BorderStyle() const { return Border; }
    void SetColParams(const QString& v);
    void SetDefColParam(const QString& v);
    void SetOptions(TZtGridOptions v);
    void SetWordWrap(bool v);
    void SetBorderStyle(TBorderStyle v);

    // Keyboard. Moves the current cell, walks with Tab and Enter, or acts on the cell as the key says; true when the
    // key was handled.
    bool NavigateKey(int Key, bool Shift, bool Ctrl, bool Alt);
    // Tab and Enter walk at most this many appended lines when no cell in them takes input.
    static constexpr int MaxWalkAppends = 100;
    // The left button went down in the grid and is held.
    bool Tracking() const { return TrackingOn; }

    // The in-place editor. Opens it on the current cell, moves it there or closes it (committing a modified
    // text); true when an editor is open afterwards.
    virtual bool ShowEditor(bool Show);
    bool EditorShown() const { return Editor != nullptr; }
    // The open editor, or nullptr.
    TZtGridInplaceEditor* InplaceEditor() const { return Editor; }

    // Painting. Draws the client area onto canvas in client coordinates: the rows, their cells, the empty area
    // below them, and the drawing events. The window paints through it, off screen.
    void PaintTo(Canvas& canvas);

    // Settings without side effects.
    // The font of the cell texts and the editor; its colour is the colour of texts without a colour tag.
    TFont Font;
    QChar Separator = u'\t';
    TZtGridInputDirection InputDirection = ztidHorz;
    bool WantTabs = false;
    bool WantReturns = true;
    TColor Color = clWindow;
    TColor FixedColor = clBtnFace;
    TColor HotColor = 13679540;
    TColor CheckedColor = 14078930;
    TColor HotCheckedColor = 11767939;
    TColor GridColor = 12500670;
    TColor FixedGridColor = clBtnShadow;
    TColor BorderColor = 6824456;
    TColor RangeBorderColor = clWindowText;

    TZtGridEvent OnBeginDraw;
    TZtGridDrawRowEvent OnDrawRow;
    TZtGridDrawCellEvent OnDrawCell;
    TZtGridCellValue OnGetDrawValue;
    TZtGridEvent OnEndDraw;
    TZtGridCheckCell OnCheckCell;
    TZtGridNotifyEvent OnSelect;
    TZtGridNotifyEvent OnPrepareEditor;
    TZtGridCellValue OnGetValue;
    TZtGridCellValue OnSetValue;
    TZtGridNotifyEvent OnChange;
    TZtGridCheckLine OnAppend;
    TZtGridCheckLine OnRemove;
    TZtGridNotifyEvent OnMarkCell;
    TZtGridNotifyEvent OnUnmarkCell;
    TZtGridPointToCell OnPointToCell;
    // Fires for every key that has a virtual key code (letters as upper case, Shift+1 as 1: the key, not the
    // character). Setting Key to 0 keeps the grid from handling the key.
    TZtGridKeyEvent OnKeyDown;
    TZtGridKeyPressEvent OnKeyPress;
    TZtGridMouseEvent OnMouseDown;
    TZtGridMouseMoveEvent OnMouseMove;
    TZtGridMouseEvent OnMouseUp;
    // After the grid's own handling of a double click.
    TZtGridEvent OnDblClick;

protected:
    // Fires OnSelect with the current cell.
    virtual void DoSelect();
    void WndProc(int msg, std::int32_t wParam, std::int32_t lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void KeyPress(QChar Key);
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void DblClick();

private:
    TZtGridAxis& Axis(TZtGridInputDirection dir) { return dir == ztidHorz ? ColAxis : RowAxis; }
    const TZtGridAxis& Axis(TZtGridInputDirection dir) const { return dir == ztidHorz ? ColAxis : RowAxis; }
    QScrollBar* ScrollBar(TZtGridInputDirection dir) const { return dir == ztidHorz ? HorzBar : VertBar; }
    int ClientExtent(TZtGridInputDirection dir) const;
    bool SetAxisState(TZtGridInputDirection dir, int newCount, int newFixed, bool fireSelect, bool repaint,
                      bool ensureVisible, bool allowNoCell, int newCurrent, int newFirst);
    void UpdateScrollBar(TZtGridInputDirection dir);
    void SizesChanged(TZtGridInputDirection dir);
    void SizeChanged();
    void LayoutScrollBars();
    void DrawRow(Canvas& canvas, int ARow, int& y);
    void DrawCell(Canvas& canvas, int ACol, int ARow, int& x, int y, int h);
    void FillRowRest(Canvas& canvas, int ARow, const TRect& rect);
    void DrawCellText(Canvas& canvas, int ACol, int ARow, const TRect& cell);
    // Whether the open editor holds a text not yet stored.
    bool EditorModified() const;
    void OpenEditor(const QRect& bounds);
    void CloseEditor();
    bool WantsKey(const QKeyEvent& event) const;
    // Where a key moves the current cell (which may be where it is); nothing when the key moves nothing.
    std::optional<TPoint> KeyTarget(int key, bool ctrl) const;
    // Left and Right move the column: always, except where ztgoRowSelect makes the whole row current without
    // ztgoDrawFocusSelected.
    bool HorizontalMoves() const;
    // What Insert, Delete and F2 do to the grid besides moving; false when the grid refuses the key now, which then
    // neither acts nor moves. Other keys do nothing here.
    bool KeyAction(int key);
    void WalkInput(bool backward);
    bool StepInput(TPoint& cell, bool backward, int& appended);
    int AskAppend(TZtGridInputDirection dir, int& appended);
    bool AcceptsInput(TPoint cell);
    void ExtendSelection(TPoint anchor, TPoint end, bool rowMarks);
    void ToggleRange(bool rowMarks);
    void ConnectScrollBar(TZtGridInputDirection dir);
    void Scroll(TZtGridInputDirection dir, int code, int position);
    QPoint ClientPoint(const QMouseEvent& event) const;

    QStringList RowList;
    TZtGridAxis ColAxis;
    TZtGridAxis RowAxis;
    QString ColParamText;
    QString DefColParamText;
    TZtGridOptions OptionSet = ztgoDefaultOptions;
    bool WordWrapOn = false;
    TBorderStyle Border = bsSingle;
    TZtMarkList MarkList;
    TPoint Anchor{-1, -1};
    TPoint End{0, 0};
    bool TrackingOn = false;
    int WheelDelta = 0;
    QScrollBar* HorzBar;
    QScrollBar* VertBar;
    TZtGridInplaceEditor* Editor = nullptr;
};
