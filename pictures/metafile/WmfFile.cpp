/*
 * Checks a Windows metafile and prepares a copy for the player. An optional placeable header gives
 * the picture's frame, the standard header is checked, and the records are walked to the end
 * record, throwing MetafileFailure's Damaged case on any break. The copy stops after the end
 * record, its header's file size and largest-record fields are rewritten from the walk, and each
 * font record is marked with WmfFontNote bits.
 */
#include "WmfFile.h"

#include "Failure.h"
#include "LittleEndian.h"

#include <algorithm>

namespace {

constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr qsizetype PlaceableSize = 22;
constexpr qsizetype HeaderSize = 18;
constexpr double PixelsPerInch = 96;

// Offsets within the standard header.
constexpr qsizetype FileSizeOffset = 6;
constexpr qsizetype MaxRecordOffset = 12;

struct PlaceableFrame {
    QRectF Logical;
    QSizeF Pixels;
};

std::optional<PlaceableFrame> ReadPlaceableFrame(const QByteArray& file) {
    if (file.size() < 4 || U32At(file, 0) != PlaceableKey) return std::nullopt;
    if (file.size() < PlaceableSize) ThrowDamaged("the file is shorter than a placeable header");
    const QRectF logical =
        QRectF(QPointF(I16At(file, 6), I16At(file, 8)), QPointF(I16At(file, 10), I16At(file, 12))).normalized();
    const int unitsPerInch = U16At(file, 14);
    if (logical.isEmpty() || unitsPerInch == 0) ThrowDamaged("the placeable header has no frame");
    // E.g. a frame 1440 by 720 logical units at 1440 units per inch measures 96 x 48 pixels.
    return PlaceableFrame{logical, logical.size() * (PixelsPerInch / unitsPerInch)};
}

void CheckHeader(const QByteArray& file, qsizetype start) {
    if (file.size() - start < HeaderSize) ThrowDamaged("the file is shorter than a WMF header");
    const std::uint16_t type = U16At(file, start);
    const std::uint16_t words = U16At(file, start + 2);
    const std::uint16_t version = U16At(file, start + 4);
    // Type 1 or 2, a header of nine words and version 0x100 or 0x300 are accepted; anything else
    // is refused.
    if ((type != 1 && type != 2) || words != HeaderSize / 2 || (version != 0x100 && version != 0x300))
        ThrowDamaged("not a Windows metafile");
}

// The end of the end record, the largest record in 16-bit words, and whether a record sets the window extent.
struct Records {
    qsizetype End;
    std::uint32_t LargestWords;
    bool SetsWindow;
};

Records WalkRecords(const QByteArray& file, qsizetype offset) {
    constexpr std::uint16_t SetWindowExtent = 0x020C;
    std::uint32_t largest = 0;
    bool setsWindow = false;
    while (file.size() - offset >= 6) {
        const std::uint32_t words = U32At(file, offset);
        const std::uint16_t function = U16At(file, offset + 4);
        // Fewer than three words cannot hold the size and function, and more than the remaining
        // bytes would run past the end.
        if (words < 3 || words > (file.size() - offset) / 2) ThrowDamaged("a record has a wrong size");
        largest = std::max(largest, words);
        setsWindow = setsWindow || function == SetWindowExtent;
        offset += qsizetype{words} * 2;
        // The end record's function is 0; offset already lies past it, so End includes it.
        if (function == 0) return {offset, largest, setsWindow};
    }
    ThrowDamaged("the end record is missing");
}

// Notes each font's height and width (WmfFontNote) in the records from offset on, which tile the bytes.
void NoteFonts(QByteArray& bytes, qsizetype offset) {
    constexpr std::uint16_t CreateFontIndirect = 0x02FB;
    constexpr qsizetype OutPrecisionOffset = 6 + 14;
    // Only records WalkRecords has checked are visited, so each size is at least three words and
    // ends within bytes.
    while (offset + 6 <= bytes.size()) {
        const qsizetype size = qsizetype{U32At(bytes, offset)} * 2;
        if (U16At(bytes, offset + 4) == CreateFontIndirect && size > OutPrecisionOffset) {
            std::uint8_t note = 0;
            if (I16At(bytes, offset + 6) < 0) note |= WmfFontNote::EmHeight;
            if (I16At(bytes, offset + 8) == 0) note |= WmfFontNote::NaturalWidth;
            // lfOutPrecision sits 14 bytes into the font's parameters; only the Mask bits are
            // replaced, the others keep their value.
            char& precision = bytes[offset + OutPrecisionOffset];
            precision = static_cast<char>((static_cast<std::uint8_t>(precision) & ~WmfFontNote::Mask) | note);
        }
        offset += size;
    }
}

} // namespace

WmfFile ReadWmf(const QByteArray& file) {
    const std::optional<PlaceableFrame> frame = ReadPlaceableFrame(file);
    const qsizetype start = frame ? PlaceableSize : 0;
    CheckHeader(file, start);
    const Records records = WalkRecords(file, start + HeaderSize);

    QByteArray bytes = file.first(records.End);
    const auto words = static_cast<std::uint32_t>((records.End - start) / 2);
    // E.g. an 18-byte header followed by 100 bytes of records gives (18 + 100) / 2 = 59 words.
    qToLittleEndian(words, bytes.data() + start + FileSizeOffset);
    qToLittleEndian(records.LargestWords, bytes.data() + start + MaxRecordOffset);
    NoteFonts(bytes, start + HeaderSize);
    if (!frame) return {std::move(bytes), std::nullopt, std::nullopt};
    // The frame's logical rectangle is returned only when no record sets the window extent itself.
    return {std::move(bytes), frame->Pixels, records.SetsWindow ? std::nullopt : std::optional(frame->Logical)};
}
