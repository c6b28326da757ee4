#include "RasterContainers.h"

#include "BmpBytes.h"
#include "JpegExif.h"

#include <cstdint>

namespace {

std::int64_t BigEndian32(QByteArrayView bytes, std::int64_t offset) {
    std::int64_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

// The offset after a run of GIF data sub-blocks and their empty terminator.
std::int64_t SkipSubBlocks(const LittleEndianBytes& bytes, std::int64_t offset) {
    for (;;) {
        const int size = bytes.U8(offset++);
        if (size == 0) return offset;
        offset += size;
    }
}

// The size in bytes of a GIF colour table, from the flags byte that announces it.
std::int64_t ColourTableSize(std::uint8_t flags) {
    return flags & 0x80 ? 3 << ((flags & 7) + 1) : 0;
}

} // namespace

int PngOrientation(QByteArrayView file) {
    constexpr std::int64_t SignatureSize = 8, ChunkOverhead = 12;
    for (std::int64_t at = SignatureSize; at + ChunkOverhead <= file.size();) {
        const std::int64_t length = BigEndian32(file, at);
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
        at += 8 + size + (size & 1);
    }
    return 1;
}

bool GifFirstFrameComplete(QByteArrayView file) {
    constexpr std::uint8_t ExtensionIntroducer = 0x21, ImageSeparator = 0x2C;
    const LittleEndianBytes bytes(file);
    if (!file.startsWith("GIF")) return false;
    try {
        std::int64_t at = 13 + ColourTableSize(bytes.U8(10));
        for (;;) {
            const std::uint8_t block = bytes.U8(at);
            if (block == ExtensionIntroducer) {
                at = SkipSubBlocks(bytes, at + 2);
            } else if (block == ImageSeparator) {
                // The image descriptor, its colour table, the LZW code size, then the data.
                at += 10 + ColourTableSize(bytes.U8(at + 9));
                SkipSubBlocks(bytes, at + 1);
                return true;
            } else {
                return false;
            }
        }
    } catch (const PictureError&) {
        return false;
    }
}
