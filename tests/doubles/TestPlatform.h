#pragma once

#include "Platform.h"
#include "Printer.h"
#include "RecordingCanvas.h"

#include <functional>
#include <vector>

// A printer with exact metrics. By default: 600 x 600 dpi, sheet 4960 x 7016 dots, printable area 4760 x 6816
// dots at offset 100, 100. Documents are recorded page by page.
class TestPrinter : public PrinterServices {
public:
    struct Page {
        std::vector<RecordingCanvas::Op> Ops;
    };
    struct Document {
        std::vector<Page> Pages;
        bool Ended = false;
        bool Aborted = false;
        bool SendingStopped = false; // the job was stopped during EndDoc
    };

    static DeviceCaps A4At600();

    QStringList Printers() override { return List; }
    int PrinterIndex() override { return Index; }
    DeviceCaps Capabilities() override;
    TPrinterOrientation Orientation() override { return CurrentOrientation; }
    bool ExecuteSetupDialog(QWidget* parent) override;
    std::unique_ptr<PrintDocument> BeginDoc(StopCheck stopped) override;

    QStringList List{QStringLiteral("Test Printer on LPT1:")};
    int Index = 0;
    DeviceCaps Caps = A4At600();
    TPrinterOrientation CurrentOrientation = TPrinterOrientation::poPortrait;
    // What the setup dialog does: confirm or cancel, and optionally change the printer first.
    std::function<bool(TestPrinter&)> SetupDialog = [](TestPrinter&) { return false; };
    int SetupDialogCalls = 0;
    std::vector<Document> Documents;
    // What EndDoc reports of the sending, unless the job is stopped: bytes sent so far of SendingTotal;
    // DuringSending runs after each.
    std::vector<qint64> SendingSteps;
    qint64 SendingTotal = 0;
    std::function<void(qint64 sent)> DuringSending;
    // When set, documents are not recorded but written by the program's PDF writer, whose EndDoc copies the finished
    // file here.
    QString PdfFile;
    // When set, BeginDoc, NewPage or EndDoc raise PrinterError with this reason (and a detail for stderr).
    QString FailBeginDoc, FailNewPage, FailEndDoc;
};

// A desktop whose dialogs answer from a script and whose boxes, beeps and pauses are counted.
class TestDesktop : public Desktop {
public:
    struct ErrorBox {
        QString Caption;
        QString Text;
    };

    std::optional<QString> ExecuteOpenDialog(QWidget* parent, const OpenDialogOptions& options) override;
    std::optional<QString> ExecuteSavePdfDialog() override { return SavePdfAnswer; }
    std::optional<int> ExecutePageDialog(QWidget* parent, int pageCount,
                                         const std::function<QString(int)>& sizeText) override;
    std::optional<QByteArray> ExecutePasswordDialog(QWidget* parent, const QString& fileName, bool again) override;
    void ShowErrorBox(const QString& caption, const QString& text) override;
    void Beep() override { ++Beeps; }
    void Pause(int milliseconds) override;

    std::optional<QString> OpenDialogAnswer;
    std::optional<QString> SavePdfAnswer;
    // The page dialog answers this page (nothing: Cancel); it records the page count and the size text of each page
    // it was shown, the first page's and the answer's.
    std::optional<int> PageAnswer = 0;
    int PageDialogCalls = 0;
    int LastPageCount = 0;
    QStringList PageSizesShown;
    // The password dialog gives these answers in turn (nothing: Cancel), then cancels; it records whether each call
    // said that the last password was wrong.
    std::vector<std::optional<QByteArray>> PasswordAnswers;
    std::vector<bool> PasswordAsksAgain;
    OpenDialogOptions LastOpenDialog;
    int OpenDialogCalls = 0;
    std::vector<ErrorBox> ErrorBoxes;
    int Beeps = 0;
    std::vector<int> Pauses;
    // Runs during a pause, for tests that act while the program waits.
    std::function<void()> OnPause;
};

// Installs a TestPrinter and a TestDesktop for the lifetime of the object.
class TestPlatform {
public:
    TestPlatform();
    ~TestPlatform();

    TestPrinter Printer;
    TestDesktop Desktop;
};
