#pragma once

#include "Canvas.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

// What a printer reports of itself, in printer dots unless the name says otherwise.
struct DeviceCaps {
    int PhysicalWidth = 0;
    int PhysicalHeight = 0;
    int PhysicalOffsetX = 0;
    int PhysicalOffsetY = 0;
    int HorzRes = 0;  // printable width
    int VertRes = 0;  // printable height
    int HorzSize = 0; // printable width, millimetres
    int VertSize = 0; // printable height, millimetres
    int LogPixelsX = 0;
    int LogPixelsY = 0;
    int BitsPixel = 0;
    int NumColors = 0;

    bool operator==(const DeviceCaps&) const = default;
};

enum class TPrinterOrientation { poPortrait, poLandscape };

// Raised by a printer or a document when the spooler fails. The reason is what the user is told: a whole sentence
// in the window's language. The detail (the spooler's own words, its socket, a file's error) helps only a developer.
class PrinterError : public std::runtime_error {
public:
    explicit PrinterError(const QString& reason, std::string detail = {})
        : std::runtime_error(reason.toStdString()), TechnicalDetail(std::move(detail)) {}

    QString Reason() const { return QString::fromUtf8(what()); }
    const std::string& Detail() const { return TechnicalDetail; }

private:
    std::string TechnicalDetail;
};

// Asked again and again while a print job waits for the spooler; true gives the job up at once.
using StopCheck = std::function<bool()>;

// Told, while EndDoc hands a document to the printer, how many of its bytes went so far.
using SendingReport = std::function<void(qint64 sent, qint64 total)>;

// One open print document. Page coordinates are printer dots from the top-left corner of the printable area.
class PrintDocument {
public:
    virtual ~PrintDocument() = default;

    virtual Canvas& PageCanvas() = 0;
    virtual void NewPage() = 0;
    // Finishes the document and hands it to the printer; once the job is stopped, it ends at once and prints nothing.
    virtual void EndDoc() = 0;
    // Abandons the document: nothing of it is printed.
    virtual void Abort() = 0;

    void ReportSending(SendingReport report) { Report = std::move(report); }

protected:
    SendingReport Report = [](qint64, qint64) {};
};

// The printers of the desktop and the current one.
class PrinterServices {
public:
    virtual ~PrinterServices() = default;

    // Display texts: device name, " on ", port.
    virtual QStringList Printers() = 0;
    // Index of the current printer in Printers(), -1 when there is none.
    virtual int PrinterIndex() = 0;
    bool HasCurrentPrinter() { return PrinterIndex() >= 0; }
    // Capabilities of the current printer; raises PrinterError when there is none.
    virtual DeviceCaps Capabilities() = 0;
    virtual TPrinterOrientation Orientation() = 0;
    // Lets the user choose a printer, its paper and orientation; true when confirmed.
    virtual bool ExecuteSetupDialog(QWidget* parent) = 0;
    // Opens a document with its first page ready; raises PrinterError on failure. Every wait of the job for the
    // spooler, BeginDoc's own and those of the document, asks `stopped` and ends at once when it says so.
    virtual std::unique_ptr<PrintDocument> BeginDoc(StopCheck stopped) = 0;
    // The program is closing: a request to the spooler under way is given up at once, and no later one waited for.
    virtual void GiveUpWaiting() {}
};

// The process-wide printer services, as the program's one window sees them. Tests install their own.
PrinterServices& Printer();

// Installs the printer services to use from now on; the caller keeps them alive.
void InstallPrinter(PrinterServices* printers);
