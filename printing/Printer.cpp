/*
 * Holds the installed printer services in one file-scope pointer, which Printer() asserts is set
 * before returning it.
 */
#include "Printer.h"

#include <cassert>

namespace {
PrinterServices* CurrentPrinters = nullptr;
} // namespace

PrinterServices& Printer() {
    assert(CurrentPrinters);
    return *CurrentPrinters;
}

void InstallPrinter(PrinterServices* printers) {
    CurrentPrinters = printers;
}
