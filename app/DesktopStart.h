#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QMimeData;
class TFMain;

// How the program starts and takes files as desktop programs do: a picture named on the command line (as the file
// manager's "Open with" passes it) and picture files dropped onto the window load as if chosen in the open dialog.

// The file a program argument names (a path or a file URL), as an absolute path.
QString PictureArgumentPath(const QString& argument);

// Queues the loading of the picture named by the first argument after the program's name, to run once the window's
// event loop does, so that an error box shows over the started window. Without such an argument nothing happens.
void OpenPictureArgument(TFMain& window, const QStringList& arguments);

// The local picture file a drag carries: exactly one file (or file URL) of a kind the program opens; nothing for any
// other drag.
std::optional<QString> DraggedPictureFile(const QMimeData* data);

// Lets the window take a picture file dropped anywhere onto it; any other drop is refused and changes nothing.
void AcceptPictureDrops(TFMain& window);
