#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <optional>

// libwmf's player keeps only the size of a font's height and fills a zero width in with the height, losing what
// Windows reads from both. ReadWmf notes them in two high bits of the font's lfOutPrecision, whose values end at 10.
namespace WmfFontNote {
inline constexpr std::uint8_t EmHeight = 0x80;     // the height was negative: the em, not the whole cell
inline constexpr std::uint8_t NaturalWidth = 0x40; // the width was zero: the font's own width at that height
inline constexpr std::uint8_t Mask = EmHeight | NaturalWidth;
} // namespace WmfFontNote

// A Windows metafile checked before the player sees it: headers that make sense and records that tile the file
// up to the end record.
struct WmfFile {
    // The file up to its end record, with the sizes in its header that the player trusts (the file's size and
    // its largest record) recomputed from the records, and its fonts noted (WmfFontNote).
    QByteArray Bytes;
    // The size in pixels (at 96 per inch) of the placeable header's frame, when the file has that header.
    std::optional<QSizeF> FrameSize;
    // That frame in logical units, when the file sets no window extent of its own: then it is the window, as
    // Windows plays a placeable file.
    std::optional<QRectF> DefaultWindow;
};

// Raises MetafileFailure (Damaged) for a broken file.
WmfFile ReadWmf(const QByteArray& file);
