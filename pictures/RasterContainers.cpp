/*
 * Finds the Exif data inside PNG and WebP files and hands it to the Exif readers, and reads an
 * animated WebP's canvas from its VP8X header. PNG chunk lengths are big-endian and read with a
 * local helper, while WebP fields are little-endian and read through LittleEndianBytes. A chunk
 * whose length runs past the file ends the scan with orientation 1.
 */
#include "RasterContainers.h"

#include "BmpBytes.h"
#include "JpegExif.h"

#include <cstdint>

namespace {

// The caller must make sure four bytes exist at offset; for example, 00 00 00 0D gives 13.
std::int64_t BigEndian32(QByteArrayView bytes, std::int64_t offset) {
    std::int64_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

} // namespace

int PngOrientation(QByteArrayView file) {
    constexpr std::int64_t SignatureSize = 8, ChunkOverhead = 12;
    // Each chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, hence 12 bytes of
    // overhead.
    for (std::int64_t at = SignatureSize; at + ChunkOverhead <= file.size();) {
        const std::int64_t length = BigEndian32(file, at);
        // The check compares the length with the bytes left after the overhead, so a chunk that
        // would end past the file stops the scan.
        if (length > file.size() - at - ChunkOverhead) return 1;
        const QByteArrayView type = file.sliced(at + 4, 4);
        if (type == "eXIf") return TiffOrientation(file.sliced(at + 8, length));
        if (type == "IEND") return 1;
        at += ChunkOverhead + length;
    }
    return 1;
}

int WebpOrientation(QByteArrayView file) {
    const LittleEndianBytes bytes(file);
    if (!file.startsWith("RIFF") || file.size() < 12 || file.sliced(8, 4) != "WEBP") return 1;
    for (std::int64_t at = 12; bytes.Holds(at, 8);) {
        const std::int64_t size = bytes.U32(at + 4);
        if (!bytes.Holds(at + 8, size)) return 1;
        if (file.sliced(at, 4) == "EXIF") {
            // Some writers keep the JPEG segment's header in front of the TIFF structure.
            const QByteArrayView exif = file.sliced(at + 8, size);
            return exif.startsWith("Exif") ? ExifOrientation(exif) : TiffOrientation(exif);
        }
        // Chunk data is padded to an even length, so a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return 1;
}

std::optional<QSize> WebpAnimationCanvas(QByteArrayView file) {
    constexpr std::int64_t Chunk = 12, Payload = Chunk + 8, PayloadSize = 10;
    constexpr std::uint8_t AnimationFlag = 0x02;
    const LittleEndianBytes bytes(file);
    // The Holds check covers the chunk header and all ten payload bytes, so the later U8 and U16
    // reads stay inside the buffer.
    if (!file.startsWith("RIFF") || !bytes.Holds(Chunk, 8 + PayloadSize) || file.sliced(8, 4) != "WEBP" ||
        file.sliced(Chunk, 4) != "VP8X" || (bytes.U8(Payload) & AnimationFlag) == 0)
        return std::nullopt;
    // Width and height less one, 24 bits each.
    auto dimension = [&](std::int64_t at) {
        // Bytes FF 01 00 give 0x01FF + 1 = 512.
        return 1 + static_cast<int>(bytes.U16(at) | std::uint32_t{bytes.U8(at + 2)} << 16);
    };
    return QSize(dimension(Payload + 4), dimension(Payload + 7));
}
