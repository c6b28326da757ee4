#include "MainWindowFixture.h"

#include "Translations.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

namespace {

// The standard dialogs take their words from Qt's translations: in a Russian session they speak Russian.
TEST(QtTranslations, StandardDialogsSpeakTheSessionsLanguage) {
    const auto translations = InstallQtTranslations(QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_NE(translations, nullptr) << "no Qt translations for Russian (qt6-translations-l10n)";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Перейти к:");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
}

TEST(QtTranslations, ALanguageWithoutTranslationsKeepsQtsOwnWords) {
    EXPECT_EQ(InstallQtTranslations(QLocale(QLocale::C)), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

class WindowLook : public MainWindowTest {};

TEST_F(WindowLook, AButtonWithoutACaptionExplainsItselfInATooltip) {
    Start();
    for (QPushButton* button : Window->findChildren<QPushButton*>()) {
        if (button->text().isEmpty()) {
            EXPECT_FALSE(button->toolTip().isEmpty());
        }
    }
}

// The grid with the keyboard focus is drawn with a border of the highlight colour; the others are not.
TEST_F(WindowLook, TheGridWithTheFocusShowsIt) {
    StartWithPicture(400, 300);
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    const QColor highlight = Window->palette().color(QPalette::Highlight);
    const auto border = [](TZtGrid* grid) { return grid->grab().toImage().pixelColor(0, 0); };

    Window->G->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(border(Window->G), highlight);
    EXPECT_NE(border(Window->O), highlight);

    Window->O->setFocus();
    QCoreApplication::processEvents();
    EXPECT_NE(border(Window->G), highlight);
    EXPECT_EQ(border(Window->O), highlight);
}

} // namespace
