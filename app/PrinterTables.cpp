#include "UMain.h"

#include "Printer.h"

#include <QLabel>

namespace {

// 25.40633 millimetres per inch, in extended precision like every conversion of the tables.
constexpr long double MMPerInch = MillimetresPerInch;

} // namespace

QString TFMain::DotsText(int Dots, int Axis) const {
    const int dpi = State.Dpi[Axis & 1];
    // T: ten-thousandths of an inch, rounded to even; a resolution of 0 gives 0.
    Fixed4 t = 0;
    if (dpi != 0) t = RoundHalfEven(static_cast<long double>(Dots) / dpi * 10000.0L).value_or(0);
    const Fixed4 cm = RoundCents(static_cast<double>(t * MMPerInch / 10 / 10000));
    const Fixed4 in = RoundCents(static_cast<double>(t / 10000.0L));
    return FormatFixed4(cm, 2) + u'\t' + FormatFixed4(in, 2) + u'\t' + QString::number(Dots);
}

std::optional<int> TFMain::DotsToPreview(int Dots) const {
    const int paperWidth = PInfo.PaperWidth();
    std::int32_t product = 0;
    if (paperWidth == 0 || __builtin_mul_overflow(Dots, PreIm->width(), &product)) return std::nullopt;
    try {
        return RoundInt(static_cast<double>(static_cast<long double>(product) / paperWidth));
    } catch (const InvalidOperation&) {
        return std::nullopt;
    }
}

QString TFMain::ResolutionText(int dpi) const {
    // Dots per centimetre from dots per inch, with dpi * 10 formed as a 32-bit integer.
    std::int32_t tenfold = 0;
    if (__builtin_mul_overflow(dpi, 10, &tenfold)) return QStringLiteral("?\t") + QString::number(dpi);
    return QString::number(RoundInt(static_cast<double>(tenfold / MMPerInch))) + u'\t' + QString::number(dpi);
}

void TFMain::SetTableRow(TZtGrid* grid, int row, const QString& values) {
    QStringList& rows = grid->Rows();
    const QString caption = grid->GetCell(0, row);
    while (rows.size() <= row)
        rows.append(QString());
    rows[row] = caption + u'\t' + values;
}

void TFMain::RefreshPrinterTables() {
    PrinterServices& printer = Printer();
    const QStringList printers = printer.Printers();
    const int index = printer.PrinterIndex();
    QString text = index >= 0 && index < printers.size() ? printers[index] : QString();
    text = ReplaceAll(QStringLiteral(" on "), QStringLiteral("\r"), text);
    text = ReplaceAll(QStringLiteral(" на "), QStringLiteral("\r"), text);
    LPrint->setText(CutField(text, u'\r', false, true));
    LPrintPort->setText(tr("Порт: %1").arg(text));

    State.DpiX() = PInfo.PixelsPerInchX();
    State.DpiY() = PInfo.PixelsPerInchY();
    // A zero resolution leaves the ratio that failed, and any after it, as it was.
    if (State.DpiY() != 0) {
        State.DpiRatio[0] = static_cast<long double>(State.DpiX()) / State.DpiY();
        if (State.DpiX() != 0) State.DpiRatio[1] = static_cast<long double>(State.DpiY()) / State.DpiX();
    }

    const int paperWidth = PInfo.PaperWidth(), paperHeight = PInfo.PaperHeight();
    const int offsetX = PInfo.PageOffsetX(), offsetY = PInfo.PageOffsetY();
    const int pageWidth = PInfo.PageWidth(), pageHeight = PInfo.PageHeight();
    const int rightMargin = paperWidth - offsetX - pageWidth;
    const int bottomMargin = paperHeight - offsetY - pageHeight;

    // Lengths are written on the axis of their row: odd rows across, even rows down.
    const int printerLengths[] = {paperWidth, paperHeight, offsetX, offsetY, rightMargin, bottomMargin};
    for (int row = 1; row <= 6; ++row)
        SetTableRow(G, row, DotsText(printerLengths[row - 1], AxisOf(row)));
    SetTableRow(G, 7, ResolutionText(State.DpiX()));
    SetTableRow(G, 8, ResolutionText(State.DpiY()));
    SetTableRow(G, 9, DotsText(pageWidth, 1));
    SetTableRow(G, 10, DotsText(pageHeight, 0));
    G->update();

    if (State.PictureWidth() > 1) {
        SetLengthRow(1, State.PictureWidth());
        SetLengthRow(2, State.PictureHeight());
    }
    SetResolutionRow(3, State.DpiX());
    SetResolutionRow(4, State.DpiY());
    // No overlap, the printer's own margins and its whole printable area.
    const int outputLengths[] = {0, 0, offsetX, offsetY, rightMargin, bottomMargin, pageWidth, pageHeight};
    for (int row = 5; row <= 12; ++row)
        SetLengthRow(row, outputLengths[row - 5]);

    // A printer without a sheet width gives no preview scale: the preview keeps its last height.
    if (const std::optional<int> height = DotsToPreview(paperHeight)) {
        PreIm->SetImageSize(PreIm->width(), *height);
        PreS->resize(PreS->width(), *height + 2);
    }
    PostMessage(this, WM_RECALCSHEETS, 0, 0);
}

int TFMain::ReadTableInt(int CombinedRow, int Col) const {
    if (CombinedRow > 10) return TrimToInt(O->GetCell(Col, CombinedRow - 10));
    return TrimToInt(G->GetCell(Col, CombinedRow));
}
