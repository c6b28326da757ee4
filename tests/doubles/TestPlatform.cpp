#include "TestPlatform.h"

#include "PdfDocument.h"

#include <QFile>

namespace {

// What a failure tells only a developer: never in the window.
const std::string FailureDetail = "the test printer's own words";

class RecordedDocument : public PrintDocument {
public:
    // Appends a document with one empty page to the printer before any drawing, so the first page
    // needs no NewPage.
    RecordedDocument(TestPrinter& printer, StopCheck stopped) : Owner(printer), Stopped(std::move(stopped)) {
        Owner.Documents.emplace_back();
        Owner.Documents.back().Pages.emplace_back();
    }
    // Flushes so that drawing done without EndDoc or Abort still reaches the record.
    ~RecordedDocument() override { Flush(); }

    Canvas& PageCanvas() override { return Surface; }

    void NewPage() override {
        // The throw comes before Flush, so the current page's drawing stays on the surface until a
        // later flush.
        if (!Owner.FailNewPage.isEmpty()) throw PrinterError(Owner.FailNewPage, FailureDetail);
        Flush();
        Current().Pages.emplace_back();
    }

    void EndDoc() override {
        if (!Owner.FailEndDoc.isEmpty()) throw PrinterError(Owner.FailEndDoc, FailureDetail);
        Flush();
        // The stop check is asked before each step, so a stop after the last step still ends the
        // document; stopping sets SendingStopped and leaves Ended false.
        for (const qint64 sent : Owner.SendingSteps) {
            if (Stopped()) {
                Current().SendingStopped = true;
                return;
            }
            Report(sent, Owner.SendingTotal);
            if (Owner.DuringSending) Owner.DuringSending(sent);
        }
        Current().Ended = true;
    }

    void Abort() override {
        Flush();
        Current().Aborted = true;
    }

private:
    // This is the printer's last document, which is this object's own only as long as no later
    // document has been begun.
    TestPrinter::Document& Current() { return Owner.Documents.back(); }

    void Flush() {
        auto& ops = Current().Pages.back().Ops;
        // Moves the surface's ops into the current page and empties the surface, so nothing is
        // recorded twice.
        ops.insert(ops.end(), Surface.Ops.begin(), Surface.Ops.end());
        Surface.Clear();
    }

    TestPrinter& Owner;
    StopCheck Stopped;
    RecordingCanvas Surface;
};

} // namespace

DeviceCaps TestPrinter::A4At600() {
    DeviceCaps caps;
    // At 600 dpi, 4960 pixels is 4960 / 600 inches, or 210 mm; the printable 4760 is that width
    // less two offsets of 100, about 202 mm, and likewise 7016 less 200 gives 6816.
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
    // With a negative Index every call throws, and no caps are returned.
    if (Index < 0) throw PrinterError(QStringLiteral("no printer"));
    return Caps;
}

bool TestPrinter::ExecuteSetupDialog(QWidget*) {
    ++SetupDialogCalls;
    return SetupDialog(*this);
}

std::unique_ptr<PrintDocument> TestPrinter::BeginDoc(StopCheck stopped) {
    if (!FailBeginDoc.isEmpty()) throw PrinterError(FailBeginDoc, FailureDetail);
    if (PdfFile.isEmpty()) return std::make_unique<RecordedDocument>(*this, std::move(stopped));
    return std::make_unique<PdfDocument>(PdfPageSetupOf(Caps), [this](const QString& pdf, const SendingReport&) {
        // QFile::copy does not overwrite an existing file, so any earlier file is removed first; a
        // failed copy is reported as a printer error.
        QFile::remove(PdfFile);
        if (!QFile::copy(pdf, PdfFile)) throw PrinterError(QStringLiteral("cannot keep the PDF"), FailureDetail);
    });
}

std::optional<QString> TestDesktop::ExecuteOpenDialog(QWidget*, const OpenDialogOptions& options) {
    ++OpenDialogCalls;
    LastOpenDialog = options;
    return OpenDialogAnswer;
}

std::optional<int> TestDesktop::ExecutePageDialog(QWidget*, int pageCount,
                                                  const std::function<QString(int)>& sizeText) {
    ++PageDialogCalls;
    LastPageCount = pageCount;
    // Records the size text of the first page and, when there is an answer, of the chosen page.
    PageSizesShown = {sizeText(0)};
    if (PageAnswer) PageSizesShown << sizeText(*PageAnswer);
    return PageAnswer;
}

std::optional<QByteArray> TestDesktop::ExecutePasswordDialog(QWidget*, const QString&, bool again) {
    // The nth ask gets the nth answer; asks beyond the list get no answer, as from a cancelled
    // dialog.
    const std::size_t call = PasswordAsksAgain.size();
    PasswordAsksAgain.push_back(again);
    return call < PasswordAnswers.size() ? PasswordAnswers[call] : std::nullopt;
}

void TestDesktop::ShowErrorBox(const QString& caption, const QString& text) {
    ErrorBoxes.push_back({caption, text});
}

void TestDesktop::Pause(int milliseconds) {
    // Nothing waits: the pause is only logged, and OnPause lets a test act at that moment.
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
