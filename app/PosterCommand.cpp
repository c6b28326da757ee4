#include "PosterCommand.h"

#include "CupsPrinters.h"
#include "DesktopStart.h"
#include "Platform.h"
#include "TypedNumber.h"
#include "UMain.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

namespace {

// SVG pictures are drawn at 96 pixels per inch of their own size.
constexpr int SvgPixelsPerInch = 96;

// The desktop of a window nobody sees: the save dialog answers with the file of -o, and what would be boxes and
// beeps is kept for the command to tell.
class CommandLineDesktop : public Desktop {
public:
    explicit CommandLineDesktop(QString pdf) : Pdf(std::move(pdf)) {}

    std::optional<QString> ExecuteOpenDialog(QWidget*, const OpenDialogOptions&) override { return std::nullopt; }
    std::optional<QString> ExecuteSavePdfDialog() override {
        if (Pdf.isEmpty()) return std::nullopt;
        return Pdf;
    }
    void ShowErrorBox(const QString&, const QString& text) override {
        Errors << QString(text).replace(u'\r', u' ').simplified();
    }
    void Beep() override { ++Beeps; }
    void Pause(int milliseconds) override { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

    QStringList Errors;
    int Beeps = 0;

private:
    QString Pdf;
};

// Where a value is typed into the output table.
struct Cell {
    int Col, Row;
};

// A failure that ends the command with its exit status.
struct CommandFailure {
    PosterExit Exit;
    QString Text;
};

QString RowName(int row) {
    static const char* const names[] = {
        "",
        QT_TRANSLATE_NOOP("CommandLine", "the printed width"),
        QT_TRANSLATE_NOOP("CommandLine", "the printed height"),
        QT_TRANSLATE_NOOP("CommandLine", "the horizontal resolution"),
        QT_TRANSLATE_NOOP("CommandLine", "the vertical resolution"),
        QT_TRANSLATE_NOOP("CommandLine", "the horizontal overlap"),
        QT_TRANSLATE_NOOP("CommandLine", "the vertical overlap"),
        QT_TRANSLATE_NOOP("CommandLine", "the left margin"),
        QT_TRANSLATE_NOOP("CommandLine", "the top margin"),
        QT_TRANSLATE_NOOP("CommandLine", "the right margin"),
        QT_TRANSLATE_NOOP("CommandLine", "the bottom margin"),
        QT_TRANSLATE_NOOP("CommandLine", "the printable width"),
        QT_TRANSLATE_NOOP("CommandLine", "the printable height"),
    };
    return CommandLine::tr(names[row]);
}

QString ReasonText(OutOfRange reason) {
    switch (reason) {
    case OutOfRange::UnderAnInch:
        return CommandLine::tr("it is less than one inch");
    case OutOfRange::UnderAPixelPerCentimetre:
        return CommandLine::tr("it is less than one pixel per centimetre");
    case OutOfRange::HalfThePrintableArea:
        return CommandLine::tr("it is half the printable area or more");
    case OutOfRange::InsidePrinterMargin:
        return CommandLine::tr("it lies inside the margin the printer cannot print on");
    case OutOfRange::NoPrintableArea:
        return CommandLine::tr("the margins leave nothing of the sheet to print on");
    case OutOfRange::BeyondPrinterArea:
        return CommandLine::tr("it is more than the printer can print on the paper");
    case OutOfRange::None:
        break;
    }
    return {};
}

class PosterCommand {
public:
    PosterCommand(const PosterRequest& request, QTextStream& out, bool progressLine)
        : Request(request), Out(out), ProgressLine(progressLine), Desk(request.OutputPdf) {}

    void Run() {
        InstallDesktop(&Desk);
        InstallPrinter(&Printers);
        try {
            SelectPrinter();
            Window = std::make_unique<TFMain>();
            if (!Window->FormCreate())
                throw CommandFailure{PosterExit::Output,
                                     CommandLine::tr("no printer queue named %1").arg(Request.PrinterName)};
            Load();
            TypeValues();
            RefuseRed();
            MarkSheets();
            TellLayout();
            Print();
        } catch (...) {
            Uninstall();
            throw;
        }
        Uninstall();
    }

private:
    void Uninstall() {
        Window.reset();
        InstallPrinter(nullptr);
        InstallDesktop(nullptr);
    }

    // As the printer dialog would choose it.
    void SelectPrinter() {
        Printers.Select(Request.PrinterName, Request.Paper.value_or(QPageSize()),
                        Request.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }

    void Load() {
        if (Request.ScalePercent && QFileInfo(Request.Picture).suffix().compare(u"svg", Qt::CaseInsensitive) != 0)
            throw CommandFailure{PosterExit::Usage,
                                 CommandLine::tr("--scale: %1 has no physical size of its own; only SVG pictures do")
                                     .arg(Request.Picture)};
        Window->LoadPicture(PictureArgumentPath(Request.Picture));
        ProcessPendingMessages();
        if (!Desk.Errors.isEmpty() || Window->State.PictureWidth() < 2)
            throw CommandFailure{PosterExit::Picture,
                                 CommandLine::tr("cannot read the picture %1").arg(Request.Picture)};
    }

    void Type(Cell cell, QString text, const QString& option) {
        const int beeps = Desk.Beeps;
        Window->OSetValue(Window->O, cell.Col, cell.Row, text);
        ProcessPendingMessages();
        if (Desk.Beeps != beeps)
            throw CommandFailure{PosterExit::OutOfRange,
                                 CommandLine::tr("%1: the value is beyond what the output table holds").arg(option)};
    }

    // In the table's centimetre, inch or dot column; millimetres as the centimetres they are.
    void TypeLength(int row, const TypedLength& length, const QString& option) {
        switch (length.Unit) {
        case LengthUnit::Centimetres:
            return Type({1, row}, length.Number, option);
        case LengthUnit::Millimetres:
            return Type({1, row}, Tenth(length.Number), option);
        case LengthUnit::Inches:
            return Type({2, row}, length.Number, option);
        case LengthUnit::Dots:
            return Type({3, row}, length.Number, option);
        }
    }

    static QString Tenth(const QString& number) { return ShortNumberText(ParseTypedNumber(number).value_or(0) / 10); }

    void TypeValues() {
        if (Request.Margins)
            for (int side = 0; side < 4; ++side)
                TypeLength(7 + side, (*Request.Margins)[side], QStringLiteral("--margins"));
        if (Request.Overlap) {
            TypeLength(5, *Request.Overlap, QStringLiteral("--overlap"));
            TypeLength(6, *Request.Overlap, QStringLiteral("--overlap"));
        }
        // Both sizes are typed with the proportions let go, as a user unticks the box first.
        if (Request.Width && Request.Height) Window->CBProp->setChecked(false);
        if (Request.Width) TypeLength(1, *Request.Width, QStringLiteral("--width"));
        if (Request.Height) TypeLength(2, *Request.Height, QStringLiteral("--height"));
        if (Request.Resolution) {
            const TypedResolution& dpi = *Request.Resolution;
            if (dpi.Unit == LengthUnit::Inches) Type({2, 3}, dpi.Number, QStringLiteral("--dpi"));
            if (dpi.Unit == LengthUnit::Centimetres) Type({1, 3}, dpi.Number, QStringLiteral("--dpi"));
            if (dpi.Unit == LengthUnit::Millimetres)
                Type({1, 3}, ShortNumberText(ParseTypedNumber(dpi.Number).value_or(0) * 10), QStringLiteral("--dpi"));
        }
        if (Request.ScalePercent) {
            // The width in inches that the picture's own size times the scale gives; the height keeps proportion.
            const long double percent = ParseTypedNumber(*Request.ScalePercent).value_or(0) / 10000.0L;
            const std::optional<Fixed4> inches =
                RoundHalfEven(Window->State.PictureWidth() * percent / 100 / SvgPixelsPerInch * 10000);
            Type({2, 1}, ShortNumberText(inches.value_or(0)), QStringLiteral("--scale"));
        }
    }

    void RefuseRed() {
        QStringList red;
        for (int row = 1; row <= 12; ++row) {
            const OutOfRange reason = Window->OutOfRangeOf(row);
            if (reason == OutOfRange::None) continue;
            const QString value =
                row == 3 || row == 4
                    ? CommandLine::tr("%1 per cm, %2 per inch")
                          .arg(Window->O->GetCell(1, row), Window->O->GetCell(2, row))
                    : CommandLine::tr("%1 cm, %2 in").arg(Window->O->GetCell(1, row), Window->O->GetCell(2, row));
            red << CommandLine::tr("%1 (%2) cannot be printed: %3").arg(RowName(row), value, ReasonText(reason));
        }
        if (!red.isEmpty()) throw CommandFailure{PosterExit::OutOfRange, red.join(u'\n')};
        if (Window->GSel->ColCount() < 2 || Window->GSel->RowCount() < 2)
            throw CommandFailure{
                PosterExit::OutOfRange,
                CommandLine::tr("the sheets cannot be laid out: no step from one sheet to the next, or more "
                                "sheets than the sheet grid holds")};
    }

    int SheetColumns() const { return Window->GSel->ColCount() - 1; }
    int SheetRows() const { return Window->GSel->RowCount() - 1; }

    void MarkSheets() {
        if (Request.Sheets.empty()) return;
        TZtGrid* grid = Window->GSel;
        for (const SheetRange& range : Request.Sheets)
            if (range.LastColumn > SheetColumns() || range.LastRow > SheetRows())
                throw CommandFailure{
                    PosterExit::Usage,
                    CommandLine::tr("--sheets: %1 is outside the poster, whose last sheet is %2")
                        .arg(SheetName(range.LastColumn, range.LastRow), SheetName(SheetColumns(), SheetRows()))};
        grid->ClearMarks(true);
        for (const SheetRange& range : Request.Sheets)
            for (int r = range.FirstRow; r <= range.LastRow; ++r)
                for (int c = range.FirstColumn; c <= range.LastColumn; ++c)
                    if (!grid->IsMarked({c, r})) grid->Mark({c, r}, true);
    }

    void TellLayout() {
        const TFMain& w = *Window;
        const LayoutState& state = w.State;
        Out << CommandLine::tr("Picture: %1, %2 x %3 pixels\n")
                   .arg(Request.Picture)
                   .arg(state.PictureSize[1])
                   .arg(state.PictureSize[0]);
        Out << CommandLine::tr("Printed size: %1 x %2 cm (%3 x %4 in), %5 pixels per inch\n")
                   .arg(w.O->GetCell(1, 1), w.O->GetCell(1, 2), w.O->GetCell(2, 1), w.O->GetCell(2, 2),
                        w.O->GetCell(2, 3));
        Out << CommandLine::tr("Sheets: %1 across x %2 down, %3 to print\n")
                   .arg(SheetColumns())
                   .arg(SheetRows())
                   .arg(w.GSel->MarkCount());
        const QString paper = CommandLine::tr("%1 x %2 cm, %3")
                                  .arg(w.G->GetCell(1, 1), w.G->GetCell(1, 2),
                                       Request.Landscape ? CommandLine::tr("landscape") : CommandLine::tr("portrait"));
        if (Request.PrinterName.isEmpty())
            Out << CommandLine::tr("Paper: %1, into %2\n").arg(paper, Request.OutputPdf);
        else
            Out << CommandLine::tr("Paper: %1, on the printer %2\n").arg(paper, Request.PrinterName);
        Out.flush();
    }

    void Print() {
        int shown = -1;
        if (ProgressLine)
            QObject::connect(Window->PBar, &QProgressBar::valueChanged, [this, &shown](int value) {
                const int maximum = std::max(1, Window->PBar->maximum());
                const int percent = static_cast<int>(std::min<qint64>(100, qint64{value} * 100 / maximum));
                if (percent == shown) return;
                shown = percent;
                Out << '\r' << CommandLine::tr("Printing: %1%").arg(percent);
                Out.flush();
            });
        Window->BPrintClick(Window->BPrint);
        if (shown >= 0) Out << '\n';
        Out.flush();
        if (!Desk.Errors.isEmpty())
            throw CommandFailure{PosterExit::Output,
                                 CommandLine::tr("printing failed: %1").arg(Desk.Errors.join(u' '))};
    }

    const PosterRequest& Request;
    QTextStream& Out;
    bool ProgressLine;
    CommandLineDesktop Desk;
    CupsPrinterServices Printers;
    std::unique_ptr<TFMain> Window;
};

} // namespace

PosterExit RunPosterCommand(const PosterRequest& request, QTextStream& out, QTextStream& err, bool progressLine) {
    try {
        PosterCommand(request, out, progressLine).Run();
        return PosterExit::Success;
    } catch (const CommandFailure& failure) {
        for (const QString& line : failure.Text.split(u'\n'))
            err << QStringLiteral("mozaikon: ") << line << '\n';
        if (failure.Exit == PosterExit::Usage) err << '\n' << CommandLine::Usage();
        err.flush();
        return failure.Exit;
    }
}
