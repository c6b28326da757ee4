#pragma once

#include "Printer.h"
#include "SpoolerRequest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class JpegRowMemory;

// The spooler's printers through libcups, followed by one built-in printer that writes a PDF file, so that the
// program prints on a machine with no printer installed. The current printer starts as the spooler's default
// (the built-in one when there is none); its paper and orientation are those chosen in the setup dialog.
// No request keeps the window waiting past a deadline. While the spooler does not answer, or after the current
// printer was deleted, the printers and the metrics last read stand in, so that the window still draws; BeginDoc
// always asks the spooler, and fails then.
class CupsPrinterServices : public PrinterServices {
    Q_DECLARE_TR_FUNCTIONS(CupsPrinterServices)

public:
    CupsPrinterServices();

    QStringList Printers() override;
    int PrinterIndex() override;
    DeviceCaps Capabilities() override;
    TPrinterOrientation Orientation() override;
    bool ExecuteSetupDialog(QWidget* parent) override;
    std::unique_ptr<PrintDocument> BeginDoc(StopCheck stopped) override;
    void GiveUpWaiting() override;

    // Makes a spooler printer (or, with an empty name, the built-in PDF printer) current with the given paper.
    void Select(const QString& name, const QPageSize& paper, QPageLayout::Orientation orientation);

    // The built-in printer's name, in the window's language.
    static QString BuiltInPdfName();

    // A printer of the spooler as it lists it.
    struct SpoolerPrinter {
        QString Name;
        QString Uri;
        bool IsDefault = false;
    };

private:
    // A printer of the spooler; an empty name is the built-in PDF printer.
    struct Selection {
        QString Name;
        QPageSize Paper;
        QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    };

    // The spooler's printers, asked afresh unless the spooler kept the last question waiting a moment ago.
    const std::vector<SpoolerPrinter>& SpoolerPrinters();
    bool SpoolerSilentLately() const;
    // Asks the spooler for the current printer's metrics and keeps them as the current ones; returns the media name.
    QByteArray AskMetrics(WhileWaiting waiting, const KeepWaiting& keepWaiting);
    bool ExecuteBuiltInOnlyDialog(QWidget* parent);

    Selection Current;
    std::vector<SpoolerPrinter> KnownPrinters; // as the spooler last listed them
    QElapsedTimer SilentSince;                 // valid while the spooler's last answer to a query is missing
    std::optional<DeviceCaps> LastCaps;        // the metrics last read, of the current printer when CapsCurrent
    bool CapsCurrent = false;
    std::shared_ptr<std::atomic<bool>> Closing = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<JpegRowMemory> JpegRows; // a JPEG picture's block rows, kept from one print to the next
};
