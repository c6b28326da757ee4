/*
 * Reads the orientation that Exif data records and turns an image upright for it. ExifOrientation
 * checks the six-byte Exif header and hands the rest to TiffOrientation, which picks the byte
 * order from the first two bytes. OrientationEntry then walks the first directory through
 * TiffFields, whose reads give nothing past the end, so damaged or cut data falls back to 1.
 */
#include "JpegExif.h"

#include <QTransform>
#include <cstdint>
#include <optional>

namespace {

constexpr std::uint32_t OrientationTag = 0x0112;
constexpr std::uint32_t ShortType = 3;
constexpr std::int64_t EntrySize = 12;

// Unsigned fields of a TIFF structure in either byte order; nothing when a field lies past the end.
class TiffFields {
public:
    TiffFields(QByteArrayView bytes, bool bigEndian) : Bytes(bytes), BigEndian(bigEndian) {}

    std::optional<std::uint32_t> Read(std::int64_t offset, int size) const {
        // Written as offset > size() - size so that a read of 4 bytes from a 10-byte view passes
        // at offset 6 and fails at 7.
        if (offset < 0 || offset > Bytes.size() - size) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            // Bytes are taken most significant first: in file order for "MM", from the last for
            // "II", so "II" bytes 2A 00 read as 42.
            const auto byte = static_cast<std::uint8_t>(Bytes[offset + (BigEndian ? i : size - 1 - i)]);
            value = value << 8 | byte;
        }
        return value;
    }

private:
    QByteArrayView Bytes;
    bool BigEndian;
};

// The orientation entry of the first image directory, which describes the main picture.
int OrientationEntry(const TiffFields& tiff) {
    if (tiff.Read(2, 2) != 42u) return 1;
    const std::optional<std::uint32_t> directory = tiff.Read(4, 4);
    const std::optional<std::uint32_t> count = directory ? tiff.Read(*directory, 2) : std::nullopt;
    if (!count) return 1;
    for (std::uint32_t i = 0; i < *count; ++i) {
        // Entries of 12 bytes follow the 2-byte count: with the directory at 8, entry 1 starts at
        // 22.
        const std::int64_t entry = std::int64_t{*directory} + 2 + EntrySize * i;
        const std::optional<std::uint32_t> tag = tiff.Read(entry, 2);
        // A count larger than the data holds ends the walk at the first entry past the end.
        if (!tag) return 1;
        if (*tag != OrientationTag) continue;
        const std::optional<std::uint32_t> value = tiff.Read(entry + 8, 2);
        // A SHORT value sits in the first two bytes of the entry's 4-byte value field, so only two
        // are read.
        const bool valid = tiff.Read(entry + 2, 2) == ShortType && tiff.Read(entry + 4, 4) >= 1u && value &&
                           *value >= 1 && *value <= 8;
        return valid ? static_cast<int>(*value) : 1;
    }
    return 1;
}

} // namespace

int TiffOrientation(QByteArrayView tiff) {
    if (tiff.startsWith("MM")) return OrientationEntry(TiffFields(tiff, true));
    if (tiff.startsWith("II")) return OrientationEntry(TiffFields(tiff, false));
    return 1;
}

int ExifOrientation(QByteArrayView segment) {
    const QByteArrayView exifHeader("Exif\0\0", 6);
    if (!segment.startsWith(exifHeader)) return 1;
    return TiffOrientation(segment.sliced(exifHeader.size()));
}

QImage OrientedByExif(const QImage& image, int orientation) {
    const QTransform clockwise = QTransform().rotate(90);
    const QTransform anticlockwise = QTransform().rotate(270);
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(clockwise).mirrored(true, false);
    case 6:
        return image.transformed(clockwise);
    case 7:
        return image.transformed(anticlockwise).mirrored(true, false);
    case 8:
        return image.transformed(anticlockwise);
    default:
        return image;
    }
}
