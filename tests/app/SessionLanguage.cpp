#include "Translations.h"

#include <QCoreApplication>
#include <QTextStream>

// Prints the session's languages as Qt reads them from the environment, the language the program chooses for them
// and one text of the window and one of Qt's standard dialogs in that language, a line each.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList uiLanguages = QLocale::system().uiLanguages();
    const InstalledLanguage language = InstallProgramLanguage(uiLanguages);
    QTextStream(stdout) << uiLanguages.join(u',') << '\n'
                        << QLocale::languageToCode(language.Language) << '\n'
                        << QCoreApplication::translate("TFMain", "Листы") << '\n'
                        << QCoreApplication::translate("QPlatformTheme", "Cancel") << '\n';
    return 0;
}
