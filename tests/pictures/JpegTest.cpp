#include "JpegDecoder.h"
#include "JpegEncoder.h"
#include "JpegExif.h"
#include "PictureFile.h"
#include "PictureTestSupport.h"

#include <QTransform>

#include <cstdio>
#include <jpeglib.h>

namespace {

constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

QImage Load(const QString& path) {
    return AllPixels(LoadPictureFile(path, NoLimit));
}

// 64 x 32: a red quarter at the top left, the rest blue, so that every turn and mirror shows.
QImage QuarterPicture() {
    QImage image(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 32 && y < 16 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

bool IsRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// Which quarter of the image (0 top left, 1 top right, 2 bottom left, 3 bottom right) is red, by their centres.
int RedQuarter(const QImage& image) {
    const int w = image.width(), h = image.height();
    const QPoint centres[] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    int found = -1;
    for (int i = 0; i < 4; ++i)
        if (IsRed(image.pixel(centres[i]))) found = found == -1 ? i : -2;
    return found;
}

class JpegFiles : public PictureFileFixture {};

TEST(Jpeg, DecodesCloseToTheUncompressedOriginal) {
    const QImage original(CorpusFile("jpeg/testorig.ppm"));
    ASSERT_FALSE(original.isNull());
    const QImage image = Load(CorpusFile("jpeg/testorig.jpg"));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.size(), original.size());
    // JPEG is lossy: 3 at most with this libjpeg-turbo, one more allowed for other versions' rounding.
    EXPECT_LE(MaxChannelDifference(image, original), 4);
}

TEST(Jpeg, EncodesAsLibjpegsOwnCompressorAtItsDefaults) {
    // testimgint.jpg is libjpeg's compressor's output for testorig.ppm at quality 75 with the integer DCT.
    const QByteArray encoded = EncodedJpeg(QImage(CorpusFile("jpeg/testorig.ppm")), 75);
    ASSERT_FALSE(encoded.isEmpty());
    EXPECT_EQ(AllPixels(DecodeJpeg(encoded, NoLimit)), Load(CorpusFile("jpeg/testimgint.jpg")));
    EXPECT_TRUE(EncodedJpeg(QImage(), 75).isEmpty());
}

TEST(Jpeg, ArithmeticCodingDecodesLikeItsHuffmanTwin) {
    // Both files hold the same coefficients of testorig.ppm, entropy-coded two ways, more lossily than testorig.jpg
    // (17 at most here, one more allowed as above).
    const QImage arithmetic = Load(CorpusFile("jpeg/testimgari.jpg"));
    EXPECT_EQ(arithmetic, Load(CorpusFile("jpeg/testimgint.jpg")));
    EXPECT_LE(MaxChannelDifference(arithmetic, QImage(CorpusFile("jpeg/testorig.ppm"))), 18);
}

TEST(Jpeg, CorpusFilesLoadWithTheirSizeOrFail) {
    struct Case {
        const char* File;
        QSize Size; // empty: fails
        const char* Why;
    };
    const Case cases[] = {
        {"jpeg/im_cmyk.jpg", {227, 149}, "Adobe CMYK"},
        {"jpeg/pil_sample_cmyk.jpg", {100, 100}, "Adobe YCCK"},
        {"jpeg/truncated_app14.jpg", {100, 100}, "short Adobe segment and a stray byte: the pixels are whole"},
        {"jpeg/monkey12.jpg", {}, "12-bit samples"},
        {"jpeg/trunc.jpg", {}, "scan cut off"},
        {"jpeg/truncated_jpeg.jpg", {}, "last progressive scan cut off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": " + c.Why);
        if (c.Size.isEmpty()) {
            EXPECT_THROW(Load(CorpusFile(c.File)), PictureError);
        } else {
            const QImage image = Load(CorpusFile(c.File));
            EXPECT_EQ(image.size(), c.Size);
            EXPECT_EQ(image.format(), QImage::Format_RGB32);
        }
    }
}

TEST(Jpeg, CmykCorpusFileHasTheColoursOfItsRgbOriginal) {
    // im_cmyk.jpg is testorig.ppm in CMYK: read with the wrong inversion it would come out as a negative, off by up
    // to 255; compression and the CMYK round trip account for 14 here.
    const QImage image = Load(CorpusFile("jpeg/im_cmyk.jpg"));
    EXPECT_LE(MaxChannelDifference(image, QImage(CorpusFile("jpeg/testorig.ppm"))), 16);
}

TEST_F(JpegFiles, AdobeCmykIsInvertedAndPlainCmykIsNot) {
    // Red is full magenta and yellow ink: stored as (0, 255, 255, 0), or inverted by Adobe's convention.
    JpegRecipe adobe{.Width = 16, .Height = 16, .Space = JCS_CMYK};
    JpegRecipe plain = adobe;
    plain.AdobeMarker = false;
    for (int i = 0; i < 16 * 16; ++i) {
        adobe.Samples.insert(adobe.Samples.end(), {255, 0, 0, 255});
        plain.Samples.insert(plain.Samples.end(), {0, 255, 255, 0});
    }
    EXPECT_TRUE(IsRed(Load(Write("adobe.jpg", EncodeJpeg(adobe))).pixel(8, 8)));
    EXPECT_TRUE(IsRed(Load(Write("plain.jpg", EncodeJpeg(plain))).pixel(8, 8)));
}

TEST_F(JpegFiles, GreyscaleAndProgressiveFilesLoad) {
    const JpegRecipe grey{
        .Width = 40, .Height = 24, .Space = JCS_GRAYSCALE, .Samples = std::vector<std::uint8_t>(40 * 24, 100)};
    const QImage greyImage = Load(Write("grey.jpg", EncodeJpeg(grey)));
    EXPECT_EQ(greyImage.size(), QSize(40, 24));
    EXPECT_EQ(greyImage.format(), QImage::Format_RGB32);
    EXPECT_NEAR(qRed(greyImage.pixel(5, 5)), 100, 2);
    EXPECT_EQ(qRed(greyImage.pixel(5, 5)), qBlue(greyImage.pixel(5, 5)));

    JpegRecipe progressive = RgbJpegRecipe(QuarterPicture());
    progressive.Progressive = true;
    const QImage progressiveImage = Load(Write("progressive.jpg", EncodeJpeg(progressive)));
    EXPECT_EQ(progressiveImage.size(), QSize(64, 32));
    EXPECT_EQ(RedQuarter(progressiveImage), 0);
}

TEST_F(JpegFiles, CutFilesFail) {
    JpegRecipe recipe = RgbJpegRecipe(QuarterPicture());
    const QByteArray baseline = EncodeJpeg(recipe);
    recipe.Progressive = true;
    const QByteArray layered = EncodeJpeg(recipe);
    for (const QByteArray& whole : {baseline, layered}) {
        const qsizetype scan = whole.indexOf("\xFF\xDA");
        ASSERT_GT(scan, 0);
        ASSERT_TRUE(whole.endsWith("\xFF\xD9"));
        // Inside the first scan, half way, near the end, and only the end-of-image marker lost (libjpeg cannot tell
        // that from a cut after the last complete scan).
        for (qsizetype end : {scan + 20, whole.size() / 2, whole.size() - 8, whole.size() - 2}) {
            SCOPED_TRACE(end);
            EXPECT_THROW(Load(Write("cut.jpg", whole.left(end))), PictureError);
        }
    }
}

TEST_F(JpegFiles, CorruptHeadersTablesAndScansFail) {
    const QByteArray whole = EncodeJpeg(RgbJpegRecipe(QuarterPicture()));
    const qsizetype frame = whole.indexOf("\xFF\xC0"), tables = whole.indexOf("\xFF\xC4"),
                    scan = whole.indexOf("\xFF\xDA");
    ASSERT_GT(frame, 0);
    ASSERT_GT(tables, 0);
    ASSERT_GT(scan, 0);
    auto damaged = [&](qsizetype at, const QByteArray& bytes) {
        return QByteArray(whole).replace(at, bytes.size(), bytes);
    };
    const struct {
        const char* Name;
        QByteArray File;
    } cases[] = {
        {"no components in the frame", damaged(frame + 9, QByteArray(1, '\0'))},
        {"zero width", damaged(frame + 7, QByteArray(2, '\0'))},
        {"Huffman table with more codes than it has room for", damaged(tables + 5, QByteArray(16, '\xFF'))},
        {"scan naming a table that does not exist", damaged(scan + 6, QByteArray(1, '\x77'))},
        {"marker in the middle of the scan", damaged(scan + 40, QByteArray("\xFF\xC4\x00\x02", 4))},
        {"no start of image", damaged(0, QByteArray(2, '\0'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(Load(Write("damaged.jpg", c.File)), PictureError);
    }
}

TEST_F(JpegFiles, StrayBytesBetweenSegmentsAreHarmless) {
    QByteArray file = EncodeJpeg(RgbJpegRecipe(QuarterPicture()));
    file.insert(file.indexOf("\xFF\xDB"), "\x00\x01\x02", 3);
    EXPECT_EQ(RedQuarter(Load(Write("stray.jpg", file))), 0);
}

TEST_F(JpegFiles, ExifOrientationTurnsThePictureUpright) {
    // Where the red top-left quarter of the stored picture ends up, and whether width and height swap.
    struct Case {
        int Orientation;
        int RedQuarter;
        bool Swapped;
    };
    const Case cases[] = {{1, 0, false}, {2, 1, false}, {3, 3, false}, {4, 2, false},
                          {5, 0, true},  {6, 1, true},  {7, 3, true},  {8, 2, true}};
    const QImage source = QuarterPicture();
    for (bool bigEndian : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.Orientation << (bigEndian ? " MM" : " II"));
            JpegRecipe recipe = RgbJpegRecipe(source);
            recipe.App1 = ExifWithOrientation(c.Orientation, bigEndian);
            const QByteArray file = EncodeJpeg(recipe);
            const QImage image = Load(Write("exif.jpg", file));
            EXPECT_EQ(image.size(), c.Swapped ? QSize(32, 64) : QSize(64, 32));
            EXPECT_EQ(RedQuarter(image), c.RedQuarter);
            EXPECT_EQ(image.format(), QImage::Format_RGB32);
        }
}

TEST_F(JpegFiles, CameraFileWithOrientationSixIsTurnedClockwise) {
    QFile file(CorpusFile("jpeg/hopper_orientation_6.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The little-endian orientation value 6 of its Exif segment, patched to 1 to get the stored picture.
    const qsizetype value = bytes.indexOf(QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00", 10));
    ASSERT_GT(value, 0);
    QByteArray stored = bytes;
    stored[value + 8] = 1;
    const QImage upright = Load(CorpusFile("jpeg/hopper_orientation_6.jpg"));
    const QImage original = Load(Write("stored.jpg", stored));
    ASSERT_EQ(upright.size(), QSize(original.height(), original.width()));
    // Turned clockwise, the left column of the stored picture becomes the top row.
    for (int x = 0; x < upright.width(); x += 17)
        for (int y = 0; y < upright.height(); y += 13)
            EXPECT_EQ(upright.pixel(x, y), original.pixel(y, original.height() - 1 - x)) << x << "," << y;
}

TEST(JpegExif, DamagedSegmentsReadAsUnturned) {
    const QByteArray good = ExifWithOrientation(6, false);
    ASSERT_EQ(ExifOrientation(good), 6);
    ASSERT_EQ(ExifOrientation(ExifWithOrientation(8, true)), 8);
    auto patched = [](QByteArray bytes, int offset, std::initializer_list<int> values) {
        for (int value : values)
            bytes[offset++] = static_cast<char>(value);
        return bytes;
    };
    struct Case {
        const char* Name;
        QByteArray Segment;
    };
    // Offsets in the segment: 6 byte order, 8 magic, 10 directory offset, 14 entry count, 16 entry (tag 16, type
    // 18, count 20, value 24).
    const Case cases[] = {
        {"not Exif", QByteArray("http://ns.adobe.com/xap/1.0/")},
        {"empty", QByteArray()},
        {"header only", good.left(6)},
        {"unknown byte order", patched(good, 6, {'I', 'M'})},
        {"wrong magic", patched(good, 8, {43})},
        {"directory past the end", patched(good, 10, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"directory offset wraps", patched(good, 10, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"other tag, more entries than bytes", patched(patched(good, 14, {0xFF, 0xFF}), 16, {0x13})},
        {"cut inside the value", good.left(25)},
        {"value out of range", patched(good, 24, {9})},
        {"value zero", patched(good, 24, {0})},
        {"not a SHORT", patched(good, 18, {4})},
        {"no values", patched(good, 20, {0})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExifOrientation(c.Segment), 1) << c.Name;
}

} // namespace
