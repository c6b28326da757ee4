#include "CommandLine.h"
#include "CupsPrinters.h"
#include "DesktopStart.h"
#include "Platform.h"
#include "PosterCommand.h"
#include "Printer.h"
#include "Translations.h"
#include "UMain.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

int OpenWindow(int argc, char** argv, const PosterRequest& request) {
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
    if (!request.Picture.isEmpty()) OpenPictureArgument(FMain, {QApplication::applicationFilePath(), request.Picture});
    const int status = QApplication::exec();
    // A decoder given up when the window closed may still be busy, perhaps inside a library that the program's
    // ending would tear down under it: end at once rather than wait for it.
    if (BackgroundLoad::RunningThreads() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

int PrintPoster(int argc, char** argv, const PosterRequest& request) {
    // The window is made but never shown: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mozaikon"));
    const InstalledLanguage language = InstallProgramLanguage(QLocale::system().uiLanguages());
    QTextStream out(stdout), err(stderr);
    return static_cast<int>(RunPosterCommand(request, out, err, isatty(STDOUT_FILENO) != 0));
}

// The help or the line that says what is wrong with the command line, in the session's language. Translations need
// an application object, but a bare one: no window system, no spooler.
int AnswerUsage(int argc, char** argv, const QStringList& arguments) {
    QCoreApplication application(argc, argv);
    const InstalledLanguage language = InstallProgramLanguage(QLocale::system().uiLanguages());
    // Read again, now that its texts come out translated.
    const ParsedCommandLine parsed = CommandLine::Parse(arguments);
    QTextStream out(stdout), err(stderr);
    if (!parsed.Error.isEmpty()) {
        err << QStringLiteral("mozaikon: ") << parsed.Error << "\n\n" << CommandLine::Usage();
        return static_cast<int>(PosterExit::Usage);
    }
    out << CommandLine::Usage();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Read before any application object, which the version and the choice of route need none of.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine parsed = CommandLine::Parse(arguments);
    if (!parsed.Error.isEmpty() || parsed.Request.Help) return AnswerUsage(argc, argv, arguments);
    // The version is the same in every language: answered before anything is loaded, so that it costs nothing.
    if (parsed.Request.Version) {
        QTextStream(stdout) << CommandLine::VersionText();
        return 0;
    }
    if (parsed.Request.Prints()) return PrintPoster(argc, argv, parsed.Request);
    return OpenWindow(argc, argv, parsed.Request);
}
