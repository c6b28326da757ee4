#include "CupsPrinters.h"
#include "QtPrinting.h"
#include "SpoolerOutput.h"
#include "TestPlatform.h"
#include "UMain.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A fault of the private scheduler of with-spooler, how to bring it about and how to undo it, and what the job
// reports for it.
struct Fault {
    const char* Name;
    QStringList Break, Repair;
    bool DuringJob;  // after the first sheet is on its page, else after the printer was chosen
    QString Step;    // the first line of the error box, up to its colon
    QString Subject; // what the reason must name
};

void PrintTo(const Fault& fault, std::ostream* os) {
    *os << fault.Name;
}

// A poster of four sheets on the default printer PosterPDF of the private scheduler, printed while the
// scheduler or the printer is taken away.
class SpoolerFaults : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("SPOOLER_CONTROL").isEmpty())
            GTEST_SKIP() << "needs the private scheduler of with-spooler";
        InstallPrinter(&Printers);
        InstallDesktop(&Desktop);
        Window = std::make_unique<TFMain>();
        ASSERT_TRUE(Window->FormCreate());
        QImage picture(600, 600, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        Desktop.OpenDialogAnswer = Files.filePath("poster.bmp");
        ASSERT_TRUE(picture.save(*Desktop.OpenDialogAnswer, "BMP"));
        Window->BPictClick();
        ProcessPendingMessages();
        QString value = QStringLiteral("4000"); // dots: two sheets across and two down
        Window->OSetValue(Window->O, 3, 1, value);
        ProcessPendingMessages();
        ASSERT_EQ(Window->GSel->MarkCount(), 4);
        PdfsBefore = SpoolerOutput::WaitForPdfs(0, 0).size();
    }

    void TearDown() override {
        Repair();
        InstallPrinter(nullptr);
        InstallDesktop(nullptr);
    }

    static void Control(const QStringList& arguments) {
        QProcess control;
        control.start(qEnvironmentVariable("SPOOLER_CONTROL"), arguments);
        ASSERT_TRUE(control.waitForFinished(30000));
        ASSERT_EQ(control.exitCode(), 0) << control.readAllStandardError().toStdString();
    }

    void Break(const Fault& fault) {
        Control(fault.Break);
        Repairs.push_back(fault.Repair);
    }

    // Undoes what the test broke and has not repaired yet.
    void Repair() {
        for (; !Repairs.empty(); Repairs.pop_back())
            Control(Repairs.back());
    }

    CupsPrinterServices Printers;
    TestDesktop Desktop;
    std::unique_ptr<TFMain> Window;
    QTemporaryDir Files;
    int PdfsBefore = 0;
    std::vector<QStringList> Repairs;
};

TEST_P(SpoolerFaults, EndTheJobWithTheReasonAndTheNextPrintWorksOnceRepaired) {
    const Fault& fault = GetParam();
    if (fault.DuringJob) {
        // The job reports every sheet it handles before it pumps messages and puts the sheet on its page.
        Window->GSel->OnSelect = [this, &fault, handled = 0, show = Window->GSel->OnSelect](TZtGrid* grid, int col,
                                                                                            int row) mutable {
            if (++handled == 2) Break(fault);
            show(grid, col, row);
        };
    } else {
        Break(fault);
    }

    QElapsedTimer clock;
    clock.start();
    Window->BPrintClick(Window->BPrint);
    const qint64 failureMs = clock.elapsed();
    RecordProperty("failure_ms", static_cast<int>(failureMs));
    EXPECT_LT(failureMs, 5000) << "libcups waits too long for a scheduler that is gone";

    ASSERT_EQ(Desktop.ErrorBoxes.size(), 1u);
    const QStringList lines = Desktop.ErrorBoxes[0].Text.split(u'\r');
    ASSERT_EQ(lines.size(), 2) << Desktop.ErrorBoxes[0].Text.toStdString();
    EXPECT_EQ(lines[0], fault.Step + u':');
    EXPECT_TRUE(lines[1].contains(fault.Subject)) << lines[1].toStdString();
    EXPECT_TRUE(Window->BPrint->isEnabled());
    EXPECT_TRUE(Window->BPre->isEnabled());
    EXPECT_TRUE(Window->BStop->isHidden());
    EXPECT_TRUE(Window->PBar->isHidden());

    // The window still draws a sheet while the spooler is away: its printer's metrics are those last read.
    EXPECT_NO_THROW({
        Window->GSel->MoveTo({2, 2}, true, true);
        ProcessPendingMessages();
    });

    Repair();
    // Nothing of the failed job waits in the queue, held or half-sent, nor came out of the printer: a job shows
    // in the queue until cups-pdf has written its file.
    EXPECT_EQ(SpoolerOutput::Run("lpstat", {"-o"}).trimmed(), QString());
    EXPECT_EQ(SpoolerOutput::WaitForPdfs(0, 0).size(), PdfsBefore);

    Desktop.ErrorBoxes.clear();
    Window->BPrintClick(Window->BPrint);
    EXPECT_TRUE(Desktop.ErrorBoxes.empty()) << Desktop.ErrorBoxes[0].Text.toStdString();
    const QStringList pdfs = SpoolerOutput::WaitForPdfs(PdfsBefore + 1);
    ASSERT_EQ(pdfs.size(), PdfsBefore + 1);
    EXPECT_EQ(SpoolerOutput::PageCount(pdfs.last()), 4);
    EXPECT_EQ(SpoolerOutput::Images(pdfs.last()).size(), 4u);
}

const QString Scheduler = qEnvironmentVariable("CUPS_SERVER");

INSTANTIATE_TEST_SUITE_P(
    PrintJob, SpoolerFaults,
    ::testing::Values(
        Fault{"SchedulerStoppedBeforePrinting", {"--stop"}, {"--start"}, false, "Не удалось начать печать", Scheduler},
        Fault{"SchedulerStoppedBetweenPages", {"--stop"}, {"--start"}, true, "Не удалось завершить печать", Scheduler},
        Fault{"PrinterDeletedAfterChoosingIt",
              {"--remove", "PosterPDF"},
              {"--add", "PosterPDF"},
              false,
              "Не удалось начать печать",
              "PosterPDF"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return info.param.Name; });

} // namespace
