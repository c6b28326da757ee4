/*
 * Walks a PNG file's chunks in memory without inflating anything, for three purposes: to tell
 * whether its stored rows can be copied as they are, to locate its compressed image stream, and to
 * test its critical chunks' CRCs. EachChunk checks the signature and every length against the
 * bytes that remain, then passes each chunk, as views into the file, to a callback that can stop
 * the walk. The three public functions differ only in what their callbacks record.
 */
#include "PngStream.h"

#include "PictureImages.h"
#include "RasterContainers.h"

#include <zlib.h>

namespace {

// Each chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC: 12 bytes besides the
// data.
constexpr qsizetype SignatureSize = 8, ChunkOverhead = 12;
// The largest chunk length PNG allows, 2^31 - 1; it also bounds width and height so that they fit
// in int.
constexpr std::uint32_t LargestLength = 0x7FFFFFFF;

std::uint32_t BigEndian32(QByteArrayView bytes, qsizetype at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

struct Chunk {
    QByteArrayView Type;
    QByteArrayView Data;
    std::uint32_t Crc;

    // Bit 5 of the first letter marks lower case, so "IHDR" is critical and "tEXt" is not.
    bool Critical() const { return (Type.front() & 0x20) == 0; }
    // Its CRC is that of its type and data.
    bool Whole() const {
        // In memory the data directly follows the type, so one view covers both.
        const QByteArrayView typeAndData(Type.data(), Type.size() + Data.size());
        return crc32_z(0, reinterpret_cast<const Bytef*>(typeAndData.data()), typeAndData.size()) == Crc;
    }
};

// Calls take(chunk) for each chunk up to IEND, or until take returns false; false when the chunks run past the end
// of the file first.
template <typename Take> bool EachChunk(QByteArrayView file, Take take) {
    if (!file.startsWith("\x89PNG\r\n\x1a\n")) return false;
    // The loop stops once fewer than 12 bytes remain, and that counts as cut short.
    for (qsizetype at = SignatureSize; at + ChunkOverhead <= file.size();) {
        const std::uint32_t length = BigEndian32(file, at);
        // The length is compared with the bytes left instead of being added to at, so a huge
        // claimed length cannot overflow; a file that ends inside a chunk's data or CRC is
        // refused.
        if (length > LargestLength || length > file.size() - at - ChunkOverhead) return false;
        const Chunk chunk{file.sliced(at + 4, 4), file.sliced(at + 8, length), BigEndian32(file, at + 8 + length)};
        // IEND ends the walk successfully even when bytes follow it.
        if (!take(chunk) || chunk.Type == "IEND") return true;
        at += ChunkOverhead + length;
    }
    return false;
}

} // namespace

std::optional<PngSamples> CopyablePngSamples(QByteArrayView file) {
    std::optional<PngSamples> samples;
    bool keyed = false;
    EachChunk(file, [&](const Chunk& chunk) {
        if (!samples) {
            // The first chunk must be a 13-byte IHDR with a matching CRC; any other first chunk
            // stops the walk and leaves samples empty.
            if (chunk.Type != "IHDR" || chunk.Data.size() != 13 || !chunk.Whole()) return false;
            const auto* h = reinterpret_cast<const unsigned char*>(chunk.Data.data());
            const std::uint32_t width = BigEndian32(chunk.Data, 0), height = BigEndian32(chunk.Data, 4);
            const int depth = h[8], colour = h[9], compression = h[10], filter = h[11], interlace = h[12];
            // Only 8-bit grey (colour type 0) or RGB (2) with standard compression and filtering
            // and no interlace qualify, so a 16-bit or palette file is refused.
            if (width == 0 || height == 0 || width > LargestLength || height > LargestLength || depth != 8 ||
                (colour != 0 && colour != 2) || compression != 0 || filter != 0 || interlace != 0)
                return false;
            samples = PngSamples{static_cast<int>(width), static_cast<int>(height), colour == 0 ? 1 : 3};
            return true;
        }
        keyed = keyed || chunk.Type == "tRNS";
        // Returning false at the first IDAT stops the walk, so tRNS is looked for only among the
        // chunks before the data.
        return chunk.Type != "IDAT"; // the colour key comes before the data
    });
    // An Exif orientation other than 1 also excludes the file, because copied rows would not be
    // turned.
    if (!samples || keyed || PngOrientation(file) != 1) return std::nullopt;
    return samples;
}

// The run state moves from Before to Inside at an IDAT and to After at the next chunk of another
// type. A later IDAT then marks the file as split and stops the walk. A single IDAT's data is
// returned in place; copying starts only at the second, when the first is appended ahead of it so
// that joined holds them in order.
QByteArrayView PngImageStream(QByteArrayView file, QByteArray& joined) {
    QByteArrayView only;
    int chunks = 0;
    enum { Before, Inside, After } run = Before;
    bool ended = false, split = false;
    const bool read = EachChunk(file, [&](const Chunk& chunk) {
        if (chunk.Type == "IDAT") {
            if (run == After) split = true;
            run = Inside;
            if (++chunks == 1) {
                only = chunk.Data;
            } else {
                if (chunks == 2) joined.append(only);
                joined.append(chunk.Data);
            }
        } else if (run == Inside) {
            run = After;
        }
        // ended reflects only the latest chunk, and that chunk is IEND when the walk reaches its
        // end normally.
        ended = chunk.Type == "IEND";
        return !split;
    });
    if (split) throw PictureError("the IDAT chunks are not one run");
    if (!read || !ended) throw PictureError("the file is cut short");
    // A single empty IDAT, or several that together hold no bytes, leave no stream to return.
    if (chunks <= 1 ? only.isEmpty() : joined.isEmpty()) throw PictureError("the file has no image data");
    return chunks <= 1 ? only : QByteArrayView(joined);
}

bool PngCriticalChunksWhole(QByteArrayView file) {
    bool whole = true;
    EachChunk(file, [&whole](const Chunk& chunk) {
        // A chunk whose type starts in lower case passes unchecked; the first critical chunk with
        // a wrong CRC stops the walk with whole set to false.
        whole = !chunk.Critical() || chunk.Whole();
        return whole;
    });
    return whole;
}
