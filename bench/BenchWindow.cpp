/*
 * Drives the main window only through its own handlers, against the installed printer and test
 * desktop, and lets posted messages run before each step returns. Load and Print count the test
 * desktop's error boxes before the step and judge success by whether that count grew.
 */
#include "BenchWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <stdexcept>

// The printer and desktop services are installed before the window exists, and a window that
// FormCreate refuses makes the constructor throw.
BenchWindow::BenchWindow() {
    InstallPrinter(&Printers);
    InstallDesktop(&Desktop);
    Printers.Select(QString(), QPageSize(QPageSize::A4), QPageLayout::Portrait);
    Main = std::make_unique<TFMain>();
    if (!Main->FormCreate()) throw std::runtime_error("the window did not start");
    ProcessPendingMessages();
}

// The window is destroyed first, so it is gone before the services it was given are uninstalled.
BenchWindow::~BenchWindow() {
    Main.reset();
    InstallPrinter(nullptr);
    InstallDesktop(nullptr);
}

bool BenchWindow::Load(const QString& path) {
    const std::size_t errors = Desktop.ErrorBoxes.size();
    Desktop.OpenDialogAnswer = path;
    Main->BPictClick();
    // The picture is read off the window's thread; a load that outlasts the deadline counts as refused.
    QDeadlineTimer deadline(std::chrono::minutes(10));
    // Polls in slices of at most 50 ms until the load ends or ten minutes pass.
    while (Main->IsLoading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ProcessPendingMessages();
    return !Main->IsLoading() && Desktop.ErrorBoxes.size() == errors;
}

void BenchWindow::Accept(QImage picture) {
    Main->AcceptPicture({std::move(picture), {}}, QStringLiteral("bench"));
    ProcessPendingMessages();
}

void BenchWindow::TypeDots(int row, int dots) {
    QString text = QString::number(dots);
    Main->OSetValue(Main->O, 3, row, text);
    ProcessPendingMessages();
}

void BenchWindow::KeepProportions(bool keep) {
    Main->CBProp->setChecked(keep);
}

void BenchWindow::MoveToSheet(int g, int f) {
    Main->GSel->MoveTo({g, f}, false, true);
    ProcessPendingMessages();
}

bool BenchWindow::Print(const QString& pdf) {
    const std::size_t errors = Desktop.ErrorBoxes.size();
    Desktop.SavePdfAnswer = pdf;
    Main->BPrintClick(Main->BPrint);
    return Desktop.ErrorBoxes.size() == errors && QFileInfo::exists(pdf);
}
