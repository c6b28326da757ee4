/*
 * Checks the program's choice of language and its translated texts. The session test starts a
 * separate helper program under each environment and reads four lines from it: Qt's UI languages,
 * the chosen language code, and two texts. The window tests, once per Session, drive the window
 * through the same steps twice, before and after installing the language, and compare the texts
 * collected each time; the first run is the Russian reference. The last test parses every .ts file
 * with QXmlStreamReader and compares each translation with its source.
 */
#include "MainWindowFixture.h"

#include "LanguageChecks.h"
#include "SlowLoader.h"
#include "Translations.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// A session as Qt sees it when the program starts under LANG (LANGUAGE unset), and the language it should get.
struct Session {
    // The LANG value, which is also all that PrintTo shows of a parameter.
    const char* Lang;
    // The list Qt is expected to report for this LANG, in Qt's order.
    QStringList UiLanguages;
    QLocale::Language Expected;
};

void PrintTo(const Session& session, std::ostream* os) {
    *os << session.Lang;
}

// German gets English, and the C locale gets Russian.
const Session Sessions[] = {
    {"ru_RU.UTF-8", {"ru-RU", "ru-Cyrl-RU", "ru"}, QLocale::Russian},
    {"en_US.UTF-8", {"en-US", "en-Latn-US", "en"}, QLocale::English},
    {"de_DE.UTF-8", {"de-DE", "de-Latn-DE", "de"}, QLocale::English},
    {"C", {"C"}, QLocale::Russian},
};

// The program chooses from the environment as Qt reads it: the choice made in a process started under each LANG.
// Qt's standard dialogs speak the window's language, not the session's.
TEST(SessionLanguage, FollowsTheEnvironment) {
    // Adds a LANGUAGE value, which the entries of Sessions never set.
    struct Case {
        QString Lang, Language;
        QStringList UiLanguages;
        QLocale::Language Expected;
    };
    std::vector<Case> cases;
    for (const Session& session : Sessions)
        cases.push_back({session.Lang, {}, session.UiLanguages, session.Expected});
    // C.UTF-8 behaves like plain C.
    cases.push_back({"C.UTF-8", {}, {"C"}, QLocale::Russian});
    // Ukrainian is written in Cyrillic, yet it gets English.
    cases.push_back({"uk_UA.UTF-8", {}, {"uk-UA", "uk-Cyrl-UA", "uk"}, QLocale::English});
    // A German reader who reads Russian second gets Russian, the language the program speaks of the two.
    cases.push_back(
        {"de_DE.UTF-8", "de:ru", {"de", "de-Latn-DE", "de-DE", "ru", "ru-Cyrl-RU", "ru-RU"}, QLocale::Russian});
    for (const Case& c : cases) {
        QProcess process;
        process.setProcessEnvironment(SessionEnvironment(c.Lang, c.Language));
        // SessionEnvironment has dropped LC_ALL, LC_MESSAGES and LANGUAGE, so only LANG and the
        // given LANGUAGE can steer the child.
        process.start(QStringLiteral(SESSION_LANGUAGE_PROGRAM), {});
        ASSERT_TRUE(process.waitForFinished(60000)) << c.Lang.toStdString() << ": no answer within a minute";
        ASSERT_EQ(process.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        // At least four rather than exactly four: a trailing newline leaves one more, empty,
        // element after the split.
        ASSERT_GE(lines.size(), 4) << c.Lang.toStdString();
        const bool russian = c.Expected == QLocale::Russian;
        EXPECT_EQ(lines[0], c.UiLanguages.join(u',')) << c.Lang.toStdString();
        // The code of the language, e.g. "ru" or "en".
        EXPECT_EQ(lines[1], QLocale::languageToCode(c.Expected)) << c.Lang.toStdString();
        EXPECT_EQ(lines[2], russian ? "Листы" : "Sheets") << c.Lang.toStdString();
        EXPECT_EQ(lines[3], russian ? "Отмена" : "Cancel") << c.Lang.toStdString();
    }
}

// What the window shows on its way through one picture, a failed load, the open dialog, a failed print and a
// print whose document goes to the printer.
struct Shown {
    // Collected in a fixed order; the two runs are compared element by element, so the order
    // matters.
    QStringList Texts;
    // The output table's picture width after each typed text.
    std::vector<QStringList> Typed;
};

class WindowLanguage : public MainWindowTest, public ::testing::WithParamInterface<Session> {
protected:
    // Every text and tooltip of the window's controls and every cell of its grids.
    QStringList ControlTexts() const {
        QStringList texts{Window->windowTitle(), Window->toolTip()};
        // Searches recursively, so nested controls are included too.
        for (QWidget* widget : Window->findChildren<QWidget*>()) {
            texts << widget->toolTip();
            if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
            if (auto* group = qobject_cast<QGroupBox*>(widget)) texts << group->title();
        }
        // Each grid row holds its cells separated by tabs.
        for (TZtGrid* grid : {Window->G, Window->O, Window->GSel})
            for (const QString& row : grid->Rows())
                texts << row.split(u'\t');
        // Drops the empty texts, e.g. from controls with no tooltip.
        texts.removeAll(QString());
        return texts;
    }

    // Collects texts at four points: the empty window, after a 3000×2000 picture, after three
    // typed widths, and through the error and printing steps below.
    Shown DriveWindow() {
        Shown shown;
        Start();
        shown.Texts << ControlTexts();
        StartWithPicture(3000, 2000);
        shown.Texts << ControlTexts();
        // A comma decimal, an exponent and a point decimal, to show what the cell accepts as a
        // number; the output table's column 1 is recorded after each.
        for (const char* text : {"21,5", "1e1", "21.5"}) {
            TypeInCell(1, 1, QString::fromLatin1(text));
            shown.Typed.push_back(Values(Window->O, 1));
        }
        shown.Texts << ControlTexts();

        // The first error box: a path that does not exist.
        Window->LoadPicture(QStringLiteral("/no/such/picture.jpg"));
        FinishLoad(*Window);
        // The answer is cleared, so the click only records the open dialog's title and filters.
        Platform.Desktop.OpenDialogAnswer.reset();
        Window->BPictClick();
        shown.Texts << Platform.Desktop.LastOpenDialog.Title << Platform.Desktop.LastOpenDialog.Filters;
        // The second error box: the first print fails when its document starts.
        Platform.Printer.FailBeginDoc = QStringLiteral("no scheduler");
        Window->BPrint->click();
        Platform.Printer.FailBeginDoc.clear();
        Platform.Printer.SendingTotal = 100;
        Platform.Printer.SendingSteps = {50};
        // Records the progress bar's format while sending is under way, e.g. "Sending %p%".
        Platform.Printer.DuringSending = [&](qint64) { shown.Texts << Window->PBar->format(); };
        Window->BPrint->click();
        for (const TestDesktop::ErrorBox& box : Platform.Desktop.ErrorBoxes)
            shown.Texts << box.Caption << box.Text;
        // One box for the failed load, one for the failed print.
        EXPECT_EQ(Platform.Desktop.ErrorBoxes.size(), 2u);
        EXPECT_FALSE(shown.Texts.filter(QStringLiteral("%")).isEmpty()) << "the sending was never shown";
        return shown;
    }

    // The window and its platform as a fresh start finds them.
    void StartAfresh() {
        // The hook is reset because it captures by reference a Shown from an earlier DriveWindow
        // that no longer exists.
        Window = std::make_unique<RecordingWindow>();
        Platform.Desktop.ErrorBoxes.clear();
        Platform.Printer.DuringSending = nullptr;
    }
};

TEST_P(WindowLanguage, EveryTextIsInTheSessionsLanguage) {
    const Shown untranslated = DriveWindow();
    // The texts before any language is installed are the Cyrillic source texts.
    ASSERT_TRUE(std::any_of(untranslated.Texts.begin(), untranslated.Texts.end(), HasCyrillic));

    // Held until the test ends.
    const InstalledLanguage language = InstallProgramLanguage(GetParam().UiLanguages);
    EXPECT_EQ(language.Language, GetParam().Expected);
    // The window is rebuilt after the installation, so its texts come from the installed language.
    StartAfresh();
    const Shown shown = DriveWindow();
    // The decimal point and what counts as a number do not change with the language.
    EXPECT_EQ(shown.Typed, untranslated.Typed);
    // "21.5", the last text typed, is shown with two decimals and a point.
    EXPECT_EQ(shown.Typed.back().value(0), "21.50");
    if (GetParam().Expected == QLocale::Russian) {
        // Under Russian, the translated run must match the reference text for text.
        EXPECT_EQ(shown.Texts, untranslated.Texts);
        return;
    }
    for (const QString& text : shown.Texts)
        EXPECT_FALSE(HasCyrillic(text)) << "\"" << text.toStdString() << "\" is left in Russian";
    for (const char* expected :
         {"&Print", "Sheets: ?", "Picture width", "Horiz. overlap", "Open Picture",
          "Error loading the picture\ror unsupported format", "Could not start printing:\rno scheduler", "Sending %p%"})
        EXPECT_TRUE(shown.Texts.contains(QString::fromUtf8(expected))) << expected;
    // The counts use a point, e.g. "Sheets: 2.0 × 3.5".
    static const QRegularExpression sheetCounts(QStringLiteral("^Sheets: [0-9]+\\.[0-9] × [0-9]+\\.[0-9]$"));
    EXPECT_FALSE(shown.Texts.filter(sheetCounts).isEmpty());
}

// Alt with a letter reaches one control, whatever the language.
TEST_P(WindowLanguage, EveryAcceleratorIsTheWindowsOnly) {
    const InstalledLanguage language = InstallProgramLanguage(GetParam().UiLanguages);
    StartAfresh();
    Start();
    QStringList keys;
    for (QAbstractButton* button : Window->findChildren<QAbstractButton*>()) {
        // Only the first ampersand of each text is considered.
        const qsizetype amp = button->text().indexOf(u'&');
        // Lower-cased, so "&P" and "&p" count as the same key.
        if (amp >= 0) keys << button->text().mid(amp + 1, 1).toLower();
    }
    ASSERT_GE(keys.size(), 4) << keys.join(u' ').toStdString();
    const QStringList all = keys;
    keys.removeDuplicates();
    // removeDuplicates keeps first occurrences in order, so equality means no key appears twice.
    EXPECT_EQ(keys, all);
}

// Each Session runs both tests above.
INSTANTIATE_TEST_SUITE_P(Sessions, WindowLanguage, ::testing::ValuesIn(Sessions));

// The markup that marks a caption whose value cannot be printed works on the translated caption.
TEST(TranslatedWindow, AnOutOfRangeCaptionIsDrawnRedInEnglish) {
    const InstalledLanguage language = InstallProgramLanguage({QStringLiteral("en-US")});
    TestPlatform platform;
    RecordingWindow window;
    ASSERT_TRUE(window.FormCreate());
    QImage picture(3000, 2000, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    window.AcceptPicture({std::move(picture), {}}, QStringLiteral("/pictures/test.bmp"));
    ProcessPendingMessages();
    // Row 5's caption in column 0.
    QString overlap = window.O->GetCell(0, 5);
    ASSERT_EQ(overlap, "Horiz. overlap");
    // At the default value the caption is drawn without markup.
    window.OGetDrawValue(window.O, 0, 5, overlap);
    EXPECT_EQ(overlap, "Horiz. overlap");
    QString value = QStringLiteral("1000");
    // A width of 1000 in row 5 puts the overlap out of range, which marks the caption.
    window.OSetValue(window.O, 1, 5, value);
    ProcessPendingMessages();
    overlap = window.O->GetCell(0, 5);
    EXPECT_EQ(overlap, "Horiz. overlap") << "rewriting the row keeps its caption";
    window.OGetDrawValue(window.O, 0, 5, overlap);
    // The markup is put in front of the English caption rather than the Russian one.
    EXPECT_EQ(overlap, "{$FB CclRed}Horiz. overlap");
}

// The text of a <source> or <translation> element; a control character is written as <byte value="xd"/>.
QString ReadTsText(QXmlStreamReader& xml) {
    QString text;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            // Drops the leading "x" and reads the rest as hex: "xd" gives 13, a carriage return.
            if (xml.name() == u"byte") text += QChar(xml.attributes().value("value").mid(1).toInt(nullptr, 16));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

// A translation file of the program: each text translated, with the source's placeholders, accelerator and the
// spaces around it.
TEST(TranslationFiles, TranslateEveryTextWhole) {
    const QDir directory(QStringLiteral(APP_DIR "/translations"));
    const QStringList files = directory.entryList({QStringLiteral("*.ts")});
    // The English file must exist for its Cyrillic check to run.
    ASSERT_TRUE(files.contains("mozaikon_en.ts"));
    // Placeholders are %0 to %9 and %p; sorted so that "%2 of %1" and "%1 of %2" match.
    static const QRegularExpression placeholders(QStringLiteral("%[0-9p]"));
    const auto placeholdersOf = [](const QString& text) {
        QStringList found;
        for (auto match = placeholders.globalMatch(text); match.hasNext();)
            found << match.next().captured();
        found.sort();
        return found;
    };
    const auto edgeSpaces = [](const QString& text) {
        // Counts the whitespace trimmed from both ends and records whether the text starts with a
        // space, e.g. " Sheets: " gives (2, true).
        return std::pair{text.size() - text.trimmed().size(), text.startsWith(u' ')};
    };
    for (const QString& name : files) {
        QFile file(directory.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        // Kept across loop passes, since the translation that follows a source is read in a later
        // pass.
        QString source;
        int messages = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            // Afterwards the reader sits on the source's end tag, whose name is not "translation",
            // so the pass ends.
            if (xml.name() == u"source") source = ReadTsText(xml);
            if (xml.name() != u"translation") continue;
            // Read before ReadTsText moves the reader past the start tag and its attributes.
            const bool unfinished = xml.attributes().value("type") == u"unfinished";
            const QString translation = ReadTsText(xml);
            ++messages;
            const std::string where = name.toStdString() + ": \"" + source.toStdString() + "\"";
            EXPECT_FALSE(unfinished || translation.isEmpty()) << where << " is not translated";
            EXPECT_EQ(placeholdersOf(translation), placeholdersOf(source)) << where;
            // Counting ampersands covers the accelerator.
            EXPECT_EQ(translation.count(u'&'), source.count(u'&')) << where;
            EXPECT_EQ(translation.count(u'\r'), source.count(u'\r')) << where;
            EXPECT_EQ(edgeSpaces(translation), edgeSpaces(source)) << where;
            if (name == "mozaikon_en.ts") {
                EXPECT_FALSE(HasCyrillic(translation)) << where;
            }
        }
        // A parse error also ends the loop, since atEnd turns true.
        EXPECT_FALSE(xml.hasError()) << name.toStdString() << ": " << xml.errorString().toStdString();
        EXPECT_GT(messages, 0) << name.toStdString();
    }
}

} // namespace
