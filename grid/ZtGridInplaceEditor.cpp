#include "ZtGridInplaceEditor.h"

#include "ZtGrid.h"
#include "ZtGridInternal.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

namespace {

constexpr Qt::KeyboardModifiers ShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The edit box has no justified text: "W" leaves it left-aligned.
TAlignment EditorAlignment(const QString& param) {
    switch (ztgrid::ColumnAlignment(param)) {
    case zthaCenter:
        return taCenter;
    case zthaRight:
        return taRightJustify;
    default:
        return taLeftJustify;
    }
}

// The control character a key types: Tab, Enter and Escape type theirs whatever the modifiers.
char16_t TypedChar(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return u'\t';
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return u'\r';
    case Qt::Key_Escape:
        return 27;
    default:
        return event.text().isEmpty() ? 0 : event.text().front().unicode();
    }
}

} // namespace

TZtGridInplaceEditor::TZtGridInplaceEditor(TZtGrid& grid) : TZtEdit(&grid), Grid(grid) {
    SetFont(grid.Font);
    setFrame(false);
    const QString param = grid.GetColParam(grid.Col());
    SetAlignment(EditorAlignment(param));
    if (param.contains(u'-')) {
        setReadOnly(true);
        SetColor(grid.FixedColor);
    }
}

void TZtGridInplaceEditor::Type(QChar c) {
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(this, &typed);
}

bool TZtGridInplaceEditor::focusNextPrevChild(bool) {
    return false;
}

// Without WantReturns, Enter and Escape go on to the window, as they do from the grid itself.
bool TZtGridInplaceEditor::WantsKey(const QKeyEvent& event) const {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return Grid.WantReturns;
    default:
        return true;
    }
}

// Every other key stays here even when the edit box has no use for it, so that the grid never sees it twice.
void TZtGridInplaceEditor::keyPressEvent(QKeyEvent* event) {
    if (!WantsKey(*event)) {
        event->ignore();
        return;
    }
    TZtEdit::keyPressEvent(event);
    event->accept();
}

bool TZtGridInplaceEditor::KeyDown(const QKeyEvent& event) {
    const int key = ztgrid::VirtualKey(event);
    const Qt::KeyboardModifiers held = event.modifiers() & ShiftState;
    if (key && PassesToGrid(key, held)) {
        const int shift = (held & Qt::ShiftModifier ? 4 : 0) | (held & Qt::ControlModifier ? 2 : 0) |
                          (held & Qt::AltModifier ? 1 : 0);
        PostMessage(&Grid, WM_GRIDKEY, key, shift);
        return true;
    }
    return TZtEdit::KeyDown(event) || KeyPress(event);
}

// The arrows move the caret until it reaches an end of the text, and only then leave the cell.
bool TZtGridInplaceEditor::PassesToGrid(int key, Qt::KeyboardModifiers held) const {
    const bool plainOrCtrl = held == Qt::NoModifier || held == Qt::ControlModifier;
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        return plainOrCtrl;
    case VK_END:
    case VK_RIGHT:
        return plainOrCtrl && CaretAtEnd();
    case VK_HOME:
    case VK_LEFT:
        return plainOrCtrl && SelectionFromStart();
    case VK_F2:
        return held == Qt::NoModifier;
    case VK_TAB:
    case VK_RETURN:
        return held == Qt::NoModifier || held == Qt::ShiftModifier;
    default:
        return false;
    }
}

bool TZtGridInplaceEditor::CaretAtEnd() const {
    return !hasSelectedText() && cursorPosition() == text().size();
}

// With easy editing a whole selected text counts as the caret at the start: a freshly opened editor leaves to the
// left at once.
bool TZtGridInplaceEditor::SelectionFromStart() const {
    if (!hasSelectedText()) return cursorPosition() == 0;
    return selectionStart() == 0 && (Grid.Options() & ztgoEasyEdit) && selectionLength() == text().size();
}

// The control characters are no typing. Escape closes the editor without storing; the grid destroys it only once
// this handling has returned.
bool TZtGridInplaceEditor::KeyPress(const QKeyEvent& event) {
    const char16_t c = TypedChar(event);
    if (c == 27) {
        setModified(false);
        SendMessage(&Grid, WM_GRIDEDITOR, 0, 0);
        return true;
    }
    return c == u'\t' || c == u'\n' || c == u'\r';
}

// Closing waits until the focus has settled. The grid takes the focus itself when it closes an editor, and the
// window's activation and popups do not count as leaving.
void TZtGridInplaceEditor::focusOutEvent(QFocusEvent* event) {
    TZtEdit::focusOutEvent(event);
    if (Grid.InplaceEditor() == this && WithinWindow(*event)) PostMessage(&Grid, WM_GRIDEDITOR, 0, 0);
}

// The grid's side.

bool TZtGrid::EditorModified() const {
    return Editor && Editor->isModified();
}

bool TZtGrid::ShowEditor(bool Show) {
    int x = 0, y = 0, w = 0, h = 0;
    const bool visible = Show && CellRect(Col(), Row(), x, y, w, h);
    // One pixel inside the cell's top-left corner, clear of its right and bottom lines.
    const QRect bounds(ClientRect().topLeft() + QPoint(x + 1, y + 1), QSize(std::max(w - 3, 0), std::max(h - 3, 0)));
    if (Show && Editor) {
        if (visible)
            Editor->setGeometry(bounds);
        else
            Show = false;
    }
    if (Show == EditorShown()) return Show;
    if (!Show)
        CloseEditor();
    else if ((OptionSet & ztgoEditing) && visible)
        OpenEditor(bounds);
    return EditorShown();
}

void TZtGrid::OpenEditor(const QRect& bounds) {
    ClearMarks(true);
    TZtGridInplaceEditor* editor = Editor = new TZtGridInplaceEditor(*this);
    editor->setGeometry(bounds);
    if (OnPrepareEditor) OnPrepareEditor(this, Col(), Row());
    QString value = GetCell(Col(), Row());
    if (OnGetValue) OnGetValue(this, Col(), Row(), value);
    // A handler may have closed it again.
    if (Editor != editor) return;
    editor->SetEncoded(value);
    editor->show();
    editor->setFocus();
    editor->selectAll();
}

// Col and Row still name the edited cell: the editor closes before the current cell moves.
void TZtGrid::CloseEditor() {
    TZtGridInplaceEditor* editor = Editor;
    if (editor->isModified()) {
        editor->setModified(false);
        QString value = editor->text();
        if (OnSetValue) OnSetValue(this, Col(), Row(), value);
        SetCell(Col(), Row(), value);
        // A handler may have closed it already, by a redisplay for instance.
        if (Editor != editor) return;
    }
    // Out of the grid's hands before the focus moves, so that its leaving asks for no second close. The focus comes
    // back to the grid unless the user took it elsewhere, which is what closed the editor then. Escape closes it
    // from inside its own key handling, so it is deleted once the event loop comes back.
    Editor = nullptr;
    if (editor->window()->focusWidget() == editor) setFocus();
    editor->hide();
    editor->deleteLater();
}
