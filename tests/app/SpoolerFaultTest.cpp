#include "CupsPrinters.h"
#include "ModalDialogAnswer.h"
#include "QtPrinting.h"
#include "RussianText.h"
#include "SlowLoader.h"
#include "SpoolerOutput.h"
#include "SpoolerRequest.h"
#include "TestPlatform.h"
#include "Translations.h"
#include "UMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <random>

namespace {

// Counts the paintings of a widget, which a timer asks for every 50 ms: it moves only while events are handled.
class RepaintCounter : public QObject {
public:
    explicit RepaintCounter(QWidget* widget) : Widget(widget) {
        widget->installEventFilter(this);
        QObject::connect(&Ask, &QTimer::timeout, widget, [widget] { widget->update(); });
        Ask.start(50);
    }
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Widget && event->type() == QEvent::Paint) ++Count;
        return false;
    }

private:
    QWidget* Widget;
    QTimer Ask;
};

// Types the poster's printed width, in dots, into the output table.
void SizePoster(TFMain& window, int widthDots) {
    QString value = QString::number(widthDots);
    window.OSetValue(window.O, 3, 1, value);
    ProcessPendingMessages();
}

// The window, shown, with the picture saved to picturePath and loaded from there, as a poster `widthDots` wide on
// the default printer of the private scheduler.
std::unique_ptr<TFMain> PosterWindow(TestDesktop& desktop, const QString& picturePath, const QImage& picture,
                                     int widthDots) {
    auto window = std::make_unique<TFMain>();
    EXPECT_TRUE(window->FormCreate());
    window->show();
    desktop.OpenDialogAnswer = picturePath;
    EXPECT_TRUE(picture.save(picturePath));
    window->BPictClick();
    FinishLoad(*window);
    SizePoster(*window, widthDots);
    return window;
}

// A picture of one colour.
QImage Plain(int side) {
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    return picture;
}

// When the fault comes about.
enum class Moment { BeforeChoosingAPrinter, BeforePrinting, BetweenPages, WhileSending };

// A fault of the private scheduler of with-spooler, how to bring it about and how to undo it, and what the job
// reports for it.
struct Fault {
    const char* Name;
    QStringList Break, Repair;
    Moment When;
    QString Step;      // the first line of the error box, up to its colon
    QString Reason;    // its second line
    bool PrinterStays; // the printer is still there, only the spooler does not answer
};

void PrintTo(const Fault& fault, std::ostream* os) {
    *os << fault.Name;
}

// A poster of four sheets on the default printer of the private scheduler, printed while the scheduler or the
// printer is taken away.
class SpoolerFaults : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("SPOOLER_CONTROL").isEmpty())
            GTEST_SKIP() << "needs the private scheduler of with-spooler";
        InstallPrinter(&Printers);
        InstallDesktop(&Desktop);
        Window = PosterWindow(Desktop, Files.filePath("poster.bmp"), Plain(600), 4000); // 2 x 2 sheets
        ASSERT_EQ(Window->GSel->MarkCount(), 4);
        PdfsBefore = SpoolerOutput::WaitForPdfs(0, 0).size();
    }

    void TearDown() override {
        Repair();
        Window.reset();
        InstallPrinter(nullptr);
        InstallDesktop(nullptr);
    }

    void Break(const Fault& fault) {
        SpoolerOutput::Control(fault.Break);
        Repairs.push_back(fault.Repair);
        Broken.start();
    }

    // Undoes what the test broke and has not repaired yet.
    void Repair() {
        for (; !Repairs.empty(); Repairs.pop_back())
            SpoolerOutput::Control(Repairs.back());
    }

    // What the window shows of its printer.
    QStringList PrinterShown() const {
        return {Window->LPrint->text(), Window->LPrintPort->text(), Window->G->Rows().join(u'\n')};
    }

    CupsPrinterServices Printers;
    TestDesktop Desktop;
    QTemporaryDir Files;
    std::unique_ptr<TFMain> Window;
    int PdfsBefore = 0;
    std::vector<QStringList> Repairs;
    QElapsedTimer Broken;
};

// What the next modal dialog showed, and when.
struct DialogSeen {
    QString Silence;
    QStringList Printers;
    // The title, every label and every choice of a list.
    QStringList Texts;
    qint64 AfterMs = -1;
};

// Records what a dialog shows, and when, and confirms or cancels it.
ModalDialogAnswer::Answer RecordAndAnswer(DialogSeen& seen, const QElapsedTimer& clock, bool confirm) {
    return [&seen, &clock, confirm](QDialog* dialog) {
        seen.AfterMs = clock.elapsed();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("SpoolerSilence"))) seen.Silence = label->text();
        seen.Texts << dialog->windowTitle();
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            seen.Texts << label->text();
        for (const QComboBox* list : dialog->findChildren<QComboBox*>())
            for (int i = 0; i < list->count(); ++i)
                seen.Texts << list->itemText(i);
        if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("Printers")))
            for (int i = 0; i < printers->count(); ++i)
                seen.Printers << printers->itemText(i);
        confirm ? dialog->accept() : dialog->reject();
    };
}

TEST_P(SpoolerFaults, EndTheJobWithTheReasonAndTheNextPrintWorksOnceRepaired) {
    const Fault& fault = GetParam();
    const QStringList printerShown = PrinterShown();
    switch (fault.When) {
    case Moment::BeforeChoosingAPrinter: {
        Break(fault);
        DialogSeen seen;
        const ModalDialogAnswer answer(RecordAndAnswer(seen, Broken, false));
        Window->BPrinterClick();
        EXPECT_LE(seen.AfterMs, SpoolerDeadlineMs + 1000);
        EXPECT_EQ(seen.Printers, QStringList{CupsPrinterServices::BuiltInPdfName()});
        EXPECT_TRUE(seen.Silence.contains(QStringLiteral("не отвечает"))) << seen.Silence.toStdString();
        Broken.start(); // the print below is what is timed
        break;
    }
    case Moment::BeforePrinting:
        Break(fault);
        break;
    case Moment::BetweenPages:
        // The job reports every sheet it handles before it pumps messages and puts the sheet on its page.
        Window->GSel->OnSelect = [this, &fault, handled = 0, show = Window->GSel->OnSelect](TZtGrid* grid, int col,
                                                                                            int row) mutable {
            if (++handled == 2) Break(fault);
            show(grid, col, row);
        };
        break;
    case Moment::WhileSending:
        QObject::connect(Window->PBar, &QProgressBar::valueChanged, Window.get(), [this, &fault] {
            if (!Broken.isValid() && Window->PBar->format().startsWith(QStringLiteral("Передача"))) Break(fault);
        });
        break;
    }

    const RepaintCounter repaints(Window.get());
    Window->BPrintClick(Window->BPrint);
    ASSERT_TRUE(Broken.isValid());
    const qint64 failureMs = Broken.elapsed();
    RecordProperty("failure_ms", static_cast<int>(failureMs));
    std::cout << "[ measure  ] " << fault.Name << ": " << failureMs << " ms from the fault to the error box\n";
    EXPECT_LT(failureMs, SpoolerDeadlineMs + 1000) << "the job waits too long for the spooler";
    if (fault.Break.contains(QStringLiteral("--freeze"))) {
        EXPECT_GE(repaints.Count, 10) << "the window did not repaint while it waited for the spooler";
    }

    ASSERT_EQ(Desktop.ErrorBoxes.size(), 1u);
    const QStringList lines = Desktop.ErrorBoxes[0].Text.split(u'\r');
    ASSERT_EQ(lines.size(), 2) << Desktop.ErrorBoxes[0].Text.toStdString();
    EXPECT_EQ(lines[0], fault.Step + u':');
    EXPECT_EQ(lines[1], fault.Reason);
    EXPECT_TRUE(IsRussianText(Desktop.ErrorBoxes[0].Text)) << Desktop.ErrorBoxes[0].Text.toStdString();
    EXPECT_TRUE(Window->BPrint->isEnabled());
    EXPECT_TRUE(Window->BPre->isEnabled());
    EXPECT_TRUE(Window->BStop->isHidden());
    EXPECT_TRUE(Window->PBar->isHidden());

    // The window still draws a sheet while the spooler is away, and keeps showing the printer last known.
    EXPECT_NO_THROW({
        Window->GSel->MoveTo({2, 2}, true, true);
        ProcessPendingMessages();
    });
    if (fault.PrinterStays) {
        Window->RefreshPrinterTables();
        ProcessPendingMessages();
        EXPECT_EQ(PrinterShown(), printerShown);
        SizePoster(*Window, 4000); // a refresh sizes the poster afresh
    }

    Repair();
    // Nothing of the failed job waits in the queue, held or half-sent, nor came out of the printer: a job shows
    // in the queue until cups-pdf has written its file, or until it is cancelled once the spooler answers again.
    EXPECT_EQ(SpoolerOutput::QueueOnceSettled(), QString());
    EXPECT_EQ(SpoolerOutput::WaitForPdfs(0, 0).size(), PdfsBefore);

    Desktop.ErrorBoxes.clear();
    Window->BPrintClick(Window->BPrint);
    EXPECT_TRUE(Desktop.ErrorBoxes.empty()) << Desktop.ErrorBoxes[0].Text.toStdString();
    const QStringList pdfs = SpoolerOutput::WaitForPdfs(PdfsBefore + 1);
    ASSERT_EQ(pdfs.size(), PdfsBefore + 1);
    EXPECT_EQ(SpoolerOutput::PageCount(pdfs.last()), 4);
    EXPECT_EQ(SpoolerOutput::Images(pdfs.last()).size(), 4u);
}

const QString NoAnswer = QStringLiteral("Служба печати не отвечает.");
const QString Begin = QStringLiteral("Не удалось начать печать");
const QString End = QStringLiteral("Не удалось завершить печать");

INSTANTIATE_TEST_SUITE_P(
    PrintJob, SpoolerFaults,
    ::testing::Values(
        Fault{"SchedulerStoppedBeforePrinting", {"--stop"}, {"--start"}, Moment::BeforePrinting, Begin, NoAnswer, true},
        Fault{"SchedulerStoppedBetweenPages", {"--stop"}, {"--start"}, Moment::BetweenPages, End, NoAnswer, true},
        Fault{"PrinterDeletedAfterChoosingIt",
              {"--remove", SpoolerOutput::PosterPrinter()},
              {"--add", SpoolerOutput::PosterPrinter()},
              Moment::BeforePrinting,
              Begin,
              "Принтер «" + SpoolerOutput::PosterPrinter() + "» не найден: возможно, его удалили.",
              false},
        Fault{"SchedulerFrozenBeforeChoosingAPrinter",
              {"--freeze"},
              {"--thaw"},
              Moment::BeforeChoosingAPrinter,
              Begin,
              NoAnswer,
              true},
        Fault{"SchedulerFrozenBeforePrinting", {"--freeze"}, {"--thaw"}, Moment::BeforePrinting, Begin, NoAnswer, true},
        Fault{"SchedulerFrozenBetweenPages", {"--freeze"}, {"--thaw"}, Moment::BetweenPages, End, NoAnswer, true},
        Fault{"SchedulerFrozenWhileSending", {"--freeze"}, {"--thaw"}, Moment::WhileSending, End, NoAnswer, true}),
    [](const ::testing::TestParamInfo<Fault>& info) { return info.param.Name; });

// A noisy JPEG, which compresses badly: its poster makes a document of several megabytes, more than the
// connection to the scheduler holds while the scheduler takes nothing.
QImage Noise(int side) {
    QImage picture(side, side, QImage::Format_RGB32);
    std::mt19937 random(24);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = random() | 0xFF000000u;
    }
    return picture;
}

TEST_F(SpoolerFaults, StopWhileALargePosterIsSentCancelsTheJobAndTheWindowStaysAlive) {
    Window = PosterWindow(Desktop, Files.filePath("noise.jpg"), Noise(1600), 40000);
    ASSERT_GE(Window->GSel->MarkCount(), 200);
    // The scheduler stops taking the document as it begins to come, which fills the connection's buffers; STOP is
    // pressed half a second later.
    QElapsedTimer sinceStop;
    QObject::connect(Window->PBar, &QProgressBar::valueChanged, Window.get(), [&] {
        if (Broken.isValid() || !Window->PBar->format().startsWith(QStringLiteral("Передача"))) return;
        Break({"", {"--freeze"}, {"--thaw"}, Moment::WhileSending, {}, {}, true});
        QTimer::singleShot(500, Window.get(), [&] {
            EXPECT_FALSE(Window->PBar->isHidden());
            sinceStop.start();
            Window->BStop->click();
        });
    });
    const RepaintCounter repaints(Window.get());
    Window->BPrintClick(Window->BPrint);
    ASSERT_TRUE(sinceStop.isValid());
    EXPECT_LT(sinceStop.elapsed(), 500) << "STOP took too long to end the job";
    EXPECT_GE(repaints.Count, 5);
    EXPECT_TRUE(Desktop.ErrorBoxes.empty());
    EXPECT_TRUE(Window->BPrint->isEnabled());
    EXPECT_TRUE(Window->PBar->isHidden());

    Repair();
    EXPECT_EQ(SpoolerOutput::QueueOnceSettled(), QString());
    EXPECT_EQ(SpoolerOutput::WaitForPdfs(0, 0).size(), PdfsBefore);
}

TEST_F(SpoolerFaults, StopWhileThePrintWaitsForAFrozenSchedulerEndsTheJobAtOnce) {
    const struct {
        const char* Name;
        std::function<void(TFMain&)> Press;
    } ways[] = {
        {"the STOP button", [](TFMain& window) { window.BStop->click(); }},
        {"Escape", [](TFMain& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        // The print starts by asking the frozen scheduler for the printer's metrics; STOP comes while it waits.
        Break({"", {"--freeze"}, {"--thaw"}, Moment::BeforePrinting, {}, {}, true});
        QElapsedTimer sinceStop;
        bool jobRunning = false;
        QTimer::singleShot(100, Window.get(), [&] {
            jobRunning = Window->BStop->isVisible();
            sinceStop.start();
            way.Press(*Window);
        });
        Window->BPrintClick(Window->BPrint);
        ASSERT_TRUE(sinceStop.isValid()) << "the job ended before STOP";
        const qint64 afterStopMs = sinceStop.elapsed();
        EXPECT_TRUE(jobRunning);
        std::cout << "[ measure  ] " << way.Name << ": the job ended " << afterStopMs << " ms after STOP\n";
        EXPECT_LT(afterStopMs, 200) << "the job went on waiting for the scheduler after STOP";
        EXPECT_TRUE(Desktop.ErrorBoxes.empty()) << Desktop.ErrorBoxes[0].Text.toStdString();
        EXPECT_TRUE(Window->BPrint->isEnabled());
        EXPECT_TRUE(Window->BPre->isEnabled());
        EXPECT_TRUE(Window->BStop->isHidden());
        EXPECT_TRUE(Window->PBar->isHidden());

        Repair();
        EXPECT_EQ(SpoolerOutput::QueueOnceSettled(), QString());
        EXPECT_EQ(SpoolerOutput::WaitForPdfs(0, 0).size(), PdfsBefore);
    }
}

TEST_F(SpoolerFaults, TheBuiltInPdfPrinterPrintsWhileTheSchedulerIsFrozen) {
    Break({"", {"--freeze"}, {"--thaw"}, Moment::BeforeChoosingAPrinter, {}, {}, true});
    DialogSeen seen;
    const ModalDialogAnswer answer(RecordAndAnswer(seen, Broken, true));
    Window->BPrinterClick();
    EXPECT_EQ(seen.Printers, QStringList{CupsPrinterServices::BuiltInPdfName()});
    EXPECT_EQ(Window->LPrint->text(), CupsPrinterServices::BuiltInPdfName());
    EXPECT_EQ(Window->PInfo.PixelsPerInchX(), 600);

    Desktop.SavePdfAnswer = Files.filePath("poster.pdf");
    QElapsedTimer clock;
    clock.start();
    Window->BPrintClick(Window->BPrint);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(Desktop.ErrorBoxes.empty()) << Desktop.ErrorBoxes[0].Text.toStdString();
    EXPECT_EQ(SpoolerOutput::PageCount(Files.filePath("poster.pdf")), Window->GSel->MarkCount());
}

// In an English session the dialog of the built-in printer speaks English too.
TEST_F(SpoolerFaults, TheBuiltInPrinterDialogSpeaksTheWindowsLanguage) {
    const InstalledLanguage english = InstallProgramLanguage({QStringLiteral("en-US")});
    Break({"", {"--freeze"}, {"--thaw"}, Moment::BeforeChoosingAPrinter, {}, {}, true});
    DialogSeen seen;
    const ModalDialogAnswer answer(RecordAndAnswer(seen, Broken, false));
    Window->BPrinterClick();
    for (const char* text : {"Printer", "The print spooler does not answer: only printing to PDF is available.",
                             "Printer:", "Paper:", "Orientation:", "Print to PDF", "Portrait", "Landscape"})
        EXPECT_TRUE(seen.Texts.contains(QString::fromLatin1(text))) << text;
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    EXPECT_TRUE(seen.Texts.filter(cyrillic).isEmpty()) << seen.Texts.filter(cyrillic).join(u' ').toStdString();
}

// Run by the test below, in a process of its own: starts a print while the scheduler is frozen and closes the
// window a second later.
TEST(ClosingWhileFrozen, Child) {
    if (qEnvironmentVariable("MOZAIKON_CLOSING_CHILD").isEmpty()) GTEST_SKIP() << "run by EndsTheProgramAtOnce";
    CupsPrinterServices printers;
    TestDesktop desktop;
    InstallPrinter(&printers);
    InstallDesktop(&desktop);
    QTemporaryDir files;
    auto window = PosterWindow(desktop, files.filePath("poster.bmp"), Plain(600), 4000);
    QTimer::singleShot(0, window.get(), [&] {
        SpoolerOutput::Control({"--freeze"});
        QTimer::singleShot(1000, window.get(), [&] {
            std::cout << "closing" << std::endl;
            window->close();
        });
        window->BPrintClick(window->BPrint);
    });
    QApplication::exec();
    EXPECT_TRUE(desktop.ErrorBoxes.empty());
}

TEST(ClosingWhileFrozen, EndsTheProgramAtOnce) {
    if (qEnvironmentVariable("SPOOLER_CONTROL").isEmpty())
        GTEST_SKIP() << "needs the private scheduler of with-spooler";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MOZAIKON_CLOSING_CHILD", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ClosingWhileFrozen.Child"});
    QElapsedTimer sinceClosing;
    QByteArray output;
    while (!sinceClosing.isValid() && child.waitForReadyRead(30000)) {
        output += child.readAllStandardOutput();
        if (output.contains("closing\n")) sinceClosing.start();
    }
    const bool ended = child.waitForFinished(10000);
    const qint64 endMs = sinceClosing.isValid() ? sinceClosing.elapsed() : -1;
    SpoolerOutput::Control({"--thaw"});
    output += child.readAllStandardOutput();
    ASSERT_TRUE(sinceClosing.isValid()) << output.toStdString();
    ASSERT_TRUE(ended);
    std::cout << "[ measure  ] " << endMs << " ms from closing the window to the end of the program\n";
    EXPECT_LT(endMs, 1000);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
