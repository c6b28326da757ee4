/*
 * Tests PngBands and CopyablePngSamples, which cut bands of rows out of a PNG's compressed data
 * without decoding it. Each band is wrapped by PngOfRows into a PNG of its own and must decode to
 * the same rows as DecodePng gives for the whole file. Inputs come from the PngSuite corpus and
 * from libpng itself at a chosen zlib level and filter set. Further cases check that blocks are
 * copied rather than deflated again, and that unsupported kinds of PNG, damaged files and a tight
 * memory limit are refused.
 */
#include "PngBands.h"
#include "PictureImages.h"
#include "PngDecoder.h"
#include "PngFiles.h"

#include <QFile>
#include <csetjmp>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

namespace {

// 2^40 bytes, far above what these pictures need, so no case is refused for its size.
constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

// An unreadable or missing corpus file gives an empty array, which the tests assert against so
// that it fails rather than passing with nothing checked.
QByteArray PngSuiteFile(const char* name) {
    QFile file(QStringLiteral(CORPUS_DIR "/formats/png/pngsuite/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The write callback for libpng: its io pointer is the QByteArray handed to png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t size) {
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// Writing goes to memory, so there is nothing to flush.
void Flush(png_structp) {}

bool WriteRows(png_structp png, png_infop info, const QImage& image, bool grey, int level, int filters) {
    // libpng reports an error by a longjmp back to this point, where setjmp then returns nonzero;
    // the false return makes LibpngWritten give an empty array.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, image.width(), image.height(), 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_buffer_size(png, 8192); // several IDAT chunks
    png_write_info(png, info);
    // Three bytes a pixel for RGB; a grey row uses only its first width bytes.
    std::vector<png_byte> row(static_cast<std::size_t>(image.width()) * 3);
    for (int y = 0; y < image.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const png_byte rgb[] = {static_cast<png_byte>(qRed(pixels[x])), static_cast<png_byte>(qGreen(pixels[x])),
                                    static_cast<png_byte>(qBlue(pixels[x]))};
            // A grey file keeps only the green sample, one byte a pixel.
            if (grey)
                row[x] = rgb[1];
            else
                std::copy(rgb, rgb + 3, row.begin() + 3 * x);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    return true;
}

// The picture written by libpng at a zlib level with a choice of its row filters.
QByteArray LibpngWritten(const QImage& image, bool grey, int level, int filters) {
    QByteArray file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, Append, Flush);
    const bool written = WriteRows(png, info, image, grey, level, filters);
    // Frees both structures whether or not the write succeeded.
    png_destroy_write_struct(&png, &info);
    return written ? file : QByteArray();
}

// Null when libpng refuses the file.
QImage Decoded(const QByteArray& file) {
    // A refusal becomes a test failure and a null image, so the comparison with the expected rows
    // fails as well, instead of the exception ending the loop.
    try {
        return DecodePng(file, NoLimit);
    } catch (const PictureError& error) {
        ADD_FAILURE() << error.what();
        return {};
    }
}

struct PngCase {
    const char* Name;
    QByteArray File;
};

// Every case is 8-bit grey or RGB and not interlaced. Together they cover all five row filters and
// stored, fast, default and best compression.
std::vector<PngCase> CopyableFiles() {
    const QImage picture = GrainyPicture(640, 360);
    return {
        {"grey, no filter (PngSuite)", PngSuiteFile("f00n0g08.png")},
        {"grey, sub (PngSuite)", PngSuiteFile("f01n0g08.png")},
        {"grey, up (PngSuite)", PngSuiteFile("f02n0g08.png")},
        {"grey, average (PngSuite)", PngSuiteFile("f03n0g08.png")},
        {"grey, Paeth (PngSuite)", PngSuiteFile("f04n0g08.png")},
        {"RGB, zlib level 3 (PngSuite)", PngSuiteFile("z03n2c08.png")},
        {"RGB, zlib level 9 (PngSuite)", PngSuiteFile("z09n2c08.png")},
        {"RGB with gamma, which is not shown (PngSuite)", PngSuiteFile("g03n2c08.png")},
        {"RGB, stored blocks", LibpngWritten(picture, false, 0, PNG_ALL_FILTERS)},
        {"RGB, fast level, every filter", LibpngWritten(picture, false, 1, PNG_ALL_FILTERS)},
        {"RGB, default level, average", LibpngWritten(picture, false, 6, PNG_FILTER_AVG)},
        {"grey, best level, Paeth", LibpngWritten(picture, true, 9, PNG_FILTER_PAETH)},
        {"RGB, default level, up and sub", LibpngWritten(picture, false, 6, PNG_FILTER_UP | PNG_FILTER_SUB)},
    };
}

TEST(PngBands, EveryBandDecodesToThoseRowsOfTheFile) {
    for (const PngCase& c : CopyableFiles()) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.File.isEmpty());
        const std::optional<PngSamples> samples = CopyablePngSamples(c.File);
        ASSERT_TRUE(samples);
        const QImage whole = DecodePng(c.File, NoLimit);
        PngBands bands(c.File, NoLimit);
        ASSERT_EQ(bands.Size(), whole.size());
        const int h = whole.height();
        // Whole, at the top, the middle, the bottom, single rows; asked in an order that goes back up.
        const std::pair<int, int> rows[] = {{0, h},     {h / 3, h / 3}, {0, 1}, {h / 2, 7}, {h - h / 4, h / 4},
                                            {h - 1, 1}, {1, h - 2}};
        // For a 32-row PngSuite file the bands are 0+32, 10+10, 0+1, 16+7, 24+8, 31+1 and 1+30.
        for (const auto& [first, count] : rows) {
            SCOPED_TRACE(testing::Message() << "rows " << first << " + " << count);
            const QByteArray band = PngOfRows(whole.width(), count, samples->Channels, bands.Band(first, count));
            EXPECT_EQ(Decoded(band), whole.copy(0, first, whole.width(), count));
        }
    }
}

// The blocks are copied, not deflated again: a file of stored blocks stays about that large, where deflating it would
// make it far smaller, and one packed at zlib's best level stays as small; and bands cut where blocks do not end
// add little.
TEST(PngBands, TheFilesBlocksAreCopiedAsTheyAre) {
    const QImage picture = GrainyPicture(1200, 800);
    const QByteArray stored = LibpngWritten(picture, false, 0, PNG_ALL_FILTERS);
    const QByteArray best = LibpngWritten(picture, false, 9, PNG_ALL_FILTERS);
    // Best compression must save at least a fifth over stored blocks, or a copy could not be told
    // from a recompression.
    ASSERT_LT(best.size(), stored.size() * 0.8);
    const int h = picture.height();
    for (const QByteArray& file : {stored, best}) {
        SCOPED_TRACE(file.size());
        PngBands bands(file, NoLimit);
        const double whole = bands.Band(0, h).size();
        // The whole-picture band must come within -5 % to +1 % of the file's own size.
        EXPECT_GT(whole / file.size(), 0.95);
        EXPECT_LT(whole / file.size(), 1.01);
        // Halves cost little more than the whole: a few rows deflated anew where each starts and ends.
        const double halves = bands.Band(0, h / 2).size() + bands.Band(h / 2, h - h / 2).size();
        EXPECT_LT(halves / whole, 1.03);
    }
}

TEST(PngBands, FilesWhoseRowsAreNotThePixelsAreNotCopied) {
    const struct {
        const char* Name;
        const char* File;
    } others[] = {
        {"16-bit samples", "basn2c16.png"}, {"a palette", "basn3p08.png"}, {"interlaced", "basi2c08.png"},
        {"a colour key", "tbrn2c08.png"},   {"alpha", "basn6a16.png"},     {"4-bit grey", "basn0g04.png"},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.Name);
        const QByteArray file = PngSuiteFile(other.File);
        ASSERT_FALSE(file.isEmpty());
        EXPECT_FALSE(CopyablePngSamples(file));
        // A file is turned away both by the check and by the constructor.
        EXPECT_THROW(PngBands(file, NoLimit), PictureError);
    }
}

// Whether the file is refused, at once or when its rows are asked for.
bool Refused(const QByteArray& file, std::int64_t memoryLimit = NoLimit) {
    try {
        PngBands bands(file, memoryLimit);
        // Asking for every row forces the data to be read, so damage that only shows while
        // inflating is found too.
        bands.Band(0, bands.Size().height());
        return false;
    } catch (const PictureError&) {
        return true;
    }
}

TEST(PngBands, DamagedFilesAreRefused) {
    constexpr int Width = 40, Height = 30;
    QByteArray rows;
    for (int y = 0; y < Height; ++y)
        rows += '\x01' + QByteArray(Width * 3, static_cast<char>(y));
    const QByteArray stream = qCompress(rows).mid(4); // Qt's zlib stream behind its own length
    const QByteArray whole = PngOfRows(Width, Height, 3, stream);
    ASSERT_FALSE(Refused(whole));

    QByteArray badType = stream;
    // Byte 2 is the first byte after the two-byte zlib header; its bits 1 and 2 hold the block
    // type, and setting both gives type 3.
    badType[2] = static_cast<char>(badType[2] | 0x06); // the first block's type: reserved
    QByteArray badFilter = rows;
    // (40 × 3 + 1) × 7 = 847 is row 7's filter byte; 5 lies beyond the five filter types 0 to 4.
    badFilter[(Width * 3 + 1) * 7] = 5;
    QByteArray badCrc = whole;
    // Flips one bit in the seventh data byte of the first IDAT, so its stored CRC no longer
    // matches.
    badCrc[whole.indexOf("IDAT") + 10] = static_cast<char>(badCrc[whole.indexOf("IDAT") + 10] ^ 1);
    QByteArray split = PngOfRows(Width, Height, 3, stream, 40);
    // Stepping back 4 bytes from the second IDAT's name passes over its length field, so the tEXt
    // chunk lands between two IDAT chunks.
    split.insert(split.indexOf("IDAT", split.indexOf("IDAT") + 1) - 4, PngChunk("tEXt", "a\0b"));
    const struct {
        const char* Name;
        QByteArray File;
    } damaged[] = {
        {"cut in its data", whole.left(whole.size() / 2)},
        {"without its last chunk", whole.chopped(12)},
        {"a block of a reserved type", PngOfRows(Width, Height, 3, badType)},
        {"an unknown filter", PngOfRows(Width, Height, 3, qCompress(badFilter).mid(4))},
        {"rows missing", PngOfRows(Width, Height + 1, 3, stream)},
        {"a wrong checksum", badCrc},
        {"its data split by another chunk", split},
        {"no data", PngOfRows(Width, Height, 3, {})},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.Name);
        EXPECT_TRUE(Refused(d.File));
    }
    // 3600 bytes covers the RGB samples alone and is expected to be too little.
    EXPECT_TRUE(Refused(whole, Width * Height * 3)) << "beyond the memory limit";
}

} // namespace
