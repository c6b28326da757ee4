#include "BmpHeader.h"

#include <algorithm>
#include <cstdlib>

namespace {

enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

constexpr std::uint32_t Os2V1HeaderSize = 12;
constexpr std::uint32_t Os2V2HeaderSize = 64;

bool IsKnownHeaderSize(std::uint32_t size) {
    // OS/2 1.x, OS/2 2.x (full and shortest), Windows 3.x, the two bit-field extensions, version 4 and version 5.
    constexpr std::array known{12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u};
    return std::find(known.begin(), known.end(), size) != known.end();
}

bool IsKnownBitCount(int bitCount) {
    constexpr std::array known{1, 2, 4, 8, 16, 24, 32};
    return std::find(known.begin(), known.end(), bitCount) != known.end();
}

std::array<std::uint32_t, 4> DefaultMasks(int bitCount, DibContainer container) {
    if (bitCount == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    const std::uint32_t alpha = bitCount == 32 && container == DibContainer::Icon ? 0xFF000000 : 0;
    return {0xFF0000, 0x00FF00, 0x0000FF, alpha};
}

DibEncoding EncodingOf(std::uint32_t compression, int bitCount) {
    switch (compression) {
    case Rgb:
        return DibEncoding::Plain;
    case Rle8:
        if (bitCount != 8) throw PictureError("RLE8 needs 8 bits per pixel");
        return DibEncoding::Rle8;
    case Rle4:
        if (bitCount != 4) throw PictureError("RLE4 needs 4 bits per pixel");
        return DibEncoding::Rle4;
    case BitFields:
    case AlphaBitFields:
        if (bitCount != 16 && bitCount != 32) throw PictureError("bit-fields need 16 or 32 bits per pixel");
        return DibEncoding::Plain;
    default:
        throw PictureError("unsupported BMP compression");
    }
}

// Reads the bit-fields of a header whose compression asks for them. They follow a 40-byte header and lie inside
// the longer ones; returns where the header with its bit-fields ends.
std::int64_t ReadMasks(const LittleEndianBytes& bytes, std::int64_t offset, std::uint32_t headerSize,
                       std::uint32_t compression, DibHeader& header) {
    const bool appended = headerSize < 52;
    const int count = appended ? (compression == AlphaBitFields ? 4 : 3) : (headerSize >= 56 ? 4 : 3);
    header.Masks = {};
    for (int i = 0; i < count; ++i)
        header.Masks[i] = bytes.U32(offset + 40 + 4 * i);
    if (header.Masks[0] == 0 && header.Masks[1] == 0 && header.Masks[2] == 0)
        throw PictureError("bit-fields without colour bits");
    return offset + headerSize + (appended ? 4 * count : 0);
}

// Reads the palette at paletteOffset and returns where it ends. Entries past 256 are skipped; a palette that would
// run past the end of the file is damage.
std::int64_t ReadPalette(const LittleEndianBytes& bytes, std::int64_t paletteOffset, std::int64_t entries,
                         int entrySize, DibHeader& header) {
    header.Palette.fill(qRgb(0, 0, 0));
    const std::uint8_t* colours = bytes.At(paletteOffset, entries * entrySize);
    for (std::int64_t i = 0; i < std::min<std::int64_t>(entries, 256); ++i) {
        const std::uint8_t* entry = colours + i * entrySize;
        header.Palette[i] = qRgb(entry[2], entry[1], entry[0]);
    }
    return paletteOffset + entries * entrySize;
}

} // namespace

DibHeader ReadDibHeader(const LittleEndianBytes& bytes, std::int64_t offset, std::optional<std::int64_t> bitsOffset,
                        DibContainer container) {
    const std::uint32_t headerSize = bytes.U32(offset);
    if (!IsKnownHeaderSize(headerSize)) throw PictureError("unknown BMP header size");
    bytes.At(offset, headerSize); // the whole header is in the file

    DibHeader header;
    std::uint32_t planes = 0;
    if (headerSize == Os2V1HeaderSize) {
        header.Width = bytes.U16(offset + 4);
        header.Height = bytes.U16(offset + 6);
        planes = bytes.U16(offset + 8);
        header.BitCount = bytes.U16(offset + 10);
    } else {
        header.Width = bytes.I32(offset + 4);
        header.Height = bytes.I32(offset + 8);
        planes = bytes.U16(offset + 12);
        header.BitCount = bytes.U16(offset + 14);
    }
    const std::uint32_t compression = headerSize >= 20 ? bytes.U32(offset + 16) : Rgb;
    const std::uint32_t coloursUsed = headerSize >= 36 ? bytes.U32(offset + 32) : 0;

    if (planes != 1) throw PictureError("a BMP has one plane");
    if (!IsKnownBitCount(header.BitCount)) throw PictureError("unsupported bits per pixel");
    if (header.Width <= 0 || header.Height == 0) throw PictureError("the BMP has no pixels");
    // OS/2 2.x numbers its Huffman and RLE24 compressions like the Windows bit-fields and JPEG ones.
    if (headerSize == Os2V2HeaderSize && compression >= BitFields) throw PictureError("unsupported OS/2 compression");
    header.Encoding = EncodingOf(compression, header.BitCount);
    header.TopDown = header.Height < 0;
    header.Height = std::abs(header.Height);
    if (header.TopDown && header.Encoding != DibEncoding::Plain) throw PictureError("a compressed BMP is bottom-up");

    header.Masks = DefaultMasks(header.BitCount, container);
    std::int64_t paletteOffset = offset + headerSize;
    if (compression == BitFields || compression == AlphaBitFields)
        paletteOffset = ReadMasks(bytes, offset, headerSize, compression, header);

    const std::int64_t fullPalette = header.BitCount <= 8 ? std::int64_t{1} << header.BitCount : 0;
    if (headerSize == Os2V1HeaderSize) {
        // Three bytes a colour, as many as fit before the pixels (files save only the colours they use).
        const std::int64_t room = bitsOffset ? (*bitsOffset - paletteOffset) / 3 : fullPalette;
        header.End = ReadPalette(bytes, paletteOffset, std::clamp<std::int64_t>(room, 0, fullPalette), 3, header);
    } else {
        header.End = ReadPalette(bytes, paletteOffset, coloursUsed != 0 ? coloursUsed : fullPalette, 4, header);
    }
    return header;
}
