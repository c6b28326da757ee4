#include "EmfSymbolText.h"

#include "EmfFonts.h"
#include "SymbolFonts.h"

#include <QtEndian>
#include <optional>

namespace {

constexpr std::uint32_t ExtTextOutW = 84;

// Offsets in a text record's EMRTEXT.
constexpr qsizetype CharsOffset = 44;
constexpr qsizetype StringOffset = 48;

// The dingbat font that a font's text is drawn in, if it is one.
std::optional<SymbolFont> DingbatsOf(const EmfFont& font) {
    const std::optional<SymbolFont> symbols = SymbolFontNamed(font.Face);
    if (symbols == SymbolFont::Symbol) return std::nullopt;
    return symbols;
}

// Names the family that draws the symbols, in the ANSI character set.
void SetFamily(QByteArray& records, qsizetype record, SymbolFont font) {
    const QString family = SymbolFamily(font).left(EmfFontFaceBytes / 2 - 1);
    char* face = records.data() + record + EmfFontFaceOffset;
    std::fill(face, face + EmfFontFaceBytes, '\0');
    qToLittleEndian<char16_t>(family.utf16(), family.size(), face);
    records[record + EmfFontCharsetOffset] = 0;
}

// Replaces the codes of the text in place: a symbol font's codes are 0x20 to 0xFF, or those plus 0xF000.
void MapText(QByteArray& records, qsizetype record, qsizetype size, SymbolFont font) {
    const qsizetype chars = EmfU32(records, record + CharsOffset);
    const qsizetype start = EmfU32(records, record + StringOffset);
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
    EmfFontTracker fonts;
    WalkEmfRecords(records, [&](qsizetype offset, std::uint32_t type, qsizetype size) {
        fonts.Follow(records, offset, type, size);
        if (type == EmfExtCreateFont && size >= EmfFontFaceOffset + EmfFontFaceBytes) {
            // Followed first: the tracker keeps the face the file names.
            if (const std::optional<SymbolFont> dingbats = DingbatsOf(EmfFontOf(records, offset)))
                SetFamily(records, offset, *dingbats);
        } else if (type == ExtTextOutW && fonts.Selected() && size >= StringOffset + 4) {
            if (const std::optional<SymbolFont> dingbats = DingbatsOf(*fonts.Selected()))
                MapText(records, offset, size, *dingbats);
        }
    });
}
