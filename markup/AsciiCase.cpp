/*
 * Upper-cases ASCII letters only, in one character or in a copy of a string.
 */
#include "AsciiCase.h"

QChar AsciiUpper(QChar c) {
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

QString AsciiUpper(const QString& s) {
    QString result = s;
    for (QChar& c : result)
        c = AsciiUpper(c);
    return result;
}
