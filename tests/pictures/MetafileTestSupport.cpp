/*
 * Builds EMF and WMF files byte by byte for the metafile tests and writes them into the fixture's
 * temporary folder. Every field goes through Append, which stores integers little-endian on any
 * machine. The records are built first, so that the headers can state the total size, the record
 * count and the largest record.
 */
#include "MetafileTestSupport.h"

#include <QFile>
#include <QtEndian>

namespace {

// qToLittleEndian writes into a local buffer the size of the type, which is then appended whole.
template <typename T> void Append(QByteArray& bytes, T value) {
    char little[sizeof(T)];
    qToLittleEndian(value, little);
    bytes.append(little, sizeof little);
}

// QRect's right() and bottom() are inclusive, left + width - 1, so QRect(50, 0, 51, 51) is stored
// as 50, 0, 100, 50.
void AppendRect(QByteArray& bytes, const QRect& r) {
    for (const int v : {r.left(), r.top(), r.right(), r.bottom()})
        Append<std::int32_t>(bytes, v);
}

} // namespace

bool HasInk(const QImage& picture) {
    // Converting to RGB32 drops alpha, and masking with 0xffffff then counts any pixel that is not
    // pure white.
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if ((row[x] & 0xffffff) != 0xffffff) return true;
    }
    return false;
}

QByteArray EmfRecord(std::uint32_t type, const QList<std::int32_t>& parameters) {
    QByteArray record;
    Append<std::uint32_t>(record, type);
    // The size is 8 bytes of type and size plus 4 per parameter, so four parameters give 24 bytes.
    Append<std::uint32_t>(record, static_cast<std::uint32_t>(8 + 4 * parameters.size()));
    for (const std::int32_t p : parameters)
        Append(record, p);
    return record;
}

QByteArray MakeEmf(const QRect& frame, const QRect& bounds, const QList<QByteArray>& records) {
    QByteArray body;
    for (const QByteArray& r : records)
        body += r;
    // This is the end record: no palette entries, palette offset 16, and its own size, 20 bytes,
    // repeated as its last field.
    body += EmfRecord(14, {0, 16, 20}); // EMR_EOF
    // The header's 88 bytes are 8 of type and size, 32 of bounds and frame, then 48 of signature,
    // version, sizes, counts, description, palette and reference device.
    constexpr int HeaderSize = 88;
    QByteArray header;
    Append<std::uint32_t>(header, 1);
    Append<std::uint32_t>(header, HeaderSize);
    AppendRect(header, bounds);
    AppendRect(header, frame);
    Append<std::uint32_t>(header, 0x464D4520);
    Append<std::uint32_t>(header, 0x10000);
    Append<std::uint32_t>(header, static_cast<std::uint32_t>(HeaderSize + body.size()));
    // The record count includes the header and the end record.
    Append<std::uint32_t>(header, static_cast<std::uint32_t>(records.size() + 2));
    Append<std::uint16_t>(header, 4); // handles
    Append<std::uint16_t>(header, 0);
    for (const std::uint32_t v : {0u, 0u, 0u}) // description, palette
        Append(header, v);
    // 1000 pixels over 1000 millimetres each way is one pixel per millimetre, so a frame of 10000
    // hundredths is 100 pixels.
    for (const std::int32_t v : {1000, 1000, 1000, 1000}) // device pixels, millimetres
        Append(header, v);
    return header + body;
}

QByteArray WmfRecord(std::uint16_t function, const QList<std::int16_t>& parameters) {
    QByteArray record;
    // The size is in 16-bit words: two for the size itself, one for the function and one per
    // parameter, so four parameters give 7 words.
    Append<std::uint32_t>(record, static_cast<std::uint32_t>(3 + parameters.size()));
    Append(record, function);
    for (const std::int16_t p : parameters)
        Append(record, p);
    return record;
}

QByteArray MakeWmf(const QRect& frame, int unitsPerInch, const QList<QByteArray>& records) {
    QByteArray body;
    // The end record's 3 words make the smallest record, so they start the maximum that the header
    // reports.
    std::uint32_t largest = 3;
    for (const QByteArray& r : records) {
        body += r;
        largest = std::max(largest, static_cast<std::uint32_t>(r.size() / 2));
    }
    body += WmfRecord(0, {});
    QByteArray file;
    if (unitsPerInch != 0) {
        Append<std::uint32_t>(file, 0x9AC6CDD7);
        Append<std::uint16_t>(file, 0);
        // Unlike the EMF rectangles, the placeable frame's right and bottom are left + width and
        // top + height, which is exclusive.
        for (const int v : {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()})
            Append<std::int16_t>(file, static_cast<std::int16_t>(v));
        Append<std::uint16_t>(file, static_cast<std::uint16_t>(unitsPerInch));
        Append<std::uint32_t>(file, 0);
        Append<std::uint16_t>(file, 0); // checksum, which players ignore
    }
    // The standard header holds the in-memory type, a 9-word header size, version 0x300, and the
    // file size in words. That size counts only this header and the records, not the placeable
    // header.
    Append<std::uint16_t>(file, 1);
    Append<std::uint16_t>(file, 9);
    Append<std::uint16_t>(file, 0x300);
    Append<std::uint32_t>(file, static_cast<std::uint32_t>(9 + body.size() / 2));
    Append<std::uint16_t>(file, 4); // objects
    Append<std::uint32_t>(file, largest);
    Append<std::uint16_t>(file, 0);
    return file + body;
}

QString MetafileFixture::Write(const QString& name, const QByteArray& bytes) {
    const QString path = Dir.filePath(name);
    QFile file(path);
    // A failed write is reported as a test failure, but the path is still returned and the test
    // goes on.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}
