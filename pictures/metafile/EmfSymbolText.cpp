#include "EmfSymbolText.h"

#include "SymbolFonts.h"

#include <QHash>
#include <QtEndian>
#include <optional>

namespace {

constexpr std::uint32_t SelectObject = 37;
constexpr std::uint32_t DeleteObject = 40;
constexpr std::uint32_t ExtCreateFont = 82;
constexpr std::uint32_t ExtTextOutW = 84;
// Records that create an object other than a font at an index of the object table.
constexpr std::uint32_t CreatePen = 38, CreateBrush = 39, CreatePalette = 49, ExtCreatePen = 95;
constexpr std::uint32_t CreateMonoBrush = 93, CreateDibPatternBrush = 94;

// Offsets in a font record: its index, then its LOGFONTW.
constexpr qsizetype FontIndexOffset = 8;
constexpr qsizetype CharsetOffset = 12 + 23;
constexpr qsizetype FaceOffset = 12 + 28;
constexpr qsizetype FaceBytes = 64;
// Offsets in a text record's EMRTEXT.
constexpr qsizetype CharsOffset = 44;
constexpr qsizetype StringOffset = 48;

// How a font's text is drawn: as it is, or as the symbols of a dingbat font.
struct FontText {
    bool Dingbats = false;
    SymbolFont Font = SymbolFont::Wingdings;
};

std::uint32_t U32(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
}

FontText TextOf(const QByteArray& records, qsizetype record) {
    const QString face =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(records.constData() + record + FaceOffset), FaceBytes / 2);
    const std::optional<SymbolFont> font = SymbolFontNamed(QStringView(face).left(face.indexOf(QChar(0))));
    if (!font || *font == SymbolFont::Symbol) return {};
    return {true, *font};
}

// Names the family that draws the symbols, in the ANSI character set.
void SetFamily(QByteArray& records, qsizetype record, SymbolFont font) {
    const QString family = SymbolFamily(font).left(FaceBytes / 2 - 1);
    char* face = records.data() + record + FaceOffset;
    std::fill(face, face + FaceBytes, '\0');
    qToLittleEndian<char16_t>(family.utf16(), family.size(), face);
    records[record + CharsetOffset] = 0;
}

// Replaces the codes of the text in place: a symbol font's codes are 0x20 to 0xFF, or those plus 0xF000.
void MapText(QByteArray& records, qsizetype record, qsizetype size, SymbolFont font) {
    const qsizetype chars = U32(records, record + CharsOffset);
    const qsizetype start = U32(records, record + StringOffset);
    if (start < StringOffset || start > size || chars > (size - start) / 2) return;
    for (qsizetype i = 0; i < chars; ++i) {
        char* unit = records.data() + record + start + 2 * i;
        const auto code = qFromLittleEndian<char16_t>(unit);
        if (code > 0xFF && (code & 0xFF00) != 0xF000) continue;
        const char32_t symbol = DingbatCharacter(font, static_cast<std::uint8_t>(code & 0xFF));
        qToLittleEndian<char16_t>(symbol > 0xFFFF ? u'\u25A1' : static_cast<char16_t>(symbol), unit);
    }
}

} // namespace

void MapDingbatText(QByteArray& records) {
    QHash<std::uint32_t, FontText> fonts; // by object index
    FontText selected;
    qsizetype offset = 0;
    while (offset + 8 <= records.size()) {
        const std::uint32_t type = U32(records, offset);
        const qsizetype size = U32(records, offset + 4);
        if (size < 8 || size > records.size() - offset) return; // past the end record, which ReadEmf checked
        if (type == ExtCreateFont && size >= FaceOffset + FaceBytes) {
            const FontText font = TextOf(records, offset);
            fonts.insert(U32(records, offset + FontIndexOffset), font);
            if (font.Dingbats) SetFamily(records, offset, font.Font);
        } else if (size >= 12 &&
                   (type == DeleteObject || type == CreatePen || type == CreateBrush || type == CreatePalette ||
                    type == ExtCreatePen || type == CreateMonoBrush || type == CreateDibPatternBrush)) {
            fonts.remove(U32(records, offset + 8));
        } else if (type == SelectObject && size >= 12) {
            const std::uint32_t index = U32(records, offset + 8);
            constexpr std::uint32_t StockObject = 0x80000000, FirstStockFont = 10, LastStockFont = 17;
            if (fonts.contains(index))
                selected = fonts.value(index);
            else if (index >= (StockObject | FirstStockFont) && index <= (StockObject | LastStockFont))
                selected = {};
        } else if (type == ExtTextOutW && selected.Dingbats && size >= StringOffset + 4) {
            MapText(records, offset, size, selected.Font);
        }
        offset += size;
    }
}
