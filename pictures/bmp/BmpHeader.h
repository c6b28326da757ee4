#pragma once

#include "BmpBytes.h"

#include <QRgb>
#include <array>
#include <cstdint>
#include <optional>

enum class DibEncoding { Plain, Rle8, Rle4 };

// Where a device-independent bitmap is stored: a 32-bit icon image keeps alpha in its fourth byte, a BMP file
// only when its bit-fields say so.
enum class DibContainer { BmpFile, Icon };

// What decoding needs of the header of a device-independent bitmap (the body of a BMP file and of an icon image).
struct DibHeader {
    std::int64_t Width = 0;
    std::int64_t Height = 0; // always positive
    bool TopDown = false;    // the first stored row is the top one
    int BitCount = 0;
    DibEncoding Encoding = DibEncoding::Plain;
    std::array<std::uint32_t, 4> Masks{}; // red, green, blue and alpha bits of a 16, 24 or 32-bit pixel
    std::array<QRgb, 256> Palette{};      // opaque black where the file defines no colour
    std::int64_t End = 0;                 // the first byte after the header, its bit-fields and its palette

    // The bytes of one stored row of uncompressed pixels, padded to four bytes.
    std::int64_t RowBytes() const { return (Width * BitCount + 31) / 32 * 4; }
};

// Reads the header that starts at offset. bitsOffset, where the file says the pixels start, sizes the palette of
// an OS/2 1.x header. Raises PictureError for a header that is damaged or describes a kind of bitmap not supported.
DibHeader ReadDibHeader(const LittleEndianBytes& bytes, std::int64_t offset, std::optional<std::int64_t> bitsOffset,
                        DibContainer container);
