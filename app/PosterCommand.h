#pragma once

#include "CommandLine.h"

#include <QTextStream>

// Makes the poster a command line asks for through the program's own window, created but never shown: the printer
// chosen as in the setup dialog, the picture loaded as when named at start, the values typed into the output table,
// the red rules of its captions, the sheet grid's marks and the print button. The window and the command cannot
// disagree, since there is only the one way. Tells the layout on `out` before printing, a progress line there when
// it is a terminal, and a failure on `err`. Needs the application object.
PosterExit RunPosterCommand(const PosterRequest& request, QTextStream& out, QTextStream& err, bool progressLine);
