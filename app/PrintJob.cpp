#include "UMain.h"

#include "Platform.h"
#include "Printer.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>
#include <new>

namespace {

// The sheet columns (rows) that a count of ten-thousandths gives: its whole part plus one.
std::int64_t SheetsOf(Fixed4 count) {
    return (count + 10000) / 10000;
}

// Sheets outside the grid are never marked; asking its mark list about them would alias cells, whose keys hold 16
// bits of column and of row.
bool IsMarkedSheet(TZtGrid& grid, int g, int f) {
    return g < grid.ColCount() && f < grid.RowCount() && grid.IsMarked({g, f});
}

// Along one axis the walk ends once a sheet starts at or beyond the picture's edge. Only a positive step over a
// positive printed size gets there, and with a step of a few dots only after very many sheets. No sheet beyond the
// grid is marked, so the walk ends one sheet past the grid's last line at the latest, or at that line when the edge
// would never end it.
bool WalkEnds(bool placed, int start, int pictureSize, bool advances, int line, int gridLines) {
    if (placed && start >= pictureSize) return true;
    return line >= gridLines + (placed && advances ? 1 : 0);
}

} // namespace

void TFMain::Step(const QString& what, const std::function<void()>& action) {
    // The box tells the user the reason; what only helps a developer goes to stderr.
    const auto failure = [&what](const QString& reason, const std::string& detail) {
        if (!detail.empty()) std::fprintf(stderr, "%s: %s\n", qPrintable(what), detail.c_str());
        return JobFailure{what + QStringLiteral(":\r") + reason};
    };
    try {
        action();
    } catch (const PrinterError& error) {
        throw failure(error.Reason(), error.Detail());
    } catch (const std::bad_alloc&) {
        throw failure(tr("Не хватает памяти."), {});
    } catch (const std::exception& error) {
        throw failure(tr("Внутренняя ошибка программы."), error.what());
    }
}

void TFMain::BPrintClick(QPushButton* Sender) {
    State.StopRequested = false;
    const bool printMode = Sender->property("Tag").toInt() == 0 && GSel->MarkCount() > 0;
    BPre->setEnabled(false);
    BPre->repaint();
    BPrint->setEnabled(false);
    BPrint->repaint();
    JobRunning = true;
    ShowActivity();

    std::unique_ptr<PrintDocument> document;
    try {
        if (printMode)
            Step(tr("Не удалось начать печать"),
                 [&] { document = Printer().BeginDoc([this] { return State.StopRequested; }); });
        PBar->setValue(0);
        // The bar never counts past its end: it grows when the walk visits more sheets than the counts promise.
        const std::int64_t expected = SheetsOf(State.SheetsAcross) * SheetsOf(State.SheetsDown);
        PBar->setMaximum(static_cast<int>(std::clamp<std::int64_t>(expected, 1, std::numeric_limits<int>::max())));
        PBar->show();
        WalkSheets(document.get());
        if (document && !State.StopRequested) {
            // The bar goes on showing the handing over, which STOP (or closing the window) ends.
            document->ReportSending([this](qint64 sent, qint64 total) { ShowSending(sent, total); });
            Step(tr("Не удалось завершить печать"), [&] { document->EndDoc(); });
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
    PBar->setFormat(tr("Передача %p%"));
    PBar->setMaximum(Scale);
    PBar->setValue(total > 0 ? static_cast<int>(std::clamp<qint64>(sent * Scale / total, 0, Scale)) : 0);
    LSending->setText(PBar->text());
    LSending->show();
}

void TFMain::EndJob() {
    PBar->resetFormat();
    LSending->hide();
    JobRunning = false;
    ShowActivity();
    BPrint->setEnabled(true);
    BPre->setEnabled(true);
}

void TFMain::WalkSheets(PrintDocument* document) {
    JobPages pages;
    if (document && CBMarks->isChecked()) {
        Step(tr("Не удалось напечатать лист"),
             [&] { MapOfPoster().Draw(document->PageCanvas(), *State.PictureBitmap); });
        pages.Pages = 1;
    }
    for (int f = 1;; ++f) {
        bool placed = false; // the last sheet visited has rectangles
        TRect source;
        for (int g = 1;; ++g) {
            TRect target;
            placed = SheetRects(g - 1, f - 1, source, target, false);
            if (placed && IsMarkedSheet(*GSel, g, f) && !HandleSheet(document, g, f, source, target, pages)) return;
            StepProgress();
            const SheetInputs in = ReadSheetInputs();
            if (WalkEnds(placed, source.Left, State.PictureWidth(), in.StepX() > 0 && in.PWd > 0, g,
                         GSel->ColCount() - 1))
                break;
        }
        if (State.StopRequested) return;
        const SheetInputs in = ReadSheetInputs();
        if (WalkEnds(placed, source.Top, State.PictureHeight(), in.StepY() > 0 && in.PHd > 0, f, GSel->RowCount() - 1))
            return;
    }
}

bool TFMain::HandleSheet(PrintDocument* document, int g, int f, const TRect& source, const TRect& target,
                         JobPages& pages) {
    GSel->MoveTo({g, f}, true, true);
    PumpMessages();
    if (State.StopRequested) return false;
    if (!document) {
        Application().Pause(1000);
        return true;
    }
    if (pages.Pages > 0) Step(tr("Не удалось начать новую страницу"), [&] { document->NewPage(); });
    ++pages.Pages;
    ++pages.Sheets;
    Step(tr("Не удалось напечатать лист"), [&] {
        Canvas& page = document->PageCanvas();
        page.CopyRect(target, *State.PictureBitmap, source, TScaleMode::smSmooth);
        if (CBMarks->isChecked())
            if (const std::optional<SheetMarks> marks = MarksOf(g - 1, f - 1, pages.Sheets, false)) marks->Draw(page);
    });
    return true;
}

void TFMain::StepProgress() {
    if (PBar->value() >= PBar->maximum()) PBar->setMaximum(PBar->value() + 1);
    PBar->setValue(PBar->value() + 1);
    PBar->repaint();
}

void TFMain::BStopClick() {
    State.StopRequested = true;
    CancelLoad();
}

void TFMain::ShowActivity() {
    BStop->setVisible(JobRunning || LoadShown);
    LoadBar->setVisible(LoadShown && !JobRunning);
    LLoading->setVisible(LoadShown && !JobRunning);
}
