#pragma once

#include <QLocale>
#include <QTranslator>
#include <memory>

// Qt's own translations for the locale, installed in the application so that the standard dialogs speak the
// window's language. Nothing when the desktop has none for that language; uninstalled when released.
std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& locale);
