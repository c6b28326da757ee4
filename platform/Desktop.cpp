#include "Desktop.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QThread>
#include <QWidget>

namespace {

// Qt's dialog separates the patterns of a filter with spaces only; "TIFF (*.tif;*.tiff)" would match no file.
QStringList QtNameFilters(QStringList filters) {
    for (QString& filter : filters) {
        const qsizetype open = filter.lastIndexOf(u'(');
        if (open >= 0) filter.replace(open, filter.size() - open, filter.mid(open).replace(u';', u' '));
    }
    return filters;
}

} // namespace

QtDesktop::QtDesktop() {
    // Qt's file dialog writes its history and last folder to the user's QtProject.conf whenever one closes. The
    // program keeps no settings: user settings go to a folder that cannot exist, so nothing is ever written.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

std::optional<QString> QtDesktop::ExecuteOpenDialog(QWidget* parent, const OpenDialogOptions& options) {
    QFileDialog dialog(parent, options.Title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix(options.DefaultSuffix);
    const QStringList filters = QtNameFilters(options.Filters);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDesktop::ExecuteSavePdfDialog() {
    QFileDialog dialog(QApplication::activeWindow(), tr("Сохранить PDF"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

void QtDesktop::ShowErrorBox(const QString& caption, const QString& text) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->raise();
    QWidget* owner = QApplication::activeWindow();
    // Texts break their lines with a carriage return.
    QMessageBox box(QMessageBox::Critical, caption, QString(text).replace(u'\r', u'\n'), QMessageBox::Ok, owner);
    box.exec();
}

void QtDesktop::Beep() {
    QApplication::beep();
}

void QtDesktop::Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}
