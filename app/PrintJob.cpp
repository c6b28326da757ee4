#include "UMain.h"

#include "Platform.h"
#include "Printer.h"

#include <QProgressBar>
#include <QPushButton>

namespace {

// The sheet columns (rows) that a count of ten-thousandths gives: its whole part plus one.
std::int64_t SheetsOf(Fixed4 count) {
    return (count + 10000) / 10000;
}

} // namespace

void TFMain::Step(const QString& what, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        throw JobFailure{what + QStringLiteral(":\r") + QString::fromUtf8(error.what())};
    }
}

void TFMain::BPrintClick(QPushButton* Sender) {
    State.StopRequested = false;
    const bool printMode = Sender->property("Tag").toInt() == 0 && GSel->MarkCount() > 0;
    BPre->setEnabled(false);
    BPre->repaint();
    BPrint->setEnabled(false);
    BPrint->repaint();
    BStop->show();

    std::unique_ptr<PrintDocument> document;
    try {
        if (printMode) Step(QStringLiteral("Не удалось начать печать"), [&] { document = Printer().BeginDoc(); });
        PBar->setValue(0);
        // The bar never counts past its end: it grows when the walk visits more sheets than the counts promise.
        const std::int64_t expected = SheetsOf(State.SheetsAcross) * SheetsOf(State.SheetsDown);
        PBar->setMaximum(static_cast<int>(std::clamp<std::int64_t>(expected, 1, std::numeric_limits<int>::max())));
        PBar->show();
        WalkSheets(document.get());
        if (document && !State.StopRequested) {
            // The bar goes on showing the handing over, which STOP (or closing the window) ends.
            document->WatchSending([this](qint64 sent, qint64 total) {
                ShowSending(sent, total);
                return !State.StopRequested;
            });
            Step(QStringLiteral("Не удалось завершить печать"), [&] { document->EndDoc(); });
        }
        PBar->hide();
        if (document && State.StopRequested) document->Abort();
    } catch (const JobFailure& failure) {
        if (document) document->Abort();
        PBar->hide();
        EndJob();
        // A job that the user stopped, or whose window closed, ends without a word.
        if (!State.StopRequested) ShowError(windowTitle(), failure.Text, false);
        return;
    }
    EndJob();
}

void TFMain::ShowSending(qint64 sent, qint64 total) {
    constexpr int Scale = 1000;
    PBar->setFormat(QStringLiteral("Передача %p%"));
    PBar->setMaximum(Scale);
    PBar->setValue(total > 0 ? static_cast<int>(std::clamp<qint64>(sent * Scale / total, 0, Scale)) : 0);
}

void TFMain::EndJob() {
    PBar->resetFormat();
    BStop->hide();
    BPrint->setEnabled(true);
    BPre->setEnabled(true);
}

void TFMain::WalkSheets(PrintDocument* document) {
    bool pageStarted = false;
    std::optional<TRect> lastSource;
    std::optional<int> previousRowTop;
    for (int f = 1;; ++f) {
        std::optional<int> previousLeft;
        for (int g = 1;; ++g) {
            TRect source, target;
            const bool placed = SheetRects(g - 1, f - 1, source, target, false);
            if (placed) lastSource = source;
            if (placed && GSel->IsMarked({g, f}) && !HandleSheet(document, g, f, source, target, pageStarted)) return;
            StepProgress();
            // A row ends at the picture's right edge, and also when a sheet does not start right of the one before
            // (a step of zero or less), which would otherwise repeat for ever.
            if (!placed || (previousLeft && source.Left <= *previousLeft) || source.Left >= State.PictureWidth()) break;
            previousLeft = source.Left;
        }
        if (State.StopRequested || !lastSource) return;
        if ((previousRowTop && lastSource->Top <= *previousRowTop) || lastSource->Top >= State.PictureHeight()) return;
        previousRowTop = lastSource->Top;
    }
}

bool TFMain::HandleSheet(PrintDocument* document, int g, int f, const TRect& source, const TRect& target,
                         bool& pageStarted) {
    GSel->MoveTo({g, f}, true, true);
    PumpMessages();
    if (State.StopRequested) return false;
    if (!document) {
        Application().Pause(1000);
        return true;
    }
    if (pageStarted) Step(QStringLiteral("Не удалось начать новую страницу"), [&] { document->NewPage(); });
    Step(QStringLiteral("Не удалось напечатать лист"),
         [&] { document->PageCanvas().CopyRect(target, *State.PictureBitmap, source, TScaleMode::smSmooth); });
    pageStarted = true;
    return true;
}

void TFMain::StepProgress() {
    if (PBar->value() >= PBar->maximum()) PBar->setMaximum(PBar->value() + 1);
    PBar->setValue(PBar->value() + 1);
    PBar->repaint();
}

void TFMain::BStopClick() {
    State.StopRequested = true;
}
