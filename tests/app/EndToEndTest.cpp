#include "CupsPrinters.h"
#include "ModalDialogAnswer.h"
#include "Platform.h"
#include "Printer.h"
#include "QtPrinting.h"
#include "SlowLoader.h"
#include "SpoolerOutput.h"
#include "UMain.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The program as a person uses it: the real window, its real dialogs and the real spooler.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (SpoolerOutput::PdfDirectory().isEmpty()) GTEST_SKIP() << "needs the private scheduler of with-spooler";
        InstallPrinter(&Printers);
        InstallDesktop(&Desktop);
        ASSERT_TRUE(Window.FormCreate());
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        ProcessPendingMessages();
    }

    void TearDown() override {
        InstallPrinter(nullptr);
        InstallDesktop(nullptr);
    }

    // Answers a file dialog by typing a name into it and pressing Enter.
    static ModalDialogAnswer::Answer TypeFileName(const QString& path) {
        return [path](QDialog* shown) {
            auto* dialog = qobject_cast<QFileDialog*>(shown);
            ASSERT_NE(dialog, nullptr);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        };
    }

    CupsPrinterServices Printers;
    QtDesktop Desktop;
    TFMain Window;
    QTemporaryDir Files;
};

TEST_F(EndToEnd, LoadTypeDeselectAndPrintAPoster) {
    // A picture in four colour quarters, 600 x 400 pixels.
    QImage picture(600, 400, QImage::Format_RGB32);
    const QColor quarters[] = {QColor(200, 30, 30), QColor(30, 160, 30), QColor(30, 30, 200), QColor(220, 180, 0)};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            picture.setPixelColor(x, y, quarters[(y >= 200) * 2 + (x >= 300)]);
    const QString file = Files.filePath("quarters.bmp");
    ASSERT_TRUE(picture.save(file, "BMP"));

    {
        const ModalDialogAnswer answer(TypeFileName(file));
        QTest::mouseClick(Window.BPict, Qt::LeftButton);
    }
    FinishLoad(Window);
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    ASSERT_EQ(Window.LPict->Path(), file);
    EXPECT_EQ(Window.LPictSize->text(), "Размер: 600 x 400 пикс.");
    Window.grab().save(QDir::current().filePath("window-after-loading.png"));

    // 40 cm wide, typed into the centimetre cell of the printed width and confirmed with Enter.
    Window.O->setFocus();
    Window.O->MoveTo({1, 1}, false, false);
    // Keys go where the focus is, as they do for a person: the first opens the editor, the next go into it.
    for (const char key : {'4', '0'})
        QTest::keyClick(QApplication::focusWidget(), key);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ProcessPendingMessages();
    EXPECT_EQ(Window.O->GetCell(1, 1), "40.00");
    EXPECT_EQ(Window.LRes->text(), "Площадь, листов: 1.9 x 0.9");
    ASSERT_EQ(Window.GSel->MarkCount(), 2);

    // Leave out the second sheet with Insert.
    Window.GSel->setFocus();
    Window.GSel->MoveTo({2, 1}, false, false);
    QTest::keyClick(Window.GSel, Qt::Key_Insert);
    ASSERT_EQ(Window.GSel->MarkCount(), 1);

    const int before = SpoolerOutput::WaitForPdfs(0, 0).size();
    {
        // A real error box would wait for a click for ever.
        const NoModalDialog noErrorBox;
        QTest::mouseClick(Window.BPrint, Qt::LeftButton);
    }
    const QStringList pdfs = SpoolerOutput::WaitForPdfs(before + 1);
    ASSERT_EQ(pdfs.size(), before + 1);
    ASSERT_EQ(SpoolerOutput::PageCount(pdfs.last()), 1);
    TRect source, target;
    ASSERT_TRUE(Window.SheetRects(0, 0, source, target, false));
    const auto images = SpoolerOutput::Images(pdfs.last());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Width, source.Width());
    EXPECT_EQ(images[0].Height, source.Height());

    // The page, rasterised, shows the sheet's share of the picture where the sheet puts it.
    QTemporaryDir raster;
    SpoolerOutput::Run("pdftoppm", {"-r", "75", "-png", "-singlefile", pdfs.last(), raster.filePath("page")});
    const QImage page(raster.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    const double scale = 75.0 / 300; // page pixels per printer dot
    for (int q = 0; q < 4; ++q) {
        const int px = (q % 2) * 300 + 150, py = (q / 2) * 200 + 100; // the middle of each quarter
        if (px >= source.Right || py >= source.Bottom) continue;
        const double dotX = target.Left + (px - source.Left) * static_cast<double>(target.Width()) / source.Width();
        const double dotY = target.Top + (py - source.Top) * static_cast<double>(target.Height()) / source.Height();
        const QColor printed = page.pixelColor(static_cast<int>(dotX * scale), static_cast<int>(dotY * scale));
        EXPECT_NEAR(printed.red(), quarters[q].red(), 40) << q;
        EXPECT_NEAR(printed.green(), quarters[q].green(), 40) << q;
        EXPECT_NEAR(printed.blue(), quarters[q].blue(), 40) << q;
    }
}

} // namespace
