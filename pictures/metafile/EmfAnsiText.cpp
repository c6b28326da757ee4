#include "EmfAnsiText.h"

#include "CharsetText.h"
#include "EmfFonts.h"
#include "SymbolFonts.h"

#include <QtEndian>
#include <optional>

namespace {

constexpr std::uint32_t ExtTextOutA = 83;
constexpr std::uint32_t ExtTextOutW = 84;
constexpr int AnsiCharset = 0;

// Offsets in a text record: its EMRTEXT, then the text and the spacing that the EMRTEXT points at.
constexpr qsizetype CharsOffset = 44;
constexpr qsizetype StringOffset = 48;
constexpr qsizetype OptionsOffset = 52;
constexpr qsizetype SpacingOffset = 72;
constexpr qsizetype FixedPart = 76;
constexpr std::uint32_t VerticalSpacing = 0x2000; // ETO_PDY: two values of spacing a character

QString Decoded(const std::optional<EmfFont>& font, QByteArrayView text) {
    if (!font) return DecodeCharsetText(text, AnsiCharset); // a stock font: the system's ANSI code page
    // Symbol fonts index their glyphs by byte, whatever the character set the file names.
    if (SymbolFontNamed(font->Face)) return QString::fromLatin1(text);
    return DecodeCharsetText(text, font->Charset);
}

// The Unicode twin of a text record, or nothing when the record does not hold what it says.
std::optional<QByteArray> Widened(QByteArrayView record, const std::optional<EmfFont>& font) {
    const qsizetype size = record.size();
    if (size < FixedPart) return std::nullopt;
    const qsizetype chars = EmfU32(record, CharsOffset);
    const qsizetype start = EmfU32(record, StringOffset);
    const qsizetype spacingAt = EmfU32(record, SpacingOffset);
    const qsizetype spacingBytes = chars * (EmfU32(record, OptionsOffset) & VerticalSpacing ? 8 : 4);
    if (start < FixedPart || start > size || chars > size - start) return std::nullopt;
    const bool spaced = spacingAt != 0;
    if (spaced && (spacingAt < FixedPart || spacingAt > size || spacingBytes > size - spacingAt)) return std::nullopt;

    const QString text = Decoded(font, record.sliced(start, chars));
    if (text.size() != chars) return std::nullopt;
    const qsizetype textBytes = (2 * chars + 3) / 4 * 4;
    QByteArray wide = record.first(FixedPart).toByteArray();
    wide.append(QByteArray(textBytes, '\0'));
    qToLittleEndian<char16_t>(text.utf16(), chars, wide.data() + FixedPart);
    if (spaced) wide.append(record.sliced(spacingAt, spacingBytes));
    qToLittleEndian(ExtTextOutW, wide.data());
    qToLittleEndian(static_cast<std::uint32_t>(wide.size()), wide.data() + 4);
    qToLittleEndian(static_cast<std::uint32_t>(FixedPart), wide.data() + StringOffset);
    qToLittleEndian(static_cast<std::uint32_t>(spaced ? FixedPart + textBytes : 0), wide.data() + SpacingOffset);
    return wide;
}

} // namespace

QByteArray WidenAnsiText(const QByteArray& records) {
    EmfFontTracker fonts;
    QByteArray widened;
    widened.reserve(records.size());
    const qsizetype end = WalkEmfRecords(records, [&](qsizetype offset, std::uint32_t type, qsizetype size) {
        fonts.Follow(records, offset, type, size);
        const QByteArrayView record = QByteArrayView(records).sliced(offset, size);
        const std::optional<QByteArray> wide = type == ExtTextOutA ? Widened(record, fonts.Selected()) : std::nullopt;
        widened.append(wide ? QByteArrayView(*wide) : record);
    });
    widened.append(QByteArrayView(records).sliced(end));
    return widened;
}
