#include "WmfText.h"

#include "SymbolFonts.h"
#include "WmfFile.h"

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

constexpr int SymbolCharset = 2;

QString FaceOf(const wmfFont* font) {
    return QString::fromLatin1(font->lfFaceName ? font->lfFaceName : "");
}

} // namespace

QFont FontOf(const wmfFont* font) {
    const QString face = FaceOf(font);
    const std::optional<SymbolFont> symbols = SymbolFontNamed(face);
    QFont result(symbols ? SymbolFamily(*symbols) : face);
    result.setPixelSize(static_cast<int>(FontReferencePixels));
    if (font->lfWeight > 0) result.setWeight(static_cast<QFont::Weight>(qBound(1, int(font->lfWeight), 1000)));
    result.setItalic(font->lfItalic != 0);
    result.setUnderline(font->lfUnderline != 0);
    result.setStrikeOut(font->lfStrikeOut != 0);
    return result;
}

double HeightUnits(const wmfFont* font, const QFontMetricsF& metrics) {
    return font->lfOutPrecision & WmfFontNote::EmHeight ? FontReferencePixels : metrics.height();
}

bool NaturalWidth(const wmfFont* font) {
    return font->lfOutPrecision & WmfFontNote::NaturalWidth;
}

double WidthUnits(const wmfFont* font, const QFontMetricsF& metrics) {
    return !NaturalWidth(font) && metrics.averageCharWidth() > 0 ? metrics.averageCharWidth()
                                                                 : HeightUnits(font, metrics);
}

QString DecodeText(const char* text, const wmfFont* font) {
    // Symbol fonts index their glyphs by byte, whatever the character set the file names.
    if (const std::optional<SymbolFont> symbols = SymbolFontNamed(FaceOf(font))) return SymbolText(*symbols, text);
    // Other symbol fonts: Latin-1 keeps every byte as the character of that code.
    if (font->lfCharSet == SymbolCharset) return QString::fromLatin1(text);
    QStringDecoder decoder(EncodingOf(font->lfCharSet));
    if (!decoder.isValid()) return QString::fromLatin1(text);
    return decoder.decode(QByteArrayView(text));
}

float TextWidth(wmfAPI*, wmfFont* font, char* text) {
    const QFontMetricsF metrics(FontOf(font));
    return static_cast<float>(metrics.horizontalAdvance(DecodeText(text, font)) / WidthUnits(font, metrics));
}
