#include "Platform.h"

#include <cassert>

namespace {
PrinterServices* CurrentPrinters = nullptr;
Desktop* CurrentDesktop = nullptr;
} // namespace

PrinterServices& Printer() {
    assert(CurrentPrinters);
    return *CurrentPrinters;
}

Desktop& Application() {
    assert(CurrentDesktop);
    return *CurrentDesktop;
}

void InstallPlatform(PrinterServices* printers, Desktop* desktop) {
    CurrentPrinters = printers;
    CurrentDesktop = desktop;
}
