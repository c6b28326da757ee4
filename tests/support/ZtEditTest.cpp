/*
 * Tests TZtEdit, a line edit with a button in its right end, inside a window that counts the
 * button's actions and the Down keys the edit lets through. The tests cover where the button sits
 * and how far the text stops before it, loading text through SetEncoded and OnDecode, how the
 * button follows the edit's enabled state, the Alt+Down shortcut, the ways the action can run,
 * AutoEnter, and the 1-bit glyph pictures compared cell by cell with their descriptions.
 */
#include "ZtComp.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

// A window whose edit is the second control, after a plain line edit that holds the focus first. Keys that the
// edit leaves alone come up to the window and are counted.
class EditWindow : public QWidget {
public:
    // The window is shown and made active before the first edit takes focus, so that Tab and
    // clicks move focus as they would for a user. OnButtonClick also checks that the edit passes
    // itself as the sender.
    EditWindow() : first(new QLineEdit(this)), edit(new TZtEdit(this)) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(first);
        layout->addWidget(edit);
        edit->OnButtonClick = [this](TZtEdit* sender) {
            EXPECT_EQ(sender, edit);
            ++clicks;
        };
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        first->setFocus();
    }

    QLineEdit* first;
    TZtEdit* edit;
    int clicks = 0;
    // Down keys that came up to the window.
    int keysUp = 0;

protected:
    // A key the edit does not accept goes on to its parent, so keysUp stays 0 exactly when the
    // edit consumed Down.
    void keyPressEvent(QKeyEvent* event) override { keysUp += event->key() == Qt::Key_Down; }
};

// The line edit places its text when it paints.
int CaretRight(TZtEdit& edit) {
    // The cursor rectangle reflects the current alignment and margins only after the repaint has
    // laid out the text.
    edit.repaint();
    return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().right();
}

QPoint ButtonCentre(const TZtEdit& edit) {
    return edit.Button()->rect().center();
}

// With OnButtonClick cleared, Alt+Down still does not reach the window: the edit eats its shortcut
// even with no action to run.
TEST(ZtEdit, NewEditHasNoButtonToSeeAndEatsItsShortcut) {
    EditWindow w;
    EXPECT_EQ(w.edit->ButtonWidth(), 0);
    EXPECT_EQ(w.edit->textMargins().right(), 0);
    EXPECT_EQ(w.edit->Alignment(), taLeftJustify);
    EXPECT_TRUE(w.edit->alignment() & Qt::AlignLeft);
    EXPECT_EQ(w.edit->GlyphType(), gtCustom);
    EXPECT_TRUE(w.edit->ButtonEnabled());
    EXPECT_TRUE(w.edit->AutoEnterArmed());
    w.edit->OnButtonClick = nullptr;
    QTest::keyClick(w.edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(w.keysUp, 0);
}

// Right-aligned text makes the caret's right edge follow the right text margin, so a 20-pixel
// button moves the caret exactly 20 pixels left. The button keeps inside the frame: its right edge
// is the client area's right edge and its left edge is 19 pixels before that.
TEST(ZtEdit, ButtonSitsInTheRightEndAndTheTextStopsBeforeIt) {
    EditWindow w;
    w.edit->SetAlignment(taRightJustify);
    w.edit->setText("123");
    const int caretWithoutButton = CaretRight(*w.edit);
    w.edit->SetButtonWidth(20);
    QStyleOptionFrame option;
    option.initFrom(w.edit);
    const int frame = w.edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, w.edit);
    const QRect client = w.edit->rect().adjusted(frame, frame, -frame, -frame);
    EXPECT_EQ(w.edit->Button()->geometry(), QRect(client.right() - 19, client.top(), 20, client.height()));
    EXPECT_EQ(w.edit->textMargins().right(), 20);
    EXPECT_EQ(CaretRight(*w.edit), caretWithoutButton - 20);

    // Growing the edit by 30 by 6 pixels checks that the button is placed again for the new size.
    w.edit->resize(w.edit->width() + 30, w.edit->height() + 6);
    EXPECT_EQ(w.edit->Button()->geometry().right(), w.edit->width() - 1 - frame) << "follows a new size";
    EXPECT_EQ(w.edit->Button()->height(), w.edit->height() - 2 * frame);
}

// SetEncoded clears the modified flag that typing set. Setting OnDecode decodes the stored value
// again, so the text becomes "12.5 cm" while Encoded still returns "12.5".
TEST(ZtEdit, EncodedLoadsTheTextUnmodified) {
    EditWindow w;
    QTest::keyClicks(w.edit, "typed");
    ASSERT_TRUE(w.edit->isModified());
    w.edit->SetEncoded("12.5");
    EXPECT_EQ(w.edit->text(), "12.5");
    EXPECT_FALSE(w.edit->isModified());
    w.edit->SetOnDecode([](QWidget*, QString& value) { value += " cm"; });
    EXPECT_EQ(w.edit->text(), "12.5 cm") << "a new OnDecode loads the text again";
    EXPECT_EQ(w.edit->Encoded(), "12.5");
}

// The button is enabled only while both the edit and ButtonEnabled are true. Enabling the edit
// again does not enable a button whose ButtonEnabled is false.
TEST(ZtEdit, ButtonIsEnabledWithTheEditOnlyWhenButtonEnabled) {
    EditWindow w;
    w.edit->setEnabled(false);
    EXPECT_FALSE(w.edit->Button()->isEnabled());
    w.edit->setEnabled(true);
    EXPECT_TRUE(w.edit->Button()->isEnabled());
    w.edit->SetButtonEnabled(false);
    w.edit->setEnabled(false);
    w.edit->setEnabled(true);
    EXPECT_FALSE(w.edit->Button()->isEnabled());
    w.edit->SetButtonEnabled(true);
    EXPECT_TRUE(w.edit->Button()->isEnabled());
}

// Alt+Down with the button disabled is still consumed but runs nothing. Adding Shift makes no
// match, so the key goes on to the window.
TEST(ZtEdit, ShortcutMatchesItsModifiersExactly) {
    const struct {
        const char* name;
        bool buttonEnabled;
        Qt::KeyboardModifiers modifiers;
        int clicks;
        bool consumed;
    } cases[] = {
        {"Alt+Down", true, Qt::AltModifier, 1, true},
        {"Alt+Down, button disabled", false, Qt::AltModifier, 0, true},
        {"Alt+Shift+Down", true, Qt::AltModifier | Qt::ShiftModifier, 0, false},
    };
    // A fresh window for each case starts clicks and keysUp at zero.
    for (const auto& c : cases) {
        EditWindow w;
        w.edit->setFocus();
        w.edit->SetButtonEnabled(c.buttonEnabled);
        QTest::keyClick(w.edit, Qt::Key_Down, c.modifiers);
        EXPECT_EQ(w.clicks, c.clicks) << c.name;
        EXPECT_EQ(w.keysUp, c.consumed ? 0 : 1) << c.name;
    }
}

// WM_EDITBUTTON runs the action the same way a click does. Once the button is disabled, neither a
// mouse click nor DoButton counts.
TEST(ZtEdit, ButtonRunsTheActionThroughItsMessage) {
    EditWindow w;
    w.edit->SetButtonWidth(20);
    QTest::mouseClick(w.edit->Button(), Qt::LeftButton, Qt::NoModifier, ButtonCentre(*w.edit));
    EXPECT_EQ(w.clicks, 1);
    SendMessage(w.edit, WM_EDITBUTTON, 0, 0);
    EXPECT_EQ(w.clicks, 2) << "handled before SendMessage returns";
    w.edit->SetButtonEnabled(false);
    QTest::mouseClick(w.edit->Button(), Qt::LeftButton, Qt::NoModifier, ButtonCentre(*w.edit));
    w.edit->DoButton();
    EXPECT_EQ(w.clicks, 2);
}

// Entering the empty edit runs the action once, and an edit with text runs nothing. Clicking the
// button, then clicking the text of the edit that now has focus, still totals one. In every case
// the edit keeps focus and stays armed afterwards.
TEST(ZtEdit, AutoEnterRunsOnceWhenTheEmptyEditIsEntered) {
    const struct {
        const char* name;
        QString text;
        std::function<void(EditWindow&)> enter;
        int clicks;
    } cases[] = {
        {"Tab into the empty edit", "", [](EditWindow& w) { QTest::keyClick(w.first, Qt::Key_Tab); }, 1},
        {"Tab into an edit with text", "x", [](EditWindow& w) { QTest::keyClick(w.first, Qt::Key_Tab); }, 0},
        {"click into the empty text", "",
         [](EditWindow& w) { QTest::mouseClick(w.edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }, 1},
        {"click on the button, then into the text of the focused edit", "",
         [](EditWindow& w) {
             QTest::mouseClick(w.edit->Button(), Qt::LeftButton, Qt::NoModifier, ButtonCentre(*w.edit));
             QTest::mouseClick(w.edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
         },
         1},
        {"the button clicked by the program", "", [](EditWindow& w) { w.edit->Button()->click(); }, 1},
    };
    for (const auto& c : cases) {
        EditWindow w;
        w.edit->AutoEnter = true;
        w.edit->SetButtonWidth(20);
        w.edit->setText(c.text);
        c.enter(w);
        EXPECT_TRUE(w.edit->hasFocus()) << c.name;
        EXPECT_EQ(w.clicks, c.clicks) << c.name;
        EXPECT_TRUE(w.edit->AutoEnterArmed()) << c.name;
    }
}

// The pictures as their descriptions give them, with rows and columns counted from 1.
std::set<std::pair<int, int>> Described(TZtEditGlyphType type) {
    // The cells are (column, row) pairs. chevron puts two cells on each of four lines, at 1+i and
    // 7-i, which meet in one cell at the fourth line. For example, chevron(1, true) gives columns
    // 1 and 7 on row 1, then 2 and 6, 3 and 5, and 4 alone on row 4: a V pointing down.
    std::set<std::pair<int, int>> black;
    const auto chevron = [&black](int first, bool down) {
        for (int i = 0; i < 4; ++i)
            for (const int across : {1 + i, 7 - i})
                black.insert(down ? std::pair{across, first + i} : std::pair{first + i, across});
    };
    switch (type) {
    // A triangle pointing down: 7 cells across on row 1, narrowing by one on each side down to the
    // single cell at column 4 on row 4.
    case gtDown:
        for (int row = 1; row <= 4; ++row)
            for (int col = row; col <= 8 - row; ++col)
                black.insert({col, row});
        break;
    // A triangle pointing right, starting at column 2: one cell on rows 1 and 7, widening to 4
    // cells on row 4.
    case gtRight:
        for (int row = 1; row <= 7; ++row)
            for (int col = 2; col < 2 + 4 - std::abs(row - 4); ++col)
                black.insert({col, row});
        break;
    // Three dots, each two rows tall, at columns 2, 4 and 6 on the bottom rows 6 and 7.
    case gtMore:
        for (const int row : {6, 7})
            for (const int col : {2, 4, 6})
                black.insert({col, row});
        break;
    // Two down chevrons, the second starting on row 4, where the first one's tip lies, so row 4
    // holds columns 1, 4 and 7.
    case gtArrowDown:
        chevron(1, true);
        chevron(4, true);
        break;
    case gtArrowRight:
        chevron(1, false);
        chevron(4, false);
        break;
    default:
        break;
    }
    return black;
}

TEST(ZtEdit, GlyphPicturesAreTheDescribedOnes) {
    const struct {
        TZtEditGlyphType type;
        QSize size;
    } cases[] = {{gtDown, {8, 4}}, {gtRight, {6, 7}}, {gtMore, {8, 7}}, {gtArrowDown, {8, 7}}, {gtArrowRight, {7, 8}}};
    for (const auto& c : cases) {
        // Pixels are counted from 1, to match Described, and only pure black cells count. gtCustom
        // has no picture of its own, so its image is null.
        const QImage image = GlyphImage(c.type);
        ASSERT_EQ(image.size(), c.size) << c.type;
        EXPECT_EQ(image.depth(), 1) << c.type;
        std::set<std::pair<int, int>> black;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == Qt::black) black.insert({x + 1, y + 1});
        EXPECT_EQ(black, Described(c.type)) << c.type;
    }
    EXPECT_TRUE(GlyphImage(gtCustom).isNull());
}

// Setting an image of one's own switches GlyphType to gtCustom, and setting gtCustom afterwards
// keeps that image. The button's icon is drawn from the current glyph, so its pixel at (2, 2) is
// red.
TEST(ZtEdit, GlyphTypeAndButtonGlyph) {
    EditWindow w;
    w.edit->SetGlyphType(gtMore);
    EXPECT_EQ(w.edit->ButtonGlyph(), GlyphImage(gtMore));
    EXPECT_FALSE(w.edit->Button()->icon().isNull());
    QImage own(5, 5, QImage::Format_RGB32);
    own.fill(Qt::red);
    w.edit->SetButtonGlyph(own);
    EXPECT_EQ(w.edit->GlyphType(), gtCustom);
    EXPECT_EQ(w.edit->ButtonGlyph(), own);
    w.edit->SetGlyphType(gtCustom);
    EXPECT_EQ(w.edit->ButtonGlyph(), own) << "gtCustom keeps the glyph";
    const QImage shown = w.edit->Button()->icon().pixmap(own.size()).toImage();
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::red));
}

} // namespace
