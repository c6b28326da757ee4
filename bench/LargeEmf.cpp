/*
 * Builds an enhanced metafile byte by byte. The drawing records are written first, so that their
 * total size and count are known when the 88-byte header is put in front of them. Every value is a
 * 32-bit little-endian word.
 */
#include "LargeEmf.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <initializer_list>
#include <stdexcept>

namespace {

void Append(QByteArray& bytes, std::uint32_t value) {
    char little[4];
    qToLittleEndian(value, little);
    bytes.append(little, 4);
}

void AppendRecord(QByteArray& bytes, std::uint32_t type, std::initializer_list<std::int32_t> parameters) {
    Append(bytes, type);
    // A record's size counts its own type and size words, so a rectangle with four parameters
    // takes 8 + 16 = 24 bytes.
    Append(bytes, static_cast<std::uint32_t>(8 + 4 * parameters.size()));
    for (const std::int32_t p : parameters)
        Append(bytes, static_cast<std::uint32_t>(p));
}

} // namespace

void WriteLargeEmf(const QString& path, int width, int height) {
    constexpr std::uint32_t CreateBrushIndirect = 39, SelectObject = 37, DeleteObject = 40, Rectangle = 43, Eof = 14;
    QByteArray records;
    std::uint32_t count = 0;
    for (int band = 0; band < 8; ++band) {
        // Red goes in the low byte, so band 7 gives red 210, green 45 and blue 105.
        const std::int32_t colour = (band * 30) | (255 - band * 30) << 8 | (band * 15) << 16;
        AppendRecord(records, CreateBrushIndirect, {1, 0 /* BS_SOLID */, colour, 0});
        AppendRecord(records, SelectObject, {1});
        // Bands split the height in eighths: with a height of 800, band 2 spans 200 to 300, and
        // each inner rectangle is inset by 10 units on every side.
        AppendRecord(records, Rectangle, {0, height * band / 8, width, height * (band + 1) / 8});
        for (int x = 0; x < 40; ++x)
            AppendRecord(
                records, Rectangle,
                {width * x / 40 + 10, height * band / 8 + 10, width * (x + 1) / 40 - 10, height * (band + 1) / 8 - 10});
        AppendRecord(records, DeleteObject, {1});
        // Each band writes a brush, a select, the band rectangle, 40 inset rectangles and a
        // delete, which makes 44 records. With the end record this gives 8 * 44 + 1 = 353.
        count += 44;
    }
    // The last parameter repeats the record's own size, 8 + 4 * 3 = 20.
    AppendRecord(records, Eof, {0, 16, 20});
    ++count;

    constexpr std::uint32_t HeaderSize = 88;
    QByteArray file;
    Append(file, 1);
    Append(file, HeaderSize);
    for (const std::int32_t v : {0, 0, width - 1, height - 1, 0, 0, width * 100 - 1, height * 100 - 1})
        Append(file, static_cast<std::uint32_t>(v));
    Append(file, 0x464D4520); // " EMF"
    Append(file, 0x10000);
    Append(file, HeaderSize + static_cast<std::uint32_t>(records.size()));
    // One more record for the header itself, which the total includes.
    Append(file, count + 1);
    Append(file, 2);                                                       // two handles, no reserved bits
    for (const std::uint32_t v : {0u, 0u, 0u, 1000u, 1000u, 1000u, 1000u}) // description, palette, reference device
        Append(file, v);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file + records) != file.size() + records.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}
