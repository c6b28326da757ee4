#pragma once

#include "Desktop.h"

// The process-wide desktop, as the program's one window sees it. Tests install their own.
Desktop& Application();

// Installs the desktop to use from now on; the caller keeps it alive.
void InstallDesktop(Desktop* desktop);
