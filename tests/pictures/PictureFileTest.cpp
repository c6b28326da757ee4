/*
 * Tests LoadPictureFile on corpus files and on hand-made files written into the fixture's
 * temporary folder. The cases check that a name's last extension, in any letter case, picks the
 * decoder, and that content of another type under that name throws PictureError. The same holds
 * for empty files, a folder and a missing path. Further cases check that the byte limit passed in
 * bounds the upright bitmap, progressive JPEG buffers and the file's own size. A last test
 * compares PictureMemoryLimit with a quarter of the machine's memory.
 */
#include "PictureFile.h"
#include "DecoderClient.h"
#include "PictureTestSupport.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <jpeglib.h>

namespace {

// 2^40 bytes, far above anything these files need, so only type and content decide the outcome.
constexpr std::int64_t NoLimit = std::int64_t{1} << 40;
constexpr std::int64_t OneGiB = std::int64_t{1} << 30;

// An unreadable corpus file gives empty bytes, and loading an empty file throws, as
// WrongNamesAndNonFilesFail expects.
QByteArray CorpusBytes(const QString& relativePath) {
    QFile file(CorpusFile(relativePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PictureFiles : public PictureFileFixture {};

TEST_F(PictureFiles, ExtensionChoosesTheDecoderInAnyCase) {
    struct Case {
        const char* Name;
        const char* Source;
        QSize Size;
    };
    // "f.g.bmp" shows that only the last suffix counts; the sizes are those of the corpus files.
    const Case cases[] = {
        {"a.JPG", "jpeg/testorig.jpg", {227, 149}},  {"b.Jpeg", "jpeg/testorig.jpg", {227, 149}},
        {"c.jpeg", "jpeg/testorig.jpg", {227, 149}}, {"d.BmP", "bmp/g/pal8.bmp", {127, 64}},
        {"e.ICO", "ico/python.ico", {48, 48}},       {"f.g.bmp", "bmp/g/rgb24.bmp", {127, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LoadPictureFile(Write(c.Name, CorpusBytes(c.Source)), NoLimit).Size(), c.Size);
    }
}

TEST_F(PictureFiles, MetafileExtensionsGoToTheMetafileLoader) {
    struct Case {
        const char* Name;
        const char* Source;
        DecoderKind Kind;
    };
    const Case cases[] = {
        {"a.EMF", "emf/good/pil-drawing.emf", DecoderKind::Emf},
        {"b.Wmf", "wmf/pil-drawing.wmf", DecoderKind::Wmf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Loaded through the one-argument form and compared with the matching decoder run directly
        // under PictureMemoryLimit().
        const QImage image = LoadPictureFile(Write(c.Name, CorpusBytes(c.Source))).Image;
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(image, DecodeInDecoder(CorpusFile(c.Source), c.Kind, PictureMemoryLimit()).Image);
    }
    // JPEG bytes named .emf are refused, so the extension picks the loader rather than the
    // content.
    EXPECT_THROW(LoadPictureFile(Write("jpeg.emf", CorpusBytes("jpeg/testorig.jpg"))), PictureError);
}

TEST_F(PictureFiles, WrongNamesAndNonFilesFail) {
    const QByteArray jpeg = CorpusBytes("jpeg/testorig.jpg");
    const QByteArray bmp = CorpusBytes("bmp/g/pal8.bmp");
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    // Names with no extension or a final non-picture suffix fail even when the bytes are a valid
    // JPEG.
    const Case cases[] = {
        {"jpeg.bmp", jpeg}, {"bmp.jpg", bmp},   {"bmp.ico", bmp},  {"jpeg.ico", jpeg},
        {"jpeg.png", jpeg}, {"jpeg.gif", jpeg}, {"jpeg", jpeg},    {"jpeg.jpg.txt", jpeg},
        {"empty.jpg", {}},  {"empty.bmp", {}},  {"empty.ico", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(LoadPictureFile(Write(c.Name, c.Bytes), NoLimit), PictureError);
    }
    // A folder named like a picture must be refused as a non-file.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.jpg"));
    EXPECT_THROW(LoadPictureFile(Dir.filePath("folder.jpg"), NoLimit), PictureError);
    EXPECT_THROW(LoadPictureFile(Dir.filePath("missing.bmp"), NoLimit), PictureError);
}

// A JPEG shown as stored is held as its file instead, within the limit as HeldJpegTest shows.
TEST_F(PictureFiles, MemoryLimitIsTheBitmapOfTheUprightPicture) {
    struct Case {
        const char* Source;
        std::int64_t Width;
        std::int64_t Height;
    };
    const Case cases[] = {
        {"jpeg/hopper_orientation_6.jpg", 128, 128},
        {"jpeg/pil_sample_cmyk.jpg", 100, 100},
        {"bmp/g/pal8.bmp", 127, 64},
        {"bmp/g/pal8rle.bmp", 127, 64},
        {"bmp/g/rgb24.bmp", 127, 64},
        {"ico/nsis-llama-blue.ico", 32, 32},
        {"ico/pillow.ico", 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source);
        // Four bytes a pixel: for the 128 x 128 JPEG, 65536 bytes loads and 65535 throws.
        const std::int64_t bitmap = c.Width * c.Height * 4;
        EXPECT_EQ(LoadPictureFile(CorpusFile(c.Source), bitmap).Image.size(), QSize(c.Width, c.Height));
        EXPECT_THROW(LoadPictureFile(CorpusFile(c.Source), bitmap - 1), PictureError);
    }
}

TEST_F(PictureFiles, HugeDeclaredSizesAreRefusedBeforeAllocating) {
    // 100000 x 100000 needs 40 GB. The RLE file is a valid picture of paper (one end-of-bitmap code), so only the
    // bound stops it; the plain one also lacks its pixels.
    const QByteArray rle = MakeBmp(100000, 100000, 8, 1, QByteArray(4, '\0'), QByteArray("\0\1", 2));
    // The 24-bit file carries only 16 bytes where 100000 x 100000 pixels are declared.
    const QByteArray plain = MakeBmp(100000, 100000, 24, 0, {}, QByteArray(16, '\0'));
    EXPECT_THROW(LoadPictureFile(Write("rle.bmp", rle), OneGiB), PictureError);
    EXPECT_THROW(LoadPictureFile(Write("plain.bmp", plain), OneGiB), PictureError);
    // A small RLE picture of paper loads, so the refusal above is the size's.
    const QByteArray small = MakeBmp(100, 100, 8, 1, QByteArray(4, '\0'), QByteArray("\0\1", 2));
    // A single end-of-bitmap code leaves every pixel as paper, so the middle pixel is white.
    EXPECT_EQ(LoadPictureFile(Write("small.bmp", small), OneGiB).Image.pixel(50, 50), qRgb(255, 255, 255));

    // A JPEG whose frame header claims 60000 x 60000.
    QByteArray jpeg =
        EncodeJpeg({.Width = 8, .Height = 8, .Space = JCS_GRAYSCALE, .Samples = std::vector<std::uint8_t>(64, 0)});
    // In the SOF0 segment the marker is followed by two bytes of length and one of precision, so
    // frame + 5 starts the height and then the width.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    jpeg.replace(frame + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
    EXPECT_THROW(LoadPictureFile(Write("huge.jpg", jpeg), OneGiB), PictureError);
}

TEST_F(PictureFiles, ProgressiveJpegBuffersCountAgainstTheLimit) {
    // A progressive file keeps every coefficient while it decodes: 8 bytes a pixel for CMYK at full resolution,
    // twice its bitmap.
    const JpegRecipe recipe{.Width = 512,
                            .Height = 512,
                            .Space = JCS_CMYK,
                            .Samples = std::vector<std::uint8_t>(512 * 512 * 4, 200),
                            .Progressive = true};
    const QString path = Write("progressive.jpg", EncodeJpeg(recipe));
    // 512 * 512 * 12 covers the 8 coefficient bytes and the 4 bitmap bytes a pixel; the bitmap
    // alone is too little.
    EXPECT_EQ(LoadPictureFile(path, 512 * 512 * 12).Image.size(), QSize(512, 512));
    EXPECT_THROW(LoadPictureFile(path, 512 * 512 * 4), PictureError);
}

TEST_F(PictureFiles, FileLargerThanTheLimitIsNotRead) {
    // A 2 x 2 bitmap needs 16 bytes; the file carries 2000 more.
    QByteArray bmp = MakeBmp(2, 2, 32, 0, {}, QByteArray(16, '\x7F'));
    bmp += QByteArray(2000, '\0');
    const QString path = Write("padded.bmp", bmp);
    // The file is 14 + 40 + 16 + 2000 = 2070 bytes, so it loads under 4096 but not under 1024,
    // though its bitmap is only 16 bytes.
    EXPECT_EQ(LoadPictureFile(path, 4096).Image.size(), QSize(2, 2));
    EXPECT_THROW(LoadPictureFile(path, 1024), PictureError);
}

TEST(PictureMemory, LimitIsAQuarterOfPhysicalMemory) {
    QFile meminfo("/proc/meminfo");
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    // The first line of /proc/meminfo reads "MemTotal: N kB", hence the factor 1024 below.
    const QList<QByteArray> total = meminfo.readLine().simplified().split(' ');
    ASSERT_EQ(total.value(0), "MemTotal:");
    const std::int64_t totalBytes = total.value(1).toLongLong() * 1024;
    // Tolerance is 1% of the quarter.
    EXPECT_NEAR(static_cast<double>(PictureMemoryLimit()), totalBytes / 4.0, totalBytes / 400.0);
}

} // namespace
