#include "Desktop.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

std::optional<QString> QtDesktop::ExecuteOpenDialog(QWidget* parent, const OpenDialogOptions& options) {
    QFileDialog dialog(parent, options.Title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix(options.DefaultSuffix);
    dialog.setNameFilters(options.Filters);
    if (!options.Filters.isEmpty()) dialog.selectNameFilter(options.Filters.first());
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDesktop::ExecuteSavePdfDialog() {
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Сохранить PDF"));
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
