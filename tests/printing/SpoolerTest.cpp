#include "Bitmap.h"
#include "CupsPrinters.h"
#include "ModalDialogAnswer.h"
#include "QtPrinting.h"
#include "SpoolerOutput.h"
#include "TestPlatform.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const StopCheck NeverStopped = [] { return false; };

class Spooler : public ::testing::Test {
protected:
    void SetUp() override {
        if (SpoolerOutput::PdfDirectory().isEmpty()) GTEST_SKIP() << "needs the private scheduler of with-spooler";
    }
};

TEST_F(Spooler, ListsItsPrintersThenTheBuiltInPdfPrinterAndStartsAtTheDefault) {
    CupsPrinterServices printers;
    const QStringList list = printers.Printers();
    const QString poster = SpoolerOutput::PosterPrinter() + " on cups-pdf:/" + SpoolerOutput::PosterPrinter();
    EXPECT_TRUE(list.contains(poster)) << list.join(" | ").toStdString();
    EXPECT_TRUE(list.contains(SpoolerOutput::MarginPrinter() + " on cups-pdf:/" + SpoolerOutput::MarginPrinter()));
    EXPECT_EQ(list.last(), CupsPrinterServices::BuiltInPdfName() + " on FILE:");
    ASSERT_GE(printers.PrinterIndex(), 0);
    EXPECT_EQ(list[printers.PrinterIndex()], poster);
}

TEST_F(Spooler, ReadsA4MetricsFromTheDriver) {
    CupsPrinterServices printers;
    const DeviceCaps caps = printers.Capabilities();
    EXPECT_EQ(caps.LogPixelsX, 300); // the driver's default resolution
    EXPECT_EQ(caps.LogPixelsY, 300);
    // The driver's A4 is 595 x 842 points (209.9 x 297.0 mm), here at 300 dots per inch, within a dot.
    EXPECT_NEAR(caps.PhysicalWidth, 595 / 72.0 * 300, 1.0);
    EXPECT_NEAR(caps.PhysicalHeight, 842 / 72.0 * 300, 1.0);
    EXPECT_EQ(caps.PhysicalOffsetX, 0);
    EXPECT_EQ(caps.HorzRes, caps.PhysicalWidth);

    printers.Select(SpoolerOutput::PosterPrinter(), QPageSize(QPageSize::A4), QPageLayout::Landscape);
    const DeviceCaps landscape = printers.Capabilities();
    EXPECT_EQ(landscape.PhysicalWidth, caps.PhysicalHeight);
    EXPECT_EQ(landscape.PhysicalHeight, caps.PhysicalWidth);
    EXPECT_EQ(printers.Orientation(), TPrinterOrientation::poLandscape);
}

TEST_F(Spooler, ADriverWithUnprintableMarginsReportsTheirOffsets) {
    CupsPrinterServices printers;
    printers.Select(SpoolerOutput::MarginPrinter(), QPageSize(QPageSize::A4), QPageLayout::Portrait);
    const DeviceCaps caps = printers.Capabilities();
    // The driver's imageable area of A4 is 18 36 577 806 points: 18 pt left, 842 - 806 = 36 pt top.
    EXPECT_NEAR(caps.PhysicalOffsetX, 18 / 72.0 * 300, 1.0);
    EXPECT_NEAR(caps.PhysicalOffsetY, 36 / 72.0 * 300, 1.0);
    EXPECT_NEAR(caps.HorzRes, (577 - 18) / 72.0 * 300, 1.0);
    EXPECT_NEAR(caps.VertRes, (806 - 36) / 72.0 * 300, 1.0);

    printers.Select(SpoolerOutput::MarginPrinter(), QPageSize(QPageSize::A4), QPageLayout::Landscape);
    const DeviceCaps landscape = printers.Capabilities();
    EXPECT_EQ(landscape.PhysicalOffsetX, caps.PhysicalOffsetY);
    EXPECT_NEAR(landscape.PhysicalOffsetY, (595 - 577) / 72.0 * 300, 1.0);
}

TEST_F(Spooler, PrintsATwoPageDocumentAsOneJob) {
    const int before = SpoolerOutput::WaitForPdfs(0, 0).size();
    CupsPrinterServices printers;
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    Bitmap picture;
    picture.Assign(red);
    auto document = printers.BeginDoc(NeverStopped);
    document->PageCanvas().CopyRect({0, 0, 400, 300}, picture, {0, 0, 40, 30}, TScaleMode::smSmooth);
    document->NewPage();
    document->PageCanvas().CopyRect({100, 100, 300, 250}, picture, {10, 10, 30, 25}, TScaleMode::smSmooth);
    document->EndDoc();
    const QStringList pdfs = SpoolerOutput::WaitForPdfs(before + 1);
    ASSERT_EQ(pdfs.size(), before + 1);
    EXPECT_EQ(SpoolerOutput::PageCount(pdfs.last()), 2);
    const auto images = SpoolerOutput::Images(pdfs.last());
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].Width, 40);
    EXPECT_EQ(images[1].Width, 20);
    EXPECT_EQ(images[1].Height, 15);
}

TEST_F(Spooler, AnAbortedDocumentNeverReachesThePrinter) {
    const int before = SpoolerOutput::WaitForPdfs(0, 0).size();
    CupsPrinterServices printers;
    auto document = printers.BeginDoc(NeverStopped);
    document->NewPage();
    document->Abort();
    document.reset();
    EXPECT_EQ(SpoolerOutput::WaitForPdfs(before + 1, 3000).size(), before);
}

// A print job's waits for a scheduler that never answers end as soon as the job is stopped: BeginDoc's wait for the
// printer's metrics and EndDoc's for the job's creation.
TEST_F(Spooler, AStoppedJobStopsWaitingForAFrozenSchedulerAtOnce) {
    const int before = SpoolerOutput::WaitForPdfs(0, 0).size();
    CupsPrinterServices printers;
    bool stop = false;
    const StopCheck stopped = [&stop] { return stop; };
    // Runs a wait of the job with the scheduler frozen, stops the job 100 ms in, and returns how long the wait
    // went on after that.
    const auto msAfterStop = [&](const std::function<void()>& wait) -> qint64 {
        SpoolerOutput::Control({"--freeze"});
        QElapsedTimer sinceStop;
        QTimer stopping;
        stopping.setSingleShot(true);
        QObject::connect(&stopping, &QTimer::timeout, [&] {
            sinceStop.start();
            stop = true;
        });
        stopping.start(100);
        wait();
        const qint64 ms = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        SpoolerOutput::Control({"--thaw"});
        return ms;
    };

    const qint64 beginMs = msAfterStop([&] { EXPECT_THROW(printers.BeginDoc(stopped), PrinterError); });
    std::cout << "[ measure  ] BeginDoc ended " << beginMs << " ms after the stop\n";
    EXPECT_GE(beginMs, 0) << "BeginDoc ended before the stop";
    EXPECT_LT(beginMs, 200);

    stop = false;
    auto document = printers.BeginDoc(stopped);
    document->NewPage();
    const qint64 endMs = msAfterStop([&] {
        try {
            document->EndDoc();
        } catch (const PrinterError&) {
            // A stopped job may end its wait either way; only that it ends, and prints nothing, matters.
        }
    });
    std::cout << "[ measure  ] EndDoc ended " << endMs << " ms after the stop\n";
    EXPECT_GE(endMs, 0) << "EndDoc ended before the stop";
    EXPECT_LT(endMs, 200);

    EXPECT_EQ(SpoolerOutput::QueueOnceSettled(), QString());
    EXPECT_EQ(SpoolerOutput::WaitForPdfs(before + 1, 3000).size(), before);
}

TEST_F(Spooler, TheBuiltInPrinterWritesTheChosenFile) {
    TestPlatform platform;
    QTemporaryDir dir;
    platform.Desktop.SavePdfAnswer = dir.filePath("poster.pdf");
    CupsPrinterServices printers;
    printers.Select("", QPageSize(QPageSize::A4), QPageLayout::Portrait);
    EXPECT_EQ(printers.Capabilities().LogPixelsX, 600);
    EXPECT_EQ(printers.Capabilities().PhysicalOffsetX, 0);
    auto document = printers.BeginDoc(NeverStopped);
    document->NewPage();
    document->NewPage();
    document->EndDoc();
    EXPECT_EQ(SpoolerOutput::PageCount(dir.filePath("poster.pdf")), 3);
    // A saved document gets the user's usual mode, and no file is left beside it.
    const mode_t usual = umask(027);
    document = printers.BeginDoc(NeverStopped);
    document->EndDoc();
    umask(usual);
    struct stat saved {};
    ASSERT_EQ(stat(QFile::encodeName(dir.filePath("poster.pdf")).constData(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 0777, 0640u);
    EXPECT_EQ(SpoolerOutput::PageCount(dir.filePath("poster.pdf")), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"poster.pdf"});
}

// The reason the user reads, or an empty text when the step does not fail.
QString ReasonOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const PrinterError& error) {
        return error.Reason();
    }
    return {};
}

TEST_F(Spooler, TheBuiltInPrinterSaysWhyItCannotWriteTheFile) {
    TestPlatform platform;
    CupsPrinterServices printers;
    printers.Select("", QPageSize(QPageSize::A4), QPageLayout::Portrait);
    EXPECT_EQ(ReasonOf([&] { printers.BeginDoc(NeverStopped); }), "Не выбран файл для документа PDF.");

    // The document is written beside the chosen file from the start, so a folder that is not there fails at once.
    QTemporaryDir dir;
    const QString unwritable = dir.filePath("gone/poster.pdf");
    platform.Desktop.SavePdfAnswer = unwritable;
    EXPECT_EQ(ReasonOf([&] { printers.BeginDoc(NeverStopped); }), "Не удалось записать файл «" + unwritable + "».");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// How long the spooler keeps its answer back when the printer dialog first asks it for its printers.
struct SpoolerDelay {
    const char* Name;
    int Ms; // -1: it answers at once
};

void PrintTo(const SpoolerDelay& delay, std::ostream* os) {
    *os << delay.Name;
}

class PrinterDialog : public Spooler, public ::testing::WithParamInterface<SpoolerDelay> {
protected:
    void TearDown() override {
        if (GetParam().Ms >= 0 && !SpoolerOutput::PdfDirectory().isEmpty()) SpoolerOutput::Control({"--thaw"});
    }
};

// The printer dialog only chooses: its confirm button must not promise to print. The dialog shows only once the
// spooler has listed its printers, which takes a while on a busy machine.
TEST_P(PrinterDialog, ConfirmsWithAChoiceAndCancelChangesNothing) {
    CupsPrinterServices printers;
    const int printerBefore = printers.PrinterIndex();
    const DeviceCaps capsBefore = printers.Capabilities();
    const SpoolerDelay delay = GetParam();
    QTimer thaw;
    thaw.setSingleShot(true);
    QObject::connect(&thaw, &QTimer::timeout, [] { SpoolerOutput::Control({"--thaw"}); });
    if (delay.Ms >= 0) {
        SpoolerOutput::Control({"--freeze"});
        thaw.start(delay.Ms);
    }
    QString confirm;
    const ModalDialogAnswer answer([&](QDialog* dialog) {
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) confirm = ok->text();
        dialog->reject();
    });
    EXPECT_FALSE(printers.ExecuteSetupDialog(nullptr));
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(confirm, "Выбрать");
    EXPECT_EQ(printers.PrinterIndex(), printerBefore);
    EXPECT_EQ(printers.Capabilities(), capsBefore);
}

INSTANTIATE_TEST_SUITE_P(Spooler, PrinterDialog,
                         ::testing::Values(SpoolerDelay{"AnswersAtOnce", -1}, SpoolerDelay{"AnswersLate", 500}),
                         [](const ::testing::TestParamInfo<SpoolerDelay>& info) { return info.param.Name; });

} // namespace
