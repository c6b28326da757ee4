#include "FuzzSupport.h"
#include "PictureImages.h"
#include "PngBands.h"
#include "png/PngDecoder.h"

#include <zlib.h>

namespace {

QByteArray BigEndian(std::uint32_t value) {
    const char bytes[] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                          static_cast<char>(value)};
    return QByteArray(bytes, 4);
}

QByteArray Chunk(const QByteArray& type, const QByteArray& data) {
    const QByteArray typeAndData = type + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()), static_cast<uInt>(typeAndData.size()));
    return BigEndian(static_cast<std::uint32_t>(data.size())) + typeAndData +
           BigEndian(static_cast<std::uint32_t>(crc));
}

// A file of the band's rows, as a reader of the print's PDF would decode them.
QByteArray PngOfBand(const QSize& size, int count, const QByteArray& file, const QByteArray& band) {
    const QByteArray header = BigEndian(size.width()) + BigEndian(count) + file.mid(8 + 8 + 8, 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", band) + Chunk("IEND", {});
}

} // namespace

// A PNG file printed from its own compressed rows: where libpng decodes the file too, every band decodes to the
// same rows.
void FuzzPngBands(FuzzInput input) {
    const QByteArray file = Bytes(input);
    try {
        PngBands bands(file, FuzzMemoryLimit);
        QImage whole;
        try {
            whole = DecodePng(file, FuzzMemoryLimit);
        } catch (const PictureError&) {
        }
        const QSize size = bands.Size();
        const int h = size.height();
        for (const auto& [first, count] : {std::pair{0, h}, {h / 2, h - h / 2}, {h / 3, 1}}) {
            const QByteArray band = bands.Band(first, count);
            if (whole.isNull()) continue;
            const QImage rows = DecodePng(PngOfBand(size, count, file, band), FuzzMemoryLimit);
            FuzzCheck(rows == whole.copy(0, first, size.width(), count), "a band decodes to the file's rows");
        }
    } catch (const PictureError&) {
    }
}
