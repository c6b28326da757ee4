#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <zlib.h>

// PNG files put together chunk by chunk, for rows that no writer would make.

inline QByteArray BigEndianBytes(std::uint32_t value) {
    const char bytes[] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                          static_cast<char>(value)};
    return QByteArray(bytes, 4);
}

inline QByteArray PngChunk(const QByteArray& type, const QByteArray& data) {
    const QByteArray typeAndData = type + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()), static_cast<uInt>(typeAndData.size()));
    return BigEndianBytes(static_cast<std::uint32_t>(data.size())) + typeAndData +
           BigEndianBytes(static_cast<std::uint32_t>(crc));
}

// A file of 8-bit rows in 1 (grey) or 3 (RGB) channels whose image data is `stream`, split into IDAT chunks of at
// most chunkBytes.
inline QByteArray PngOfRows(int width, int height, int channels, const QByteArray& stream,
                            qsizetype chunkBytes = 1 << 30) {
    QByteArray header = BigEndianBytes(width) + BigEndianBytes(height);
    header += QByteArray::fromRawData(channels == 1 ? "\x08\x00\x00\x00\x00" : "\x08\x02\x00\x00\x00", 5);
    QByteArray file = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header);
    for (qsizetype at = 0; at < stream.size(); at += chunkBytes)
        file += PngChunk("IDAT", stream.mid(at, chunkBytes));
    return file + PngChunk("IEND", {});
}

// Shading, edges and grain: rows that take different filters, and deflate into many blocks.
inline QImage GrainyPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    unsigned grain = 11;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            grain = grain * 1103515245 + 12345;
            const int g = static_cast<int>(grain >> 16) % 5;
            const bool edge = (x / 40 + y / 30) % 2 == 0;
            picture.setPixel(x, y, qRgb((3 * x + g) % 256, edge ? 250 : (y + g) % 256, (x * y / 64 + g) % 256));
        }
    return picture;
}
