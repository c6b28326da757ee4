/*
 * Checks the loader's TIFF decoding against libtiff. Corpus files are loaded and, where libtiff's
 * RGBA reader accepts them, compared with that reader's output laid over white. Files the reader
 * refuses or reads differently are compared with a sibling file holding the same picture in
 * another layout. One-pixel files built with MakeTiff check each layout against values worked out
 * by hand. A last test sends standard error to a file to check that libtiff prints nothing during
 * a load. LibtiffRgba builds the reference, and Loaded and TiffCorpus shorten corpus paths.
 */
#include "FormatBuilders.h"
#include "PictureFile.h"
#include "PictureTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFloat16>
#include <QTemporaryFile>
#include <cstdio>
#include <tiffio.h>
#include <unistd.h>

namespace {

// 2^40 bytes, 1 TiB, so no file here reaches the loader's memory bound and every refusal comes
// from the file itself.
constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

QString TiffCorpus(const QString& name) {
    return CorpusFile("formats/tiff/" + name);
}

QImage Loaded(const QString& name) {
    return LoadPictureFile(TiffCorpus(name), NoLimit).Image;
}

// libtiff's own RGBA decode of the file, upright, alpha premultiplied as libtiff leaves it; null where libtiff's
// RGBA reader refuses the layout or fails.
QImage LibtiffRgba(const QString& path) {
    // Null handlers keep libtiff quiet while the reference is built; both settings are global to
    // the process.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff) return {};
    // TIFFRGBAImageOK writes its reason for refusing here; the text is never read.
    char message[1024];
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A missing tag leaves the width or height at 0.
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    QImage image;
    if (TIFFRGBAImageOK(tiff, message)) {
        // libtiff packs each pixel into a 32-bit word with red in the low byte, which is
        // Format_RGBA8888's byte order on a little-endian machine. The final 1 stops at the first
        // error, and the image is then dropped.
        image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888_Premultiplied);
        if (!TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<std::uint32_t*>(image.bits()),
                                       ORIENTATION_TOPLEFT, 1))
            image = QImage();
    }
    TIFFClose(tiff);
    return image;
}

// Files whose whole first page libtiff itself cannot decode.
const QStringList Damaged = {
    "libtiff/testfax3_bug54_1dnoEOL.tif", // every strip fails in libtiff's CCITT decoder
    "libtiffpic/text.tif",                // its ThunderScan data ends early
};

// Files where libtiff's RGBA reader is not the reference: it reads signed samples as unsigned, takes an unspecified
// extra sample for alpha and drops the alpha of CMYK. Their own checks are below.
const QStringList RgbaReaderDeparts = {
    "image-tiff/int8.tif",
    "image-tiff/int16_rgb.tif",
    "image-tiff/minisblack-1c-i16b.tiff",
    "image-tiff/tiled-cmyk-i8.tif",
    "image-tiff/tiled-oversize-gray-i8.tif",
    "image-tiff/extra_bits_rgb_8b.tiff",
    "image-tiff/cmyk-4c-8b.tiff",
};

TEST(TiffCorpus, EveryFileLoadsAsLibtiffDecodesItOverWhite) {
    // Both extensions are searched, through every subfolder of the corpus.
    QDirIterator it(CorpusFile("formats/tiff"), {"*.tif", "*.tiff"}, QDir::Files, QDirIterator::Subdirectories);
    int compared = 0;
    int loaded = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        // The part of the path after the corpus folder, in the form the two lists use.
        const QString name = path.section("formats/tiff/", 1);
        SCOPED_TRACE(name.toStdString());
        // A damaged file must be refused and is not compared.
        if (Damaged.contains(name)) {
            EXPECT_THROW(LoadPictureFile(path, NoLimit), PictureError);
            continue;
        }
        QImage image;
        // Every other file must load; one that throws stops the whole test here.
        ASSERT_NO_THROW(image = LoadPictureFile(path, NoLimit).Image);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        ++loaded;
        const QImage reference = LibtiffRgba(path);
        // A file with no reference, or one on the list, still counts as loaded but is not
        // compared.
        if (reference.isNull() || RgbaReaderDeparts.contains(name)) continue;
        // 16-bit samples: libtiff's reader cuts them to 8 bits, this one rounds.
        EXPECT_LE(MaxChannelDifference(image, OverWhite(reference)), 1);
        ++compared;
    }
    // Lower bounds so that a missing or thinned corpus cannot pass with few or no checks.
    EXPECT_GE(loaded, 90);
    EXPECT_GE(compared, 50);
}

// Layouts libtiff's RGBA reader refuses, checked against the same picture stored in another layout.
TEST(TiffCorpus, DeeperLayoutsShowTheSamePicture) {
    struct Pair {
        const char* File;
        const char* Sibling;
        // The largest difference allowed in any channel, in 8-bit levels.
        int Tolerance;
    };
    const Pair pairs[] = {
        {"libtiffpic/depth/flower-rgb-contig-12.tif", "libtiffpic/depth/flower-rgb-contig-08.tif", 1},
        {"libtiffpic/depth/flower-rgb-contig-16.tif", "libtiffpic/depth/flower-rgb-contig-08.tif", 1},
        {"libtiffpic/depth/flower-rgb-contig-32.tif", "libtiffpic/depth/flower-rgb-contig-08.tif", 1},
        {"libtiffpic/depth/flower-rgb-planar-10.tif", "libtiffpic/depth/flower-rgb-contig-08.tif", 1},
        {"libtiffpic/depth/flower-rgb-planar-14.tif", "libtiffpic/depth/flower-rgb-contig-08.tif", 1},
        {"libtiffpic/depth/flower-rgb-planar-24.tif", "libtiffpic/depth/flower-rgb-contig-08.tif", 1},
        {"libtiffpic/depth/flower-rgb-planar-04.tif", "libtiffpic/depth/flower-rgb-contig-08.tif",
         17}, // one 4-bit step
        {"libtiffpic/depth/flower-minisblack-10.tif", "libtiffpic/depth/flower-minisblack-14.tif", 1},
        {"libtiffpic/depth/flower-minisblack-24.tif", "libtiffpic/depth/flower-minisblack-14.tif", 1},
        {"libtiffpic/depth/flower-minisblack-06.tif", "libtiffpic/depth/flower-minisblack-14.tif", 5}, // one 6-bit step
        {"libtiffpic/depth/flower-separated-planar-08.tif", "libtiffpic/depth/flower-separated-contig-08.tif", 0},
        {"image-tiff/gradient-1c-64b-float.tiff", "image-tiff/gradient-1c-32b-float.tiff", 0},
        {"image-tiff/random-fp16-pred2.tiff", "image-tiff/random-fp16.tiff", 0},
        {"libtiff/rgb-3c-16b.tiff", "image-tiff/rgb-3c-8b.tiff", 1},
        // The signed file holds the unsigned one's samples less 32768: the most negative is black.
        {"image-tiff/minisblack-1c-i16b.tiff", "libtiff/minisblack-1c-16b.tiff", 1},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.File);
        // Both sides go through the loader under test, so its layouts are checked against each
        // other rather than against libtiff.
        EXPECT_LE(MaxChannelDifference(Loaded(pair.File), Loaded(pair.Sibling)), pair.Tolerance);
    }
}

TEST(TiffCorpus, AnUnspecifiedExtraSampleIsNotAlpha) {
    const QString name = "image-tiff/extra_bits_rgb_8b.tiff";
    // Converting to RGB32 drops the alpha libtiff read from the extra sample and leaves its
    // colours, which the loader must match exactly, with no compositing.
    const QImage colours = LibtiffRgba(TiffCorpus(name)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(MaxChannelDifference(Loaded(name), colours), 0);
}

// Write comes from the fixture and puts files in its temporary folder.
class TiffLayouts : public PictureFileFixture {};

// The two bytes of a half-precision float, in the machine's byte order.
QByteArray Half(float value) {
    const qfloat16 half(value);
    return QByteArray(reinterpret_cast<const char*>(&half), 2);
}

// The raw bytes of each sample in the machine's order, packed one after another with no padding.
template <typename Sample> QByteArray Samples(std::initializer_list<Sample> samples) {
    QByteArray bytes;
    for (Sample sample : samples)
        bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
    return bytes;
}

// One pixel of each layout, composited over white; the expected values are worked out by hand.
TEST_F(TiffLayouts, OnePixelOfEachLayoutOverWhite) {
    // Tag numbers and the Short field type as the TIFF standard defines them; the Photometric
    // values are the standard's codes.
    constexpr std::uint16_t ExtraSamples = 338, SampleFormat = 339, Short = 3;
    constexpr std::uint16_t ColorMap = 320;
    constexpr int MinIsWhite = 0, MinIsBlack = 1, Rgb = 2, Palette = 3, Separated = 5;
    // ExtraSamples codes: 2 is unassociated alpha, 1 is associated (premultiplied) alpha, 0 is
    // unspecified data.
    const TiffEntry unassociated{ExtraSamples, Short, {2}};
    const TiffEntry associated{ExtraSamples, Short, {1}};
    const TiffEntry unspecified{ExtraSamples, Short, {0}};
    // A 16-bit colour map whose entry 2 is orange: red, then green, then blue for every entry.
    std::vector<std::uint32_t> colourMap(3 * 65536, 0);
    colourMap[2] = 65535;
    colourMap[65536 + 2] = 32896;
    const TiffEntry deepPalette{ColorMap, Short, colourMap};
    struct Case {
        const char* Name;
        int Photometric;
        std::vector<int> Bits;
        QByteArray Pixel;
        std::vector<TiffEntry> Extra;
        QRgb Expected;
    };
    // Cases without a worked value: alpha 0 leaves CMYK as white whatever its ink; 12-bit 0x800 of
    // 0xFFF gives 127.56, so 128; float 0.25 gives 63.75, so 64, and 7.0 is clamped to white; half
    // 0.5 gives 127.5, so 128; a signed sample runs from black at its lowest to white at its
    // highest.
    const Case cases[] = {
        // (100 x 128 + 255 x 127) / 255 = 177.2
        {"grey and unassociated alpha",
         MinIsBlack,
         {8, 8},
         Samples<std::uint8_t>({100, 128}),
         {unassociated},
         qRgb(177, 177, 177)},
        // 50 + 255 - 128
        {"grey and associated alpha",
         MinIsBlack,
         {8, 8},
         Samples<std::uint8_t>({50, 128}),
         {associated},
         qRgb(177, 177, 177)},
        // green: 1 - 32768 / 65535 = 0.49999 of white, 127.498
        {"16-bit RGB and unassociated alpha",
         Rgb,
         {16, 16, 16, 16},
         Samples<std::uint16_t>({65535, 0, 0, 32768}),
         {unassociated},
         qRgb(255, 127, 127)},
        {"unspecified extra sample",
         Rgb,
         {8, 8, 8, 8},
         Samples<std::uint8_t>({10, 20, 30, 0}),
         {unspecified},
         qRgb(10, 20, 30)},
        // (255 - 100) x (255 - 50) / 255 = 124.6
        {"CMYK", Separated, {8, 8, 8, 8}, Samples<std::uint8_t>({100, 0, 255, 50}), {}, qRgb(125, 205, 0)},
        {"CMYK and unassociated alpha",
         Separated,
         {8, 8, 8, 8, 8},
         Samples<std::uint8_t>({0, 0, 0, 255, 0}),
         {unassociated},
         qRgb(255, 255, 255)},
        {"16-bit white is zero", MinIsWhite, {16}, Samples<std::uint16_t>({0}), {}, qRgb(255, 255, 255)},
        // 0x8000 of 0xFFFF: 127.502
        {"16-bit grey", MinIsBlack, {16}, Samples<std::uint16_t>({0x8000}), {}, qRgb(128, 128, 128)},
        // 32896 / 65535 of 255 = 128.0
        {"16-bit palette", Palette, {16}, Samples<std::uint16_t>({2}), {deepPalette}, qRgb(255, 128, 0)},
        {"12-bit grey", MinIsBlack, {12}, QByteArray("\x80\x00", 2), {}, qRgb(128, 128, 128)},
        {"32-bit float grey",
         MinIsBlack,
         {32},
         Samples<float>({0.25F}),
         {{SampleFormat, Short, {3}}},
         qRgb(64, 64, 64)},
        {"float above white",
         MinIsBlack,
         {32},
         Samples<float>({7.0F}),
         {{SampleFormat, Short, {3}}},
         qRgb(255, 255, 255)},
        {"16-bit float RGB",
         Rgb,
         {16, 16, 16},
         Half(1.0F) + Half(0.5F) + Half(0.0F),
         {{SampleFormat, Short, {3, 3, 3}}},
         qRgb(255, 128, 0)},
        {"signed lowest", MinIsBlack, {8}, Samples<std::int8_t>({-128}), {{SampleFormat, Short, {2}}}, qRgb(0, 0, 0)},
        {"signed highest",
         MinIsBlack,
         {16},
         Samples<std::int16_t>({32767}),
         {{SampleFormat, Short, {2}}},
         qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A 1 x 1 picture whose only pixel is the case's samples.
        const QByteArray file = MakeTiff(1, 1, c.Photometric, c.Bits, c.Pixel, c.Extra);
        // Each case overwrites the same pixel.tif.
        const QImage image = LoadPictureFile(Write("pixel.tif", file), NoLimit).Image;
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        // On failure the pixel that was read is printed in hex.
        EXPECT_EQ(image.pixel(0, 0), c.Expected) << std::hex << image.pixel(0, 0);
    }
}

// libtiff's complaints about damaged files end as the load's error, not as lines on the standard error stream.
TEST_F(TiffLayouts, LibtiffSaysNothingOnStandardError) {
    QFile whole(TiffCorpus("libtiff/quad-lzw-compat.tiff"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // chopped drops the second half of the file, so the LZW data ends partway through.
    const QString cut = Write("cut.tif", whole.readAll().chopped(whole.size() / 2));
    QTemporaryFile captured;
    ASSERT_TRUE(captured.open());
    // Flushing first keeps output that was already buffered out of the captured file.
    std::fflush(stderr);
    // The duplicate keeps the real standard error so it can be put back afterwards.
    const int saved = dup(STDERR_FILENO);
    // File descriptor 2 now writes into the temporary file.
    dup2(captured.handle(), STDERR_FILENO);
    bool refused = false;
    try {
        LoadPictureFile(cut, NoLimit);
    } catch (const PictureError&) {
        refused = true;
    }
    // A second damaged file; whether it loads does not matter, only that it prints nothing.
    try {
        LoadPictureFile(TiffCorpus("libtiffpic/text.tif"), NoLimit);
    } catch (const PictureError&) {
    }
    // Flushed again so anything printed during the loads is in the file before standard error is
    // restored.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_TRUE(refused);
    EXPECT_EQ(captured.readAll(), QByteArray());
}

} // namespace
