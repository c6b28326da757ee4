/*
 * Tests how PDF pages load through LoadPictureFile. Each test writes a generated document into a
 * temporary folder and loads it with a page choice, password or memory limit. It then checks the
 * picture's size at 96 pixels per inch, its pixels against pdftoppm's, or the PictureError it
 * raises. PdfReader, PdfPagePixels, DrawingRenderer and CheckInflatedStreams are also called
 * directly to check page counts, part-by-part drawing of a page too large to hold, and the bound
 * on inflated streams.
 */
#include "AllPixels.h"
#include "DrawingRenderer.h"
#include "PdfInflation.h"
#include "PdfPagePixels.h"
#include "PdfReader.h"
#include "PictureFile.h"
#include "PictureTestSupport.h"
#include "TestPdfs.h"

#include <QTemporaryDir>

namespace {

// 2^40 bytes is one TiB, more than any of these pages asks for.
constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

// The mean difference of all colour channels over the area both images cover, in levels.
double MeanDifference(const QImage& a, const QImage& b) {
    // Only the overlap is compared, so images that differ in size by a pixel are still judged by
    // their shared part.
    const int width = std::min(a.width(), b.width()), height = std::min(a.height(), b.height());
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // For example, if every pixel is one level off in one channel, the mean is 1/3.
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // With no overlap the result is 255, the largest possible difference, so any threshold check
    // fails.
    return width * height == 0 ? 255 : sum / (3.0 * width * height);
}

int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

class PdfPages : public ::testing::Test {
protected:
    // Every call with the default name overwrites the same page.pdf. A failed write is only an
    // expectation failure, and the path is returned regardless.
    QString Saved(const QByteArray& pdf, const QString& name = QStringLiteral("page.pdf")) {
        const QString path = Dir.filePath(name);
        EXPECT_TRUE(WriteTestFile(path, pdf));
        return path;
    }

    QTemporaryDir Dir;
};

// Each page as a viewer shows it: its size, and its pixels as pdftoppm draws them at 96 pixels per inch.
TEST_F(PdfPages, APageLoadsAtItsSizeAsPdftoppmDrawsIt) {
    // 200 x 150 points at 96/72 pixels per point is 266.7 x 200, rounded to 267 x 200. Rotations
    // of 90 and 270 swap the sides, and a crop box of 180 x 120 points replaces the media box as
    // the page's size, giving 240 x 160 pixels.
    const struct {
        const char* What;
        TestPdfPage Page;
        QSizeF Points;
        QSize Pixels;
    } cases[] = {
        {"lines and text", {{0, 0, 200, 150}, {}, 0, LinesAndText()}, {200, 150}, {267, 200}},
        {"turned a quarter", {{0, 0, 200, 150}, {}, 90, LinesAndText()}, {150, 200}, {200, 267}},
        {"turned upside down", {{0, 0, 200, 150}, {}, 180, LinesAndText()}, {200, 150}, {267, 200}},
        {"a crop box inside the media box",
         {{0, 0, 300, 300}, QRectF(10, 15, 180, 120), 0, LinesAndText()},
         {180, 120},
         {240, 160}},
        {"a crop box, turned",
         {{0, 0, 300, 300}, QRectF(10, 15, 180, 120), 270, LinesAndText()},
         {120, 180},
         {160, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray pdf = HandMadePdf({c.Page});
        // The file is saved with an upper-case extension, and it must load under that name too.
        const LoadedPicture picture = LoadPictureFile(Saved(pdf, QStringLiteral("page.PDF")), NoLimit);
        const QImage pixels = AllPixels(picture);
        EXPECT_EQ(picture.Size(), c.Pixels);
        EXPECT_EQ(pixels.size(), c.Pixels);
        EXPECT_EQ(pixels.format(), QImage::Format_RGB32);
        // TrueSize is in points, the shown size after cropping and rotation, while Size() is in
        // pixels.
        EXPECT_EQ(picture.TrueSize, c.Points);
        ASSERT_NE(picture.Drawing, nullptr);
        // The Drawing carries the whole document's bytes and the page index, which is zero-based.
        EXPECT_EQ(picture.Drawing->Pdf, pdf);
        EXPECT_EQ(picture.Drawing->PageIndex, 0);
        EXPECT_EQ(picture.Drawing->PageSize, c.Points);
        const QImage reference = PdftoppmPage(pdf, 1, 96);
        ASSERT_FALSE(reference.isNull());
        EXPECT_LT(MeanDifference(pixels, reference), 1.5);
        EXPECT_GT(DarkPixels(pixels), 1000) << "the black rectangle is drawn";
    }
}

TEST_F(PdfPages, TheChosenPageOfSeveral) {
    const QString path = Saved(HandMadePdf({{{0, 0, 100, 100}, {}, 0, LinesAndText()},
                                            {{0, 0, 300, 150}, {}, 0, LinesAndText()},
                                            {{0, 0, 72, 144}, {}, 0, {}}}));
    // PdfReader works on the bytes read under the limit and numbers pages from 0, so PageSize(1)
    // is the second page.
    const PdfReader reader(ReadPictureBytes(path, NoLimit));
    EXPECT_EQ(reader.PageCount(), 3);
    EXPECT_EQ(reader.PageSize(1), QSizeF(300, 150));
    const LoadedPicture second = LoadPictureFile(path, PageChoice{1, {}}, NoLimit);
    // 300 x 150 points at 4/3 pixels a point is 400 x 200.
    EXPECT_EQ(second.Size(), QSize(400, 200));
    EXPECT_EQ(second.Drawing->PageIndex, 1);
    // The first page's 100 points become 133.3 pixels, rounded to 133.
    EXPECT_EQ(LoadPictureFile(path, NoLimit).Size(), QSize(133, 133)) << "the first page unless asked";
    EXPECT_EQ(LoadPictureFile(path, PageChoice{2, {}}, NoLimit).TrueSize, QSizeF(72, 144));
    // Page indices run from 0 to 2, so 3 and -1 are both outside.
    EXPECT_THROW(LoadPictureFile(path, PageChoice{3, {}}, NoLimit), PictureError);
    EXPECT_THROW(LoadPictureFile(path, PageChoice{-1, {}}, NoLimit), PictureError);
}

TEST_F(PdfPages, AnEncryptedDocumentOpensWithItsPasswordOnly) {
    const QByteArray encrypted = EncryptedPdf(HandMadePdf({{{0, 0, 144, 72}, {}, 0, LinesAndText()}}), "secret");
    // EncryptedPdf comes back empty when qpdf could not encrypt, and the test then stops here.
    ASSERT_FALSE(encrypted.isEmpty()) << "qpdf did not encrypt";
    const QString path = Saved(encrypted);
    // Neither a missing nor a wrong password gives a picture; PdfPasswordError is thrown for both.
    EXPECT_THROW(LoadPictureFile(path, NoLimit), PdfPasswordError);
    EXPECT_THROW(LoadPictureFile(path, PageChoice{0, "wrong"}, NoLimit), PdfPasswordError);
    const LoadedPicture picture = LoadPictureFile(path, PageChoice{0, "secret"}, NoLimit);
    EXPECT_EQ(picture.Size(), QSize(192, 96));
    // The Drawing holds the password that opened the document.
    EXPECT_EQ(picture.Drawing->Password, "secret");
    EXPECT_GT(DarkPixels(AllPixels(picture)), 500);
}

// Refusals, each a PictureError: nothing is drawn beyond the memory bound or the time allowed.
TEST_F(PdfPages, DamagedOrAbsurdDocumentsAreRefused) {
    const QByteArray good = HandMadePdf({{{0, 0, 200, 150}, {}, 0, LinesAndText()}});
    // Every case uses NoLimit, so each one is refused for its content, not its size.
    const struct {
        const char* What;
        QByteArray Pdf;
        std::int64_t Limit;
    } cases[] = {
        {"not a PDF", "%PDF-1.4\nnothing here", NoLimit},
        {"cut after its header", good.left(20), NoLimit},
        {"no pages", HandMadePdf({}), NoLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_THROW(LoadPictureFile(Saved(c.Pdf), c.Limit), PictureError);
    }
    const PdfReader reader(good);
    // Render's last argument is the time allowed, and zero milliseconds leaves no time to draw.
    EXPECT_TRUE(reader.Render(0, 96, 96, QRect(0, 0, 100, 100), std::chrono::milliseconds(0)).isNull())
        << "a page not drawn in its time is no picture";
}

// A page 200 inches wide would be 1.4 GB of pixels at 96 per inch: it loads within 64 MB, drawn by the part asked.
TEST_F(PdfPages, AHugePageIsDrawnByThePartAsked) {
    // A black square an inch wide, 100 inches from the top-left corner: pixels 9600 to 9696.
    const QByteArray pdf = HandMadePdf({{{0, 0, 14400, 14400}, {}, 0, "0 g 7200 7128 72 72 re f"}});
    constexpr std::int64_t Limit = std::int64_t{64} << 20;
    // 14400 points is 200 inches, which is 19200 pixels a side at 96 per inch.
    const LoadedPicture picture = LoadPictureFile(Saved(pdf), Limit);
    ASSERT_EQ(picture.Size(), QSize(19200, 19200));
    ASSERT_NE(picture.Drawing, nullptr);
    auto* page = dynamic_cast<PdfPagePixels*>(picture.Held.get());
    ASSERT_NE(page, nullptr);
    // Drawn at 1/64, the whole page is 19200 / 64 = 300 pixels a side, 360,000 bytes at four a
    // pixel, which is the most HeldBytes may show here.
    EXPECT_EQ(page->ReducedDenominator(), 64);
    EXPECT_LE(page->HeldBytes(), 300 * 300 * 4);

    // The asked part, 9550 to 9649, holds the square's first 50 pixels, 9600 to 9649, at offsets
    // 50 to 99, so 50 x 50 pixels are dark.
    const QImage corner = page->Pixels(QRect(9550, 9550, 100, 100));
    ASSERT_EQ(corner.size(), QSize(100, 100));
    EXPECT_EQ(corner.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(corner.pixel(60, 60), qRgb(0, 0, 0));
    EXPECT_EQ(DarkPixels(corner), 50 * 50);
    // Drawing a part at full size may raise what is held, but the test requires it to stay within
    // the 64 MiB limit.
    EXPECT_LE(page->HeldBytes(), Limit);

    // Asking for the whole page at 300 x 300 is the same 1/64 reduction, and the returned area is
    // given in those reduced pixels.
    const ScaledPixels whole = page->Reduced(QRect(QPoint(0, 0), picture.Size()), QSize(300, 300));
    ASSERT_FALSE(whole.Image.isNull());
    EXPECT_EQ(whole.Area, QRectF(0, 0, 300, 300));
    EXPECT_EQ(qGray(whole.Image.pixel(151, 151)), 0) << "the square at 1/64: pixels 150 to 151";
    // The whole page at full size, 19200 x 19200 x 4 bytes or about 1.47 GB, exceeds the 64 MiB
    // limit, so Pixels gives a null image.
    EXPECT_TRUE(page->Pixels(QRect(QPoint(0, 0), picture.Size())).isNull()) << "beyond the memory limit";
}

// A content stream of some 64 KB that inflates to an array of 32 million numbers: Poppler would hold it in about a
// gigabyte. With a memory limit of 256 MB it is refused before Poppler reads it, and a deflated page of the usual
// kind still loads.
TEST_F(PdfPages, AStreamInflatingBeyondTheMemoryLimitIsRefused) {
    constexpr std::int64_t Limit = std::int64_t{256} << 20;
    // 32 << 20 is 33,554,432 copies of "0 ", 64 MiB of content, which deflates to under 1 MiB.
    const QByteArray bomb = DeflatedPdf(
        {{0, 0, 200, 150}, {}, 0, "0 g [" + QByteArray("0 ").repeated(32 << 20) + "] pop 20 20 100 60 re f"});
    ASSERT_LT(bomb.size(), 1 << 20);
    // The last argument bounds the inflated bytes: 64 MiB of content passes a bound of 80 MiB but
    // not one of 16 MiB, while the usual page's content fits in 1024 bytes.
    EXPECT_THROW(CheckInflatedStreams(bomb, {}, 0, 16 << 20), PictureError);
    EXPECT_NO_THROW(CheckInflatedStreams(bomb, {}, 0, 80 << 20));
    // Loading under the 256 MiB limit refuses the document, although its inflated content is only
    // a quarter of that limit.
    EXPECT_THROW(LoadPictureFile(Saved(bomb), Limit), PictureError);
    const QByteArray usual = DeflatedPdf({{0, 0, 200, 150}, {}, 0, LinesAndText()});
    EXPECT_NO_THROW(CheckInflatedStreams(usual, {}, 0, 1024));
    EXPECT_GT(DarkPixels(AllPixels(LoadPictureFile(Saved(usual), Limit))), 1000);
}

TEST_F(PdfPages, OnlyThePageShownIsDrawnOfAHundredThousand) {
    // ManyPagesPdf repeats the 144-point page, and the last index, 99999, is the one asked for.
    const QString path = Saved(ManyPagesPdf(100000, {{0, 0, 144, 144}, {}, 0, LinesAndText()}));
    const LoadedPicture picture = LoadPictureFile(path, PageChoice{99999, {}}, NoLimit);
    // 144 points at 4/3 pixels a point is 192 pixels.
    EXPECT_EQ(picture.Size(), QSize(192, 192));
    // The Drawing carries the whole document, all 100000 pages, not just the page shown.
    EXPECT_EQ(PdfReader(picture.Drawing->Pdf).PageCount(), 100000);
}

// A part of the page drawn at four times the picture's pixels is what pdftoppm draws at 384 pixels per inch.
TEST_F(PdfPages, APartIsDrawnFromTheVectorsAtTheSizeShown) {
    // 80 x 60 points load as 107 x 80 pixels (106.7 rounded).
    const QByteArray pdf = QtWrittenPdf(QSizeF(80, 60));
    const LoadedPicture picture = LoadPictureFile(Saved(pdf), NoLimit);
    const DrawingRenderer view(*picture.Drawing, picture.Size());
    const QRect area(20, 30, 60, 40);
    // The area runs from (20, 30) to (80, 70) in picture pixels and is drawn four times larger,
    // 240 x 160 pixels. That is the same region pdftoppm draws at 4 x 96 = 384 per inch, starting
    // at (80, 120).
    const QImage part = view.Render(area, area.size() * 4, std::chrono::seconds(60));
    ASSERT_EQ(part.size(), area.size() * 4);
    const QImage reference = PdftoppmPage(pdf, 1, 384, QRect(area.topLeft() * 4, area.size() * 4));
    ASSERT_FALSE(reference.isNull());
    EXPECT_LT(MeanDifference(part, reference), 2.0);
    // Beyond the page the paper is white.
    const QImage beyond = view.Render(QRect(-10, -10, 20, 20), QSize(80, 80), std::chrono::seconds(60));
    ASSERT_EQ(beyond.size(), QSize(80, 80));
    EXPECT_EQ(beyond.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_LT(MeanDifference(beyond.copy(40, 40, 40, 40), PdftoppmPage(pdf, 1, 384, QRect(0, 0, 40, 40))), 2.0);
}

} // namespace
