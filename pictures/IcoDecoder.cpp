#include "IcoDecoder.h"

#include "BmpPixels.h"
#include "QtImageDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <iterator>

namespace {

constexpr std::int64_t DirectoryHeaderSize = 6;
constexpr std::int64_t DirectoryEntrySize = 16;
constexpr std::uint16_t IconType = 1;
constexpr int PngBitCount = 32;

// One image of the icon, as its own header describes it.
struct IconImage {
    LittleEndianBytes Data;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    int BitCount = 0;
    std::optional<DibHeader> Dib; // empty for a PNG image
};

bool IsPng(const LittleEndianBytes& data) {
    static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data.Holds(0, sizeof Signature) &&
           std::equal(std::begin(Signature), std::end(Signature), data.At(0, sizeof Signature));
}

// The PNG bytes without a copy: they stay valid as long as the file's bytes do.
QByteArray PngBytes(const LittleEndianBytes& data) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data.At(0, data.Size())), data.Size());
}

std::optional<IconImage> ReadPngImage(const LittleEndianBytes& data) {
    QByteArray bytes = PngBytes(data);
    QBuffer buffer(&bytes);
    const QSize size = QImageReader(&buffer, "png").size();
    if (!size.isValid()) return std::nullopt;
    return IconImage{data, size.width(), size.height(), PngBitCount, std::nullopt};
}

std::optional<IconImage> ReadBitmapImage(const LittleEndianBytes& data) {
    try {
        DibHeader header = ReadDibHeader(data, 0, std::nullopt, DibContainer::Icon);
        // The height counts the colour rows and the AND mask rows below them.
        header.Height /= 2;
        if (header.Height == 0 || header.Encoding != DibEncoding::Plain) return std::nullopt;
        return IconImage{data, header.Width, header.Height, header.BitCount, header};
    } catch (const PictureError&) {
        return std::nullopt;
    }
}

// The image of a directory entry, or nothing when the entry points outside the file or its header is unusable.
std::optional<IconImage> ReadImage(const LittleEndianBytes& file, std::int64_t entry) {
    const LittleEndianBytes data = file.Part(file.U32(entry + 12), file.U32(entry + 8));
    return IsPng(data) ? ReadPngImage(data) : ReadBitmapImage(data);
}

bool Outranks(const IconImage& a, const IconImage& b) {
    if (a.Width * a.Height != b.Width * b.Height) return a.Width * a.Height > b.Width * b.Height;
    return a.BitCount > b.BitCount;
}

QImage DecodePng(const IconImage& image, std::int64_t memoryLimit) {
    CheckPictureSize(image.Width, image.Height, memoryLimit);
    // Qt's image of a 16-bit PNG takes twice the bytes of the bitmap checked above.
    const ImageReaderAllocationLimit limit(memoryLimit);
    QByteArray bytes = PngBytes(image.Data);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "png");
    const QImage pixels = reader.read();
    if (pixels.isNull()) throw PictureError("damaged PNG image in the icon");
    return FlattenOverWhite(pixels.convertToFormat(QImage::Format_ARGB32));
}

// Clears the pixels the AND mask marks as transparent. An icon cut short before its mask shows every pixel.
void ApplyAndMask(const DibHeader& header, const LittleEndianBytes& data, QImage& image) {
    const std::int64_t maskOffset = header.End + header.RowBytes() * header.Height;
    const std::int64_t rowBytes = (header.Width + 31) / 32 * 4;
    if (!data.Holds(maskOffset, rowBytes * header.Height)) return;
    for (std::int64_t row = 0; row < header.Height; ++row) {
        const std::uint8_t* mask = data.At(maskOffset + row * rowBytes, rowBytes);
        const std::int64_t y = header.TopDown ? row : header.Height - 1 - row;
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (std::int64_t x = 0; x < header.Width; ++x)
            if (mask[x / 8] >> (7 - x % 8) & 1) pixels[x] = qRgba(0, 0, 0, 0);
    }
}

QImage DecodeBitmap(const IconImage& image, std::int64_t memoryLimit) {
    const DibHeader& header = *image.Dib;
    DibPixels pixels = DecodeDibPixels(header, image.Data, header.End, memoryLimit);
    if (!pixels.UsesAlpha) ApplyAndMask(header, image.Data, pixels.Image);
    return FlattenOverWhite(std::move(pixels.Image));
}

} // namespace

QImage DecodeIco(const QByteArray& file, std::int64_t memoryLimit) {
    const LittleEndianBytes bytes(file);
    if (!bytes.Holds(0, DirectoryHeaderSize) || bytes.U16(0) != 0 || bytes.U16(2) != IconType)
        throw PictureError("not an icon file");

    std::optional<IconImage> best;
    const int count = bytes.U16(4);
    for (int i = 0; i < count && bytes.Holds(DirectoryHeaderSize + i * DirectoryEntrySize, DirectoryEntrySize); ++i) {
        std::optional<IconImage> image = ReadImage(bytes, DirectoryHeaderSize + i * DirectoryEntrySize);
        if (image && (!best || Outranks(*image, *best))) best = std::move(image);
    }
    if (!best) throw PictureError("the icon has no usable image");
    return best->Dib ? DecodeBitmap(*best, memoryLimit) : DecodePng(*best, memoryLimit);
}
