#include "CupsPrinters.h"
#include "DesktopStart.h"
#include "Platform.h"
#include "Printer.h"
#include "Translations.h"
#include "UMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mozaikon"));
    const InstalledLanguage language = InstallProgramLanguage(QLocale::system().uiLanguages());
    CupsPrinterServices printers;
    QtDesktop desktop;
    InstallPrinter(&printers);
    InstallDesktop(&desktop);

    TFMain FMain;
    if (!FMain.FormCreate()) return 0;
    FMain.show();
    AcceptPictureDrops(FMain);
    OpenPictureArgument(FMain, QApplication::arguments());
    return QApplication::exec();
}
