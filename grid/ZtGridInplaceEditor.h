#pragma once

#include "ZtComp.h"

class TZtGrid;

// The grid's in-place editor: a borderless edit over the current cell, configured for it. Navigation keys go back
// to the grid as WM_GRIDKEY, Escape closes it without storing, and losing the focus closes it, storing a modified
// text. Only the grid creates and closes it.
class TZtGridInplaceEditor : public TZtEdit {
public:
    explicit TZtGridInplaceEditor(TZtGrid& grid);

    // As if the user typed the character: it replaces the selected text.
    void Type(QChar c);

protected:
    // Tab always reaches the key handling, to move through the grid.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool KeyDown(const QKeyEvent& event) override;

private:
    bool WantsKey(const QKeyEvent& event) const;
    bool PassesToGrid(int key, Qt::KeyboardModifiers held) const;
    bool CaretAtEnd() const;
    bool SelectionFromStart() const;
    bool KeyPress(const QKeyEvent& event);

    TZtGrid& Grid;
};
