#include "PictureFile.h"
#include "PictureTestSupport.h"
#include "RasterContainers.h"

#include <QDirIterator>
#include <QFile>
#include <cmath>
#include <csetjmp>
#include <png.h>

namespace {

constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

QString PngCorpus(const QString& name) {
    return CorpusFile("formats/png/" + name);
}

// Every file of the folders below the corpus, with the given first letter of the name or without it.
QStringList Files(const QStringList& folders, bool startingWithX) {
    QStringList files;
    for (const QString& folder : folders) {
        QDirIterator it(PngCorpus(folder), {"*.png"}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName().startsWith('x') == startingWithX) files << path;
        }
    }
    files.sort();
    return files;
}

// libpng's decode through its high-level call: every pixel expanded to 16-bit samples, nothing else changed.
bool ReadWhole(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_EXPAND_16 | PNG_TRANSFORM_GRAY_TO_RGB, nullptr);
    return true;
}

void Ignore(png_structp, png_const_charp) {}

// The reference: libpng's decode flattened over white in floating point, rounded once; null when libpng refuses.
QImage ReferenceDecode(const QString& path) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (file == nullptr) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Ignore);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    QImage image;
    if (ReadWhole(png, info)) {
        const int width = static_cast<int>(png_get_image_width(png, info));
        const int height = static_cast<int>(png_get_image_height(png, info));
        const int channels = png_get_channels(png, info);
        png_bytepp rows = png_get_rows(png, info);
        image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const png_bytep pixel = rows[y] + x * channels * 2;
                const double alpha = channels == 4 ? png_get_uint_16(pixel + 6) / 65535.0 : 1.0;
                auto over = [&](int channel) {
                    const double value = png_get_uint_16(pixel + channel * 2) / 65535.0;
                    return static_cast<int>(std::lround((value * alpha + 1 - alpha) * 255));
                };
                image.setPixel(x, y, qRgb(over(0), over(1), over(2)));
            }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

int BitDepth(const QByteArray& file) {
    return file.size() > 24 ? static_cast<std::uint8_t>(file[24]) : 0;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteRows(png_structp png, png_infop info, const QImage& image, bool interlaced) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 16,
                 PNG_COLOR_TYPE_RGB_ALPHA, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    png_set_swap(png); // QRgba64 is in the machine's order
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < image.height(); ++y)
            png_write_row(png, image.constScanLine(y));
    png_write_end(png, info);
    return true;
}

// A 16-bit RGBA file of a Format_RGBA64 image, written with libpng (Qt's writer does not interlace).
bool WritePng(const QImage& image, const QString& path, bool interlaced) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Ignore);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    const bool written = WriteRows(png, info, image, interlaced);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

TEST(PngCorpus, ValidFilesAsLibpngDecodesThem) {
    const QStringList files =
        Files({"pngsuite", "libpng-testpngs", "libpng-testpngs/badpal", "libpng-testpngs/png-3"}, false);
    ASSERT_GE(files.size(), 120);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const QImage reference = ReferenceDecode(path);
        ASSERT_FALSE(reference.isNull());
        const QByteArray bytes = Contents(path);
        ASSERT_EQ(PngOrientation(bytes), 1) << "the reference is not turned";
        const QImage image = LoadPictureFile(path, NoLimit).Image;
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        ASSERT_EQ(image.size(), reference.size());
        // Rounded once from 16 bits in either, in integers here and in floating point there.
        EXPECT_LE(MaxChannelDifference(image, reference), BitDepth(bytes) == 16 ? 1 : 0);
    }
}

TEST(PngCorpus, InvalidFilesAreRefused) {
    const QStringList files = Files({"pngsuite"}, true);
    ASSERT_GE(files.size(), 5);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(LoadPictureFile(path, NoLimit), PictureError);
    }
}

// Chunks claiming about 1 GiB in files of 57 to 321 bytes, and a chunk whose checksum is wrong: refused under the
// machine's own bound without allocating what they claim.
TEST(PngCorpus, HostileChunksAreRefusedBeforeLibpngAllocatesForThem) {
    const QStringList files = Files({"libpng-testpngs/crashers"}, false);
    ASSERT_GE(files.size(), 10);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const PeakMemoryGrowth peak;
        EXPECT_THROW(LoadPictureFile(path, PictureMemoryLimit()), PictureError);
        EXPECT_LT(peak.Bytes(), std::int64_t{16} << 20);
    }
}

// A 16-bit RGBA picture whose bitmap nearly fills the bound, interlaced and not: the load's peak is the bitmap and
// rows, not a 16-bit image of it.
TEST(PngCorpus, PeakMemoryStaysNearTheBound) {
    constexpr std::int64_t Bound = std::int64_t{24} << 20;
    constexpr int Side = 2400; // 23 MB of bitmap
    QTemporaryDir dir;
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        const QString path = dir.filePath("deep.png");
        {
            QImage deep(Side, Side, QImage::Format_RGBA64);
            for (int y = 0; y < Side; ++y) {
                auto* row = reinterpret_cast<QRgba64*>(deep.scanLine(y));
                for (int x = 0; x < Side; ++x)
                    row[x] =
                        qRgba64(static_cast<quint16>(x / 64 * 1000), static_cast<quint16>(y / 64 * 1000), 4000, 50000);
            }
            ASSERT_TRUE(WritePng(deep, path, interlaced));
        }
        const PeakMemoryGrowth peak;
        const QImage image = LoadPictureFile(path, Bound).Image;
        EXPECT_EQ(image.size(), QSize(Side, Side));
        EXPECT_LT(peak.Bytes(), Bound * 6 / 5 + (std::int64_t{4} << 20));
    }
}

} // namespace
