#include "FormatBuilders.h"
#include "PictureFile.h"
#include "PictureTestSupport.h"

#include <QFile>
#include <QTransform>
#include <cmath>

namespace {

constexpr std::int64_t NoLimit = std::int64_t{1} << 40;
constexpr std::int64_t OneGiB = std::int64_t{1} << 30;
const std::string TooLarge = "the picture is too large for the memory limit";

// 64 x 32: red and green above, half-transparent blue and nothing below.
QImage Quarters() {
    QImage image(64, 32, QImage::Format_ARGB32);
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255, 128), QColor(0, 0, 0, 0)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, colours[(y >= 16) * 2 + (x >= 32)]);
    return image;
}

QImage Opaque(const QImage& image) {
    return OverWhite(image).convertToFormat(QImage::Format_RGB888);
}

QByteArray RowsOf(const QImage& rgb888) {
    QByteArray bytes;
    for (int y = 0; y < rgb888.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgb888.constScanLine(y)), rgb888.width() * 3);
    return bytes;
}

QByteArray CommittedFile(const char* name) {
    QFile file(QStringLiteral(PICTURE_FILES_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The largest channel difference at the middle of each quarter, where lossy codecs keep flat colour exact enough.
int MiddlesDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int qy = 1; qy < 4; qy += 2)
        for (int qx = 1; qx < 4; qx += 2) {
            const QColor p = a.pixelColor(a.width() * qx / 4, a.height() * qy / 4);
            const QColor q = b.pixelColor(b.width() * qx / 4, b.height() * qy / 4);
            worst = std::max(
                {worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
        }
    return worst;
}

struct FormatCase {
    QString Name;
    QByteArray Bytes;
    QImage Expected;
    int Tolerance; // 0 to 1: every pixel; more: the middles of the quarters (lossy codecs)
};

std::vector<FormatCase> FormatCases() {
    const QImage quarters = Quarters();
    const QImage paper = OverWhite(quarters);
    // The GIF's first frame: red on the left, transparent on the right; its second frame is blue.
    QImage gifFirst(8, 8, QImage::Format_RGB32);
    gifFirst.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            gifFirst.setPixel(x, y, qRgb(255, 0, 0));
    // CMYK inks red, black, paper and blue.
    QImage inks(4, 1, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x)
        inks.setPixel(x, 0, std::array{qRgb(255, 0, 0), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 255)}[x]);
    const QByteArray cmyk("\x00\xFF\xFF\x00"
                          "\x00\x00\x00\xFF"
                          "\x00\x00\x00\x00"
                          "\xFF\xFF\x00\x00",
                          16);
    return {
        {"quarters.PNG", QtWritten(quarters, "png"), paper, 1},
        {"quarters.Tif", QtWritten(quarters, "tiff"), paper, 1},
        {"quarters.webp", QtWritten(quarters, "webp", 100), paper, 1},
        {"lossy.WebP", QtWritten(quarters, "webp", 90), paper, 12},
        {"two-frames.GIF", CommittedFile("two-frames.gif"), gifFirst, 0},
        {"inks.tiff", MakeTiff(4, 1, 5, {8, 8, 8, 8}, cmyk), inks, 0},
        {"quarters.HEIC", HeifEncoded(quarters), paper, 12},
        {"opaque.heif", HeifEncoded(paper), paper, 12},
    };
}

class PictureFormats : public PictureFileFixture {};

TEST_F(PictureFormats, EachFormatLoadsItsFirstPictureOverWhite) {
    for (const FormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.Name.toStdString());
        ASSERT_FALSE(c.Bytes.isEmpty());
        const QString path = Write(c.Name, c.Bytes);
        const QImage image = LoadPictureFile(path, NoLimit).Image;
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        ASSERT_EQ(image.size(), c.Expected.size());
        EXPECT_LE(c.Tolerance <= 1 ? MaxChannelDifference(image, c.Expected) : MiddlesDifference(image, c.Expected),
                  c.Tolerance);
    }
}

TEST_F(PictureFormats, TheBoundIsTheBitmapOfThePicture) {
    QImage flat(200, 100, QImage::Format_RGB32);
    flat.fill(QColor(90, 120, 150));
    const std::pair<QString, QByteArray> files[] = {
        {"flat.png", QtWritten(flat, "png")},
        {"flat.tif", QtWritten(flat, "tiff", -1, 1)},
        {"deep.tif", MakeTiff(200, 100, 1, {12}, QByteArray(200 * 100 * 3 / 2, '\x40'))},
        {"flat.webp", QtWritten(flat, "webp")},
        {"flat.heic", HeifEncoded(flat)},
        {"flat.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'/>"},
    };
    constexpr std::int64_t Bitmap = 200 * 100 * 4;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_LT(bytes.size(), Bitmap / 2);
        const QString path = Write(name, bytes);
        EXPECT_EQ(LoadPictureFile(path, Bitmap).Image.size(), flat.size());
        EXPECT_THROW(LoadPictureFile(path, Bitmap - 1), PictureError);
    }
}

TEST_F(PictureFormats, CutFilesFail) {
    std::vector<FormatCase> cases = FormatCases();
    // The directory first, so that the cut falls in the pixels.
    cases.push_back({"strips.tif", MakeTiff(64, 32, 2, {8, 8, 8}, RowsOf(Opaque(Quarters()))), {}, 0});
    cases.push_back({"drawing.svg",
                     "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='5' height='5'/></svg>",
                     {},
                     0});
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        // The files the table above does not load whole.
        if (c.Expected.isNull()) {
            EXPECT_NO_THROW(LoadPictureFile(Write("whole-" + c.Name, c.Bytes), NoLimit));
        }
        for (qsizetype size : {c.Bytes.size() / 3, c.Bytes.size() / 2})
            EXPECT_THROW(LoadPictureFile(Write(c.Name, c.Bytes.left(size)), NoLimit), PictureError) << size;
    }
}

TEST_F(PictureFormats, HugeHeadersAreRefusedBeforeDecoding) {
    const QImage pixel(1, 1, QImage::Format_RGB32);
    const QByteArray png = QtWritten(pixel, "png");
    struct Case {
        const char* Name;
        QByteArray Huge;  // claims 100000 x 100000 (40 GB)
        QByteArray Small; // the same file claiming a size it can have
    };
    const QByteArray webp = QtWritten(pixel, "webp", 100);
    // An animated WebP: Qt's reader allocates the canvas as it reads the header, so Qt's allocation limit, set from
    // the memory limit, is what refuses it (and libwebp refuses 2^32 pixels or more itself).
    for (std::uint32_t side : {100000u, 60000u}) {
        EXPECT_THROW(LoadPictureFile(Write("huge.webp", MakeExtendedWebp(webp, side, side, true)), OneGiB),
                     PictureError);
    }
    EXPECT_EQ(LoadPictureFile(Write("small.webp", MakeExtendedWebp(webp, 2, 2, true)), OneGiB).Image.size(),
              QSize(2, 2));
    const Case cases[] = {
        {"huge.png", PngClaiming(png, 100000, 100000), PngClaiming(png, 1, 1)},
        {"huge.tif", MakeTiff(100000, 100000, 2, {8, 8, 8}, QByteArray(3, '\x40')),
         MakeTiff(1, 1, 2, {8, 8, 8}, QByteArray(3, '\x40'))},
        {"huge.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='100000'/>",
         "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LoadPictureFile(Write(QStringLiteral("small-") + c.Name, c.Small), OneGiB).Image.size(),
                  QSize(c.Small.contains("svg") ? 2 : 1, c.Small.contains("svg") ? 2 : 1));
        try {
            LoadPictureFile(Write(c.Name, c.Huge), OneGiB);
            ADD_FAILURE() << "loaded";
        } catch (const PictureError& e) {
            EXPECT_EQ(e.what(), TooLarge);
        }
    }
}

// An animated file of 140 bytes whose canvas is 16384 x 16384 (1 GiB of bitmap): refused from its header under a
// smaller bound, and one whose canvas fits loaded within a fifth more than the bound: Qt paints the frames on a copy
// of its canvas, so the canvas counts twice.
TEST_F(PictureFormats, AnimatedWebpCanvasesAreHeldToTheBound) {
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(QColor(10, 20, 30, 128));
    const QByteArray webp = QtWritten(pixel, "webp", 100);
    constexpr std::int64_t Bound = std::int64_t{64} << 20;
    {
        const QByteArray bomb = MakeExtendedWebp(webp, 16384, 16384, true);
        ASSERT_LT(bomb.size(), 200);
        const QString path = Write("bomb.webp", bomb);
        const PeakMemoryGrowth peak;
        try {
            LoadPictureFile(path, Bound);
            ADD_FAILURE() << "loaded";
        } catch (const PictureError& e) {
            EXPECT_EQ(e.what(), TooLarge);
        }
        EXPECT_LT(peak.Bytes(), std::int64_t{4} << 20);
    }
    constexpr int Side = 2800; // 30 MiB of bitmap, twice
    EXPECT_THROW(LoadPictureFile(Write("wide.webp", MakeExtendedWebp(webp, 4000, 4000, true)), Bound), PictureError);
    const QString path = Write("canvas.webp", MakeExtendedWebp(webp, Side, Side, true));
    const PeakMemoryGrowth peak;
    const QImage image = LoadPictureFile(path, Bound).Image;
    EXPECT_EQ(image.size(), QSize(Side, Side));
    EXPECT_EQ(image.pixel(Side - 1, Side - 1), qRgb(255, 255, 255));
    EXPECT_LT(peak.Bytes(), Bound * 6 / 5 + (std::int64_t{4} << 20));
}

// 16-bit grey levels 0, 64, 128, ... opaque and at alpha 40000, composited over white and rounded to 8 bits once.
TEST_F(PictureFormats, SixteenBitSamplesAreRoundedOnce) {
    constexpr int Width = 1024, Alpha = 40000;
    QImage gradient(Width, 2, QImage::Format_RGBA64);
    for (int x = 0; x < Width; ++x) {
        const auto level = static_cast<quint16>(x * 64);
        gradient.setPixelColor(x, 0, QColor::fromRgba64(level, level, level, 65535));
        gradient.setPixelColor(x, 1, QColor::fromRgba64(level, level, level, Alpha));
    }
    for (const char* format : {"png", "tiff"}) {
        SCOPED_TRACE(format);
        const QImage image =
            LoadPictureFile(Write(QStringLiteral("gradient.") + format, QtWritten(gradient, format)), NoLimit).Image;
        ASSERT_EQ(image.size(), gradient.size());
        int wrong = 0;
        for (int x = 0; x < Width; ++x) {
            const double level = x * 64.0;
            const double over = (level * Alpha + 65535.0 * (65535 - Alpha)) / 65535;
            wrong += qRed(image.pixel(x, 0)) != std::lround(level / 257);
            wrong += qRed(image.pixel(x, 1)) != std::lround(over / 257);
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(PictureFormats, ExifOrientationTurnsThePicture) {
    const QImage quarters = Quarters();
    const QImage paper = OverWhite(quarters);
    const QImage rgb = Opaque(quarters);
    constexpr std::uint16_t OrientationTag = 274, Short = 3;
    struct Case {
        QString Name;
        QByteArray Bytes;
        QTransform Turn;
        int Tolerance;
    };
    const Case cases[] = {
        {"six.png", WithPngChunk(QtWritten(quarters, "png"), "eXIf", TiffExifWithOrientation(6)),
         QTransform().rotate(90), 1},
        {"eight.webp", MakeExtendedWebp(QtWritten(quarters, "webp", 100), 64, 32, false, TiffExifWithOrientation(8)),
         QTransform().rotate(270), 1},
        {"three.tif", MakeTiff(64, 32, 2, {8, 8, 8}, RowsOf(rgb), {{OrientationTag, Short, {3}}}),
         QTransform().rotate(180), 1},
        {"six.heic", HeifEncoded(quarters, 6), QTransform().rotate(90), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        ASSERT_FALSE(c.Bytes.isEmpty());
        const QImage image = LoadPictureFile(Write(c.Name, c.Bytes), NoLimit).Image;
        const QImage expected = paper.transformed(c.Turn);
        ASSERT_EQ(image.size(), expected.size());
        EXPECT_LE(c.Tolerance <= 1 ? MaxChannelDifference(image, expected) : MiddlesDifference(image, expected),
                  c.Tolerance);
    }
}

// SVG has no pixels of its own: its size at 96 pixels per inch.
TEST_F(PictureFormats, SvgRendersAtNinetySixPixelsPerInch) {
    const QString svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' %1>%2</svg>");
    struct Case {
        const char* Name;
        QString Attributes;
        QString Content;
        QSize Size;
        QPoint Ink;   // a pixel the content covers (blue)
        QPoint Paper; // a pixel it does not (white)
    };
    const Case cases[] = {
        // 50 x 100 mm over a viewBox of 10 x 20: the left half of the viewBox is blue.
        {"mm-viewbox.svg",
         "width='50mm' height='100mm' viewBox='0 0 10 20'",
         "<rect width='5' height='20'/>",
         {189, 378},
         {90, 189},
         {99, 189}},
        // 20 x 10 mm without a viewBox: user units are pixels, so a rect of 10 mm covers the left half exactly.
        {"mm.svg",
         "width='20mm' height='10mm'",
         "<rect width='37.795' height='37.795'/>",
         {76, 38},
         {36, 19},
         {39, 19}},
        {"viewbox.SVG", "viewBox='0 0 300 150'", "<circle cx='150' cy='75' r='50'/>", {300, 150}, {150, 75}, {10, 10}},
        {"inches.svg", "width='2in' viewBox='0 0 4 1'", "<rect width='1' height='1'/>", {192, 48}, {20, 24}, {60, 24}},
        {"relative.svg",
         "width='100%' height='80%' viewBox='0 0 40 30'",
         "<rect x='20' width='20' height='30'/>",
         {40, 30},
         {30, 15},
         {10, 15}},
        {"points.svg", "width='72pt' height='1pc'", "<rect width='96' height='8'/>", {96, 16}, {48, 4}, {48, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray file = svg.arg(c.Attributes, QString(c.Content).replace("/>", " fill='blue'/>")).toUtf8();
        const QImage image = LoadPictureFile(Write(c.Name, file), NoLimit).Image;
        ASSERT_EQ(image.size(), c.Size);
        EXPECT_EQ(image.pixel(c.Ink), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(c.Paper), qRgb(255, 255, 255));
    }
    for (const char* bad : {"<svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>",
                            "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='0'/>", "<html/>", "svg"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(LoadPictureFile(Write("bad.svg", bad), NoLimit), PictureError);
    }
}

} // namespace
