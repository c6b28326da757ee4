#pragma once

#include "CupsPrinters.h"
#include "TestPlatform.h"
#include "UMain.h"

#include <QString>
#include <memory>

// The main window with the built-in PDF printer (A4 portrait, 600 dpi, no margins), whose dialogs answer from here.
// Everything goes through the window's own handlers, as a user's clicks and typing would.
class BenchWindow {
public:
    BenchWindow();
    ~BenchWindow();

    // Opens the picture through the open dialog and lets the preview and the magnifier be drawn; false when the
    // window refused it (its error box was shown).
    bool Load(const QString& path);
    // Takes a decoded picture as if it had been loaded.
    void Accept(QImage picture);
    // Types a number of dots into the width row (1) or the height row (2) of the output table.
    void TypeDots(int row, int dots);
    // Lets the width and the height be typed apart.
    void KeepProportions(bool keep);
    // Makes sheet (g, f) of the sheet grid (1-based) the current one, as a click would, and lets it be shown.
    void MoveToSheet(int g, int f);
    // Prints the marked sheets to a PDF file through the print button; false when printing failed.
    bool Print(const QString& pdf);

    CupsPrinterServices Printers;
    TestDesktop Desktop;
    std::unique_ptr<TFMain> Main;
};
