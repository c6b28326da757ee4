/*
 * Turns the player's fonts into Qt fonts and measures text for it. Each font is built at
 * FontReferencePixels, and the notes that ReadWmf leaves in lfOutPrecision decide what one unit of
 * height or width stands for. TextWidth divides Qt's advance by that width unit: an advance of
 * 5000 pixels with an average character width of 500 reports 10.
 */
#include "WmfText.h"

#include "CharsetText.h"
#include "SymbolFonts.h"
#include "WmfFile.h"

namespace {

QString FaceOf(const wmfFont* font) {
    // A font without a face name gets the empty family.
    return QString::fromLatin1(font->lfFaceName ? font->lfFaceName : "");
}

} // namespace

QFont FontOf(const wmfFont* font) {
    const QString face = FaceOf(font);
    const std::optional<SymbolFont> symbols = SymbolFontNamed(face);
    QFont result(symbols ? SymbolFamily(*symbols) : face);
    result.setPixelSize(static_cast<int>(FontReferencePixels));
    // A weight of zero keeps Qt's default; any other is held within Qt's range of 1 to 1000.
    if (font->lfWeight > 0) result.setWeight(static_cast<QFont::Weight>(qBound(1, int(font->lfWeight), 1000)));
    result.setItalic(font->lfItalic != 0);
    result.setUnderline(font->lfUnderline != 0);
    result.setStrikeOut(font->lfStrikeOut != 0);
    return result;
}

double HeightUnits(const wmfFont* font, const QFontMetricsF& metrics) {
    // The font's pixel size is its em, so a noted negative height stands for FontReferencePixels
    // itself.
    return font->lfOutPrecision & WmfFontNote::EmHeight ? FontReferencePixels : metrics.height();
}

bool NaturalWidth(const wmfFont* font) {
    return font->lfOutPrecision & WmfFontNote::NaturalWidth;
}

double WidthUnits(const wmfFont* font, const QFontMetricsF& metrics) {
    // A font that reports no average width falls back to the height's unit, so TextWidth never
    // divides by a zero average width.
    return !NaturalWidth(font) && metrics.averageCharWidth() > 0 ? metrics.averageCharWidth()
                                                                 : HeightUnits(font, metrics);
}

QString DecodeText(const char* text, const wmfFont* font) {
    // Symbol fonts index their glyphs by byte, whatever the character set the file names.
    if (const std::optional<SymbolFont> symbols = SymbolFontNamed(FaceOf(font))) return SymbolText(*symbols, text);
    return DecodeCharsetText(QByteArrayView(text), font->lfCharSet);
}

float TextWidth(wmfAPI*, wmfFont* font, char* text) {
    const QFontMetricsF metrics(FontOf(font));
    return static_cast<float>(metrics.horizontalAdvance(DecodeText(text, font)) / WidthUnits(font, metrics));
}
