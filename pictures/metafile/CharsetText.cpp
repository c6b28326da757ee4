#include "CharsetText.h"

#include <QStringDecoder>

namespace {

// The code page of a Windows character set (the font's lfCharSet).
const char* EncodingOf(int charset) {
    switch (charset) {
    case 77:
        return "macintosh";
    case 128:
        return "Shift_JIS";
    case 129:
        return "windows-949";
    case 134:
        return "GBK";
    case 136:
        return "Big5";
    case 161:
        return "windows-1253";
    case 162:
        return "windows-1254";
    case 163:
        return "windows-1258";
    case 177:
        return "windows-1255";
    case 178:
        return "windows-1256";
    case 186:
        return "windows-1257";
    case 204:
        return "windows-1251";
    case 222:
        return "windows-874";
    case 238:
        return "windows-1250";
    case 255:
        return "IBM437";
    default:
        return "windows-1252";
    }
}

} // namespace

QString DecodeCharsetText(QByteArrayView text, int charset) {
    // Other symbol fonts than those known here: Latin-1 keeps every byte as the character of that code.
    if (charset == SymbolCharset) return QString::fromLatin1(text);
    QStringDecoder decoder(EncodingOf(charset));
    if (!decoder.isValid()) return QString::fromLatin1(text);
    return decoder.decode(text);
}
