#include "MainWindowFixture.h"
#include "PdfDocument.h"
#include "SlowLoader.h"
#include "StepWatchdog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

// A thousand recalculations, picture loads and print jobs in a row, failed ones among them. Under the leak check of
// the sanitizer build it shows that nothing is lost on the way; at the end the window must show what a fresh one
// shows after the same last load and edit.

namespace {

constexpr int Rounds = 1000;
const QString Corpus = QStringLiteral(CORPUS_DIR);

// The test printer, but its documents are real PDF files, whose bytes it keeps.
class PdfFilePrinter : public TestPrinter {
public:
    std::unique_ptr<PrintDocument> BeginDoc(StopCheck) override {
        const PdfPageSetup setup{
            595.3, 841.9, Caps.LogPixelsX, Caps.LogPixelsY, Caps.PhysicalOffsetX, Caps.PhysicalOffsetY};
        return std::make_unique<PdfDocument>(setup, [this](const QString& path, const SendingReport&) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            Delivered.push_back(file.readAll());
        });
    }

    std::vector<QByteArray> Delivered;
};

class LongUse : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(Files.isValid() && Temp.isValid());
        // PDF documents are written to the temporary folder: this one, to see that none is left behind.
        OldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", Temp.path().toLocal8Bit());
        MakePictures();
    }

    void TearDown() override {
        InstallPrinter(&Platform.Printer);
        InstallDesktop(&Platform.Desktop);
        qputenv("TMPDIR", OldTemp);
    }

    // Small pictures of the formats that decode at once, and files that fail to load.
    void MakePictures() {
        for (int i = 0; i < 3; ++i) {
            QImage picture(40 + 7 * i, 30 + 5 * i, QImage::Format_RGB32);
            picture.fill(QColor(60 * i, 120, 200 - 50 * i));
            for (const char* format : {"bmp", "jpg", "ico"}) {
                const QString path = Files.filePath(QStringLiteral("%1.%2").arg(i).arg(format));
                ASSERT_TRUE(picture.save(path, format)) << path.toStdString();
                Good.push_back(path);
            }
        }
        QFile jpeg(Good[1]);
        ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
        const QByteArray whole = jpeg.readAll();
        const std::pair<QString, QByteArray> broken[] = {
            {"truncated.jpg", whole.left(whole.size() / 2)},
            {"garbage.bmp", QByteArray("BM") + QByteArray(200, '\x7f')},
            {"empty.ico", QByteArray()},
        };
        for (const auto& [name, bytes] : broken) {
            QFile file(Files.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            Bad.push_back(file.fileName());
        }
        Bad.push_back(Files.filePath("missing.bmp"));
    }

    void Load(RecordingWindow& window, const QString& path) {
        Platform.Desktop.OpenDialogAnswer = path;
        window.BPictClick();
        FinishLoad(window);
    }

    void Print() {
        Window->BPrintClick(Window->BPrint);
        RunQueue();
    }

    QTemporaryDir Files;
    QTemporaryDir Temp;
    QByteArray OldTemp;
    QStringList Good;
    QStringList Bad;
    PdfFilePrinter PdfPrinter;
};

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(LongUse, AThousandLoadsRecalculationsAndPrintJobsInARow) {
    Start();
    StepWatchdog watchdog(std::chrono::seconds(30));
    const QStringList metafiles{Corpus + "/emf/good/pil-drawing.emf", Corpus + "/wmf/pil-drawing.wmf"};
    // Printed widths in each unit of the output table: centimetres, inches, dots.
    const QStringList widths[] = {{"20", "35", "50.5"}, {"8", "14.25"}, {"5000", "9000"}};
    QString lastFile, lastWidth;
    int lastUnit = 0;
    std::size_t errors = 0, pdfJobs = 0;

    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        watchdog.Begin("round " + std::to_string(round));

        // A load: now and then a metafile through the helper program, or a file that fails.
        if (round % 10 == 9) {
            const QString bad = Bad[round / 10 % Bad.size()];
            const QString before = Window->LPict->Path();
            Load(*Window, bad);
            ASSERT_EQ(Platform.Desktop.ErrorBoxes.size(), ++errors) << bad.toStdString();
            ASSERT_EQ(Window->LPict->Path(), before);
        } else {
            lastFile = round % 100 == 50 ? metafiles[round / 100 % 2] : Good[round % Good.size()];
            Load(*Window, lastFile);
            ASSERT_EQ(Window->LPict->Path(), lastFile);
            ASSERT_EQ(Platform.Desktop.ErrorBoxes.size(), errors) << lastFile.toStdString();
        }

        // A recalculation, typed into the picture width in one of the units.
        lastUnit = round % 3;
        lastWidth = widths[lastUnit][round % widths[lastUnit].size()];
        Type(lastUnit + 1, 1, lastWidth);
        const int sheets = Window->GSel->MarkCount();
        ASSERT_GT(sheets, 0);

        // A print job: now and then one that fails at one of its steps, or one written as a real PDF file.
        if (round % 10 == 3) {
            const int step = round / 10 % 3;
            QString& failure = step == 0   ? Platform.Printer.FailBeginDoc
                               : step == 1 ? Platform.Printer.FailNewPage
                                           : Platform.Printer.FailEndDoc;
            failure = "out of paper";
            Print();
            failure.clear();
            // A job of one sheet starts no second page to fail at.
            if (step != 1 || sheets > 1) ++errors;
            for (const auto& document : Platform.Printer.Documents)
                ASSERT_NE(document.Ended, document.Aborted);
        } else if (round % 100 == 7) {
            InstallPrinter(&PdfPrinter);
            Print();
            InstallPrinter(&Platform.Printer);
            ASSERT_EQ(PdfPrinter.Delivered.size(), ++pdfJobs);
            const QByteArray& pdf = PdfPrinter.Delivered.back();
            ASSERT_TRUE(pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF"));
            ASSERT_EQ(pdf.count("/Type /Page "), sheets);
        } else {
            Print();
            ASSERT_EQ(Platform.Printer.Documents.size(), 1u);
            ASSERT_TRUE(Platform.Printer.Documents[0].Ended);
            ASSERT_EQ(Platform.Printer.Documents[0].Pages.size(), static_cast<std::size_t>(sheets));
        }
        ASSERT_EQ(Platform.Desktop.ErrorBoxes.size(), errors);
        ASSERT_TRUE(Window->BPrint->isEnabled());
        Platform.Printer.Documents.clear();
    }
    EXPECT_GT(pdfJobs, 0);
    EXPECT_EQ(QDir(Temp.path()).entryList({"*.pdf"}, QDir::Files), QStringList()) << "print jobs left their files";

    // A fresh window after the same last load and edit shows the same picture, tables and sheets.
    RecordingWindow fresh;
    ASSERT_TRUE(fresh.FormCreate());
    RunQueue();
    Load(fresh, lastFile);
    QString typed = lastWidth;
    fresh.OSetValue(fresh.O, lastUnit + 1, 1, typed);
    RunQueue();
    const Bitmap& picture = *Window->State.PictureBitmap;
    EXPECT_EQ(picture.PixelsOf(picture.Rect()), fresh.State.PictureBitmap->PixelsOf(picture.Rect()));
    EXPECT_EQ(Window->LPictSize->text(), fresh.LPictSize->text());
    EXPECT_EQ(Window->G->Rows(), fresh.G->Rows());
    EXPECT_EQ(Window->O->Rows(), fresh.O->Rows());
    EXPECT_EQ(Window->LRes->text(), fresh.LRes->text());
    EXPECT_EQ(Window->GSel->Rows(), fresh.GSel->Rows());
    EXPECT_EQ(Window->GSel->MarkedKeys(), fresh.GSel->MarkedKeys());
    std::printf("Peak resident set size: %ld MiB\n", PeakRssKiB() / 1024);
}

} // namespace
