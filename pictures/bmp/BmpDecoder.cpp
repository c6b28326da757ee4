#include "BmpDecoder.h"

#include "BmpPixels.h"

namespace {

constexpr std::uint16_t BmpSignature = 0x4D42; // "BM"
constexpr std::int64_t FileHeaderSize = 14;

} // namespace

QImage DecodeBmp(const QByteArray& file, std::int64_t memoryLimit) {
    const LittleEndianBytes bytes(file);
    if (!bytes.Holds(0, FileHeaderSize) || bytes.U16(0) != BmpSignature) throw PictureError("not a BMP file");
    // The file's own size field is often wrong and is ignored; where the pixels start is needed.
    const std::int64_t bitsOffset = bytes.U32(10);
    const DibHeader header = ReadDibHeader(bytes, FileHeaderSize, bitsOffset, DibContainer::BmpFile);
    return FlattenOverWhite(DecodeDibPixels(header, bytes, bitsOffset, memoryLimit).Image);
}
