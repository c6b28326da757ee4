#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

// The font record (EMR_EXTCREATEFONTINDIRECTW) and where it keeps its LOGFONTW's character set and face name.
inline constexpr std::uint32_t EmfExtCreateFont = 82;
inline constexpr qsizetype EmfFontCharsetOffset = 12 + 23;
inline constexpr qsizetype EmfFontFaceOffset = 12 + 28;
inline constexpr qsizetype EmfFontFaceBytes = 64;

// What a font record says about how the text drawn in it reads.
struct EmfFont {
    QString Face;
    int Charset = 0;
};

// The font of a font record (at least EmfFontFaceOffset + EmfFontFaceBytes long) at that offset within records.
EmfFont EmfFontOf(const QByteArray& records, qsizetype record);

// Follows the font that the records select, record by record, as a device context does.
class EmfFontTracker {
public:
    // Takes note of one record, of that type and size at that offset within records.
    void Follow(const QByteArray& records, qsizetype offset, std::uint32_t type, qsizetype size);
    // The font selected now; none while a stock font is.
    const std::optional<EmfFont>& Selected() const { return Current; }

private:
    QHash<std::uint32_t, EmfFont> Fonts; // by object index
    std::optional<EmfFont> Current;
};
