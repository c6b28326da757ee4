#pragma once

#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <memory>

// Qt's own translations for the locale, installed in the application so that the standard dialogs speak the
// window's language. Nothing when the desktop has none for that language; uninstalled when released.
std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& locale);

// The translations of the language the window speaks, installed in the application while this lives. The program's
// texts are written in Russian; their translation into another language is ":/i18n/mozaikon_<language>.qm".
struct InstalledLanguage {
    QLocale::Language Language = QLocale::Russian;
    std::unique_ptr<QTranslator> Program; // none for Russian
    std::unique_ptr<QTranslator> Qt;      // none where the desktop has none
};

// The first of the user's languages (most preferred first, as QLocale::uiLanguages gives them) that the program
// speaks decides: Russian for Russian and for the C locale, else a language with a translation of its own; English
// when none does. Qt's translations follow the same language.
InstalledLanguage InstallProgramLanguage(const QStringList& uiLanguages);
