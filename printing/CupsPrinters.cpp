/*
 * Serves the program's printers through libcups: it lists the spooler's printers plus a built-in
 * PDF printer, reads the current printer's paper and resolution into DeviceCaps for drawing, and
 * sends a finished PDF to the spooler as one job or renames it over a chosen file. Spooler queries
 * run through AskSpooler, RunSpoolerRequest or SendToSpoolerUnwatched, and the waiting ones take a
 * KeepWaiting predicate that gives up once GiveUpWaiting sets the shared Closing flag. SilentSince
 * marks when a query last went unanswered; while that is recent, the printers and metrics last
 * read are returned instead of asking again. Select clears CapsCurrent, so the next Capabilities
 * call asks again, and BeginDoc always reads the metrics again before it makes a PdfDocument.
 */
#include "CupsPrinters.h"

#include "JpegBlocks.h"
#include "PdfDocument.h"
#include "Platform.h"
#include "SpoolerRequest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cups/cups.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

QString CupsPrinterServices::BuiltInPdfName() {
    return tr("Печать в PDF");
}

namespace {

// Resolution given to the built-in printer's metrics, in dots per inch, the same in both
// directions.
constexpr int BuiltInPdfDpi = 600;
// Shown as the built-in printer's address after " on " in Printers().
const QString BuiltInPdfPort = QStringLiteral("FILE:");

// The paper's measures, in hundredths of a millimetre, as the spooler reports them for a printer and a paper.
struct Media {
    // The spooler's name for the paper, passed back as the job's "media" option; it is empty for
    // sheets made from a QPageSize.
    QByteArray Name;
    int Width = 0, Length = 0;
    // Unprintable margins on each edge, in the same hundredths of a millimetre.
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The reason libcups gives for the last failure on this thread, never empty.
std::string LastCupsError() {
    // When libcups gives no text, the status code's own name stands in.
    const char* text = cupsLastErrorString();
    return text && *text ? text : ippErrorString(cupsLastError());
}

// The first argument is the translated message; the second, untranslated, names the failed call
// followed by libcups's reason, e.g. "cupsGetDests2: " and the text.
PrinterError SpoolerFailed(const char* call) {
    return PrinterError(QCoreApplication::translate("PrinterError", "Служба печати сообщила об ошибке."),
                        call + (": " + LastCupsError()));
}

// Same shape as SpoolerFailed, for calls that carry the job or its document.
PrinterError DocumentRefused(const char* call) {
    return PrinterError(QCoreApplication::translate("PrinterError", "Служба печати не приняла документ."),
                        call + (": " + LastCupsError()));
}

// Names the temporary file and gives QFile's error text, not libcups's.
PrinterError UnreadableDocument(const QFile& file) {
    return PrinterError(QCoreApplication::translate("PrinterError", "Не удалось прочитать временный файл документа."),
                        file.fileName().toStdString() + ": " + file.errorString().toStdString());
}

// What the printer can tell of itself, freed with the object.
class DestinationInfo {
public:
    // Http and Dest are borrowed and must outlive the object; only Info is owned. A null answer
    // throws before the object exists, so the destructor never frees a null Info.
    DestinationInfo(http_t* http, cups_dest_t* dest) : Http(http), Dest(dest), Info(cupsCopyDestInfo(http, dest)) {
        if (!Info)
            throw PrinterError(QCoreApplication::translate("PrinterError", "Принтер не отвечает."),
                               "cupsCopyDestInfo: " + LastCupsError());
    }
    ~DestinationInfo() { cupsFreeDestInfo(Info); }
    DestinationInfo(const DestinationInfo&) = delete;
    DestinationInfo& operator=(const DestinationInfo&) = delete;

    // The size goes to the spooler in hundredths of a millimetre, e.g. A4's 210 x 297 mm becomes
    // 21000 x 29700. An invalid size, or one with no match, falls back to the spooler's default
    // media, and the call throws only when neither query answers.
    Media MediaFor(const QSizeF& paperMm) const {
        cups_size_t size{};
        const bool found = paperMm.isValid() &&
                           cupsGetDestMediaBySize(Http, Dest, Info, std::lround(paperMm.width() * 100),
                                                  std::lround(paperMm.height() * 100), CUPS_MEDIA_FLAGS_DEFAULT, &size);
        if (!found && !cupsGetDestMediaDefault(Http, Dest, Info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            throw PrinterError(QCoreApplication::translate("PrinterError", "Принтер не сообщает размер бумаги."));
        // size.media is a character array inside cups_size_t, copied out here so the result
        // outlives it.
        return {QByteArray(size.media), size.width, size.length, size.left, size.top, size.right, size.bottom};
    }

    // The printer's default paper in millimetres ("media-default"; cupsGetDestMediaDefault would answer the
    // spooler's own); invalid when it has none.
    QSizeF DefaultPaper() const {
        // Only the default's first string is read; cupsGetDestMediaByName turns that name into
        // measures.
        ipp_attribute_t* attribute = cupsFindDestDefault(Http, Dest, Info, "media");
        cups_size_t size{};
        if (!attribute || !cupsGetDestMediaByName(Http, Dest, Info, ippGetString(attribute, 0, nullptr),
                                                  CUPS_MEDIA_FLAGS_DEFAULT, &size))
            return {};
        // Hundredths of a millimetre to millimetres, e.g. 21000 becomes 210.0.
        return {size.width / 100.0, size.length / 100.0};
    }

    // The driver's default resolution; 300 dots per inch when the printer does not say.
    std::pair<int, int> Resolution() const {
        ipp_attribute_t* attribute = cupsFindDestDefault(Http, Dest, Info, "printer-resolution");
        if (!attribute) return {300, 300};
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        // Only the default's first value is read.
        int x = ippGetResolution(attribute, 0, &y, &units);
        // Dots per centimetre become dots per inch, e.g. 118 per cm gives lround(299.72) = 300 per
        // inch.
        if (units == IPP_RES_PER_CM) {
            x = static_cast<int>(std::lround(x * 2.54));
            y = static_cast<int>(std::lround(y * 2.54));
        }
        // A zero or negative answer counts as no answer.
        if (x <= 0 || y <= 0) return {300, 300};
        return {x, y};
    }

private:
    http_t* Http;
    cups_dest_t* Dest;
    cups_dinfo_t* Info;
};

// One printer of the spooler, freed with the object.
class NamedDestination {
public:
    // Dest is owned and freed by the destructor; a null answer throws, so Dest is never null in a
    // constructed object. A "not found" status is told apart from other failures so that the
    // message can name the printer.
    NamedDestination(http_t* http, const QString& name)
        : Dest(cupsGetNamedDest(http, name.toUtf8().constData(), nullptr)) {
        if (Dest) return;
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            throw PrinterError(
                QCoreApplication::translate("PrinterError", "Принтер «%1» не найден: возможно, его удалили.")
                    .arg(name));
        throw SpoolerFailed("cupsGetNamedDest");
    }
    // A count of one matches the single destination that cupsGetNamedDest returns.
    ~NamedDestination() { cupsFreeDests(1, Dest); }
    NamedDestination(const NamedDestination&) = delete;
    NamedDestination& operator=(const NamedDestination&) = delete;

    cups_dest_t* Dest;
};

QString DeviceUri(cups_dest_t* dest) {
    // The device-uri option comes first, then printer-uri-supported; with neither, the address is
    // empty.
    const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options);
    if (!uri) uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
    // A device address may carry a user name and password: they are never shown.
    static const QRegularExpression credentials(QStringLiteral("//[^/@]*@"));
    return QString::fromUtf8(uri ? uri : "").replace(credentials, QStringLiteral("//"));
}

QPageSize LocaleDefaultPaper() {
    // Letter where the locale measures in US units, A4 everywhere else.
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                              : QPageSize(QPageSize::A4);
}

int HundredthsToDots(int hundredthsOfMm, int dpi) {
    // 2540 hundredths of a millimetre make an inch, e.g. A4's width of 21000 at 600 dpi gives
    // lround(4960.6) = 4961 dots.
    return static_cast<int>(std::lround(hundredthsOfMm / 2540.0 * dpi));
}

// Media is taken by value so that landscape can turn it without touching the caller's copy.
// Physical sizes and offsets are in dots, HorzRes and VertRes are the sheet less both margins, and
// HorzSize and VertSize are that area in whole millimetres, e.g. a 21000-wide sheet with 400
// margins at 300 dpi gives PhysicalWidth 2480, offset 47, HorzRes 2386 and HorzSize 202.
DeviceCaps CapsOf(Media media, std::pair<int, int> dpi, QPageLayout::Orientation orientation) {
    if (orientation == QPageLayout::Landscape) {
        // The portrait page turned a quarter to the left: its top edge becomes the left edge.
        std::swap(media.Width, media.Length);
        // After the swap above, Left takes the old Top, Top the old Right, Right the old Bottom
        // and Bottom the old Left.
        media = {media.Name, media.Width, media.Length, media.Top, media.Right, media.Bottom, media.Left};
    }
    // The resolutions swap with the axes, so a 600 x 300 printer draws a landscape page at 300 x
    // 600.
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
    // Every printer is reported as 24-bit colour, whatever it can do.
    caps.BitsPixel = 24;
    caps.NumColors = -1;
    return caps;
}

using ClosingFlag = std::shared_ptr<std::atomic<bool>>;

KeepWaiting UntilClosing(const ClosingFlag& closing) {
    // The flag is captured as a shared pointer, so the predicate stays valid even if it outlives
    // this object; it keeps waiting until GiveUpWaiting sets the flag.
    return [closing](const SpoolerProgress&) { return !closing->load(); };
}

KeepWaiting UntilClosingOrStopped(const ClosingFlag& closing, const StopCheck& stopped) {
    // Also gives up as soon as the print's own StopCheck says so.
    return [closing, stopped](const SpoolerProgress&) { return !closing->load() && !stopped(); };
}

std::vector<CupsPrinterServices::SpoolerPrinter> ListPrinters(http_t* http) {
    cups_dest_t* list = nullptr;
    const int count = cupsGetDests2(http, &list);
    std::vector<CupsPrinterServices::SpoolerPrinter> printers;
    for (int i = 0; i < count; ++i)
        if (!list[i].instance)
            printers.push_back({QString::fromUtf8(list[i].name), DeviceUri(&list[i]), list[i].is_default != 0});
    // The list is freed before any throw, so the error path leaks nothing; statuses above
    // IPP_STATUS_OK_EVENTS_COMPLETE are failures.
    cupsFreeDests(count, list);
    // No printers is an answer too: the spooler says so with "not found".
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        throw SpoolerFailed("cupsGetDests2");
    return printers;
}

// The printer's paper (the one asked for, else its default) and resolution.
struct PrinterMetrics {
    Media Paper;
    std::pair<int, int> Dpi;
};

PrinterMetrics ReadMetrics(http_t* http, const QString& name, const QSizeF& paperMm) {
    // The destination and its info are freed in reverse order once the metrics are copied out;
    // either constructor throws when the printer is gone or silent.
    const NamedDestination printer(http, name);
    const DestinationInfo info(http, printer.Dest);
    return {info.MediaFor(paperMm), info.Resolution()};
}

int CreateJob(http_t* http, const QString& printer, const QByteArray& media) {
    // The options live in a libcups array that is freed right after the job is created, before any
    // failure throws.
    cups_option_t* options = nullptr;
    int count = 0;
    // A poster is only a poster at its actual size: nothing may scale or re-centre the pages.
    count = cupsAddOption("print-scaling", "none", count, &options);
    count = cupsAddOption("fit-to-page", "false", count, &options);
    count = cupsAddOption("copies", "1", count, &options);
    // With no media name, the printer's own default paper is used.
    if (!media.isEmpty()) count = cupsAddOption("media", media.constData(), count, &options);
    const int job = cupsCreateJob(http, printer.toUtf8().constData(), "", count, options);
    cupsFreeOptions(count, options);
    // A job id of 0 means the spooler refused to create the job.
    if (job == 0) throw DocumentRefused("cupsCreateJob");
    return job;
}

// Sends the file as the job's one document, part by part, counting the bytes sent.
void SendDocument(http_t* http, const QString& printer, int job, const QString& pdfPath, SpoolerProgress& progress) {
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly)) throw UnreadableDocument(file);
    // Total is the file's size in bytes, set before anything is sent, so that progress reports
    // measure Done against it.
    progress.Total.store(file.size());
    const QByteArray name = printer.toUtf8();
    // The last-document flag is 1: this single document completes the job.
    if (cupsStartDocument(http, name.constData(), job, "", CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        throw DocumentRefused("cupsStartDocument");
    // 64 KiB parts are read into one buffer that is reused for each part and never initialised.
    QByteArray part(64 * 1024, Qt::Uninitialized);
    qint64 written = 0;
    // The loop ends at end of file (0) or on a read error (-1); the check after the loop tells the
    // two apart.
    for (qint64 read; (read = file.read(part.data(), part.size())) > 0;) {
        if (cupsWriteRequestData(http, part.constData(), static_cast<std::size_t>(read)) != HTTP_STATUS_CONTINUE)
            throw PrinterError(
                QCoreApplication::translate("PrinterError", "Служба печати перестала принимать документ."),
                "cupsWriteRequestData: " + LastCupsError());
        written += read;
        // What the spooler has read: bytes that wait in the connection's buffers (counted with their bookkeeping,
        // so they may seem more than were written) were not taken by anyone yet.
        int waiting = 0;
        // SIOCOUTQ gives the bytes still queued on the socket; if the ioctl fails, nothing is
        // counted as waiting.
        if (ioctl(httpGetFd(http), SIOCOUTQ, &waiting) != 0) waiting = 0;
        // Done never moves backwards: written - waiting can fall when the queue reports more than
        // was written, and max keeps the earlier value.
        progress.Done.store(std::max(progress.Done.load(), written - waiting));
    }
    if (file.error() != QFile::NoError) throw UnreadableDocument(file);
    // The answer is an IPP status; anything above the OK range means the document was refused.
    if (cupsFinishDocument(http, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw DocumentRefused("cupsFinishDocument");
}

// Hands the finished file to the spooler as one job. A job that is stopped, or that fails once created, is
// cancelled as soon as the spooler answers, however late, so that nothing of it is printed.
void SubmitToSpooler(const QString& printer, const QByteArray& media, const QString& pdfPath,
                     const SendingReport& report, const KeepWaiting& keepWaiting) {
    // The printer name is captured by value, so cancel stays valid wherever it runs later.
    const auto cancel = [printer](http_t* http, int job) {
        cupsCancelJob2(http, printer.toUtf8().constData(), job, 0);
    };
    // cancel goes to AskSpooler with the request, for a job that is created after waiting was
    // given up.
    const int job =
        AskSpooler<int>([printer, media](http_t* http, SpoolerProgress&) { return CreateJob(http, printer, media); },
                        WhileWaiting::HandleEvents, keepWaiting, std::function<void(http_t*, const int&)>(cancel));
    try {
        RunSpoolerRequest(
            [printer, job, pdfPath](http_t* http, SpoolerProgress& progress) {
                SendDocument(http, printer, job, pdfPath, progress);
            },
            WhileWaiting::HandleEvents,
            [&report, &keepWaiting](const SpoolerProgress& progress) {
                report(progress.Done.load(), progress.Total.load());
                return keepWaiting(progress);
            });
    } catch (const PrinterError& error) {
        // Once the job exists, any failure cancels it without waiting for the spooler's answer.
        SendToSpoolerUnwatched([cancel, job](http_t* http, SpoolerProgress&) { cancel(http, job); });
        // Waiting that was given up returns quietly; any other error goes on to the caller.
        if (dynamic_cast<const SpoolerRequestGivenUp*>(&error)) return;
        throw;
    }
}

// The document was written beside the target, as a new file with the mode that new files get; it replaces the
// target once it is on the disk, so that a failure leaves the target as it was and no part of a document behind.
void Replace(const QString& target, const QString& pdfPath) {
    const QString shown = QDir::toNativeSeparators(target);
    QFile written(pdfPath);
    // fsync puts the written data on the disk before the rename, so the target is never replaced
    // by a file whose data is not there.
    if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0)
        throw PrinterError(QCoreApplication::translate("PrinterError", "Не удалось записать файл «%1».").arg(shown),
                           written.errorString().toStdString());
    // std::rename replaces the target in one step on the same file system; errno then gives the
    // reason for any failure.
    if (std::rename(QFile::encodeName(pdfPath).constData(), QFile::encodeName(target).constData()) != 0)
        throw PrinterError(QCoreApplication::translate("PrinterError", "Не удалось заменить файл «%1».").arg(shown),
                           std::strerror(errno));
}

} // namespace

CupsPrinterServices::CupsPrinterServices() : JpegRows(std::make_shared<JpegRowMemory>()) {
    // The default printer and its default paper, in millimetres.
    using Default = std::optional<std::pair<QString, QSizeF>>;
    Default found;
    // Failures that concern the default printer itself are caught inside, so it still becomes
    // current without a paper; a failure of the listing leaves no default.
    try {
        found = AskSpooler<Default>(
            [](http_t* http, SpoolerProgress&) -> Default {
                for (const SpoolerPrinter& printer : ListPrinters(http)) {
                    if (!printer.IsDefault) continue;
                    try {
                        const NamedDestination dest(http, printer.Name);
                        return std::pair{printer.Name, DestinationInfo(http, dest.Dest).DefaultPaper()};
                    } catch (const PrinterError&) {
                        return std::pair{printer.Name, QSizeF()};
                    }
                }
                return std::nullopt;
            },
            WhileWaiting::Repaint, UntilClosing(Closing));
    } catch (const PrinterError&) {
        // The spooler did not answer: the built-in printer becomes current, and the next queries
        // wait out the silence.
        SilentSince.start();
    }
    if (found) {
        Current.Name = found->first;
        // A default printer with no known paper keeps an invalid Current.Paper; Capabilities and
        // the built-in dialog use the locale's paper for it.
        if (found->second.isValid()) Current.Paper = QPageSize(found->second, QPageSize::Millimeter);
    } else {
        // With no default printer, or no answer, the built-in PDF printer is current, with the
        // locale's paper.
        Current.Paper = LocaleDefaultPaper();
    }
}

bool CupsPrinterServices::SpoolerSilentLately() const {
    // A query that the spooler kept waiting is not asked again at once: a refresh of the window asks several.
    constexpr int SilenceKeptMs = 2 * SpoolerDeadlineMs;
    // True from an unanswered query until twice the spooler's deadline has passed.
    return SilentSince.isValid() && SilentSince.elapsed() < SilenceKeptMs;
}

const std::vector<CupsPrinterServices::SpoolerPrinter>& CupsPrinterServices::SpoolerPrinters() {
    // Returns a reference to the member, valid until the next listing replaces it.
    if (SpoolerSilentLately()) return KnownPrinters;
    try {
        KnownPrinters =
            AskSpooler<std::vector<SpoolerPrinter>>([](http_t* http, SpoolerProgress&) { return ListPrinters(http); },
                                                    WhileWaiting::Repaint, UntilClosing(Closing));
        // An answer ends the silence; a failure restarts it and keeps the old list.
        SilentSince.invalidate();
    } catch (const PrinterError&) {
        SilentSince.start();
    }
    return KnownPrinters;
}

QStringList CupsPrinterServices::Printers() {
    QStringList list;
    for (const SpoolerPrinter& printer : SpoolerPrinters())
        list << printer.Name + QStringLiteral(" on ") + printer.Uri;
    // The built-in printer always comes last, so its index equals the number of spooler printers.
    list << BuiltInPdfName() + QStringLiteral(" on ") + BuiltInPdfPort;
    return list;
}

int CupsPrinterServices::PrinterIndex() {
    const auto& printers = SpoolerPrinters();
    // The built-in printer's index comes after the spooler's printers, as in Printers(); -1 means
    // the current printer is no longer listed, e.g. after it was deleted.
    if (Current.Name.isEmpty()) return static_cast<int>(printers.size());
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (Current.Name == printers[i].Name) return static_cast<int>(i);
    return -1;
}

QByteArray CupsPrinterServices::AskMetrics(WhileWaiting waiting, const KeepWaiting& keepWaiting) {
    const PrinterMetrics metrics =
        AskSpooler<PrinterMetrics>([name = Current.Name, mm = Current.Paper.size(QPageSize::Millimeter)](
                                       http_t* http, SpoolerProgress&) { return ReadMetrics(http, name, mm); },
                                   waiting, keepWaiting);
    // LastCaps and CapsCurrent change only after an answer, with the orientation current at that
    // moment; a failure throws and leaves both as they were.
    LastCaps = CapsOf(metrics.Paper, metrics.Dpi, Current.Orientation);
    CapsCurrent = true;
    return metrics.Paper.Name;
}

DeviceCaps CupsPrinterServices::Capabilities() {
    const QPageSize paper = Current.Paper.isValid() ? Current.Paper : LocaleDefaultPaper();
    // The built-in printer needs no spooler: the paper has no margins and is drawn at 600 dpi,
    // e.g. A4 portrait becomes 4961 x 7016 dots.
    if (Current.Name.isEmpty()) {
        const QSizeF mm = paper.size(QPageSize::Millimeter);
        const Media sheet{
            {}, static_cast<int>(std::lround(mm.width() * 100)), static_cast<int>(std::lround(mm.height() * 100))};
        return CapsOf(sheet, {BuiltInPdfDpi, BuiltInPdfDpi}, Current.Orientation);
    }
    // Asked of the spooler once for each choice of printer: the window asks at every redraw, and each answer is a
    // round trip to the scheduler (tens of milliseconds). Printing asks afresh.
    if (CapsCurrent) return *LastCaps;
    // Within the silence that follows an unanswered query, the spooler is not asked; a new failure
    // restarts that silence.
    if (!SpoolerSilentLately()) {
        try {
            AskMetrics(WhileWaiting::Repaint, UntilClosing(Closing));
            return *LastCaps;
        } catch (const PrinterError&) {
            SilentSince.start();
        }
    }
    // Metrics that are out of date, possibly of another printer or paper, are used rather than
    // none.
    if (LastCaps) return *LastCaps;
    // Nothing was ever read: the paper chosen, at a common resolution, lets the window draw.
    const QSizeF mm = paper.size(QPageSize::Millimeter);
    return CapsOf(
        {{}, static_cast<int>(std::lround(mm.width() * 100)), static_cast<int>(std::lround(mm.height() * 100))},
        {300, 300}, Current.Orientation);
}

TPrinterOrientation CupsPrinterServices::Orientation() {
    return Current.Orientation == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                         : TPrinterOrientation::poPortrait;
}

bool CupsPrinterServices::ExecuteSetupDialog(QWidget* parent) {
    // Qt's dialog asks the spooler itself, with no deadline.
    SilentSince.invalidate();
    SpoolerPrinters();
    if (SilentSince.isValid()) return ExecuteBuiltInOnlyDialog(parent);
    QPrinter printer(QPrinter::HighResolution);
    if (Current.Name.isEmpty()) {
        // In Qt's dialog, the built-in printer appears as printing to a PDF file.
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
        if (QPushButton* confirm = buttons->button(QDialogButtonBox::Ok)) confirm->setText(tr("Выбрать"));
    if (dialog.exec() != QDialog::Accepted) return false;
    // A PDF output format maps back to the built-in printer (an empty name); the dialog's paper
    // and orientation become current through Select.
    Select(printer.outputFormat() == QPrinter::PdfFormat ? QString() : printer.printerName(),
           printer.pageLayout().pageSize(), printer.pageLayout().orientation());
    return true;
}

bool CupsPrinterServices::ExecuteBuiltInOnlyDialog(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(tr("Принтер"));
    // The layout is installed on the dialog, and the widgets added to it are deleted with the
    // dialog.
    auto* layout = new QFormLayout(&dialog);
    auto* silence = new QLabel(tr("Служба печати не отвечает: доступна только печать в PDF."));
    silence->setObjectName(QStringLiteral("SpoolerSilence"));
    silence->setWordWrap(true);
    layout->addRow(silence);
    auto* printers = new QComboBox;
    printers->setObjectName(QStringLiteral("Printers"));
    printers->addItem(BuiltInPdfName());
    layout->addRow(tr("Принтер:"), printers);
    auto* papers = new QComboBox;
    papers->setObjectName(QStringLiteral("Papers"));
    for (const auto id : {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::Letter, QPageSize::Legal})
        papers->addItem(QPageSize::name(id), static_cast<int>(id));
    const QPageSize paper = Current.Paper.isValid() ? Current.Paper : LocaleDefaultPaper();
    // A current paper that is not one of the five, e.g. B5, falls back to the first entry, A4,
    // because findData then returns -1.
    papers->setCurrentIndex(std::max(0, papers->findData(static_cast<int>(paper.id()))));
    layout->addRow(tr("Бумага:"), papers);
    auto* orientations = new QComboBox;
    orientations->setObjectName(QStringLiteral("Orientations"));
    orientations->addItem(tr("Книжная"), QPageLayout::Portrait);
    orientations->addItem(tr("Альбомная"), QPageLayout::Landscape);
    orientations->setCurrentIndex(Current.Orientation == QPageLayout::Landscape ? 1 : 0);
    layout->addRow(tr("Ориентация:"), orientations);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Each combo box holds its enum value as an int, cast back here; the printer's name is always
    // empty.
    Select({}, QPageSize(static_cast<QPageSize::PageSizeId>(papers->currentData().toInt())),
           static_cast<QPageLayout::Orientation>(orientations->currentData().toInt()));
    return true;
}

void CupsPrinterServices::Select(const QString& name, const QPageSize& paper, QPageLayout::Orientation orientation) {
    Current = {name, paper, orientation};
    // The next Capabilities call asks the spooler again, while LastCaps is kept as a fallback.
    CapsCurrent = false;
}

std::unique_ptr<PrintDocument> CupsPrinterServices::BeginDoc(StopCheck stopped) {
    if (Current.Name.isEmpty()) {
        // For the built-in printer, the save dialog picks the target file, and cancelling it
        // throws; the sender renames the written PDF over that target.
        const std::optional<QString> target = Application().ExecuteSavePdfDialog();
        if (!target)
            throw PrinterError(QCoreApplication::translate("PrinterError", "Не выбран файл для документа PDF."));
        return std::make_unique<PdfDocument>(
            PdfPageSetupOf(Capabilities()),
            [target = *target](const QString& pdf, const SendingReport&) { Replace(target, pdf); }, JpegRows, *target);
    }
    // Asked afresh: the metrics kept for drawing cannot tell whether the printer is still there.
    const KeepWaiting keepWaiting = UntilClosingOrStopped(Closing, std::move(stopped));
    const QByteArray media = AskMetrics(WhileWaiting::HandleEvents, keepWaiting);
    // An answer ends any silence.
    SilentSince.invalidate();
    return std::make_unique<PdfDocument>(
        PdfPageSetupOf(*LastCaps),
        [name = Current.Name, media, keepWaiting](const QString& pdf, const SendingReport& report) {
            SubmitToSpooler(name, media, pdf, report, keepWaiting);
        },
        JpegRows);
}

void CupsPrinterServices::GiveUpWaiting() {
    // Sets the flag that is shared by every KeepWaiting made from Closing, including those held by
    // documents already begun; nothing in this class clears it again.
    Closing->store(true);
}
