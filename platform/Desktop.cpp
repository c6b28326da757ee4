/*
 * QtDesktop answers the program's requests through modal Qt dialogs, each run with exec() and
 * giving nothing when cancelled, while the Desktop base's page and password dialogs always cancel.
 * Its constructor points Qt's user settings at a folder that cannot exist, so that file dialogs
 * opened later leave no history behind.
 */
#include "Desktop.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
#include <QThread>
#include <QWidget>

namespace {

// Qt's dialog separates the patterns of a filter with spaces only; "TIFF (*.tif;*.tiff)" would match no file.
QStringList QtNameFilters(QStringList filters) {
    for (QString& filter : filters) {
        // Only the text after the last '(' changes, so a semicolon in the description stays: "TIFF
        // (*.tif;*.tiff)" becomes "TIFF (*.tif *.tiff)".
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
    // Nothing also when the dialog is accepted without a selected file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDesktop::ExecuteSavePdfDialog() {
    // Parented to whichever window is active, which may be none.
    QFileDialog dialog(QApplication::activeWindow(), tr("Сохранить PDF"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

// The base's default: a desktop that does not override it reports a cancel.
std::optional<int> Desktop::ExecutePageDialog(QWidget*, int, const std::function<QString(int)>&) {
    return std::nullopt;
}

std::optional<QByteArray> Desktop::ExecutePasswordDialog(QWidget*, const QString&, bool) {
    return std::nullopt;
}

std::optional<int> QtDesktop::ExecutePageDialog(QWidget* parent, int pageCount,
                                                const std::function<QString(int)>& sizeText) {
    QDialog dialog(parent);
    dialog.setWindowTitle(tr("Выбор страницы"));
    auto* layout = new QFormLayout(&dialog);
    // A number, not a list: a document may have a hundred thousand pages.
    auto* page = new QSpinBox(&dialog);
    // The lower bound keeps the range valid when pageCount is 0, and the suffix still shows the
    // count as given.
    page->setRange(1, std::max(1, pageCount));
    page->setSuffix(tr(" из %1").arg(pageCount));
    auto* size = new QLabel(&dialog);
    // The label shows the size of the page by its 0-based index and is refreshed on each change.
    // The lambda holds locals by reference, which live while exec runs, and the connection ends
    // with the dialog.
    const auto showSize = [&] { size->setText(sizeText(page->value() - 1)); };
    showSize();
    QObject::connect(page, &QSpinBox::valueChanged, &dialog, showSize);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(tr("Страница:"), page);
    layout->addRow(tr("Размер:"), size);
    layout->addRow(buttons);
    // Selected, so the first digits typed replace the number.
    page->selectAll();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Back to 0-based: page 3 shown gives 2.
    return page->value() - 1;
}

std::optional<QByteArray> QtDesktop::ExecutePasswordDialog(QWidget* parent, const QString& fileName, bool again) {
    const QString label = again ? tr("Пароль не подходит. Введите пароль документа «%1»:").arg(fileName)
                                : tr("Документ «%1» защищен паролем. Введите пароль:").arg(fileName);
    bool ok = false;
    const QString password =
        QInputDialog::getText(parent, tr("Пароль документа"), label, QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    // An empty password comes back as empty bytes, which is not the same as a cancel.
    return password.toUtf8();
}

void QtDesktop::ShowErrorBox(const QString& caption, const QString& text) {
    // Raised first so that the box, owned by the active window, appears in front of the program.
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
