#pragma once

#include "Desktop.h"
#include "Printer.h"

// The process-wide printer and desktop, as the program's one window sees them. Tests install their own.
PrinterServices& Printer();
Desktop& Application();

// Installs the services to use from now on; the caller keeps them alive.
void InstallPlatform(PrinterServices* printers, Desktop* desktop);
