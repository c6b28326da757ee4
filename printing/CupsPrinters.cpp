#include "CupsPrinters.h"

#include "PdfDocument.h"
#include "Platform.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>
#include <cups/cups.h>

const QString CupsPrinterServices::BuiltInPdfName = QStringLiteral("Печать в PDF");

namespace {

constexpr int BuiltInPdfDpi = 600;
const QString BuiltInPdfPort = QStringLiteral("FILE:");

// The paper's measures, in hundredths of a millimetre, as the spooler reports them for a printer and a paper.
struct Media {
    QByteArray Name;
    int Width = 0, Length = 0;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The reason libcups gives for the last failure, never empty.
std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : ippErrorString(cupsLastError());
}

// The reason to give when the scheduler has gone, which libcups tells only as some socket error, or for the
// printer list as no printers at all; empty while the scheduler takes connections.
std::optional<std::string> SpoolerSilence() {
    constexpr int ConnectTimeoutMs = 3000;
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectTimeoutMs, nullptr);
    if (!http) return "the print spooler at " + std::string(cupsServer()) + " does not answer";
    httpClose(http);
    return std::nullopt;
}

// The list of the spooler's printers, freed with the object.
class Destinations {
public:
    Destinations() { Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &List); }
    ~Destinations() { cupsFreeDests(Count, List); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    std::vector<cups_dest_t*> Printers() const {
        std::vector<cups_dest_t*> result;
        for (int i = 0; i < Count; ++i)
            if (!List[i].instance) result.push_back(&List[i]);
        return result;
    }

    // The named printer; raises PrinterError saying why when the spooler does not list it.
    cups_dest_t* Require(const QString& name) const {
        if (cups_dest_t* dest = cupsGetDest(name.toUtf8().constData(), nullptr, Count, List)) return dest;
        if (const auto silence = SpoolerSilence()) throw PrinterError(*silence);
        throw PrinterError("the printer " + name.toStdString() + " no longer exists");
    }

    cups_dest_t* Default() const {
        for (cups_dest_t* dest : Printers())
            if (dest->is_default) return dest;
        return nullptr;
    }

private:
    int Count = 0;
    cups_dest_t* List = nullptr;
};

// What the printer can tell of itself, freed with the object.
class DestinationInfo {
public:
    explicit DestinationInfo(cups_dest_t* dest) : Dest(dest), Info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        if (!Info) throw PrinterError("the printer does not answer: " + LastCupsError());
    }
    ~DestinationInfo() { cupsFreeDestInfo(Info); }
    DestinationInfo(const DestinationInfo&) = delete;
    DestinationInfo& operator=(const DestinationInfo&) = delete;

    Media MediaFor(const QPageSize& paper) const {
        cups_size_t size{};
        const QSizeF mm = paper.size(QPageSize::Millimeter);
        const bool found =
            paper.isValid() && cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, Dest, Info, std::lround(mm.width() * 100),
                                                      std::lround(mm.height() * 100), CUPS_MEDIA_FLAGS_DEFAULT, &size);
        if (!found && !cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, Dest, Info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            throw PrinterError("the printer reports no paper size");
        return {QByteArray(size.media), size.width, size.length, size.left, size.top, size.right, size.bottom};
    }

    // The printer's default paper ("media-default"; cupsGetDestMediaDefault would answer the spooler's own).
    QPageSize DefaultPaper() const {
        ipp_attribute_t* attribute = cupsFindDestDefault(CUPS_HTTP_DEFAULT, Dest, Info, "media");
        cups_size_t size{};
        if (!attribute || !cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, Dest, Info, ippGetString(attribute, 0, nullptr),
                                                  CUPS_MEDIA_FLAGS_DEFAULT, &size))
            return {};
        return QPageSize(QSizeF(size.width / 100.0, size.length / 100.0), QPageSize::Millimeter);
    }

    // The driver's default resolution; 300 dots per inch when the printer does not say.
    std::pair<int, int> Resolution() const {
        ipp_attribute_t* attribute = cupsFindDestDefault(CUPS_HTTP_DEFAULT, Dest, Info, "printer-resolution");
        if (!attribute) return {300, 300};
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        int x = ippGetResolution(attribute, 0, &y, &units);
        if (units == IPP_RES_PER_CM) {
            x = static_cast<int>(std::lround(x * 2.54));
            y = static_cast<int>(std::lround(y * 2.54));
        }
        if (x <= 0 || y <= 0) return {300, 300};
        return {x, y};
    }

private:
    cups_dest_t* Dest;
    cups_dinfo_t* Info;
};

QString DeviceUri(cups_dest_t* dest) {
    const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options);
    if (!uri) uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
    // A device address may carry a user name and password: they are never shown.
    static const QRegularExpression credentials(QStringLiteral("//[^/@]*@"));
    return QString::fromUtf8(uri ? uri : "").replace(credentials, QStringLiteral("//"));
}

QPageSize LocaleDefaultPaper() {
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                              : QPageSize(QPageSize::A4);
}

int HundredthsToDots(int hundredthsOfMm, int dpi) {
    return static_cast<int>(std::lround(hundredthsOfMm / 2540.0 * dpi));
}

DeviceCaps CapsOf(Media media, std::pair<int, int> dpi, QPageLayout::Orientation orientation) {
    if (orientation == QPageLayout::Landscape) {
        // The portrait page turned a quarter to the left: its top edge becomes the left edge.
        std::swap(media.Width, media.Length);
        media = {media.Name, media.Width, media.Length, media.Top, media.Right, media.Bottom, media.Left};
    }
    const auto [dpiX, dpiY] = orientation == QPageLayout::Landscape ? std::pair{dpi.second, dpi.first} : dpi;
    DeviceCaps caps;
    caps.LogPixelsX = dpiX;
    caps.LogPixelsY = dpiY;
    caps.PhysicalWidth = HundredthsToDots(media.Width, dpiX);
    caps.PhysicalHeight = HundredthsToDots(media.Length, dpiY);
    caps.PhysicalOffsetX = HundredthsToDots(media.Left, dpiX);
    caps.PhysicalOffsetY = HundredthsToDots(media.Top, dpiY);
    caps.HorzRes = caps.PhysicalWidth - caps.PhysicalOffsetX - HundredthsToDots(media.Right, dpiX);
    caps.VertRes = caps.PhysicalHeight - caps.PhysicalOffsetY - HundredthsToDots(media.Bottom, dpiY);
    caps.HorzSize = static_cast<int>(std::lround((media.Width - media.Left - media.Right) / 100.0));
    caps.VertSize = static_cast<int>(std::lround((media.Length - media.Top - media.Bottom) / 100.0));
    caps.BitsPixel = 24;
    caps.NumColors = -1;
    return caps;
}

PdfPageSetup SetupOf(const DeviceCaps& caps) {
    PdfPageSetup setup;
    setup.DpiX = caps.LogPixelsX;
    setup.DpiY = caps.LogPixelsY;
    if (setup.DpiX <= 0 || setup.DpiY <= 0) return setup;
    setup.PaperWidthPt = caps.PhysicalWidth * 72.0 / caps.LogPixelsX;
    setup.PaperHeightPt = caps.PhysicalHeight * 72.0 / caps.LogPixelsY;
    setup.OffsetX = caps.PhysicalOffsetX;
    setup.OffsetY = caps.PhysicalOffsetY;
    return setup;
}

void SubmitToSpooler(const QString& printer, const QByteArray& media, const QString& pdfPath) {
    cups_option_t* options = nullptr;
    int count = 0;
    // A poster is only a poster at its actual size: nothing may scale or re-centre the pages.
    count = cupsAddOption("print-scaling", "none", count, &options);
    count = cupsAddOption("fit-to-page", "false", count, &options);
    count = cupsAddOption("copies", "1", count, &options);
    if (!media.isEmpty()) count = cupsAddOption("media", media.constData(), count, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(),
                                   QFile::encodeName(pdfPath).constData(), "", count, options);
    cupsFreeOptions(count, options);
    if (job != 0) return;
    const std::string reason = LastCupsError();
    if (const auto silence = SpoolerSilence()) throw PrinterError(*silence);
    throw PrinterError("the spooler refused the document: " + reason);
}

void SaveAs(const QString& target, const QString& pdfPath) {
    if (QFile::exists(target) && !QFile::remove(target)) throw PrinterError("cannot replace " + target.toStdString());
    if (!QFile::copy(pdfPath, target)) throw PrinterError("cannot write " + target.toStdString());
}

} // namespace

CupsPrinterServices::CupsPrinterServices() {
    const Destinations destinations;
    if (cups_dest_t* dest = destinations.Default()) {
        Current.Name = QString::fromUtf8(dest->name);
        try {
            Current.Paper = DestinationInfo(dest).DefaultPaper();
        } catch (const PrinterError&) {
            Current.Paper = QPageSize();
        }
    } else {
        Current.Paper = LocaleDefaultPaper();
    }
}

QStringList CupsPrinterServices::Printers() {
    QStringList list;
    const Destinations destinations;
    for (cups_dest_t* dest : destinations.Printers())
        list << QString::fromUtf8(dest->name) + QStringLiteral(" on ") + DeviceUri(dest);
    list << BuiltInPdfName + QStringLiteral(" on ") + BuiltInPdfPort;
    return list;
}

int CupsPrinterServices::PrinterIndex() {
    const Destinations destinations;
    const auto printers = destinations.Printers();
    if (Current.Name.isEmpty()) return static_cast<int>(printers.size());
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (Current.Name == QString::fromUtf8(printers[i]->name)) return static_cast<int>(i);
    return -1;
}

DeviceCaps CupsPrinterServices::Capabilities() {
    if (Current.Name.isEmpty()) {
        const QSizeF mm = Current.Paper.size(QPageSize::Millimeter);
        const Media paper{
            {}, static_cast<int>(std::lround(mm.width() * 100)), static_cast<int>(std::lround(mm.height() * 100))};
        return CapsOf(paper, {BuiltInPdfDpi, BuiltInPdfDpi}, Current.Orientation);
    }
    // Asked of the spooler once for each choice of printer: the window asks at every redraw, and each answer is a
    // round trip to the scheduler (tens of milliseconds). Printing asks afresh.
    if (!LastCaps) {
        const Destinations destinations;
        const DestinationInfo info(destinations.Require(Current.Name));
        LastCaps = CapsOf(info.MediaFor(Current.Paper), info.Resolution(), Current.Orientation);
    }
    return *LastCaps;
}

TPrinterOrientation CupsPrinterServices::Orientation() {
    return Current.Orientation == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                         : TPrinterOrientation::poPortrait;
}

bool CupsPrinterServices::ExecuteSetupDialog(QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    if (Current.Name.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        printer.setPrinterName(Current.Name);
    }
    if (Current.Paper.isValid()) printer.setPageSize(Current.Paper);
    printer.setPageOrientation(Current.Orientation);
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // The dialog only chooses the printer; nothing is printed when it is confirmed.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* confirm = buttons->button(QDialogButtonBox::Ok)) confirm->setText(QStringLiteral("Выбрать"));
    if (dialog.exec() != QDialog::Accepted) return false;
    Select(printer.outputFormat() == QPrinter::PdfFormat ? QString() : printer.printerName(),
           printer.pageLayout().pageSize(), printer.pageLayout().orientation());
    return true;
}

void CupsPrinterServices::Select(const QString& name, const QPageSize& paper, QPageLayout::Orientation orientation) {
    Current = {name, paper, orientation};
    LastCaps.reset();
}

std::unique_ptr<PrintDocument> CupsPrinterServices::BeginDoc() {
    if (Current.Name.isEmpty()) {
        const std::optional<QString> target = Application().ExecuteSavePdfDialog();
        if (!target) throw PrinterError("no file was chosen for the PDF document");
        return std::make_unique<PdfDocument>(SetupOf(Capabilities()),
                                             [target = *target](const QString& pdf) { SaveAs(target, pdf); });
    }
    // Asked afresh: the metrics kept for drawing cannot tell whether the printer is still there.
    const Destinations destinations;
    const DestinationInfo info(destinations.Require(Current.Name));
    const Media media = info.MediaFor(Current.Paper);
    LastCaps = CapsOf(media, info.Resolution(), Current.Orientation);
    return std::make_unique<PdfDocument>(
        SetupOf(*LastCaps),
        [name = Current.Name, media = media.Name](const QString& pdf) { SubmitToSpooler(name, media, pdf); });
}
