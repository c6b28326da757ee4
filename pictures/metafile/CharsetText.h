#pragma once

#include <QByteArrayView>
#include <QString>

inline constexpr int SymbolCharset = 2;

// 8-bit text as Windows reads it in a font of that character set (a LOGFONT's lfCharSet): in the set's code page,
// or, for the symbol set, each byte as the character of its code.
QString DecodeCharsetText(QByteArrayView text, int charset);
