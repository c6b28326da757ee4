/*
 * Gets the picture to open from the command line or from a file dropped on the main window. Both
 * routes end in LoadLater, which queues TFMain::LoadPicture rather than calling it, so the load
 * runs from the event loop after the current event has returned. Drops are answered by an event
 * filter that the window owns.
 */
#include "DesktopStart.h"

#include "PictureFile.h"
#include "UMain.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// Loads the file once the current event has been handled.
void LoadLater(TFMain& window, const QString& file) {
    // With the window as the context object, Qt drops the queued call if the window is destroyed
    // first.
    QMetaObject::invokeMethod(
        &window, [&window, file] { window.LoadPicture(file); }, Qt::QueuedConnection);
}

// Answers the drag and drop events of the window it filters.
class PictureDrop : public QObject {
public:
    explicit PictureDrop(TFMain& window) : QObject(&window), Window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events for other objects pass through. A drag event handled here returns true, so the
        // window itself does not see it.
        if (watched != &Window) return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A DragEnter event is also a QDragMoveEvent, so one cast serves both, and the data is
            // checked again on every move.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DraggedPictureFile(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::optional<QString> file = DraggedPictureFile(drop->mimeData());
            if (!file) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // After the drop has ended, so that an error box does not hold the program the file came from.
            LoadLater(Window, *file);
            return true;
        }
        default:
            return false;
        }
    }

private:
    TFMain& Window;
};

} // namespace

QString PictureArgumentPath(const QString& argument) {
    const QUrl url(argument);
    // Takes a file: URL or a plain path; a relative path is made absolute against the current
    // directory.
    return QFileInfo(url.isLocalFile() ? url.toLocalFile() : argument).absoluteFilePath();
}

void OpenPictureArgument(TFMain& window, const QStringList& arguments) {
    // arguments[0] is the program's name. Only the first argument after it is opened, and any
    // further ones are ignored.
    if (arguments.size() > 1) LoadLater(window, PictureArgumentPath(arguments[1]));
}

std::optional<QString> DraggedPictureFile(const QMimeData* data) {
    if (data == nullptr) return std::nullopt;
    QList<QUrl> urls = data->urls();
    // When the data carries no URLs, its text is tried as a URL instead.
    if (urls.isEmpty() && data->hasText()) urls = {QUrl(data->text().trimmed())};
    // Exactly one local file is accepted, and only one whose name IsPictureFileName accepts;
    // several files or a remote URL are refused.
    if (urls.size() != 1 || !urls[0].isLocalFile()) return std::nullopt;
    const QString file = urls[0].toLocalFile();
    if (!IsPictureFileName(file)) return std::nullopt;
    return file;
}

void AcceptPictureDrops(TFMain& window) {
    window.setAcceptDrops(true);
    // Because its parent is the window, the filter is deleted together with it.
    window.installEventFilter(new PictureDrop(window));
}
