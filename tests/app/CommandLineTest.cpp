/*
 * Checks the program's command-line path against its window: option parsing and its error lines,
 * the layout report, the PDF it writes, its exit statuses and the session's language. Pictures
 * writes the input files into a temporary folder that lives as long as the object. UserWindow
 * installs a test printer and desktop, builds and drives the main window as a user would, and
 * uninstalls them when it goes. RunCommand parses the arguments and runs the poster command in
 * this process, collecting its two streams as strings. RunProgram starts the built program in a
 * session of a given LANG and collects its exit code and output.
 */
#include "CommandLine.h"
#include "CupsPrinters.h"
#include "LanguageChecks.h"
#include "Messages.h"
#include "PosterCommand.h"
#include "SlowLoader.h"
#include "TestPdfs.h"
#include "TestPlatform.h"
#include "UMain.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An empty array when the file cannot be opened, so a missing PDF fails the byte and page checks
// instead of stopping the test.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes N from the page-tree object written as "/Type /Pages /Kids [...] /Count N"; -1 when no
// such object is found. The bytes are read as Latin-1 so that each byte is one character and
// binary streams cannot break the match.
int PdfPageCount(const QByteArray& pdf) {
    static const QRegularExpression count(QStringLiteral("/Type /Pages /Kids \\[[^\\]]*\\] /Count (\\d+)"));
    const QRegularExpressionMatch match = count.match(QString::fromLatin1(pdf));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Pictures with something to tell the sheets apart: a photo-like PNG and an SVG drawing 12 x 8 cm; a PDF document
// of an A4 and an A3 page, and one locked by a password.
class Pictures {
public:
    // The PNG is saved first because the cut PNG below is read back from it.
    Pictures() {
        QImage photo(640, 400, QImage::Format_RGB32);
        // Each channel follows x, y or x times y, modulo 256, so the sheets cut from different
        // places of the picture differ.
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        photo.save(Png());
        // A photo cut halfway through its scan: its header and size read, its pixels do not.
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // Encoded into memory at quality 90 so that only its first half reaches the file.
        photo.save(&buffer, "JPG", 90);
        WriteTestFile(CutJpeg(), jpeg.left(jpeg.size() / 2));
        // The same of a PNG, whose rows the print copies from the file.
        QFile png(Png());
        png.open(QIODevice::ReadOnly);
        // Reads the first half of the saved PNG's bytes.
        WriteTestFile(CutPng(), png.read(png.size() / 2));
        QFile svg(Svg());
        svg.open(QIODevice::WriteOnly);
        svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="12cm" height="8cm" viewBox="0 0 120 80">
            <rect width="120" height="80" fill="#fff"/><circle cx="60" cy="40" r="30" fill="#c33"/>
            <path d="M0 0L120 80M0 80L120 0" stroke="#000"/></svg>)");
        QFile broken(Broken());
        broken.open(QIODevice::WriteOnly);
        broken.write("not a picture");
        // Sizes in points: 595.28 x 841.89 is A4 and 841.89 x 1190.55 is A3, so page 2 at 50% is
        // 14.85 x 21.00 cm.
        const QByteArray pages = HandMadePdf(
            {{{0, 0, 595.28, 841.89}, {}, 0, LinesAndText()}, {{0, 0, 841.89, 1190.55}, {}, 0, LinesAndText()}});
        WriteTestFile(TwoPages(), pages);
        // The same two pages, encrypted with a password, for the locked-document failure.
        WriteTestFile(Locked(), EncryptedPdf(pages, QStringLiteral("secret")));
    }
    QString Png() const { return Dir.filePath(QStringLiteral("photo.png")); }
    QString Svg() const { return Dir.filePath(QStringLiteral("pattern.svg")); }
    QString Broken() const { return Dir.filePath(QStringLiteral("broken.png")); }
    QString CutJpeg() const { return Dir.filePath(QStringLiteral("cut.jpg")); }
    QString CutPng() const { return Dir.filePath(QStringLiteral("cut.png")); }
    QString TwoPages() const { return Dir.filePath(QStringLiteral("pages.pdf")); }
    QString Locked() const { return Dir.filePath(QStringLiteral("locked.pdf")); }
    // For any other name in the folder: output files and a file that is not there.
    QString Path(const QString& name) const { return Dir.filePath(name); }

private:
    QTemporaryDir Dir;
};

// The window as a user works it: the built-in PDF printer and its paper chosen in the printer dialog, the picture
// opened through the open dialog, values typed into the output table, sheets toggled with Insert, the print button.
class UserWindow {
public:
    // The printer and desktop are installed and the paper is chosen before the window is created,
    // and FormCreate must report success.
    UserWindow(const QPageSize& paper, QPageLayout::Orientation orientation) {
        InstallPrinter(&Printers);
        InstallDesktop(&Desk);
        Printers.Select(QString(), paper, orientation);
        Main = std::make_unique<TFMain>();
        EXPECT_TRUE(Main->FormCreate());
        ProcessPendingMessages();
    }
    // The window goes first, while the test printer and desktop are still installed, the reverse
    // of the constructor.
    ~UserWindow() {
        Main.reset();
        InstallPrinter(nullptr);
        InstallDesktop(nullptr);
    }
    void Open(const QString& picture) {
        // The open dialog's answer is set in advance, so BPictClick gets this path; FinishLoad
        // then waits for the picture to load.
        Desk.OpenDialogAnswer = picture;
        Main->BPictClick();
        FinishLoad(*Main);
    }
    // Columns and rows as the cases below pair them with options: column 1 centimetres, 2 inches,
    // 3 dots; row 1 width, 2 height, 3 resolution, 5 and 6 overlap, 7 to 10 margins.
    void Type(int col, int row, const QString& text) {
        QString value = text;
        Main->OSetValue(Main->O, col, row, value);
        ProcessPendingMessages();
    }
    void KeepProportions(bool keep) { Main->CBProp->setChecked(keep); }
    // Insert on a sheet of the sheet grid flips its mark.
    void ToggleSheet(int col, int row) {
        // The sheet is made current first, so that the key lands on it; 45 is sent as the Insert
        // key.
        Main->GSel->MoveTo({col, row}, false, true);
        ProcessPendingMessages();
        int key = 45;
        Main->GSelKeyDown(Main->GSel, key, Qt::NoModifier);
    }
    void Print(const QString& pdf) {
        // The save dialog's answer names the PDF; a print that raised any error box fails the
        // test.
        Desk.SavePdfAnswer = pdf;
        Main->BPrintClick(Main->BPrint);
        EXPECT_TRUE(Desk.ErrorBoxes.empty());
    }

    CupsPrinterServices Printers;
    TestDesktop Desk;
    std::unique_ptr<TFMain> Main;
};

struct CommandOutput {
    PosterExit Exit;
    QString Out, Err;
};

// Parsing must succeed; the command then writes its report and errors into the two strings instead
// of the terminal.
CommandOutput RunCommand(const QStringList& arguments) {
    const ParsedCommandLine parsed = CommandLine::Parse(arguments);
    EXPECT_EQ(parsed.Error, QString()) << arguments.join(u' ').toStdString();
    CommandOutput output{PosterExit::Usage, {}, {}};
    QTextStream out(&output.Out), err(&output.Err);
    output.Exit = RunPosterCommand(parsed.Request, out, err, false);
    return output;
}

// Options are the command's arguments, Paper and Orientation what the printer dialog is given,
// ByHand the typing that should match them, and Pages the page count both PDFs must have.
struct BothWays {
    const char* Name;
    bool Svg;
    QStringList Options;
    QPageSize Paper;
    QPageLayout::Orientation Orientation;
    std::function<void(UserWindow&)> ByHand;
    int Pages;
};

TEST(CommandLine, MakesTheSamePagesAsTheWindowWorkedByHand) {
    const Pictures pictures;
    const BothWays cases[] = {
        {"a width in centimetres on A4",
         false,
         {"--width", "50cm", "--paper", "A4"},
         QPageSize(QPageSize::A4),
         QPageLayout::Portrait,
         [](UserWindow& w) { w.Type(1, 1, "50"); },
         3 * 2},
        {"a height in millimetres on landscape A3, with overlap and margins",
         false,
         {"--height", "415mm", "--paper", "a3", "--landscape", "--overlap", "1cm", "--margins", "0.5in"},
         QPageSize(QPageSize::A3),
         QPageLayout::Landscape,
         [](UserWindow& w) {
             // 0.5 in every margin row, in the inch column, as --margins 0.5in.
             for (int row = 7; row <= 10; ++row)
                 w.Type(2, row, "0.5");
             w.Type(1, 5, "1");
             w.Type(1, 6, "1");
             // 41.5 cm is 415 mm; only the height is typed, and the width follows it as --height
             // alone makes it follow.
             w.Type(1, 2, "41.5");
         },
         2 * 2},
        {"width and height apart, in inches and dots, four margins, on Letter",
         false,
         {"--width=20in", "--height", "9000dots", "--paper", "Letter", "--margins", "1cm,2cm,0cm,5mm"},
         QPageSize(QPageSize::Letter),
         QPageLayout::Portrait,
         [](UserWindow& w) {
             // Rows 7 to 10 get 1, 2, 0 and 0.5 cm, the four margins of the option in the order
             // they are listed.
             w.Type(1, 7, "1");
             w.Type(1, 8, "2");
             w.Type(1, 9, "0");
             w.Type(1, 10, "0.5");
             // Proportions off, so that the width in inches and the height in dots are kept apart.
             w.KeepProportions(false);
             w.Type(2, 1, "20");
             w.Type(3, 2, "9000");
         },
         3 * 2},
        {"a resolution per centimetre and a choice of sheets",
         false,
         {"--dpi", "12cm", "--paper", "A4", "--sheets", "H02:V01,H01:V02-H02:V02"},
         QPageSize(QPageSize::A4),
         QPageLayout::Portrait,
         [](UserWindow& w) {
             // 12 in the centimetre column of the resolution row, as --dpi 12cm.
             w.Type(1, 3, "12");
             // Three sheets of the six are left out.
             w.ToggleSheet(1, 1);
             w.ToggleSheet(3, 1);
             w.ToggleSheet(3, 2);
         },
         3},
        {"assembly marks and their map, with overlap and margins",
         false,
         {"--width", "50cm", "--paper", "A4", "--overlap", "1cm", "--margins", "1cm", "--marks"},
         QPageSize(QPageSize::A4),
         QPageLayout::Portrait,
         [](UserWindow& w) {
             for (int row = 7; row <= 10; ++row)
                 w.Type(1, row, "1");
             w.Type(1, 5, "1");
             w.Type(1, 6, "1");
             w.Type(1, 1, "50");
             // The marks add the map as the first page, hence 1 + 3 * 2 pages.
             w.Main->CBMarks->setChecked(true);
         },
         1 + 3 * 2},
        {"an SVG at its own size on a paper of its own",
         true,
         {"--scale", "100%", "--paper", "100x150mm"},
         QPageSize(QSizeF(100, 150), QPageSize::Millimeter),
         QPageLayout::Portrait,
         // The window opens a drawing at its own size.
         [](UserWindow&) {},
         2 * 1},
    };
    // Both files have fixed names in the one folder, so each case overwrites the previous case's
    // PDFs.
    for (const BothWays& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString picture = c.Svg ? pictures.Svg() : pictures.Png();
        const QString byCommand = pictures.Path(QStringLiteral("command.pdf"));
        const QString byHand = pictures.Path(QStringLiteral("hand.pdf"));
        const CommandOutput output = RunCommand(QStringList{"-o", byCommand} + c.Options + QStringList{picture});
        ASSERT_EQ(output.Exit, PosterExit::Success) << output.Err.toStdString();
        {
            UserWindow window(c.Paper, c.Orientation);
            window.Open(picture);
            c.ByHand(window);
            window.Print(byHand);
        }
        const QByteArray command = ReadFile(byCommand), hand = ReadFile(byHand);
        EXPECT_EQ(PdfPageCount(command), c.Pages);
        EXPECT_EQ(PdfPageCount(hand), c.Pages);
        // Same writer, same inputs: the same pages make the same bytes.
        EXPECT_TRUE(command == hand) << "the command's PDF differs from the window's";
        EXPECT_TRUE(output.Out.contains(QStringLiteral("к печати"))) << output.Out.toStdString();
    }
}

TEST(CommandLine, APageOfADocumentAtAScaleOfItsOwnSize) {
    const Pictures pictures;
    // Page 2 is the A3 page: 29.7 by 42.0 cm at 50% gives 14.85 by 21.00 cm.
    const CommandOutput output =
        RunCommand({"-o", pictures.Path("p.pdf"), "--page", "2", "--scale", "50%", pictures.TwoPages()});
    ASSERT_EQ(output.Exit, PosterExit::Success) << output.Err.toStdString();
    EXPECT_TRUE(output.Out.contains(QStringLiteral("1123 x 1587 пикс."))) << output.Out.toStdString();
    EXPECT_TRUE(output.Out.contains(QStringLiteral("Размер на бумаге: 14.85 x 21.00 см"))) << output.Out.toStdString();
}

TEST(CommandLine, TellsTheLayoutBeforePrinting) {
    const Pictures pictures;
    // 640 x 400 pixels at 50 cm wide gives 50 × 400 / 640 = 31.25 cm high, and of the 3 x 2 sheets
    // only H01:V01 is printed.
    const CommandOutput output =
        RunCommand({"-o", pictures.Path("p.pdf"), "--width", "50cm", "--sheets", "H01:V01", pictures.Png()});
    ASSERT_EQ(output.Exit, PosterExit::Success);
    EXPECT_TRUE(output.Out.contains(QStringLiteral("640 x 400 пикс."))) << output.Out.toStdString();
    EXPECT_TRUE(output.Out.contains(QStringLiteral("Размер на бумаге: 50.00 x 31.25 см"))) << output.Out.toStdString();
    EXPECT_TRUE(output.Out.contains(QStringLiteral("Листы: 3 в ширину x 2 в высоту, к печати 1")))
        << output.Out.toStdString();
}

TEST(CommandLine, ReadsOptionsOrSaysWhichIsWrong) {
    struct Case {
        QStringList Arguments;
        QString Error; // the start of the one line; empty when the command line is right
    };
    // Only the start of the error line is compared, so the cases hold however the line goes on.
    const Case cases[] = {
        {{"-o", "a.pdf", "--width=84.1cm", "p.jpg"}, ""},
        {{"p.jpg"}, ""},
        {{}, ""},
        {{"--bogus", "p.jpg"}, "--bogus: неизвестный параметр"},
        {{"-o", "a.pdf", "--width", "84", "p.jpg"}, "--width: в «84» не указана единица"},
        {{"-o", "a.pdf", "--width", "wide", "p.jpg"}, "--width: «wide» не является длиной"},
        {{"-o", "a.pdf", "--dpi", "300dots", "p.jpg"}, "--dpi:"},
        {{"-o", "a.pdf", "--margins", "1cm,2cm", "p.jpg"}, "--margins:"},
        {{"-o", "a.pdf", "--paper", "B5", "p.jpg"}, "--paper:"},
        {{"-o", "a.pdf", "--sheets", "H01V01", "p.jpg"}, "--sheets:"},
        {{"-o", "a.pdf", "--sheets", "H00:V01", "p.jpg"}, "--sheets:"},
        {{"-o", "a.pdf", "--scale", "0%", "p.jpg"}, "--scale:"},
        {{"-o", "a.png", "p.jpg"}, "-o:"},
        {{"-o", "a.pdf", "--printer", "Office", "p.jpg"}, "-o и --printer"},
        {{"-o", "a.pdf", "--scale", "100%", "--width", "1cm", "p.svg"}, "--scale:"},
        {{"-o", "a.pdf", "--dpi", "300", "--height", "1cm", "p.jpg"}, "--dpi:"},
        {{"-o", "a.pdf"}, "не указана картинка"},
        {{"--width", "1cm", "p.jpg"}, "--width: плакат некуда выводить"},
        {{"-o", "a.pdf", "p.jpg", "q.jpg"}, "«q.jpg»: можно указать только одну картинку"},
        {{"-o"}, "-o: требуется значение (ФАЙЛ.pdf)"},
        {{"--landscape=yes", "p.jpg"}, "--landscape: параметр не принимает значения"},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = CommandLine::Parse(c.Arguments);
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        if (c.Error.isEmpty())
            EXPECT_EQ(parsed.Error, QString());
        else
            EXPECT_TRUE(parsed.Error.startsWith(c.Error)) << parsed.Error.toStdString();
    }
    // A range written backwards and in lower case, and "--" so that a name starting with a dash is
    // taken as the picture.
    const PosterRequest r = CommandLine::Parse({"--output=a.pdf", "--margins", "1cm,2mm,3in,4dots", "--sheets",
                                                "h04:v02-H02:V01", "--", "-picture.png"})
                                .Request;
    EXPECT_EQ(r.Picture, "-picture.png");
    ASSERT_TRUE(r.Margins);
    // The number is kept as its text, next to its unit.
    EXPECT_EQ((*r.Margins)[3].Number, "4");
    EXPECT_EQ((*r.Margins)[3].Unit, LengthUnit::Dots);
    EXPECT_EQ((*r.Margins)[1].Unit, LengthUnit::Millimetres);
    ASSERT_EQ(r.Sheets.size(), 1u);
    // The backwards range H04:V02-H02:V01 comes out with its first and last columns and rows in
    // order: columns 2 to 4, rows 1 to 2.
    EXPECT_EQ(r.Sheets[0].FirstColumn, 2);
    EXPECT_EQ(r.Sheets[0].LastColumn, 4);
    EXPECT_EQ(r.Sheets[0].FirstRow, 1);
    EXPECT_EQ(r.Sheets[0].LastRow, 2);
}

// The program itself, as a terminal of a session under LANG runs it; Russian unless a test asks for another.
struct ProgramRun {
    int Exit;
    QString Out, Err;
};

// Two minutes for the program to end; a run that does not end normally reports -1, so a crash
// never passes as an exit code.
ProgramRun RunProgram(const QStringList& arguments, const QString& lang = QStringLiteral("C.UTF-8")) {
    QProcess program;
    program.setProcessEnvironment(SessionEnvironment(lang));
    program.start(QStringLiteral(MOZAIKON_PROGRAM), arguments);
    EXPECT_TRUE(program.waitForFinished(120000)) << "the program did not end";
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromUtf8(program.readAllStandardOutput()), QString::fromUtf8(program.readAllStandardError())};
}

// The statuses the cases expect: 2 for a wrong command line or a value the picture does not allow,
// 3 for a picture that cannot be read, 4 for a layout that cannot be printed, 5 for output that
// fails.
TEST(CommandLine, EachKindOfFailureHasItsExitStatusAndLeavesNoFile) {
    const Pictures pictures;
    const QString pdf = pictures.Path("poster.pdf");
    struct Case {
        const char* What;
        QStringList Arguments;
        int Exit;
        QString Says;
    };
    const Case cases[] = {
        {"an option without its unit", {"-o", pdf, "--width", "50", pictures.Png()}, 2, "--width:"},
        {"a scale for a picture with no size of its own",
         {"-o", pdf, "--scale", "100%", pictures.Png()},
         2,
         "--scale:"},
        {"a sheet beyond the poster",
         {"-o", pdf, "--width", "50cm", "--sheets", "H04:V01", pictures.Png()},
         2,
         "--sheets: лист H04:V01 за пределами плаката, последний лист — H03:V02"},
        {"a picture that is no picture", {"-o", pdf, pictures.Broken()}, 3, "не удается прочитать картинку"},
        {"a photo cut in its scan",
         {"-o", pdf, "--width", "50cm", pictures.CutJpeg()},
         3,
         "не удается прочитать картинку"},
        {"a PNG cut in its rows",
         {"-o", pdf, "--width", "50cm", pictures.CutPng()},
         3,
         "не удается прочитать картинку"},
        {"a page the document does not have",
         {"-o", pdf, "--page", "3", pictures.TwoPages()},
         2,
         "--page: в " + pictures.TwoPages() + " нет страницы 3, страниц в нем: 2"},
        {"a document locked by a password", {"-o", pdf, pictures.Locked()}, 3, "защищен паролем"},
        {"a picture that is not there", {"-o", pdf, pictures.Path("missing.jpg")}, 3, "не удается прочитать картинку"},
        {"a width under an inch",
         {"-o", pdf, "--width", "2cm", pictures.Png()},
         4,
         "ширина картинки (2.00 см, 0.79 дюйм.): нельзя напечатать — меньше одного дюйма"},
        {"an overlap of half the sheet", {"-o", pdf, "--overlap", "15cm", pictures.Png()}, 4, "нахлест по горизонтали"},
        {"margins wider than the paper",
         {"-o", pdf, "--margins", "11cm", pictures.Png()},
         4,
         "не оставляют на листе места"},
        {"a file in a folder that is not there",
         {"-o", pictures.Path("no/such/folder.pdf"), "--width", "50cm", pictures.Png()},
         5,
         "печать не удалась"},
        {"a file that is a folder",
         {"-o", pictures.Path("folder.pdf"), "--width", "50cm", pictures.Png()},
         5,
         "печать не удалась"},
        {"a printer queue that is not there",
         {"--printer", "NoSuchQueue", "--width", "50cm", pictures.Png()},
         5,
         "NoSuchQueue"},
    };
    // A folder named like a PDF, so that writing the poster there fails.
    QDir(pictures.Path({})).mkdir("folder.pdf");
    // At its own pixels the picture is under an inch high, which cannot be printed: every case that gets as far
    // as printing sets a size.
    const QStringList before = QDir(pictures.Path({})).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const ProgramRun run = RunProgram(c.Arguments);
        EXPECT_EQ(run.Exit, c.Exit) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Says)) << run.Err.toStdString();
        EXPECT_EQ(QDir(pictures.Path({})).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_TRUE(QDir(pictures.Path("folder.pdf")).isEmpty());
    }
}

TEST(CommandLine, TheProgramPrintsAPosterAndAnswersHelpAndVersion) {
    const Pictures pictures;
    const QString pdf = pictures.Path("poster.pdf");
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier poster");
    old.close();

    // A 1 cm width is refused, and the earlier file must keep its bytes.
    const ProgramRun refused = RunProgram({"-o", pdf, "--width", "1cm", pictures.Png()});
    EXPECT_EQ(refused.Exit, 4);
    EXPECT_EQ(ReadFile(pdf), "an earlier poster");

    const ProgramRun run = RunProgram({"-o", pdf, "--width", "50cm", pictures.Png()});
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains("Листы: 3 в ширину x 2 в высоту, к печати 6")) << run.Out.toStdString();
    // Standard output here is a pipe, so no carriage-return progress line may appear.
    EXPECT_FALSE(run.Out.contains(u'\r')) << "a progress line where the output is no terminal";
    EXPECT_EQ(PdfPageCount(ReadFile(pdf)), 6);

    const ProgramRun version = RunProgram({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out, "mozaikon " MOZAIKON_VERSION "\n");
    const ProgramRun help = RunProgram({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_TRUE(help.Out.contains("--sheets СПИСОК")) << help.Out.toStdString();
    // Options may come before -o; a wrong paper ends with the error line and the usage text.
    const ProgramRun usage = RunProgram({"--paper", "B5", "-o", pdf, pictures.Png()});
    EXPECT_EQ(usage.Exit, 2);
    EXPECT_TRUE(usage.Err.startsWith("mozaikon: --paper: «B5» не является")) << usage.Err.toStdString();
    EXPECT_TRUE(usage.Err.contains("Использование: mozaikon [ПАРАМЕТРЫ] КАРТИНКА"));
}

// Every line the program writes is in the session's language, the window's texts it passes on included: Russian
// for Russian and the C locale, English for the others.
TEST(CommandLine, TheProgramSpeaksTheSessionsLanguage) {
    const Pictures pictures;
    struct Case {
        const char* Lang;
        bool English;
    };
    // The C locale and Russian give Russian; English and German give English.
    for (const Case& c :
         {Case{"C.UTF-8", false}, Case{"ru_RU.UTF-8", false}, Case{"en_US.UTF-8", true}, Case{"de_DE.UTF-8", true}}) {
        SCOPED_TRACE(c.Lang);
        const ProgramRun usage = RunProgram({"--paper", "B5", "-o", "a.pdf", pictures.Png()}, c.Lang);
        EXPECT_EQ(usage.Exit, 2);
        EXPECT_EQ(usage.Err.section(u'\n', 0, 0),
                  c.English ? "mozaikon: --paper: \"B5\" is not A4, A3, A5, Letter, Legal or a size such as 210x297mm"
                            : "mozaikon: --paper: «B5» не является форматом A4, A3, A5, Letter, Legal или размером "
                              "вида 210x297mm");
        EXPECT_TRUE(usage.Err.contains(c.English ? "\nUsage: mozaikon [OPTIONS] PICTURE\n"
                                                 : "\nИспользование: mozaikon [ПАРАМЕТРЫ] КАРТИНКА\n"))
            << usage.Err.toStdString();
    }

    const ProgramRun help = RunProgram({"--help"}, "en_US.UTF-8");
    EXPECT_TRUE(help.Out.startsWith("Usage: mozaikon [OPTIONS] PICTURE\n")) << help.Out.toStdString();
    EXPECT_TRUE(help.Out.contains("--sheets LIST")) << help.Out.toStdString();
    EXPECT_FALSE(HasCyrillic(help.Out)) << help.Out.toStdString();

    // The print fails inside the window's code, which says why in its own words; Qt may warn on the lines before.
    const QStringList failing{"-o", pictures.Path("no/such/folder.pdf"), "--width", "50cm", pictures.Png()};
    // The first line starting with "mozaikon: "; value(0) gives an empty string when there is
    // none, so the check fails instead of reading out of range.
    const auto failureLine = [](const ProgramRun& run) {
        return run.Err.split(u'\n').filter(QRegularExpression(QStringLiteral("^mozaikon: "))).value(0);
    };
    const ProgramRun english = RunProgram(failing, "en_US.UTF-8");
    EXPECT_EQ(english.Exit, 5);
    EXPECT_TRUE(english.Out.contains("Sheets: 3 across x 2 down, 6 to print")) << english.Out.toStdString();
    EXPECT_TRUE(failureLine(english).startsWith("mozaikon: printing failed: Could not ")) << english.Err.toStdString();
    EXPECT_FALSE(HasCyrillic(english.Out + english.Err)) << (english.Out + english.Err).toStdString();
    const ProgramRun russian = RunProgram(failing, "C.UTF-8");
    EXPECT_EQ(russian.Exit, 5);
    EXPECT_TRUE(russian.Out.contains("Листы: 3 в ширину x 2 в высоту, к печати 6")) << russian.Out.toStdString();
    EXPECT_TRUE(failureLine(russian).startsWith("mozaikon: печать не удалась: Не удалось "))
        << russian.Err.toStdString();
}

} // namespace
