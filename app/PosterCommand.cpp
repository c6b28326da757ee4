/*
 * Prints a poster from the command line by driving the main window as a user would, with nothing
 * shown on screen. PosterCommand installs a CommandLineDesktop, which answers dialogs from the
 * request and collects error boxes and beeps, together with CUPS printer services. It then creates
 * the window and runs its steps in order: load, type the requested values through the table's own
 * edit handler, refuse values the table marks red, mark sheets, report the layout and print. Any
 * step ends the run by throwing a CommandFailure, whose exit status and text RunPosterCommand
 * reports.
 */
#include "PosterCommand.h"

#include "CupsPrinters.h"
#include "DesktopStart.h"
#include "PdfReader.h"
#include "Platform.h"
#include "TypedNumber.h"
#include "UMain.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

namespace {

constexpr double CentimetresPerPoint = 2.54 / 72;

// The desktop of a window nobody sees: the save dialog answers with the file of -o, and what would be boxes and
// beeps is kept for the command to tell.
class CommandLineDesktop : public Desktop {
public:
    // pdf is the -o file; when it is empty, the save dialog answers as if cancelled.
    explicit CommandLineDesktop(QString pdf) : Pdf(std::move(pdf)) {}

    std::optional<QString> ExecuteOpenDialog(QWidget*, const OpenDialogOptions&) override { return std::nullopt; }
    std::optional<QString> ExecuteSavePdfDialog() override {
        if (Pdf.isEmpty()) return std::nullopt;
        return Pdf;
    }
    // Every page dialog is answered with PageIndex, which Load sets before loading; the page
    // labels are never read.
    std::optional<int> ExecutePageDialog(QWidget*, int, const std::function<QString(int)>&) override {
        return PageIndex;
    }
    void ShowErrorBox(const QString&, const QString& text) override {
        // Each error box becomes one line: carriage returns turn into spaces and runs of white
        // space shrink to one.
        Errors << QString(text).replace(u'\r', u' ').simplified();
    }
    // Type compares this count before and after each value to detect a refusal.
    void Beep() override { ++Beeps; }
    void Pause(int milliseconds) override { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

    QStringList Errors;
    int Beeps = 0;
    int PageIndex = 0; // the page of a document the command asks for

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
    // The array is indexed by output-table row, with entry 0 for the header, so only rows 0 to 12
    // may be passed. QT_TRANSLATE_NOOP only marks the texts, and CommandLine::tr translates them
    // when they are read.
    static const char* const names[] = {
        "",
        QT_TRANSLATE_NOOP("CommandLine", "ширина картинки"),
        QT_TRANSLATE_NOOP("CommandLine", "высота картинки"),
        QT_TRANSLATE_NOOP("CommandLine", "разрешение по горизонтали"),
        QT_TRANSLATE_NOOP("CommandLine", "разрешение по вертикали"),
        QT_TRANSLATE_NOOP("CommandLine", "нахлест по горизонтали"),
        QT_TRANSLATE_NOOP("CommandLine", "нахлест по вертикали"),
        QT_TRANSLATE_NOOP("CommandLine", "поле слева"),
        QT_TRANSLATE_NOOP("CommandLine", "поле сверху"),
        QT_TRANSLATE_NOOP("CommandLine", "поле справа"),
        QT_TRANSLATE_NOOP("CommandLine", "поле снизу"),
        QT_TRANSLATE_NOOP("CommandLine", "ширина области печати"),
        QT_TRANSLATE_NOOP("CommandLine", "высота области печати"),
    };
    return CommandLine::tr(names[row]);
}

QString ReasonText(OutOfRange reason) {
    switch (reason) {
    case OutOfRange::UnderAnInch:
        return CommandLine::tr("меньше одного дюйма");
    case OutOfRange::UnderAPixelPerCentimetre:
        return CommandLine::tr("меньше одного пикселя на сантиметр");
    case OutOfRange::HalfThePrintableArea:
        return CommandLine::tr("половина области печати или больше");
    case OutOfRange::InsidePrinterMargin:
        return CommandLine::tr("заходит в поле, где принтер не печатает");
    case OutOfRange::NoPrintableArea:
        return CommandLine::tr("поля не оставляют на листе места для печати");
    case OutOfRange::BeyondPrinterArea:
        return CommandLine::tr("больше, чем принтер может напечатать на этой бумаге");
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
        // The services are installed before anything else runs and removed in Uninstall on every
        // path; a failure is rethrown after that cleanup.
        InstallDesktop(&Desk);
        InstallPrinter(&Printers);
        try {
            SelectPrinter();
            Window = std::make_unique<TFMain>();
            Window->DrawsPreviews = false;
            // A false FormCreate is reported as the named printer queue missing, with the output
            // exit status.
            if (!Window->FormCreate())
                throw CommandFailure{PosterExit::Output,
                                     CommandLine::tr("нет очереди принтера с именем %1").arg(Request.PrinterName)};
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
        // Without --paper a default QPageSize is passed; the orientation follows --landscape.
        Printers.Select(Request.PrinterName, Request.Paper.value_or(QPageSize()),
                        Request.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }

    // The pages of the picture: of a PDF document as it says, of any other picture one.
    int PageCount(const QString& path) const {
        if (!IsPdfFileName(path)) return 1;
        try {
            return PdfReader(ReadPictureBytes(path, PictureMemoryLimit())).PageCount();
        } catch (const PdfPasswordError&) {
            // The document is opened without a password, so a protected one ends the run with the
            // picture status before any load.
            throw CommandFailure{PosterExit::Picture,
                                 CommandLine::tr("документ %1 защищен паролем").arg(Request.Picture)};
        } catch (const PictureError&) {
            throw CommandFailure{PosterExit::Picture,
                                 CommandLine::tr("не удается прочитать картинку %1").arg(Request.Picture)};
        }
    }

    void Load() {
        const QString path = PictureArgumentPath(Request.Picture);
        const QString suffix = QFileInfo(Request.Picture).suffix();
        // --scale needs a size the picture carries itself: an svg suffix on the argument or a PDF
        // name; any other file is a usage error.
        if (Request.ScalePercent && suffix.compare(u"svg", Qt::CaseInsensitive) != 0 && !IsPdfFileName(path))
            throw CommandFailure{PosterExit::Usage,
                                 CommandLine::tr("--scale: у %1 нет собственного физического размера, он есть только "
                                                 "у картинок PDF и SVG")
                                     .arg(Request.Picture)};
        const int page = Request.Page.value_or(1);
        const int pages = PageCount(path);
        // --page counts from 1 and defaults to 1. It may not exceed the page count, and the dialog
        // answer is one less, so --page 3 picks index 2.
        if (page > pages)
            throw CommandFailure{PosterExit::Usage, CommandLine::tr("--page: в %1 нет страницы %2, страниц в нем: %3")
                                                        .arg(Request.Picture)
                                                        .arg(page)
                                                        .arg(pages)};
        Desk.PageIndex = page - 1;
        // LoadPicture returns once decoding has started. Events are processed until it ends, and
        // then the queued table messages are handled, such as the width a drawing types for
        // itself.
        Window->LoadPicture(path);
        while (Window->IsLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ProcessPendingMessages();
        // Either a collected error box or a width under 2 pixels means the load failed.
        if (!Desk.Errors.isEmpty() || Window->State.PictureWidth() < 2)
            throw CommandFailure{PosterExit::Picture,
                                 CommandLine::tr("не удается прочитать картинку %1").arg(Request.Picture)};
    }

    void Type(Cell cell, QString text, const QString& option) {
        // Any beep while the value is typed or while its chained messages are handled means the
        // table refused it.
        const int beeps = Desk.Beeps;
        Window->OSetValue(Window->O, cell.Col, cell.Row, text);
        // Handling the messages right away lets each value see the rows the previous ones changed.
        ProcessPendingMessages();
        if (Desk.Beeps != beeps)
            throw CommandFailure{PosterExit::OutOfRange,
                                 CommandLine::tr("%1: значение выходит за пределы таблицы «Результат»").arg(option)};
    }

    // In the table's centimetre, inch or dot column; millimetres as the centimetres they are.
    void TypeLength(int row, const TypedLength& length, const QString& option) {
        // Column 1 takes centimetres, 2 inches and 3 dots; millimetres are divided by 10, so 25 mm
        // types as 2.5 cm.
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
        // Margins go to rows 7 to 10 as left, top, right, bottom, and one overlap fills both rows
        // 5 and 6.
        if (Request.Margins)
            for (int side = 0; side < 4; ++side)
                TypeLength(7 + side, (*Request.Margins)[side], QStringLiteral("--margins"));
        if (Request.Overlap) {
            TypeLength(5, *Request.Overlap, QStringLiteral("--overlap"));
            TypeLength(6, *Request.Overlap, QStringLiteral("--overlap"));
        }
        // Both sizes are typed with the proportions let go, as a user unticks the box first.
        if (Request.Width && Request.Height) Window->CBProp->setChecked(false);
        // With the box ticked, typing the height would recompute the typed width from the
        // picture's proportions.
        if (Request.Width) TypeLength(1, *Request.Width, QStringLiteral("--width"));
        if (Request.Height) TypeLength(2, *Request.Height, QStringLiteral("--height"));
        if (Request.Resolution) {
            const TypedResolution& dpi = *Request.Resolution;
            // Only the horizontal resolution row is typed, and a per-millimetre value becomes per
            // centimetre: 12 becomes 120.
            if (dpi.Unit == LengthUnit::Inches) Type({2, 3}, dpi.Number, QStringLiteral("--dpi"));
            if (dpi.Unit == LengthUnit::Centimetres) Type({1, 3}, dpi.Number, QStringLiteral("--dpi"));
            if (dpi.Unit == LengthUnit::Millimetres)
                Type({1, 3}, ShortNumberText(ParseTypedNumber(dpi.Number).value_or(0) * 10), QStringLiteral("--dpi"));
        }
        if (Request.ScalePercent) {
            // The width in centimetres that the picture's own size times the scale gives, as the window types its
            // own size; the height keeps proportion.
            const long double percent = ParseTypedNumber(*Request.ScalePercent).value_or(0) / 10000.0L;
            const std::optional<Fixed4> centimetres =
                RoundHalfEven(Window->State.TrueSize.width() * CentimetresPerPoint * percent / 100 * 10000);
            Type({1, 1}, ShortNumberText(centimetres.value_or(0)), QStringLiteral("--scale"));
        }
    }

    void RefuseRed() {
        QStringList red;
        // Every out-of-range row from 1 to 12 is collected with its centimetre and inch values
        // (per centimetre and per inch for resolutions), and one failure reports them all as
        // separate lines.
        for (int row = 1; row <= 12; ++row) {
            const OutOfRange reason = Window->OutOfRangeOf(row);
            if (reason == OutOfRange::None) continue;
            const QString value =
                row == 3 || row == 4
                    ? CommandLine::tr("%1 на см, %2 на дюйм")
                          .arg(Window->O->GetCell(1, row), Window->O->GetCell(2, row))
                    : CommandLine::tr("%1 см, %2 дюйм.").arg(Window->O->GetCell(1, row), Window->O->GetCell(2, row));
            red << CommandLine::tr("%1 (%2): нельзя напечатать — %3").arg(RowName(row), value, ReasonText(reason));
        }
        if (!red.isEmpty()) throw CommandFailure{PosterExit::OutOfRange, red.join(u'\n')};
        // The sheet grid has a header column and a header row, so fewer than 2 of either means
        // there is no sheet.
        if (Window->GSel->ColCount() < 2 || Window->GSel->RowCount() < 2)
            throw CommandFailure{
                PosterExit::OutOfRange,
                CommandLine::tr("листы не раскладываются: нет шага от листа к листу или листов больше, чем "
                                "вмещает сетка листов")};
    }

    int SheetColumns() const { return Window->GSel->ColCount() - 1; }
    int SheetRows() const { return Window->GSel->RowCount() - 1; }

    void MarkSheets() {
        if (Request.Sheets.empty()) return;
        TZtGrid* grid = Window->GSel;
        // All ranges are checked before any mark is cleared, so a bad range leaves the grid as it
        // was.
        for (const SheetRange& range : Request.Sheets)
            if (range.LastColumn > SheetColumns() || range.LastRow > SheetRows())
                throw CommandFailure{
                    PosterExit::Usage,
                    CommandLine::tr("--sheets: лист %1 за пределами плаката, последний лист — %2")
                        .arg(SheetName(range.LastColumn, range.LastRow), SheetName(SheetColumns(), SheetRows()))};
        // Given ranges, only their sheets are marked, and a sheet inside two overlapping ranges is
        // marked once.
        grid->ClearMarks(true);
        for (const SheetRange& range : Request.Sheets)
            for (int r = range.FirstRow; r <= range.LastRow; ++r)
                for (int c = range.FirstColumn; c <= range.LastColumn; ++c)
                    if (!grid->IsMarked({c, r})) grid->Mark({c, r}, true);
    }

    void TellLayout() {
        const TFMain& w = *Window;
        const LayoutState& state = w.State;
        // Index 1 of PictureSize is the width and index 0 the height. Table columns 1 and 2 hold
        // centimetres and inches, and cell (2, 3) is the horizontal resolution per inch.
        Out << CommandLine::tr("Картинка: %1, %2 x %3 пикс.\n")
                   .arg(Request.Picture)
                   .arg(state.PictureSize[1])
                   .arg(state.PictureSize[0]);
        Out << CommandLine::tr("Размер на бумаге: %1 x %2 см (%3 x %4 дюйм.), %5 пикс. на дюйм\n")
                   .arg(w.O->GetCell(1, 1), w.O->GetCell(1, 2), w.O->GetCell(2, 1), w.O->GetCell(2, 2),
                        w.O->GetCell(2, 3));
        Out << CommandLine::tr("Листы: %1 в ширину x %2 в высоту, к печати %3\n")
                   .arg(SheetColumns())
                   .arg(SheetRows())
                   .arg(w.GSel->MarkCount());
        const QString paper = CommandLine::tr("%1 x %2 см, %3")
                                  .arg(w.G->GetCell(1, 1), w.G->GetCell(1, 2),
                                       Request.Landscape ? CommandLine::tr("альбомная") : CommandLine::tr("книжная"));
        if (Request.PrinterName.isEmpty())
            Out << CommandLine::tr("Бумага: %1, в файл %2\n").arg(paper, Request.OutputPdf);
        else
            Out << CommandLine::tr("Бумага: %1, на принтер %2\n").arg(paper, Request.PrinterName);
        Out.flush();
    }

    void Print() {
        int shown = -1;
        // The percentage is rewritten on the same line only when it changes, and the maximum is at
        // least 1; value 37 of 200 shows 18%.
        if (ProgressLine)
            QObject::connect(Window->PBar, &QProgressBar::valueChanged, [this, &shown](int value) {
                const int maximum = std::max(1, Window->PBar->maximum());
                const int percent = static_cast<int>(std::min<qint64>(100, qint64{value} * 100 / maximum));
                if (percent == shown) return;
                shown = percent;
                Out << '\r' << CommandLine::tr("Печать: %1%").arg(percent);
                Out.flush();
            });
        Window->CBMarks->setChecked(Request.Marks);
        // Errors raised while printing are gathered in Desk.Errors and examined after this call.
        Window->BPrintClick(Window->BPrint);
        if (shown >= 0) Out << '\n';
        Out.flush();
        if (Desk.Errors.isEmpty()) return;
        // A failed print is blamed on the picture when decoding it again in full fails; otherwise
        // it is reported as an output failure with the collected texts.
        if (!PictureDecodes())
            throw CommandFailure{PosterExit::Picture,
                                 CommandLine::tr("не удается прочитать картинку %1").arg(Request.Picture)};
        throw CommandFailure{PosterExit::Output, CommandLine::tr("печать не удалась: %1").arg(Desk.Errors.join(u' '))};
    }

    // Loaded for printing only, a JPEG's damaged scan or a PNG's damaged data shows first as a failed print: the
    // picture is to blame when a load for the window refuses it.
    bool PictureDecodes() const {
        try {
            LoadPictureFile(PictureArgumentPath(Request.Picture), PageChoice{Desk.PageIndex, {}}, PictureMemoryLimit());
            return true;
        } catch (const PictureError&) {
            return false;
        }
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
        // Each line of the failure gets the program's name as a prefix, and a usage failure adds a
        // blank line and the usage text.
        for (const QString& line : failure.Text.split(u'\n'))
            err << QStringLiteral("mozaikon: ") << line << '\n';
        if (failure.Exit == PosterExit::Usage) err << '\n' << CommandLine::Usage();
        err.flush();
        return failure.Exit;
    }
}
