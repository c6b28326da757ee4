#include "CupsPrinters.h"
#include "PictureFile.h"
#include "QtPrinting.h"
#include "SpoolerOutput.h"
#include "TestPlatform.h"
#include "UMain.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Prints through the private scheduler's cups-pdf printer (300 dpi, A4 without margins) and reads the PDF back.
class PrintThroughSpooler : public ::testing::Test {
protected:
    void SetUp() override {
        if (SpoolerOutput::PdfDirectory().isEmpty()) GTEST_SKIP() << "needs the private scheduler of with-spooler";
        InstallPrinter(&Printers);
        InstallDesktop(&Desktop);
        Window = std::make_unique<TFMain>();
        ASSERT_TRUE(Window->FormCreate());
        QImage picture(600, 600, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        Window->AcceptPicture({std::move(picture), {}}, QStringLiteral("poster.bmp"));
        ProcessPendingMessages();
        // 4000 dots square: two sheets across and two down on 2479 x 3508 dots.
        QString value = QStringLiteral("4000");
        Window->OSetValue(Window->O, 3, 1, value);
        ProcessPendingMessages();
    }

    void TearDown() override {
        InstallPrinter(nullptr);
        InstallDesktop(nullptr);
    }

    // Replaces the picture with a 600 x 600 JPEG full of detail, dark enough for InkBox, and sizes the poster again
    // to 2 x 2 sheets (widthDots: 4000 at 300 dpi).
    void LoadDetailedJpeg(int widthDots) {
        QImage detail(600, 600, QImage::Format_RGB32);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x)
                detail.setPixel(x, y, qRgb((x * 7 + y) % 150, (x / 4 % 2) * 120, (y * 3) % 140));
        const QString file = Files.filePath("detail.jpg");
        ASSERT_TRUE(detail.save(file, "JPG", 90));
        LoadedPicture picture = LoadPictureFile(file);
        ASSERT_FALSE(picture.JpegFile.isEmpty());
        Window->AcceptPicture(std::move(picture), file);
        ProcessPendingMessages();
        QString value = QString::number(widthDots);
        Window->OSetValue(Window->O, 3, 1, value);
        ProcessPendingMessages();
        ASSERT_EQ(Window->GSel->MarkCount(), 4);
    }

    // The picture's part that each sheet shows.
    QRect Share(const TRect& source) const {
        return QRect(source.Left, source.Top, source.Width(), source.Height())
            .intersected(Window->State.PictureBitmap->Rect());
    }

    // The sheets (g, f) of the grid, in the order they are printed.
    std::vector<std::pair<TRect, TRect>> SheetRectangles() {
        std::vector<std::pair<TRect, TRect>> sheets;
        for (int f = 0; f < 2; ++f)
            for (int g = 0; g < 2; ++g) {
                TRect source, target;
                EXPECT_TRUE(Window->SheetRects(g, f, source, target, false));
                sheets.emplace_back(source, target);
            }
        return sheets;
    }

    // The box of the page's non-white pixels, in dots at 300 dots per inch.
    static TRect InkBox(const QString& pdf, int page) {
        QTemporaryDir dir;
        SpoolerOutput::Run("pdftoppm", {"-r", "300", "-gray", "-f", QString::number(page), "-l", QString::number(page),
                                        "-singlefile", pdf, dir.filePath("page")});
        const QImage image(dir.filePath("page.pgm"));
        TRect box{image.width(), image.height(), 0, 0};
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (line[x] < 200) {
                    box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                           std::max(box.Bottom, y + 1)};
                }
        }
        return box;
    }

    CupsPrinterServices Printers;
    TestDesktop Desktop;
    std::unique_ptr<TFMain> Window;
    QTemporaryDir Files;
};

// A JPEG picture goes to the printer as its own blocks around each share, so the image of a page may reach one MCU
// (16 pixels) beyond each edge of the share inside the picture, and carry a column or row of flat MCUs more beside
// that; the page must still show exactly the share at the sheet's place.
TEST_F(PrintThroughSpooler, AJpegPictureLandsExactlyAtTheSheetsPlacesThoughItsImagesAreBlockAligned) {
    LoadDetailedJpeg(4000);
    const int before = SpoolerOutput::WaitForPdfs(0, 0).size();
    Window->BPrintClick(Window->BPrint);
    EXPECT_TRUE(Desktop.ErrorBoxes.empty());
    const QStringList pdfs = SpoolerOutput::WaitForPdfs(before + 1);
    ASSERT_EQ(pdfs.size(), before + 1);
    const auto images = SpoolerOutput::Images(pdfs.last());
    const auto sheets = SheetRectangles();
    ASSERT_EQ(images.size(), 4u);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p + 1);
        const auto& [source, target] = sheets[p];
        const QRect share = Share(source);
        EXPECT_GE(images[p].Width, share.width());
        EXPECT_LE(images[p].Width, share.width() + 32);
        EXPECT_GE(images[p].Height, share.height());
        EXPECT_LE(images[p].Height, share.height() + 32);
        const TRect ink = InkBox(pdfs.last(), p + 1);
        EXPECT_NEAR(ink.Left, target.Left, 1);
        EXPECT_NEAR(ink.Top, target.Top, 1);
        EXPECT_NEAR(ink.Right, target.Right, 1);
        EXPECT_NEAR(ink.Bottom, target.Bottom, 1);
    }
}

TEST_F(PrintThroughSpooler, TheBuiltInPrinterCarriesTheJpegsOwnPixelsUnchanged) {
    Desktop.SavePdfAnswer = Files.filePath("poster.pdf");
    Printers.Select("", QPageSize(QPageSize::A4), QPageLayout::Portrait);
    Window->RefreshPrinterTables();
    ProcessPendingMessages();
    LoadDetailedJpeg(8000);
    Window->BPrintClick(Window->BPrint);
    const QString pdf = Files.filePath("poster.pdf");
    const auto images = SpoolerOutput::Images(pdf);
    const std::vector<QImage> decoded = SpoolerOutput::DecodedImages(pdf);
    const auto sheets = SheetRectangles();
    ASSERT_EQ(images.size(), 4u);
    ASSERT_EQ(decoded.size(), 4u);
    const QImage picture = Window->State.PictureBitmap->PixelsOf(Window->State.PictureBitmap->Rect());
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_EQ(images[p].Encoding, QStringLiteral("jpeg"));
        EXPECT_TRUE(SpoolerOutput::HoldsShare(decoded[p], picture, Share(sheets[p].first), 32));
    }
}

TEST_F(PrintThroughSpooler, APosterOfFourSheetsIsOneJobOfFourPagesEachWithItsShare) {
    ASSERT_EQ(Window->GSel->MarkCount(), 4);
    const int before = SpoolerOutput::WaitForPdfs(0, 0).size();
    Window->BPrintClick(Window->BPrint);
    EXPECT_TRUE(Desktop.ErrorBoxes.empty());
    const QStringList pdfs = SpoolerOutput::WaitForPdfs(before + 1);
    ASSERT_EQ(pdfs.size(), before + 1);
    const QString pdf = pdfs.last();
    ASSERT_EQ(SpoolerOutput::PageCount(pdf), 4);

    const auto images = SpoolerOutput::Images(pdf);
    const auto sheets = SheetRectangles();
    ASSERT_EQ(images.size(), 4u);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p + 1);
        const auto& [source, target] = sheets[p];
        EXPECT_EQ(images[p].Page, p + 1);
        EXPECT_EQ(images[p].Width, source.Width());
        EXPECT_EQ(images[p].Height, source.Height());
        // The picture lands at the sheet's target rectangle, within a printer dot.
        const TRect ink = InkBox(pdf, p + 1);
        EXPECT_NEAR(ink.Left, target.Left, 1);
        EXPECT_NEAR(ink.Top, target.Top, 1);
        EXPECT_NEAR(ink.Right, target.Right, 1);
        EXPECT_NEAR(ink.Bottom, target.Bottom, 1);
    }
}

TEST_F(PrintThroughSpooler, StopInTheMiddleSendsNothing) {
    const int before = SpoolerOutput::WaitForPdfs(0, 0).size();
    int shown = 0;
    Window->GSel->OnSelect = [&](TZtGrid*, int, int) {
        if (++shown == 3)
            QMetaObject::invokeMethod(
                Window.get(), [&] { Window->BStopClick(); }, Qt::QueuedConnection);
    };
    Window->BPrintClick(Window->BPrint);
    EXPECT_EQ(SpoolerOutput::WaitForPdfs(before + 1, 3000).size(), before);
}

// A JPEG's parts are written a row of sheets at a time: STOP leaves parts of the second row unwritten, which the
// abandoned document drops.
TEST_F(PrintThroughSpooler, StopInTheMiddleOfAJpegPosterSendsNothing) {
    LoadDetailedJpeg(4000);
    const int before = SpoolerOutput::WaitForPdfs(0, 0).size();
    int shown = 0;
    Window->GSel->OnSelect = [&](TZtGrid*, int, int) {
        if (++shown == 4)
            QMetaObject::invokeMethod(
                Window.get(), [&] { Window->BStopClick(); }, Qt::QueuedConnection);
    };
    Window->BPrintClick(Window->BPrint);
    EXPECT_TRUE(Desktop.ErrorBoxes.empty());
    EXPECT_TRUE(Window->State.StopRequested);
    EXPECT_EQ(SpoolerOutput::WaitForPdfs(before + 1, 3000).size(), before);
}

TEST_F(PrintThroughSpooler, TheBuiltInPrinterWritesTheSamePagesToTheChosenFile) {
    QTemporaryDir dir;
    Desktop.SavePdfAnswer = dir.filePath("poster.pdf");
    Printers.Select("", QPageSize(QPageSize::A4), QPageLayout::Portrait);
    Window->RefreshPrinterTables();
    ProcessPendingMessages();
    QString value = QStringLiteral("8000"); // the same 4000 dots of 300 dpi, at 600 dpi
    Window->OSetValue(Window->O, 3, 1, value);
    ProcessPendingMessages();
    ASSERT_EQ(Window->GSel->MarkCount(), 4);
    Window->BPrintClick(Window->BPrint);
    const QString pdf = dir.filePath("poster.pdf");
    ASSERT_EQ(SpoolerOutput::PageCount(pdf), 4);
    const auto images = SpoolerOutput::Images(pdf);
    const auto sheets = SheetRectangles();
    ASSERT_EQ(images.size(), 4u);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(images[p].Width, sheets[p].first.Width());
        EXPECT_EQ(images[p].Height, sheets[p].first.Height());
    }
}

} // namespace
