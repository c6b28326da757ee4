#include "TestPlatform.h"

#include "PdfDocument.h"

#include <QFile>

namespace {

class RecordedDocument : public PrintDocument {
public:
    explicit RecordedDocument(TestPrinter& printer) : Owner(printer) {
        Owner.Documents.emplace_back();
        Owner.Documents.back().Pages.emplace_back();
    }
    ~RecordedDocument() override { Flush(); }

    Canvas& PageCanvas() override { return Surface; }

    void NewPage() override {
        if (!Owner.FailNewPage.isEmpty()) throw PrinterError(Owner.FailNewPage.toStdString());
        Flush();
        Current().Pages.emplace_back();
    }

    void EndDoc() override {
        if (!Owner.FailEndDoc.isEmpty()) throw PrinterError(Owner.FailEndDoc.toStdString());
        Flush();
        for (const qint64 sent : Owner.SendingSteps) {
            if (!Watch(sent, Owner.SendingTotal)) {
                Current().SendingStopped = true;
                return;
            }
            if (Owner.DuringSending) Owner.DuringSending(sent);
        }
        Current().Ended = true;
    }

    void Abort() override {
        Flush();
        Current().Aborted = true;
    }

private:
    TestPrinter::Document& Current() { return Owner.Documents.back(); }

    void Flush() {
        auto& ops = Current().Pages.back().Ops;
        ops.insert(ops.end(), Surface.Ops.begin(), Surface.Ops.end());
        Surface.Clear();
    }

    TestPrinter& Owner;
    RecordingCanvas Surface;
};

} // namespace

DeviceCaps TestPrinter::A4At600() {
    DeviceCaps caps;
    caps.PhysicalWidth = 4960;
    caps.PhysicalHeight = 7016;
    caps.PhysicalOffsetX = 100;
    caps.PhysicalOffsetY = 100;
    caps.HorzRes = 4760;
    caps.VertRes = 6816;
    caps.HorzSize = 202;
    caps.VertSize = 289;
    caps.LogPixelsX = 600;
    caps.LogPixelsY = 600;
    caps.BitsPixel = 24;
    caps.NumColors = -1;
    return caps;
}

DeviceCaps TestPrinter::Capabilities() {
    if (Index < 0) throw PrinterError("no printer");
    return Caps;
}

bool TestPrinter::ExecuteSetupDialog(QWidget*) {
    ++SetupDialogCalls;
    return SetupDialog(*this);
}

std::unique_ptr<PrintDocument> TestPrinter::BeginDoc() {
    if (!FailBeginDoc.isEmpty()) throw PrinterError(FailBeginDoc.toStdString());
    if (PdfFile.isEmpty()) return std::make_unique<RecordedDocument>(*this);
    PdfPageSetup setup;
    setup.DpiX = Caps.LogPixelsX;
    setup.DpiY = Caps.LogPixelsY;
    setup.PaperWidthPt = Caps.PhysicalWidth * 72.0 / Caps.LogPixelsX;
    setup.PaperHeightPt = Caps.PhysicalHeight * 72.0 / Caps.LogPixelsY;
    setup.OffsetX = Caps.PhysicalOffsetX;
    setup.OffsetY = Caps.PhysicalOffsetY;
    return std::make_unique<PdfDocument>(setup, [this](const QString& pdf, const SendingWatch&) {
        QFile::remove(PdfFile);
        if (!QFile::copy(pdf, PdfFile)) throw PrinterError("cannot keep the PDF");
    });
}

std::optional<QString> TestDesktop::ExecuteOpenDialog(QWidget*, const OpenDialogOptions& options) {
    ++OpenDialogCalls;
    LastOpenDialog = options;
    return OpenDialogAnswer;
}

void TestDesktop::ShowErrorBox(const QString& caption, const QString& text) {
    ErrorBoxes.push_back({caption, text});
}

void TestDesktop::Pause(int milliseconds) {
    Pauses.push_back(milliseconds);
    if (OnPause) OnPause();
}

TestPlatform::TestPlatform() {
    InstallPrinter(&Printer);
    InstallDesktop(&Desktop);
}

TestPlatform::~TestPlatform() {
    InstallPrinter(nullptr);
    InstallDesktop(nullptr);
}
