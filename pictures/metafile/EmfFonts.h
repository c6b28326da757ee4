#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <optional>

// The font record (EMR_EXTCREATEFONTINDIRECTW) and where it keeps its LOGFONTW's character set and face name.
inline constexpr std::uint32_t EmfExtCreateFont = 82;
inline constexpr qsizetype EmfFontCharsetOffset = 12 + 23;
inline constexpr qsizetype EmfFontFaceOffset = 12 + 28;
inline constexpr qsizetype EmfFontFaceBytes = 64;

// A little-endian 32-bit value at offset.
inline std::uint32_t EmfU32(QByteArrayView bytes, qsizetype offset) {
    return qFromLittleEndian<std::uint32_t>(bytes.data() + offset);
}

// Calls visit(offset, type, size) for each record in turn; returns where the walk ended: the end of records, or the
// first record whose size does not fit them (past the end record, which ReadEmf checked).
template <class Visit> qsizetype WalkEmfRecords(const QByteArray& records, Visit visit) {
    qsizetype offset = 0;
    while (offset + 8 <= records.size()) {
        const std::uint32_t type = EmfU32(records, offset);
        const qsizetype size = EmfU32(records, offset + 4);
        if (size < 8 || size > records.size() - offset) break;
        visit(offset, type, size);
        offset += size;
    }
    return offset;
}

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
