#include "PictureFile.h"
#include "PictureTestSupport.h"
#include "SvgDecoder.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QUrl>
#include <cstdlib>

namespace {

constexpr std::int64_t NoLimit = std::int64_t{1} << 40;
constexpr int ConvertDeadlineMs = 60000;

// The mean difference of all colour channels between two images of the same size, in levels.
double MeanChannelDifference(const QImage& a, const QImage& b) {
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < first.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x)
            sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
                   std::abs(qBlue(p[x]) - qBlue(q[x]));
    }
    return sum / (3.0 * first.width() * first.height());
}

// The desktop's own drawing of the file at 96 pixels per inch over white; a null image when it refuses the file.
QImage RsvgConvert(const QString& svg, const QString& png) {
    QProcess convert;
    convert.start(QStringLiteral(RSVG_CONVERT),
                  {QStringLiteral("-d"), QStringLiteral("96"), QStringLiteral("-p"), QStringLiteral("96"),
                   QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"), png, svg});
    if (!convert.waitForFinished(ConvertDeadlineMs)) {
        convert.kill();
        convert.waitForFinished(ConvertDeadlineMs);
        ADD_FAILURE() << "rsvg-convert did not finish";
        return {};
    }
    if (convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0) return {};
    return QImage(png);
}

// resvg's test suite, files nobody here wrote: each as the desktop's converter draws it, or refused where it refuses.
TEST(SvgCorpus, EveryFileAsRsvgConvertDrawsIt) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("reference.png"));
    // Neither an absolute size nor a viewBox: the converter falls back to the drawing's extent, the program refuses.
    const QString withoutSize = CorpusFile(QStringLiteral("formats/svg/tests/structure/svg/negative-size.svg"));
    EXPECT_THROW(LoadPictureFile(withoutSize, NoLimit), PictureError);
    int drawn = 0, refused = 0;
    double worst = 0, total = 0;
    QDirIterator it(CorpusFile(QStringLiteral("formats/svg/tests")), {QStringLiteral("*.svg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == withoutSize) continue;
        SCOPED_TRACE(path.toStdString());
        const QImage reference = RsvgConvert(path, png);
        if (reference.isNull()) {
            EXPECT_THROW(LoadPictureFile(path, NoLimit), PictureError);
            ++refused;
            continue;
        }
        QImage image;
        try {
            image = LoadPictureFile(path, NoLimit).Image;
        } catch (const PictureError& error) {
            ADD_FAILURE() << "refused: " << error.what();
            continue;
        }
        ASSERT_EQ(image.size(), reference.size());
        const double difference = MeanChannelDifference(image, reference);
        EXPECT_LE(difference, 0.01);
        worst = std::max(worst, difference);
        total += difference;
        ++drawn;
    }
    std::printf("SVG corpus: %d drawn, mean difference %.4f levels per file (worst %.4f), %d refused\n", drawn,
                drawn ? total / drawn : 0.0, worst, refused);
    EXPECT_GE(drawn, 100);
    // One file the converter itself refuses: a clip path with a singular transform.
    EXPECT_LE(refused, 1);
}

class SvgFiles : public PictureFileFixture {
protected:
    // A 10 x 10 red square as a PNG file.
    void WriteRedSquare(const QString& name) {
        QImage square(10, 10, QImage::Format_RGB32);
        square.fill(Qt::red);
        ASSERT_TRUE(QDir(Dir.path()).mkpath(QFileInfo(Dir.filePath(name)).path()));
        ASSERT_TRUE(square.save(Dir.filePath(name), "PNG"));
    }
};

// A picture from the web must not put the user's own files into the poster: only files in the SVG's folder or
// below it are drawn.
TEST_F(SvgFiles, DrawsOnlyFilesInItsOwnFolder) {
    WriteRedSquare(QStringLiteral("outside.png"));
    WriteRedSquare(QStringLiteral("drawing/beside.png"));
    WriteRedSquare(QStringLiteral("drawing/below/deep.png"));
    const QString outside = Dir.filePath(QStringLiteral("outside.png"));
    ASSERT_TRUE(QFile::link(outside, Dir.filePath(QStringLiteral("drawing/link.png"))));
    struct Case {
        QString Name;
        bool Drawn;
    };
    const Case cases[] = {
        {outside, false},
        {QUrl::fromLocalFile(outside).toString(), false},
        {QStringLiteral("../outside.png"), false},
        {QStringLiteral("below/../../outside.png"), false},
        {QStringLiteral("link.png"), false}, // a link in the folder to a file outside it
        {QStringLiteral("beside.png"), true},
        {QStringLiteral("below/deep.png"), true},
    };
    QString images;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        images += QStringLiteral("<image x='%1' width='10' height='10' href='%2'/>")
                      .arg(10 * i)
                      .arg(cases[i].Name.toHtmlEscaped());
    const QByteArray svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='10'>%2</svg>")
                               .arg(10 * std::size(cases))
                               .arg(images)
                               .toUtf8();
    const QImage image = LoadPictureFile(Write(QStringLiteral("drawing/picture.svg"), svg), NoLimit).Image;
    ASSERT_EQ(image.size(), QSize(10 * int(std::size(cases)), 10));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name.toStdString());
        EXPECT_EQ(image.pixel(10 * int(i) + 5, 5), cases[i].Drawn ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
    }
    // Without its path, as the fuzzer gives it, the same file draws no file at all.
    const QImage alone = RenderSvg(svg, QString(), NoLimit).Image;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(alone.pixel(10 * int(i) + 5, 5), qRgb(255, 255, 255));
}

// Entities that expand to a billion characters: refused by the XML parser's limits, not expanded.
TEST_F(SvgFiles, BillionLaughsIsRefused) {
    QByteArray svg = "<?xml version='1.0'?>\n<!DOCTYPE svg [\n<!ENTITY lol0 'lol'>\n";
    for (int level = 1; level <= 9; ++level) {
        svg += "<!ENTITY lol" + QByteArray::number(level) + " '";
        for (int i = 0; i < 10; ++i)
            svg += "&lol" + QByteArray::number(level - 1) + ";";
        svg += "'>\n";
    }
    svg += "]>\n<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><text>&lol9;</text></svg>\n";
    EXPECT_THROW(LoadPictureFile(Write(QStringLiteral("laughs.svg"), svg), NoLimit), PictureError);
}

// The bitmap's size is checked against the memory limit before anything is drawn.
TEST_F(SvgFiles, SizeOverTheMemoryLimitIsRefused) {
    const std::int64_t limit = 4 * 500 * 500;
    const QString svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'/>");
    EXPECT_EQ(LoadPictureFile(Write(QStringLiteral("fits.svg"), svg.arg(500).arg(500).toUtf8()), limit).Image.size(),
              QSize(500, 500));
    for (const QString& size : {svg.arg(501).arg(500), svg.arg(1e9).arg(1e9), svg.arg("1e300in").arg("1e300in")}) {
        SCOPED_TRACE(size.toStdString());
        EXPECT_THROW(LoadPictureFile(Write(QStringLiteral("large.svg"), size.toUtf8()), limit), PictureError);
    }
}

// The drawing that comes beside the bitmap is bounded by the memory limit too: here a noise picture beside the SVG,
// which the drawing embeds at its own 1000 x 1000 pixels, while the bitmap fits.
TEST_F(SvgFiles, DrawingOverTheMemoryLimitIsRefused) {
    QImage noise(1000, 1000, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        QRandomGenerator(y).fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width());
    ASSERT_TRUE(noise.save(Dir.filePath(QStringLiteral("noise.png")), "PNG"));
    const QString svg = Write(QStringLiteral("noisy.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='500' "
                                                           "height='500'><image width='500' height='500' "
                                                           "href='noise.png'/></svg>");
    const LoadedPicture loaded = LoadPictureFile(svg, std::int64_t{64} << 20);
    ASSERT_TRUE(loaded.Drawing);
    EXPECT_GT(loaded.Drawing->Pdf.size(), 4 * 500 * 500);
    EXPECT_THROW(LoadPictureFile(svg, 4 * 500 * 500), PictureError);
}

// Cairo's surfaces end at 32767 pixels a side; a longer picture is still drawn whole.
TEST_F(SvgFiles, LongerThanCairosSurfacesIsDrawnWhole) {
    for (const QSize size : {QSize(40000, 4), QSize(4, 40000)}) {
        SCOPED_TRACE(std::to_string(size.width()));
        const QByteArray svg = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                                              "<rect x='%3' y='%4' width='%1' height='%2' fill='blue'/></svg>")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(size.width() / 2)
                                   .arg(size.height() / 2)
                                   .toUtf8();
        const QImage image = LoadPictureFile(Write(QStringLiteral("long.svg"), svg), NoLimit).Image;
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(size.width() / 2 - 1, size.height() / 2 - 1), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(size.width() / 2, size.height() / 2), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(size.width() - 1, size.height() - 1), qRgb(0, 0, 255));
    }
}

} // namespace
