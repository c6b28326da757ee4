/*
 * Decodes the device-independent bitmaps that libwmf hands to the device layer. ReadBitmap wraps
 * the record's bytes, DecodeDib puts a synthesized BMP file header in front so that QImage can
 * read them, and the result is kept on the heap in the wmfBMP until FreeBitmap deletes it. A
 * bitmap that cannot be decoded leaves an empty wmfBMP, which drawing code skips.
 */
#include "WmfBitmap.h"

#include "LittleEndian.h"

#include <QImage>
#include <limits>

namespace {

constexpr qsizetype FileHeaderSize = 14;
constexpr qsizetype CoreHeaderSize = 12;
constexpr qsizetype InfoHeaderSize = 40;
constexpr std::uint32_t BitFields = 3;
constexpr std::uint32_t AlphaBitFields = 6;

// Where the pixels start in a device-independent bitmap: after its header, bit masks and colour table.
qsizetype PixelsOffset(const QByteArray& dib) {
    const std::uint32_t headerSize = U32At(dib, 0);
    // A 12-byte core header keeps its bit count at offset 10 and uses three-byte colour entries: 8
    // bits give 12 + 256 x 3 = 780.
    if (headerSize == CoreHeaderSize) {
        const int bitCount = U16At(dib, 10);
        return CoreHeaderSize + (bitCount <= 8 ? (qsizetype{1} << bitCount) * 3 : 0);
    }
    // Any other header must be at least an info header; -1 tells DecodeDib to give up.
    if (headerSize < InfoHeaderSize || dib.size() < InfoHeaderSize) return -1;
    const int bitCount = U16At(dib, 14);
    const std::uint32_t compression = U32At(dib, 16);
    const std::uint32_t colorsUsed = U32At(dib, 32);
    qsizetype masks = 0;
    // Only a plain 40-byte info header is followed by separate masks, three or four 32-bit words.
    if (headerSize == InfoHeaderSize && compression == BitFields) masks = 12;
    if (headerSize == InfoHeaderSize && compression == AlphaBitFields) masks = 16;
    // A nonzero colorsUsed overrides the default of 2^bitCount entries of four bytes each; e.g. a
    // 40-byte header, 8 bits and colorsUsed 0 give 40 + 1024 = 1064.
    const qsizetype colors = colorsUsed != 0 ? qsizetype{colorsUsed} : bitCount <= 8 ? qsizetype{1} << bitCount : 0;
    return qsizetype{headerSize} + masks + colors * 4;
}

// Qt reads bitmaps as files; the file header it needs only says where the pixels start.
QImage DecodeDib(const QByteArray& dib) {
    if (dib.size() < CoreHeaderSize) return {};
    const qsizetype pixels = PixelsOffset(dib);
    if (pixels < 0 || pixels > dib.size()) return {};
    QByteArray file(FileHeaderSize, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // The file header stores the total size at offset 2 and the pixel offset at 10, both counted
    // from the file's start, so each adds its 14 bytes.
    qToLittleEndian(static_cast<std::uint32_t>(FileHeaderSize + dib.size()), file.data() + 2);
    qToLittleEndian(static_cast<std::uint32_t>(FileHeaderSize + pixels), file.data() + 10);
    return QImage::fromData(file + dib, "BMP").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void ReadBitmap(wmfAPI*, wmfBMP_Read_t* read) {
    read->bmp = {0, 0, nullptr};
    if (read->buffer == nullptr || read->length <= 0) return;
    const QImage image = DecodeDib(
        QByteArray::fromRawData(reinterpret_cast<const char*>(read->buffer), static_cast<qsizetype>(read->length)));
    constexpr int MaxSide = std::numeric_limits<std::uint16_t>::max();
    // wmfBMP keeps width and height as 16-bit values, so a larger image is dropped, leaving the
    // empty bmp set above.
    if (image.isNull() || image.width() > MaxSide || image.height() > MaxSide) return;
    read->bmp = {static_cast<std::uint16_t>(image.width()), static_cast<std::uint16_t>(image.height()),
                 new QImage(image)};
}

void FreeBitmap(wmfAPI*, wmfBMP* bitmap) {
    // Deleting a null pointer does nothing, so bitmaps that ReadBitmap left empty pass through
    // here as well.
    delete static_cast<QImage*>(bitmap->data);
    bitmap->data = nullptr;
}
