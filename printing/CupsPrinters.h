#pragma once

#include "Printer.h"

#include <QPageLayout>
#include <QPageSize>
#include <optional>

// The spooler's printers through libcups, followed by one built-in printer that writes a PDF file, so that the
// program prints on a machine with no printer installed. The current printer starts as the spooler's default
// (the built-in one when there is none); its paper and orientation are those chosen in the setup dialog.
// While the spooler does not answer, or after the current printer was deleted, the metrics last read for it
// stand in, so that the window still draws; BeginDoc always asks the spooler, and fails then.
class CupsPrinterServices : public PrinterServices {
public:
    CupsPrinterServices();

    QStringList Printers() override;
    int PrinterIndex() override;
    DeviceCaps Capabilities() override;
    TPrinterOrientation Orientation() override;
    bool ExecuteSetupDialog(QWidget* parent) override;
    std::unique_ptr<PrintDocument> BeginDoc() override;

    // Makes a spooler printer (or, with an empty name, the built-in PDF printer) current with the given paper.
    void Select(const QString& name, const QPageSize& paper, QPageLayout::Orientation orientation);

    static const QString BuiltInPdfName;

private:
    // A printer of the spooler; an empty name is the built-in PDF printer.
    struct Selection {
        QString Name;
        QPageSize Paper;
        QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    };

    Selection Current;
    std::optional<DeviceCaps> LastCaps; // of the current selection
};
