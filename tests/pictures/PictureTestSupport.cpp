/*
 * Helpers for the picture tests: corpus paths, pixel comparison, compositing over white, and byte
 * builders for BMP, DIB, ICO, JPEG and Exif data. The builders write little-endian fields through
 * AppendU16 and AppendU32. MakeBmp puts a file header in front of MakeDib's output, and MakeIco
 * lays out a directory followed by the concatenated image data. EncodeJpeg drives libjpeg into a
 * memory buffer. PeakMemoryGrowth resets the kernel's peak resident size when constructed, and
 * Bytes later reads how far it has grown.
 */
#include "PictureTestSupport.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

// CORPUS_DIR is a string literal macro joined at compile time.
QString CorpusFile(const QString& relativePath) {
    return QStringLiteral(CORPUS_DIR "/") + relativePath;
}

int MaxChannelDifference(const QImage& a, const QImage& b) {
    // Both images are converted to RGB32, so alpha takes no part in the comparison.
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    // 256 exceeds any channel difference (0 to 255), so a size mismatch fails every tolerance.
    if (first.size() != second.size()) return 256;
    int worst = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

QImage OverWhite(const QImage& picture) {
    // QPainter's default source-over mode blends partly transparent pixels onto the white page;
    // for example, blue at alpha 128 comes out near (127, 127, 255).
    QImage page(picture.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, picture);
    return page;
}

// Low byte first; bits above the 16th are dropped.
void AppendU16(QByteArray& bytes, std::uint32_t value) {
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>(value >> 8 & 0xFF));
}

void AppendU32(QByteArray& bytes, std::uint32_t value) {
    AppendU16(bytes, value & 0xFFFF);
    AppendU16(bytes, value >> 16);
}

QByteArray MakeDib(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t compression,
                   const QByteArray& tables, const QByteArray& pixels) {
    QByteArray dib;
    // 40 is the size of this header.
    AppendU32(dib, 40);
    AppendU32(dib, static_cast<std::uint32_t>(width));
    AppendU32(dib, static_cast<std::uint32_t>(height));
    AppendU16(dib, 1);
    AppendU16(dib, static_cast<std::uint32_t>(bitCount));
    AppendU32(dib, compression);
    // The image-size field is the byte count of the pixel data.
    AppendU32(dib, static_cast<std::uint32_t>(pixels.size()));
    // Resolution in pixels per metre, horizontal then vertical.
    AppendU32(dib, 2835);
    AppendU32(dib, 2835);
    // Palette entries are 4 bytes each, so 4 bytes of tables declare one colour; above 8 bits the
    // count is 0.
    AppendU32(dib, bitCount <= 8 ? static_cast<std::uint32_t>(tables.size() / 4) : 0);
    AppendU32(dib, 0);
    return dib + tables + pixels;
}

QByteArray MakeBmp(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t compression,
                   const QByteArray& tables, const QByteArray& pixels) {
    const QByteArray dib = MakeDib(width, height, bitCount, compression, tables, pixels);
    QByteArray file("BM");
    // The 14-byte file header plus the DIB.
    AppendU32(file, static_cast<std::uint32_t>(14 + dib.size()));
    AppendU32(file, 0);
    // Offset to the pixels is everything before them: for the small RLE file, 14 + 40 + 4 = 58.
    AppendU32(file, static_cast<std::uint32_t>(14 + dib.size() - pixels.size()));
    return file + dib;
}

QByteArray MakeIco(const std::vector<IconEntry>& entries) {
    QByteArray directory;
    // Reserved 0, type 1, then the entry count.
    AppendU16(directory, 0);
    AppendU16(directory, 1);
    AppendU16(directory, static_cast<std::uint32_t>(entries.size()));
    QByteArray images;
    // A 6-byte header and 16 bytes per entry: with two entries, data starts at 38.
    const std::int64_t dataStart = 6 + 16 * static_cast<std::int64_t>(entries.size());
    for (const IconEntry& entry : entries) {
        directory.append(QByteArray(4, '\0')); // size 256 x 256 in the directory: images carry their own
        AppendU16(directory, 1);
        AppendU16(directory, static_cast<std::uint32_t>(entry.BitCount));
        AppendU32(directory, static_cast<std::uint32_t>(entry.Size >= 0 ? entry.Size : entry.Data.size()));
        // Without an override, the offset is where this entry's data lands after the images
        // already appended.
        AppendU32(directory, static_cast<std::uint32_t>(entry.Offset >= 0 ? entry.Offset : dataStart + images.size()));
        images += entry.Data;
    }
    return directory + images;
}

QByteArray EncodeJpeg(const JpegRecipe& recipe) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the buffer, which is copied out and freed below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(recipe.Width);
    info.image_height = static_cast<JDIMENSION>(recipe.Height);
    info.in_color_space = static_cast<J_COLOR_SPACE>(recipe.Space);
    info.input_components = recipe.Space == JCS_GRAYSCALE ? 1 : recipe.Space == JCS_CMYK ? 4 : 3;
    // The defaults depend on in_color_space and reset the settings below, so they must come after
    // the space and before the overrides.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (recipe.Space == JCS_CMYK) info.write_Adobe_marker = recipe.AdobeMarker ? TRUE : FALSE;
    if (recipe.Space == JCS_RGB) {
        // Only the first component is changed; the other components keep their default sampling
        // factors.
        info.comp_info[0].h_samp_factor = recipe.LumaSamplingX;
        info.comp_info[0].v_samp_factor = recipe.LumaSamplingY;
    }
    info.restart_in_rows = recipe.RestartRows;
    info.restart_interval = static_cast<unsigned int>(recipe.RestartMcus);
    if (recipe.Progressive) jpeg_simple_progression(&info);
    info.optimize_coding = recipe.OptimizedHuffman ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    // Markers can be written only between jpeg_start_compress and the first scanline.
    if (!recipe.App1.isEmpty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(recipe.App1.constData()),
                          static_cast<unsigned int>(recipe.App1.size()));
    const std::size_t rowSize =
        static_cast<std::size_t>(recipe.Width) * static_cast<std::size_t>(info.input_components);
    while (info.next_scanline < info.image_height) {
        // Rows are read top-down from Samples, which must hold Width * Height * components bytes;
        // libjpeg's row type is non-const.
        auto row = const_cast<JSAMPROW>(recipe.Samples.data() + info.next_scanline * rowSize);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray file(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return file;
}

JpegRecipe RgbJpegRecipe(const QImage& image) {
    // Samples are interleaved R, G, B per pixel, top row first; alpha is dropped.
    JpegRecipe recipe{.Width = image.width(), .Height = image.height(), .Space = JCS_RGB};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            recipe.Samples.insert(recipe.Samples.end(),
                                  {static_cast<std::uint8_t>(qRed(pixel)), static_cast<std::uint8_t>(qGreen(pixel)),
                                   static_cast<std::uint8_t>(qBlue(pixel))});
        }
    return recipe;
}

QByteArray ExifWithOrientation(int orientation, bool bigEndian) {
    QByteArray tiff;
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            // Writes the value in size bytes, most significant first for "MM" and least
            // significant first for "II".
            const int shift = 8 * (bigEndian ? size - 1 - i : i);
            tiff.append(static_cast<char>(value >> shift & 0xFF));
        }
    };
    tiff.append(bigEndian ? "MM" : "II");
    // TIFF magic number.
    put(42, 2);
    put(8, 4);      // first directory right after the header
    put(1, 2);      // one entry
    put(0x0112, 2); // orientation
    put(3, 2);      // SHORT
    put(1, 4);      // one value
    put(static_cast<std::uint32_t>(orientation), 2);
    // The 4-byte value field holds the 2-byte SHORT followed by 2 bytes of padding.
    put(0, 2);
    put(0, 4); // no next directory
    // The six-byte Exif header comes before the TIFF data.
    return QByteArray("Exif\0\0", 6) + tiff;
}

QString PictureFileFixture::Write(const QString& name, const QByteArray& bytes) {
    const QString path = Dir.filePath(name);
    QFile file(path);
    // A failed write is recorded but the test goes on, and the path is still returned.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

namespace {

// The process's peak resident size, in bytes, from the kernel.
std::int64_t PeakResident() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

} // namespace

PeakMemoryGrowth::PeakMemoryGrowth() {
    QFile clearPeak(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" to clear_refs resets the peak to the current resident size; if this fails, Start
    // is the earlier peak.
    if (clearPeak.open(QIODevice::WriteOnly)) clearPeak.write("5");
    Start = PeakResident();
}

std::int64_t PeakMemoryGrowth::Bytes() const {
    // If /proc cannot be read, both readings are 0 and the growth is 0.
    return PeakResident() - Start;
}
