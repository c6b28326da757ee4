/*
 * Tests how the main window receives a picture at start-up: from a command-line argument, from a
 * file URL, and from a drop onto any of its controls. It also checks that the desktop entry's MIME
 * types cover every pattern of the open dialog's first filter, and that the real file dialog
 * writes nothing under HOME. The fixture starts the window, then writes three files into a
 * temporary folder: a 300 x 200 PNG, a zero-byte file with a picture name, and a short text file.
 * Loads finish only when the event loop runs, so each check waits with FinishLoad or RunQueue.
 * Error boxes are read back from Platform.Desktop.ErrorBoxes.
 */
#include "DesktopStart.h"
#include "MainWindowFixture.h"
#include "ModalDialogAnswer.h"
#include "PictureFile.h"
#include "SlowLoader.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The text of the error box for a file that cannot be read as a picture; it is compared exactly,
// including the carriage return that splits it.
const QString LoadError = QStringLiteral("Ошибка при загрузке картинки\rили неподдерживаемый формат");

class DesktopStart : public MainWindowTest {
protected:
    // The empty file is only opened for writing and then closed when the QFile goes out of scope,
    // so it has zero bytes; the text file's write must report all four bytes.
    void SetUp() override {
        MainWindowTest::SetUp();
        Start();
        QImage picture(300, 200, QImage::Format_ARGB32);
        picture.fill(QColor(20, 140, 90, 200));
        ASSERT_TRUE(picture.save(Files.filePath("drawing.png"), "PNG"));
        QFile empty(Files.filePath("empty.png"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        QFile notes(Files.filePath("notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("text") == 4);
    }

    // Drags the data onto a control of the window and drops it there, as Qt delivers a drag; returns whether the
    // drag was accepted as it entered and whether the drop was.
    std::pair<bool, bool> Drop(QMimeData* data, QWidget* onto) {
        // Drop owns the data from here on and deletes it after both events, which only point at
        // it; callers pass a fresh object each time.
        const std::unique_ptr<QMimeData> owned(data);
        const QPoint middle = onto->rect().center();
        // The drop is sent even when the enter event was refused, so each half of the result is
        // measured on its own.
        QDragEnterEvent enter(middle, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onto, &enter);
        QDropEvent drop(middle, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onto, &drop);
        // A load started by the drop completes before the result is read, so the callers can check
        // labels and error boxes at once.
        FinishLoad(*Window);
        return {enter.isAccepted(), drop.isAccepted()};
    }

    // Returns a new object for Drop to take over and delete.
    static QMimeData* Urls(const QList<QUrl>& urls) {
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    }

    static QMimeData* Text(const QString& text) {
        auto* data = new QMimeData;
        data->setText(text);
        return data;
    }

    // Removed together with its files when the fixture is destroyed.
    QTemporaryDir Files;
};

TEST_F(DesktopStart, APictureOnTheCommandLineLoadsOnceTheWindowRuns) {
    const QString picture = Files.filePath("drawing.png");
    // With only the program name there is nothing to load, and the label keeps its "?".
    OpenPictureArgument(*Window, {"mozaikon"});
    RunQueue();
    EXPECT_EQ(Window->LPict->text(), "?");

    // A name relative to the current folder shows as the dialog would give it: the full path.
    const QString before = QDir::currentPath();
    // The folder is restored straight after the call, so the relative name must already be
    // resolved against it inside OpenPictureArgument, before the load runs.
    QDir::setCurrent(Files.path());
    OpenPictureArgument(*Window, {"mozaikon", "drawing.png"});
    QDir::setCurrent(before);
    EXPECT_EQ(Window->LPict->text(), "?") << "not before the event loop runs";
    FinishLoad(*Window);
    EXPECT_EQ(Window->LPict->Path(), picture);
    EXPECT_EQ(Window->LPictSize->text(), "Размер: 300 x 200 пикс.");
    EXPECT_EQ(Values(Window->O, 1)[2], "300");

    // The damaged file raises one error box titled like the window, and the picture loaded before
    // stays in place.
    OpenPictureArgument(*Window, {"mozaikon", Files.filePath("empty.png")});
    FinishLoad(*Window);
    ASSERT_EQ(Platform.Desktop.ErrorBoxes.size(), 1u);
    EXPECT_EQ(Platform.Desktop.ErrorBoxes[0].Caption, Window->windowTitle());
    EXPECT_EQ(Platform.Desktop.ErrorBoxes[0].Text, LoadError);
    EXPECT_EQ(Window->LPict->Path(), picture);
}

TEST_F(DesktopStart, AFileUrlArgumentIsItsFile) {
    const QString picture = Files.filePath("drawing.png");
    // Both a file URL string and a plain path come back as the same local path.
    EXPECT_EQ(PictureArgumentPath(QUrl::fromLocalFile(picture).toString()), picture);
    EXPECT_EQ(PictureArgumentPath(picture), picture);
}

TEST_F(DesktopStart, ADroppedPictureFileLoadsAndAnythingElseIsRefused) {
    AcceptPictureDrops(*Window);
    const QString picture = Files.filePath("drawing.png");
    struct Refused {
        const char* What;
        QMimeData* Data;
    };
    // Each case is refused both on entering and on dropping: plain text that is not a URL, a file
    // with a non-picture name, more than one URL, a non-local URL, and empty data.
    const Refused refused[] = {
        {"text", Text("drawing.png")},
        {"a file of another kind", Urls({QUrl::fromLocalFile(Files.filePath("notes.txt"))})},
        {"two pictures", Urls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(picture)})},
        {"a remote picture", Urls({QUrl("https://example.org/drawing.png")})},
        {"nothing", new QMimeData},
    };
    // Each Data pointer goes to Drop exactly once, which deletes it.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.What);
        EXPECT_EQ(Drop(r.Data, Window.get()), std::make_pair(false, false));
    }
    // No refused drop changes the picture or raises an error box.
    EXPECT_EQ(Window->LPict->text(), "?");
    EXPECT_TRUE(Platform.Desktop.ErrorBoxes.empty());

    // Dropped anywhere on the window, here on a label.
    EXPECT_EQ(Drop(Urls({QUrl::fromLocalFile(picture)}), Window->LPictSize), std::make_pair(true, true));
    EXPECT_EQ(Window->LPict->Path(), picture);
    EXPECT_EQ(Window->LPictSize->text(), "Размер: 300 x 200 пикс.");

    // A file URL dragged as text, then a damaged picture: the load's own error box.
    ASSERT_TRUE(QFile::copy(picture, Files.filePath("copy.PNG")));
    // Text holding a file URL is taken like a URL, and an upper-case extension still counts as a
    // picture name.
    EXPECT_EQ(Drop(Text(QUrl::fromLocalFile(Files.filePath("copy.PNG")).toString()), Window.get()),
              std::make_pair(true, true));
    EXPECT_EQ(Window->LPict->Path(), Files.filePath("copy.PNG"));
    // The empty file passes the drop check, which goes by name; its failure shows up only later,
    // as the load's error box, and the previous picture stays.
    EXPECT_EQ(Drop(Urls({QUrl::fromLocalFile(Files.filePath("empty.png"))}), Window.get()), std::make_pair(true, true));
    ASSERT_EQ(Platform.Desktop.ErrorBoxes.size(), 1u);
    EXPECT_EQ(Platform.Desktop.ErrorBoxes[0].Text, LoadError);
    EXPECT_EQ(Window->LPict->Path(), Files.filePath("copy.PNG"));
}

// The desktop entry opens every kind of file the dialog's first filter offers.
TEST_F(DesktopStart, TheDesktopEntryTakesAFileOfEveryKindTheProgramOpens) {
    // With the prepared answer cleared, the click is used only to capture the filters it hands to
    // the open dialog in LastOpenDialog.
    Platform.Desktop.OpenDialogAnswer.reset();
    Window->BPictClick();
    // Captures everything between the outer parentheses of the first filter, for example "*.png
    // *.jpg" from "Pictures (*.png *.jpg)".
    const QRegularExpressionMatch patterns =
        QRegularExpression(R"(\((.*)\))").match(Platform.Desktop.LastOpenDialog.Filters.value(0));
    ASSERT_TRUE(patterns.hasMatch());

    // APP_DIR is a string macro joined at compile time with the entry's file name.
    QFile entry(QStringLiteral(APP_DIR "/mozaikon.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
    EXPECT_TRUE(lines.contains("Exec=mozaikon %f"));
    const QStringList mimeLine = lines.filter(QRegularExpression("^MimeType="));
    ASSERT_EQ(mimeLine.size(), 1);
    // mid(9) drops the nine characters of "MimeType="; SkipEmptyParts drops the empty item left by
    // a trailing semicolon.
    const QStringList types = mimeLine[0].mid(9).split(';', Qt::SkipEmptyParts);

    const QMimeDatabase mime;
    for (const QString& pattern : patterns.captured(1).split(' ')) {
        SCOPED_TRACE(pattern.toStdString());
        // A pattern such as "*.png" becomes the name "picture.png".
        const QString name = QStringLiteral("picture") + pattern.mid(1);
        EXPECT_TRUE(IsPictureFileName(name));
        // MatchExtension decides by the name alone, so no such file needs to exist.
        const QMimeType type = mime.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        // Aliases count too, since the entry may list an alias instead of the canonical type name.
        const QStringList names = QStringList(type.name()) + type.aliases();
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString& n) { return types.contains(n); }))
            << type.name().toStdString();
    }
}

// Runs the real file dialog in a child process whose HOME is an empty folder; the child picks a file with it.
TEST(NoSettings, TheFileDialogWritesNothingInHome) {
    // The same test runs as both parent and child; only the child has this variable set, and it
    // holds the path of the file to pick.
    if (qEnvironmentVariableIsSet("MOZAIKON_DIALOG_CHILD")) {
        QtDesktop desktop;
        const QString file = QString::fromLocal8Bit(qgetenv("MOZAIKON_DIALOG_CHILD"));
        const ModalDialogAnswer answer([file](QDialog* shown) {
            auto* dialog = qobject_cast<QFileDialog*>(shown);
            ASSERT_NE(dialog, nullptr);
            // Qt separates a filter's patterns with spaces.
            EXPECT_EQ(dialog->selectedNameFilter(), "TIFF (*.tif *.tiff)");
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(file);
            QTest::keyClick(name, Qt::Key_Return);
        });
        EXPECT_EQ(desktop.ExecuteOpenDialog(nullptr, {"Открыть картинку", "jpg", {"TIFF (*.tif;*.tiff)", "Все (*)"}}),
                  file);
        return;
    }
    QTemporaryDir home, pictures;
    const QString file = pictures.filePath("scan.tif");
    QImage(4, 4, QImage::Format_RGB32).save(file, "TIFF");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    // With the XDG variables gone, the standard configuration, cache and data locations fall back
    // to folders under HOME, so any writes there would show in the empty folder.
    environment.remove("XDG_CONFIG_HOME");
    environment.remove("XDG_CACHE_HOME");
    environment.remove("XDG_DATA_HOME");
    environment.insert("MOZAIKON_DIALOG_CHILD", file);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Restarts this test binary with a filter that selects only this test, which then takes the
    // child branch.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=NoSettings.TheFileDialogWritesNothingInHome"});
    // The child gets up to sixty seconds to finish.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A zero exit code alone could also come from a run that passed no test, so the summary line
    // is checked as well.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    // Hidden entries are listed too, so a dot folder created by the dialog fails the test.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
