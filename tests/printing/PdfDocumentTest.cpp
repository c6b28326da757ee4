#include "PdfDocument.h"
#include "Bitmap.h"
#include "ImageDifference.h"
#include "PngFiles.h"
#include "SpoolerOutput.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <span>

namespace {

int ExitCode(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Each share of the bitmap on a page of its own, scale times its size, on A4 at 300 dpi, into pdf.
void PrintShares(const QString& pdf, const Bitmap& bitmap, std::span<const TRect> shares, int scale) {
    const PdfPageSetup a4{595, 842, 300, 300, 0, 0};
    PdfDocument document(a4, [&](const QString& path, const SendingReport&) { QFile::copy(path, pdf); });
    for (const TRect& share : shares) {
        if (&share != shares.data()) document.NewPage();
        document.PageCanvas().CopyRect({100, 100, 100 + scale * share.Width(), 100 + scale * share.Height()}, bitmap,
                                       share, TScaleMode::smSmooth);
    }
    document.EndDoc();
}

TEST(PdfDocument, APicturesSharesGoInAsTheirOwnPixelsInAFileThatReadersAccept) {
    QTemporaryDir folder;
    const QString pdf = folder.filePath("poster.pdf");
    Bitmap bitmap;
    bitmap.Assign(GrainyPicture(517, 389));
    // Two sheets side by side, and one share a single pixel wide.
    const TRect shares[] = {{0, 0, 260, 389}, {260, 0, 517, 389}, {516, 100, 517, 300}};
    PrintShares(pdf, bitmap, shares, 4);
    EXPECT_EQ(ExitCode("qpdf", {"--check", pdf}), 0);
    EXPECT_EQ(ExitCode("pdftoppm", {"-r", "10", pdf, folder.filePath("page")}), 0);
    const std::vector<QImage> images = SpoolerOutput::DecodedImages(pdf);
    ASSERT_EQ(images.size(), std::size(shares));
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const TRect& share = shares[i];
        EXPECT_EQ(images[i].convertToFormat(QImage::Format_RGB32),
                  bitmap.Image().copy(share.Left, share.Top, share.Width(), share.Height()));
    }
}

// A PNG picture's pages carry the file's own rows: each row of sheets one band of the picture's width, written once
// and shown by every page of that row, which looks as the page of the share's pixels does.
TEST(PdfDocument, APngPicturesRowsOfSheetsShareBandsOfTheFilesRows) {
    QTemporaryDir folder;
    const QImage picture = GrainyPicture(517, 389);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    // Two rows of two sheets, overlapping.
    const TRect shares[] = {{0, 0, 260, 200}, {250, 0, 517, 200}, {0, 190, 260, 389}, {250, 190, 517, 389}};
    auto print = [&](const QString& pdf, const QByteArray& file) {
        Bitmap bitmap;
        bitmap.Assign(picture, {}, nullptr, file);
        PrintShares(pdf, bitmap, shares, 3);
    };
    const QString bands = folder.filePath("bands.pdf"), pixels = folder.filePath("pixels.pdf");
    print(bands, png);
    print(pixels, {});
    EXPECT_EQ(ExitCode("qpdf", {"--check", bands}), 0);
    const std::vector<QImage> images = SpoolerOutput::DecodedImages(bands);
    ASSERT_EQ(images.size(), std::size(shares));
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(images[i].convertToFormat(QImage::Format_RGB32),
                  picture.copy(0, shares[i].Top, picture.width(), shares[i].Height()));
        const int page = static_cast<int>(i) + 1;
        const QImage shown = SpoolerOutput::RenderedPage(bands, page, 100);
        ASSERT_FALSE(shown.isNull());
        EXPECT_LT(MeanDifference(shown, SpoolerOutput::RenderedPage(pixels, page, 100)), 0.5);
    }
    std::set<QString> objects;
    for (const QString& line : SpoolerOutput::Run("pdfimages", {"-list", bands}).split('\n').mid(2))
        if (!line.trimmed().isEmpty()) objects.insert(line.simplified().section(' ', 10, 10));
    EXPECT_EQ(objects.size(), 2u) << "one band for each row of sheets";
}

} // namespace
