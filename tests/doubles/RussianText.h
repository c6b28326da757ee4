#pragma once

#include <QRegularExpression>
#include <QString>

// Whether a text of the window reads as Russian: outside «quoted» names, no Latin word but an abbreviation such
// as PDF.
inline bool IsRussianText(const QString& text) {
    static const QRegularExpression quoted(QStringLiteral("«[^»]*»"));
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]*[a-z][A-Za-z]*"));
    return !QString(text).remove(quoted).contains(latinWord);
}
