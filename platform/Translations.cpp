/*
 * Chooses the window's language from the user's preferred list. It installs the program's
 * translation from the resources and Qt's from the library's translations directory. Each
 * translator is installed only once it has loaded, and its returned owner keeps it installed.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    // Looks for qtbase files named from the locale's languages. When none loads, nothing is
    // installed and the caller gets null.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

namespace {

std::unique_ptr<QTranslator> LoadProgramTranslation(QLocale::Language language) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("mozaikon_") + QLocale::languageToCode(language), QStringLiteral(":/i18n")))
        return nullptr;
    return translator;
}

} // namespace

InstalledLanguage InstallProgramLanguage(const QStringList& uiLanguages) {
    InstalledLanguage installed;
    installed.Language = QLocale::English;
    for (const QString& name : uiLanguages) {
        const QLocale::Language language = QLocale(name).language();
        // The texts are written in Russian, so Russian and the C locale need no program translator
        // and end the search.
        if (language == QLocale::Russian || language == QLocale::C) {
            installed.Language = QLocale::Russian;
            break;
        }
        // A language without its own translation file passes on to the next preferred one.
        if ((installed.Program = LoadProgramTranslation(language))) {
            installed.Language = language;
            break;
        }
    }
    // When no listed language matched, the English translation is tried.
    if (installed.Language != QLocale::Russian && !installed.Program)
        installed.Program = LoadProgramTranslation(QLocale::English);
    if (installed.Program) QCoreApplication::installTranslator(installed.Program.get());
    // Qt's dialogs follow the chosen language, not the first one listed.
    installed.Qt = InstallQtTranslations(QLocale(installed.Language));
    return installed;
}
