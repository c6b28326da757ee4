/*
 * Drives TZtGrid's in-place editor through real key and mouse events. It covers what opens the
 * editor (typing, a double-click, F2, WM_GRIDEDITOR) and what text it loads through OnGetValue. It
 * also covers how leaving the cell stores the text through OnSetValue and which keys move the
 * current cell. EditWindow builds every grid the same way and logs each store as "col,row text".
 * Settle runs the grid's posted work and deferred deletions, so checks on the commit, the move or
 * the editor object come after it.
 */
#include "GridTestSupport.h"
#include "ZtGridInplaceEditor.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The grids here are set up like the output table: a caption column and three value columns of 50 x 20 pixels in a
// client area of 200 x 100, one fixed row, Enter walking down the column, typing opening the editor. The window
// holds another control to take the focus away.

namespace {

// Typing opens the editor only with ztgoEditing set. ztgoEasyEdit also lets Left, Home and
// Ctrl+Left leave a freshly opened editor.
const TZtGridOptions EasyEditing = ztgoDefaultOptions | ztgoEditing | ztgoEasyEdit;

// Puts a grid and a line edit at y 160 in a 300 x 200 window. colParams holds one ;-separated
// field per column, and the options and the row count vary per test.
struct EditWindow {
    explicit EditWindow(const QString& colParams = "L;R;R;R", TZtGridOptions options = EasyEditing, int rows = 5)
        : grid(new TZtGrid(&window)), other(new QLineEdit(&window)) {
        window.resize(300, 200);
        other->move(0, 160);
        // Unscaled 50-pixel columns keep the cell positions independent of the client width. The
        // 200 x 100 client area then holds exactly four columns and five 20-pixel rows.
        grid->SetScaleAbleCol(false);
        grid->SetDefColWidth(50);
        SetClientSize(*grid, 200, 100);
        grid->SetColCount(4);
        grid->SetRowCount(rows);
        grid->SetFixedColCount(1);
        grid->SetFixedRowCount(1);
        grid->SetColParams(colParams);
        grid->InputDirection = ztidVert;
        grid->WantReturns = true;
        grid->SetOptions(options);
        // Row 0 is the caption line. The value cells hold 1 to 12 row by row, so (1, 1) is "1" and
        // (2, 2) is "5". Rows past the fifth line read as empty.
        grid->Rows() = QStringList{"\tcm\tin\tdots", "a\t1\t2\t3", "b\t4\t5\t6", "c\t7\t8\t9", "d\t10\t11\t12"};
        // Logs every store in the form the tests compare, for example "1,1 5" for 5 typed into
        // column 1, row 1.
        grid->OnSetValue = [this](TZtGrid*, int c, int r, QString& value) {
            Committed.push_back(std::to_string(c) + "," + std::to_string(r) + " " + value.toStdString());
        };
        // Key clicks go to the grid, so it starts with the focus inside an active window.
        Activate(window);
        grid->setFocus();
    }

    TZtGridInplaceEditor* Editor() const { return grid->InplaceEditor(); }
    TPoint Current() const { return {grid->Col(), grid->Row()}; }
    // Posted grid messages and deferred deletions run.
    static void Settle() {
        // Runs the commits and moves that the grid posted. Sending DeferredDelete afterwards
        // destroys a closed editor between test steps.
        ProcessPendingMessages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget window;
    TZtGrid* grid;
    QLineEdit* other;
    std::vector<std::string> Committed;
};

TEST(GridEditor, TheColumnLettersAlignTheEditorAsTheyAlignTheCell) {
    const struct {
        QString param;
        TAlignment expected;
    } cases[] = {
        {"C", taCenter},        {"RC", taCenter},     {"r", taRightJustify},
        {"WR", taRightJustify}, {"W", taLeftJustify}, {"L", taLeftJustify},
    };
    for (const auto& c : cases) {
        // Column 1 gets the letters under test. Typing '5' opens the editor on (1, 1). C centres
        // even after R, lowercase r right-aligns, and W alone stays left.
        EditWindow w("L;" + c.param);
        QTest::keyClick(w.grid, '5');
        ASSERT_TRUE(w.grid->EditorShown()) << c.param.toStdString();
        EXPECT_EQ(w.Editor()->Alignment(), c.expected) << c.param.toStdString();
    }
}

TEST(GridEditor, TypingOpensTheEditorAndEnterStoresWhatTheHandlerLeaves) {
    EditWindow w;
    // Replaces the logging handler. It logs, then appends ".00" to the value it receives by
    // reference, so the stored cell differs from what was typed.
    w.grid->OnSetValue = [&w](TZtGrid*, int c, int r, QString& value) {
        w.Committed.push_back(std::to_string(c) + "," + std::to_string(r) + " " + value.toStdString());
        value += ".00";
    };
    QTest::keyClick(w.grid, '5');
    ASSERT_TRUE(w.grid->EditorShown());
    TZtGridInplaceEditor* editor = w.Editor();
    EXPECT_EQ(editor->text(), "5") << "the typed character replaces the loaded text";
    EXPECT_EQ(editor->cursorPosition(), 1);
    EXPECT_EQ(editor->Alignment(), taRightJustify);
    EXPECT_TRUE(editor->alignment() & Qt::AlignRight);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_FALSE(editor->hasFrame());
    // Cell (1, 1) begins 50 across and 20 down in the client area. The 47 x 17 editor sits one
    // pixel inside that 50 x 20 cell.
    EXPECT_EQ(editor->geometry(), QRect(w.grid->ClientRect().topLeft() + QPoint(51, 21), QSize(47, 17)));

    // Enter stores the handler's text. With InputDirection vertical it moves the current cell down
    // to (1, 2) and gives the focus back to the grid.
    QTest::keyClick(editor, Qt::Key_Return);
    w.Settle();
    EXPECT_EQ(w.Committed, std::vector<std::string>{"1,1 5"});
    EXPECT_EQ(w.grid->GetCell(1, 1), "5.00");
    EXPECT_EQ(w.Current(), (TPoint{1, 2}));
    EXPECT_FALSE(w.grid->EditorShown());
    EXPECT_TRUE(w.grid->hasFocus());
}

TEST(GridEditor, EscapeKeepsTheOldTextAndReturnsTheFocus) {
    EditWindow w;
    QTest::keyClick(w.grid, '7');
    // The QPointer turns null once the editor is destroyed, which lets the test see when the
    // deletion happens.
    QPointer<TZtGridInplaceEditor> editor = w.Editor();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.isNull()) << "never deleted inside its own key handling";
    EXPECT_FALSE(w.grid->EditorShown());
    EXPECT_TRUE(w.grid->hasFocus());
    w.Settle();
    EXPECT_TRUE(w.Committed.empty());
    EXPECT_EQ(w.grid->GetCell(1, 1), "1");
    EXPECT_TRUE(editor.isNull()) << "deleted once the event loop came back";
}

TEST(GridEditor, ReadOnlyColumnOpensInTheFixedColourAndNeverStores) {
    // The '-' field makes column 2 read-only. MoveTo without clamping or forcing just makes (2, 1)
    // current.
    EditWindow w("L;R;-;R");
    w.grid->MoveTo({2, 1}, false, false);
    // Typing still opens the editor in a read-only column. It loads the cell's "2" instead of the
    // typed key, in the fixed colour.
    QTest::keyClick(w.grid, '9');
    TZtGridInplaceEditor* editor = w.Editor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_EQ(editor->palette().color(QPalette::Base), ToQColor(w.grid->FixedColor));
    // Typed keys change nothing. Down still moves the cell, and no OnSetValue follows.
    QTest::keyClicks(editor, "xy");
    EXPECT_EQ(editor->text(), "2");
    QTest::keyClick(editor, Qt::Key_Down);
    w.Settle();
    EXPECT_EQ(w.Current(), (TPoint{2, 2}));
    EXPECT_TRUE(w.Committed.empty());
    EXPECT_EQ(w.grid->GetCell(2, 1), "2");
}

TEST(GridEditor, DoubleClickLoadsWhatOnGetValueLeaves) {
    EditWindow w;
    // OnGetValue gets the cell text by reference, and whatever it leaves is loaded: here "5"
    // becomes "[5]".
    w.grid->OnGetValue = [](TZtGrid*, int, int, QString& value) { value = "[" + value + "]"; };
    DoubleClick(*w.grid, CellPoint(*w.grid, 2, 2));
    ASSERT_TRUE(w.grid->EditorShown());
    EXPECT_EQ(w.Editor()->text(), "[5]");
    // The loaded text starts unmodified and wholly selected. Closing it afterwards leaves the cell
    // as it was.
    EXPECT_FALSE(w.Editor()->isModified());
    EXPECT_EQ(w.Editor()->selectedText(), "[5]");
    w.grid->ShowEditor(false);
    EXPECT_TRUE(w.Committed.empty()) << "loading is no edit";
    EXPECT_EQ(w.grid->GetCell(2, 2), "5");
}

TEST(GridEditor, DoubleClickOnAnotherCellStoresAndOpensThere) {
    EditWindow w;
    // '8' opens the editor on (1, 1). The double-click on (2, 2) first stores 8 into (1, 1), then
    // opens a fresh editor there holding "5".
    QTest::keyClick(w.grid, '8');
    DoubleClick(*w.grid, CellPoint(*w.grid, 2, 2));
    w.Settle();
    EXPECT_EQ(w.Committed, std::vector<std::string>{"1,1 8"});
    ASSERT_TRUE(w.grid->EditorShown()) << "the old editor's leaving closes nothing else";
    EXPECT_EQ(w.Editor()->text(), "5");
    EXPECT_TRUE(w.Editor()->hasFocus());
}

TEST(GridEditor, OpeningRemovesEveryMark) {
    EditWindow w;
    EventLog log;
    w.grid->OnUnmarkCell = log.Recorder("unmark");
    // Two marks, one with column -1. Opening the editor clears both with a single OnUnmarkCell
    // call for -1,-1, not one call per mark.
    w.grid->Mark({3, 3}, false);
    w.grid->Mark({-1, 2}, false);
    QTest::keyClick(w.grid, '1');
    ASSERT_TRUE(w.grid->EditorShown());
    EXPECT_EQ(w.grid->MarkCount(), 0);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"unmark -1,-1"});
}

TEST(GridEditor, LeavingTheCellStoresIntoTheEditedCell) {
    // Lists each way of leaving and where the current cell ends up. Tab walks down the column as
    // Enter does. Scrolling and a focus change keep (1, 1).
    const struct {
        const char* name;
        std::function<void(EditWindow&)> leave;
        TPoint current;
    } cases[] = {
        {"a click on another cell",
         [](EditWindow& w) { QTest::mouseClick(w.grid, Qt::LeftButton, Qt::NoModifier, CellPoint(*w.grid, 3, 3)); },
         {3, 3}},
        {"Tab, also without WantTabs", [](EditWindow& w) { QTest::keyClick(w.Editor(), Qt::Key_Tab); }, {1, 2}},
        {"the vertical scroll bar",
         [](EditWindow& w) { Bar(*w.grid, Qt::Vertical)->triggerAction(QAbstractSlider::SliderSingleStepAdd); },
         {1, 1}},
        {"the focus going to another control", [](EditWindow& w) { w.other->setFocus(); }, {1, 1}},
    };
    for (const auto& c : cases) {
        // Eight rows give the vertical bar room to scroll. Every way out must store "8" into (1,
        // 1).
        EditWindow w("L;R;R;R", EasyEditing, 8);
        QTest::keyClick(w.grid, '8');
        ASSERT_TRUE(w.grid->EditorShown()) << c.name;
        c.leave(w);
        w.Settle();
        EXPECT_FALSE(w.grid->EditorShown()) << c.name;
        EXPECT_EQ(w.Committed, std::vector<std::string>{"1,1 8"}) << c.name;
        EXPECT_EQ(w.grid->GetCell(1, 1), "8") << c.name;
        EXPECT_EQ(w.Current(), c.current) << c.name;
    }
}

TEST(GridEditor, FocusTakenElsewhereStaysThere) {
    EditWindow w;
    QTest::keyClick(w.grid, '8');
    // Once the editor closes because another control took the focus, the grid must not take the
    // focus back.
    w.other->setFocus();
    w.Settle();
    EXPECT_FALSE(w.grid->EditorShown());
    EXPECT_TRUE(w.other->hasFocus());
}

TEST(GridEditor, LastingModeReopensAfterScrollingOnlyOnAVisibleCell) {
    const struct {
        const char* name;
        int row;
        bool reopens;
    } cases[] = {{"current row still visible", 3, true}, {"current row scrolled away", 1, false}};
    for (const auto& c : cases) {
        // With ztgoAlwaysShowEditor an editor is kept on the current cell. Eight rows give the
        // vertical bar something to scroll.
        EditWindow w("L;R;R;R", EasyEditing | ztgoAlwaysShowEditor, 8);
        w.grid->MoveTo({1, c.row}, false, false);
        w.Settle();
        w.grid->ShowEditor(true);
        ASSERT_TRUE(w.grid->EditorShown()) << c.name;
        QTest::keyClicks(w.Editor(), "42");
        // One step down scrolls the first scrolled row out of view. Row 3 still shows and row 1
        // does not.
        Bar(*w.grid, Qt::Vertical)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_FALSE(w.grid->EditorShown()) << c.name << ": closed by the scroll";
        // The scroll closes the editor and stores "42". After Settle the editor reopens only on a
        // visible cell, loading the stored text again.
        w.Settle();
        EXPECT_EQ(w.grid->EditorShown(), c.reopens) << c.name;
        EXPECT_EQ(w.grid->GetCell(1, c.row), "42") << c.name;
        if (c.reopens) {
            EXPECT_EQ(w.Editor()->text(), "42") << c.name << ": loaded afresh";
        }
    }
}

TEST(GridEditor, F2SwitchesTheLastingModeOnAndOff) {
    EditWindow w;
    // F2 sets ztgoAlwaysShowEditor at once, but the editor opens only after Settle.
    QTest::keyClick(w.grid, Qt::Key_F2);
    EXPECT_TRUE(w.grid->Options() & ztgoAlwaysShowEditor);
    w.Settle();
    ASSERT_TRUE(w.grid->EditorShown());
    EXPECT_EQ(w.Editor()->text(), "1");

    // In lasting mode the editor follows Down to (1, 2) and loads that cell's "4".
    QTest::keyClick(w.Editor(), Qt::Key_Down);
    w.Settle();
    ASSERT_TRUE(w.grid->EditorShown()) << "the editor follows the current cell";
    EXPECT_EQ(w.Current(), (TPoint{1, 2}));
    EXPECT_EQ(w.Editor()->text(), "4");

    // F2 pressed inside the editor clears the option, closes the editor and returns the focus to
    // the grid.
    QTest::keyClick(w.Editor(), Qt::Key_F2);
    w.Settle();
    EXPECT_FALSE(w.grid->Options() & ztgoAlwaysShowEditor);
    EXPECT_FALSE(w.grid->EditorShown());
    EXPECT_TRUE(w.grid->hasFocus());
}

TEST(GridEditor, F2WithoutEditingOpensNothing) {
    EditWindow w("L;R;R;R", ztgoDefaultOptions);
    // F2 still switches the option without ztgoEditing, but no editor opens.
    QTest::keyClick(w.grid, Qt::Key_F2);
    w.Settle();
    EXPECT_TRUE(w.grid->Options() & ztgoAlwaysShowEditor);
    EXPECT_FALSE(w.grid->EditorShown());
}

TEST(GridEditor, KeysLeaveTheCellOnlyAtTheEndsOfTheText) {
    // Each case starts with the editor open on (2, 2) and "5" selected. Left, Home and Ctrl+Left
    // leave to the left only with easy editing. Right and End first move the caret to the end, and
    // a second Right then leaves. Up moves one row, Ctrl+Down goes to the last row and Shift+Enter
    // goes up. Shift or Alt with an arrow, Ctrl+Enter and Shift+F2 keep the editor open.
    const struct {
        const char* name;
        TZtGridOptions options;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        TPoint current; // from (2, 2), the text "5" selected
        bool open;      // whether the editor is still open on (2, 2)
    } cases[] = {
        {"Left on a fresh editor", EasyEditing, {{Qt::Key_Left, Qt::NoModifier}}, {1, 2}, false},
        {"Home on a fresh editor", EasyEditing, {{Qt::Key_Home, Qt::NoModifier}}, {1, 2}, false},
        {"Ctrl+Left on a fresh editor", EasyEditing, {{Qt::Key_Left, Qt::ControlModifier}}, {1, 2}, false},
        {"Right on a fresh editor", EasyEditing, {{Qt::Key_Right, Qt::NoModifier}}, {2, 2}, true},
        {"End on a fresh editor", EasyEditing, {{Qt::Key_End, Qt::NoModifier}}, {2, 2}, true},
        {"Right, then Right at the end",
         EasyEditing,
         {{Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier}},
         {3, 2},
         false},
        {"Right, then Left inside the text",
         EasyEditing,
         {{Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Left, Qt::NoModifier}},
         {2, 2},
         true},
        {"Left without easy editing", ztgoDefaultOptions | ztgoEditing, {{Qt::Key_Left, Qt::NoModifier}}, {2, 2}, true},
        {"Up", EasyEditing, {{Qt::Key_Up, Qt::NoModifier}}, {2, 1}, false},
        {"Ctrl+Down", EasyEditing, {{Qt::Key_Down, Qt::ControlModifier}}, {2, 4}, false},
        {"Shift+Up", EasyEditing, {{Qt::Key_Up, Qt::ShiftModifier}}, {2, 2}, true},
        {"Alt+Up", EasyEditing, {{Qt::Key_Up, Qt::AltModifier}}, {2, 2}, true},
        {"Shift+Enter", EasyEditing, {{Qt::Key_Return, Qt::ShiftModifier}}, {2, 1}, false},
        {"Ctrl+Enter", EasyEditing, {{Qt::Key_Return, Qt::ControlModifier}}, {2, 2}, true},
        {"Shift+F2", EasyEditing, {{Qt::Key_F2, Qt::ShiftModifier}}, {2, 2}, true},
    };
    for (const auto& c : cases) {
        EditWindow w("L;R;R;R", c.options);
        w.grid->MoveTo({2, 2}, false, false);
        // WM_GRIDEDITOR with 1 opens the editor on the current cell directly, its text wholly
        // selected. Every key after that goes to the editor.
        SendMessage(w.grid, WM_GRIDEDITOR, 1, 0);
        ASSERT_TRUE(w.grid->EditorShown()) << c.name;
        ASSERT_EQ(w.Editor()->selectedText(), "5") << c.name;
        for (const auto& [key, modifiers] : c.keys)
            QTest::keyClick(w.Editor(), key, modifiers);
        w.Settle();
        EXPECT_EQ(w.Current(), c.current) << c.name;
        EXPECT_EQ(w.grid->EditorShown(), c.open) << c.name;
    }
}

TEST(GridEditor, KeysTheEditorKeepsDoNotReachTheGrid) {
    EditWindow w;
    SendMessage(w.grid, WM_GRIDEDITOR, 1, 0);
    ASSERT_TRUE(w.grid->EditorShown());
    int gridKeys = 0;
    // Counts the keys that reach the grid's OnKeyDown. All five keys below must stay inside the
    // editor.
    w.grid->OnKeyDown = [&gridKeys](TZtGrid*, int&, Qt::KeyboardModifiers) { ++gridKeys; };
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Left, Qt::Key_Delete, Qt::Key_Insert})
        QTest::keyClick(w.Editor(), key, Qt::AltModifier);
    QTest::keyClick(w.Editor(), Qt::Key_Down, Qt::AltModifier); // the button's shortcut
    w.Settle();
    EXPECT_EQ(gridKeys, 0);
    EXPECT_TRUE(w.grid->EditorShown());
}

TEST(GridEditor, HandlersMayCloseTheEditorThemselves) {
    EditWindow w;
    // Writing the rows closes an open editor, storing nothing more since its text was just taken.
    w.grid->OnSetValue = [](TZtGrid* sender, int, int, QString&) { sender->SetRows(sender->Rows()); };
    QTest::keyClick(w.grid, '4');
    // Down stores "4", and the handler's SetRows closes the editor during that store. The move to
    // (1, 2) still happens.
    QTest::keyClick(w.Editor(), Qt::Key_Down);
    w.Settle();
    EXPECT_FALSE(w.grid->EditorShown());
    EXPECT_EQ(w.grid->GetCell(1, 1), "4");
    EXPECT_EQ(w.Current(), (TPoint{1, 2}));

    // OnGetValue closes the editor while it is being opened. After Settle no editor child is left.
    w.grid->OnGetValue = [](TZtGrid* sender, int, int, QString&) { sender->ShowEditor(false); };
    QTest::keyClick(w.grid, '4');
    w.Settle();
    EXPECT_FALSE(w.grid->EditorShown());
    EXPECT_TRUE(w.grid->findChildren<TZtGridInplaceEditor*>().empty());
}

TEST(GridEditor, WithoutEditingNothingOpens) {
    // Easy editing without ztgoEditing: typing, a double-click and WM_GRIDEDITOR all open nothing.
    EditWindow w("L;R;R;R", ztgoDefaultOptions | ztgoEasyEdit);
    QTest::keyClick(w.grid, '5');
    DoubleClick(*w.grid, CellPoint(*w.grid, 2, 2));
    SendMessage(w.grid, WM_GRIDEDITOR, 1, 0);
    EXPECT_FALSE(w.grid->EditorShown());
}

} // namespace
