/*
 * Follows which font the records select. EmfFontOf reads a font record's face name and character
 * set. EmfFontTracker::Follow keeps the created fonts by object index and updates the current font
 * when a record selects one.
 */
#include "EmfFonts.h"

namespace {

constexpr std::uint32_t SelectObject = 37;
constexpr std::uint32_t DeleteObject = 40;
// Records that create an object other than a font at an index of the object table.
constexpr std::uint32_t CreatePen = 38, CreateBrush = 39, CreatePalette = 49, ExtCreatePen = 95;
constexpr std::uint32_t CreateMonoBrush = 93, CreateDibPatternBrush = 94;
constexpr qsizetype ObjectIndexOffset = 8;

} // namespace

EmfFont EmfFontOf(const QByteArray& records, qsizetype record) {
    const QString face = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(records.constData() + record + EmfFontFaceOffset), EmfFontFaceBytes / 2);
    // The face field holds 32 UTF-16 units and is cut at its first null. The character set is a
    // single byte.
    return {face.left(face.indexOf(QChar(0))), static_cast<std::uint8_t>(records[record + EmfFontCharsetOffset])};
}

void EmfFontTracker::Follow(const QByteArray& records, qsizetype offset, std::uint32_t type, qsizetype size) {
    // Records too short to hold an object index cannot change the fonts.
    if (size < ObjectIndexOffset + 4) return;
    const std::uint32_t index = EmfU32(records, offset + ObjectIndexOffset);
    if (type == EmfExtCreateFont && size >= EmfFontFaceOffset + EmfFontFaceBytes) {
        Fonts.insert(index, EmfFontOf(records, offset));
    } else if (type == DeleteObject || type == CreatePen || type == CreateBrush || type == CreatePalette ||
               type == ExtCreatePen || type == CreateMonoBrush || type == CreateDibPatternBrush) {
        // A deletion, or another kind of object created at the same index, drops the font there,
        // so that a later selection of that index does not bring back a stale font.
        Fonts.remove(index);
    } else if (type == SelectObject) {
        constexpr std::uint32_t StockObject = 0x80000000, FirstStockFont = 10, LastStockFont = 17;
        // Selecting an unknown index that is not a stock font, such as a pen, leaves the current
        // font as it was.
        if (Fonts.contains(index))
            Current = Fonts.value(index);
        else if (index >= (StockObject | FirstStockFont) && index <= (StockObject | LastStockFont))
            Current.reset();
    }
}
