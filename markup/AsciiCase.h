#pragma once

#include <QString>

// Markup letters are compared in ASCII upper case: only a to z change.
QChar AsciiUpper(QChar c);
QString AsciiUpper(const QString& s);
