#include "ZtGrid.h"

#include "ZtGridInplaceEditor.h"
#include "ZtGridInternal.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>

using ztgrid::Narrow;

namespace {

constexpr TPoint NoAnchor{-1, -1};

// The scroll message code of a scroll bar action; -1 for none.
int ScrollCode(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderMove:
        return SB_THUMBTRACK;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    default:
        return -1;
    }
}

// Which coordinate of the current cell a key moves. Along is the one Home and End move: the row under
// ztgoRowSelect, else the column; Across is the other one, which they move with Ctrl.
enum class KeyAxis : std::uint8_t { Col, Row, Along, Across };
// Where the coordinate goes: a line or a page (the visible lines less one) back or forward, to the first or the
// last line, or nowhere.
enum class KeyStep : std::uint8_t { Stay, Back, Forward, PageBack, PageForward, First, Last };

struct KeyMove {
    int Key;
    bool Ctrl;
    KeyAxis Axis;
    KeyStep By;
};

// The keys that move the current cell (or keep it, but count as handled). Alt makes no difference.
// clang-format off
constexpr KeyMove KeyMoves[] = {
    {VK_LEFT,   false, KeyAxis::Col,    KeyStep::Back},
    {VK_RIGHT,  false, KeyAxis::Col,    KeyStep::Forward},
    {VK_UP,     false, KeyAxis::Row,    KeyStep::Back},
    {VK_DOWN,   false, KeyAxis::Row,    KeyStep::Forward},
    {VK_PRIOR,  false, KeyAxis::Row,    KeyStep::PageBack},
    {VK_NEXT,   false, KeyAxis::Row,    KeyStep::PageForward},
    {VK_HOME,   false, KeyAxis::Along,  KeyStep::First},
    {VK_END,    false, KeyAxis::Along,  KeyStep::Last},
    {VK_INSERT, false, KeyAxis::Row,    KeyStep::Forward}, // on from the row it marks
    {VK_DELETE, false, KeyAxis::Row,    KeyStep::Stay},    // in the cell it clears
    {VK_F2,     false, KeyAxis::Row,    KeyStep::Stay},
    {VK_LEFT,   true,  KeyAxis::Col,    KeyStep::PageBack},
    {VK_RIGHT,  true,  KeyAxis::Col,    KeyStep::PageForward},
    {VK_UP,     true,  KeyAxis::Row,    KeyStep::PageBack},
    {VK_DOWN,   true,  KeyAxis::Row,    KeyStep::PageForward},
    {VK_HOME,   true,  KeyAxis::Across, KeyStep::First},
    {VK_END,    true,  KeyAxis::Across, KeyStep::Last},
};
// clang-format on

// The line of `axis` that a step leads to from its current line.
int SteppedLine(const TZtGridAxis& axis, KeyStep by) {
    const std::int64_t current = axis.Current;
    const std::int64_t page = std::int64_t{axis.Visible} - 1;
    switch (by) {
    case KeyStep::Back:
        return Narrow(current - 1);
    case KeyStep::Forward:
        return Narrow(current + 1);
    case KeyStep::PageBack:
        return Narrow(current - page);
    case KeyStep::PageForward:
        return Narrow(current + page);
    case KeyStep::First:
        return 0;
    case KeyStep::Last:
        return Narrow(std::int64_t{axis.Count} - 1);
    case KeyStep::Stay:
        break;
    }
    return axis.Current;
}

int& Along(TPoint& cell, TZtGridInputDirection dir) {
    return dir == ztidHorz ? cell.X : cell.Y;
}

TZtGridInputDirection Across(TZtGridInputDirection dir) {
    return dir == ztidHorz ? ztidVert : ztidHorz;
}

} // namespace

// Keyboard.

bool TZtGrid::focusNextPrevChild(bool next) {
    return !WantTabs && MessageWindow<QFrame>::focusNextPrevChild(next);
}

// Tab only with WantTabs; without WantReturns, Enter and Escape go on to the window's default and cancel buttons.
bool TZtGrid::WantsKey(const QKeyEvent& event) const {
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return WantTabs;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return WantReturns;
    default:
        return true;
    }
}

void TZtGrid::keyPressEvent(QKeyEvent* event) {
    if (!WantsKey(*event)) {
        event->ignore();
        return;
    }
    if (int key = ztgrid::VirtualKey(*event)) KeyDown(key, event->modifiers());
    // Alt with a key is a menu accelerator and types nothing. Ctrl with a key is a command: it may give a control
    // character (Ctrl+A), never a printable one, whatever the layout puts on the key. Ctrl+Alt (AltGr on the
    // desktop) does type.
    const Qt::KeyboardModifiers chord = event->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    if (chord == Qt::AltModifier) return;
    for (QChar c : event->text()) {
        // Qt gives the Delete key the character DEL; it is no typing.
        if (c == QChar(0x7F) || (chord == Qt::ControlModifier && c.unicode() >= 32)) continue;
        KeyPress(c);
    }
}

void TZtGrid::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (Key == 0) return;
    NavigateKey(Key, Shift & Qt::ShiftModifier, Shift & Qt::ControlModifier, Shift & Qt::AltModifier);
}

void TZtGrid::KeyPress(QChar Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
    if (Key.unicode() < 32 || EditorShown() || !(OptionSet & ztgoEasyEdit)) return;
    ShowEditor(true);
    // The character that opened the editor is the first one typed into it.
    if (Editor && Editor->hasFocus()) Editor->Type(Key);
}

bool TZtGrid::NavigateKey(int Key, bool Shift, bool Ctrl, bool Alt) {
    if (Key == VK_TAB || Key == VK_RETURN) {
        if (Ctrl || Alt) return false;
        WalkInput(Shift);
        return true;
    }
    // Where the key leads is settled before it acts: Insert moves on from the row it marked.
    const std::optional<TPoint> target = KeyTarget(Key, Ctrl);
    if (!target || !KeyAction(Key)) return false;
    const TPoint old{Col(), Row()};
    MoveTo(*target, false, false);
    if (Shift && (OptionSet & ztgoRangeSelect)) {
        if (OptionSet & ztgoRowSelect)
            ExtendRowRange(old.Y);
        else
            ExtendRange(old);
    } else {
        Anchor = NoAnchor;
    }
    return true;
}

std::optional<TPoint> TZtGrid::KeyTarget(int key, bool ctrl) const {
    const auto move = std::find_if(std::begin(KeyMoves), std::end(KeyMoves),
                                   [&](const KeyMove& m) { return m.Key == key && m.Ctrl == ctrl; });
    if (move == std::end(KeyMoves)) return std::nullopt;
    const bool rowSelect = OptionSet & ztgoRowSelect;
    TZtGridInputDirection dir = ztidVert;
    switch (move->Axis) {
    case KeyAxis::Col:
        // Without horizontal moves Left and Right keep the cell, yet count as handled.
        if (!HorizontalMoves()) return TPoint{Col(), Row()};
        dir = ztidHorz;
        break;
    case KeyAxis::Row:
        dir = ztidVert;
        break;
    case KeyAxis::Along:
        dir = rowSelect ? ztidVert : ztidHorz;
        break;
    case KeyAxis::Across:
        dir = rowSelect ? ztidHorz : ztidVert;
        break;
    }
    const int moved = SteppedLine(Axis(dir), move->By);
    return dir == ztidHorz ? TPoint{moved, Row()} : TPoint{Col(), moved};
}

bool TZtGrid::HorizontalMoves() const {
    return !(OptionSet & ztgoRowSelect) || (OptionSet & ztgoDrawFocusSelected);
}

bool TZtGrid::KeyAction(int key) {
    switch (key) {
    case VK_INSERT:
        if (!(OptionSet & ztgoRangeSelect) || !(OptionSet & ztgoRowSelect)) return false;
        ToggleMark({-1, Row()}, true);
        return true;
    case VK_DELETE: {
        if (!(OptionSet & ztgoEditing) || !(OptionSet & ztgoEasyEdit) || !HorizontalMoves()) return true;
        if (GetColParam(Col()).contains(u'-')) return false;
        // What the owner makes of an empty text is stored.
        QString value;
        if (OnSetValue) OnSetValue(this, Col(), Row(), value);
        SetCell(Col(), Row(), value);
        update();
        return true;
    }
    case VK_F2:
        SetOptions(EditorShown() ? OptionSet & ~ztgoAlwaysShowEditor : OptionSet | ztgoAlwaysShowEditor);
        return true;
    default:
        return true;
    }
}

// Tab and Enter: on to the next cell in InputDirection that takes input, backward with Shift. Where the walk stops
// the current cell stays; lines it appended stay too.
void TZtGrid::WalkInput(bool backward) {
    TPoint cell{Col(), Row()};
    int appended = 0;
    do {
        if (!StepInput(cell, backward, appended)) {
            cell = {Col(), Row()};
            break;
        }
    } while (!AcceptsInput(cell));
    MoveTo(cell, false, false);
}

// One step of the walk along InputDirection, wrapping to the next or previous line across it; false where the walk
// stops.
bool TZtGrid::StepInput(TPoint& cell, bool backward, int& appended) {
    const TZtGridInputDirection across = Across(InputDirection);
    int& along = Along(cell, InputDirection);
    int& line = Along(cell, across);
    const TZtGridAxis& alongAxis = Axis(InputDirection);
    const TZtGridAxis& acrossAxis = Axis(across);
    if (backward) {
        if (along > alongAxis.Fixed) {
            --along;
        } else {
            if (line <= acrossAxis.Fixed) return false;
            along = alongAxis.Count - 1;
            --line;
        }
        return true;
    }
    if (along < alongAxis.Count - 1) {
        ++along;
        return true;
    }
    const int answer = AskAppend(InputDirection, appended);
    if (answer < 0) return false;
    if (answer > 0) {
        ++along;
        return true;
    }
    if (line >= acrossAxis.Count - 1 && AskAppend(across, appended) <= 0) return false;
    along = 0;
    ++line;
    return true;
}

// Offers the owner a new last line; appends it when the answer is above 0. Refuses (-1) once the walk has appended
// MaxWalkAppends lines, so that a grid where no cell takes input cannot grow without end.
int TZtGrid::AskAppend(TZtGridInputDirection dir, int& appended) {
    const int count = Axis(dir).Count;
    if (appended >= MaxWalkAppends || count == std::numeric_limits<int>::max()) return -1;
    int result = (OptionSet & (dir == ztidHorz ? ztgoColGrowing : ztgoRowGrowing)) ? 1 : 0;
    if (OnAppend) OnAppend(this, dir, result);
    if (result > 0) {
        ++appended;
        if (dir == ztidHorz)
            SetColCount(count + 1);
        else
            SetRowCount(count + 1);
    }
    return result;
}

bool TZtGrid::AcceptsInput(TPoint cell) {
    if (cell.X < FixedColCount() || cell.Y < FixedRowCount() || GetColParam(cell.X).contains(u'-')) return false;
    bool canSelect = true;
    if (OnCheckCell) OnCheckCell(this, cell.X, cell.Y, canSelect);
    return canSelect;
}

// Range selection.

void TZtGrid::ExtendRange(TPoint Old) {
    ExtendSelection(Old, {Col(), Row()}, false);
}

void TZtGrid::ExtendRowRange(int OldRow) {
    ExtendSelection({FixedColCount(), OldRow}, {ColCount() - 1, Row()}, true);
}

void TZtGrid::ExtendSelection(TPoint anchor, TPoint end, bool rowMarks) {
    if (Anchor == NoAnchor)
        Anchor = anchor;
    else
        ToggleRange(rowMarks);
    End = end;
    ToggleRange(rowMarks);
    update();
}

void TZtGrid::ToggleRange(bool rowMarks) {
    const std::int64_t top = std::min(Anchor.Y, End.Y), bottom = std::max(Anchor.Y, End.Y);
    const std::int64_t left = std::min(Anchor.X, End.X), right = std::max(Anchor.X, End.X);
    for (std::int64_t r = top; r <= bottom; ++r) {
        if (rowMarks) {
            ToggleMark({-1, static_cast<int>(r)}, true);
            continue;
        }
        for (std::int64_t c = left; c <= right; ++c)
            ToggleMark({static_cast<int>(c), static_cast<int>(r)}, true);
    }
}

// Mouse.

QPoint TZtGrid::ClientPoint(const QMouseEvent& event) const {
    return event.position().toPoint() - ClientRect().topLeft();
}

void TZtGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint p = ClientPoint(*event);
    MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TZtGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = ClientPoint(*event);
    MouseMove(event->buttons(), event->modifiers(), p.x(), p.y());
}

void TZtGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = ClientPoint(*event);
    MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

// Qt sends the second press of a double click as the double click itself.
void TZtGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton) DblClick();
}

void TZtGrid::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    if (!EditorShown() && !hasFocus() && isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    const TPoint old{Col(), Row()};
    MoveTo({ColAt(X), RowAt(Y)}, true, false);
    if (Button != Qt::LeftButton) return;
    TrackingOn = true;
    const bool ctrl = Shift & Qt::ControlModifier;
    const bool shift = Shift & Qt::ShiftModifier;
    if ((OptionSet & ztgoRangeSelect) && (ctrl || shift)) {
        const bool rowSelect = OptionSet & ztgoRowSelect;
        if (ctrl && rowSelect) {
            Anchor = {FixedColCount(), Row()};
            End = {ColCount() - 1, Row()};
            ToggleMark({-1, Row()}, true);
        } else if (ctrl) {
            Anchor = End = {Col(), Row()};
            ToggleMark({Col(), Row()}, true);
        } else if (rowSelect) {
            ExtendRowRange(old.Y);
        } else {
            ExtendRange(old);
        }
        return;
    }
    Anchor = NoAnchor;
}

void TZtGrid::MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Buttons, Shift, X, Y);
    if (!TrackingOn || !(Buttons & Qt::LeftButton) || !hasFocus()) return;
    const TPoint old{Col(), Row()};
    const TPoint target{ColAt(X), RowAt(Y)};
    if (target == old) return;
    // Clamped to the view: beyond an edge every move scrolls by one line.
    MoveTo(target, true, false);
    if (!(OptionSet & ztgoRangeSelect)) return;
    // A drag without Ctrl starts a fresh selection.
    if (Anchor == NoAnchor && !(Shift & Qt::ControlModifier)) ClearMarks(true);
    if (OptionSet & ztgoRowSelect)
        ExtendRowRange(old.Y);
    else
        ExtendRange(old);
}

void TZtGrid::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    TrackingOn = false;
}

void TZtGrid::DblClick() {
    if (OptionSet & ztgoEasyEdit)
        ShowEditor(true);
    else
        ClearMarks(true);
    if (OnDblClick) OnDblClick(this);
}

// Each whole step of the wheel becomes a posted scroll message: vertical when the rows can scroll, else
// horizontal. When nothing can scroll the wheel is left to the window.
void TZtGrid::wheelEvent(QWheelEvent* event) {
    const auto canScroll = [](const QScrollBar* bar) { return bar->maximum() > bar->minimum(); };
    if (!canScroll(VertBar) && !canScroll(HorzBar)) {
        event->ignore();
        return;
    }
    const int msg = canScroll(VertBar) ? WM_VSCROLL : WM_HSCROLL;
    const bool page = event->modifiers() & Qt::ControlModifier;
    constexpr int step = QWheelEvent::DefaultDeltasPerStep;
    WheelDelta += event->angleDelta().y();
    for (; WheelDelta >= step; WheelDelta -= step)
        PostMessage(this, msg, page ? SB_PAGEUP : SB_LINEUP, 0);
    for (; WheelDelta <= -step; WheelDelta += step)
        PostMessage(this, msg, page ? SB_PAGEDOWN : SB_LINEDOWN, 0);
}

// Scroll bars and scroll messages.

void TZtGrid::ConnectScrollBar(TZtGridInputDirection dir) {
    QScrollBar* bar = ScrollBar(dir);
    const int msg = dir == ztidHorz ? WM_HSCROLL : WM_VSCROLL;
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, msg](int action) {
        if (const int code = ScrollCode(action); code >= 0) SendMessage(this, msg, code, bar->sliderPosition());
    });
    connect(bar, &QAbstractSlider::sliderReleased, this,
            [this, bar, msg] { SendMessage(this, msg, SB_THUMBPOSITION, bar->sliderPosition()); });
}

void TZtGrid::Scroll(TZtGridInputDirection dir, int code, int position) {
    const TZtGridAxis& axis = Axis(dir);
    std::int64_t first = 0;
    switch (code) {
    case SB_LINEUP:
        first = std::int64_t{axis.First} - 1;
        break;
    case SB_LINEDOWN:
        first = std::int64_t{axis.First} + 1;
        break;
    case SB_PAGEUP:
        first = std::int64_t{axis.First} - (axis.Visible - 1);
        break;
    case SB_PAGEDOWN:
        first = std::int64_t{axis.First} + (axis.Visible - 1);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        first = position;
        break;
    case SB_TOP:
        first = 0;
        break;
    // The count walks forward from the last line, on past it with the default size.
    case SB_BOTTOM:
        first = std::int64_t{axis.Count} - axis.CountVisible(axis.Count - 1, ClientExtent(dir));
        break;
    default:
        update();
        return;
    }
    if (dir == ztidHorz)
        SetLeftCol(Narrow(first));
    else
        SetTopRow(Narrow(first));
}

// Focus.

void TZtGrid::focusInEvent(QFocusEvent* event) {
    MessageWindow<QFrame>::focusInEvent(event);
    update();
}

void TZtGrid::focusOutEvent(QFocusEvent* event) {
    MessageWindow<QFrame>::focusOutEvent(event);
    TrackingOn = false;
    update();
}
