#include "MainWindowFixture.h"

#include "QtCanvas.h"
#include "Translations.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace {

// A canvas that draws like the grid's own and remembers each text with the rectangle that clips it.
class ClipRecordingCanvas : public QtCanvas {
public:
    struct Drawn {
        TRect Clip;
        int X;
        QString Text;
        TFont Font;
    };

    using QtCanvas::QtCanvas;
    void TextRect(const TRect& clip, int x, int y, const QString& text) override {
        Texts.push_back({clip, x, text, Font});
        QtCanvas::TextRect(clip, x, y, text);
    }

    std::vector<Drawn> Texts;
};

// Spaces around a caption carry no ink; "&" marks the accelerator.
int Advance(const QFont& font, QString text) {
    return QFontMetrics(font).horizontalAdvance(text.remove(u'&').trimmed());
}

// A printer whose sheet is 10 x 10 metres at 2400 dpi: the widest values the printer table can show.
DeviceCaps HugeSheetAt2400() {
    DeviceCaps caps = TestPrinter::A4At600();
    caps.PhysicalWidth = caps.PhysicalHeight = 944646; // 1000 cm
    caps.PhysicalOffsetX = caps.PhysicalOffsetY = 944;
    caps.HorzRes = caps.VertRes = 942758;
    caps.LogPixelsX = caps.LogPixelsY = 2400;
    return caps;
}

// A language of the window, and the sheet counts of a 49.6 x 27.7 sheet poster as it says them.
struct WindowLanguage {
    const char* Name;
    QStringList UiLanguages;
    const char* SheetCounts;
};

void PrintTo(const WindowLanguage& language, std::ostream* os) {
    *os << language.Name;
}

class TextFit : public MainWindowTest, public ::testing::WithParamInterface<WindowLanguage> {
protected:
    void SetUp() override {
        Language = InstallProgramLanguage(GetParam().UiLanguages);
        MainWindowTest::SetUp();
    }

    // Every text that painting the grid draws lies whole inside the rectangle that clips it.
    void ExpectCellTextsFit(TZtGrid* grid) {
        // Tall enough to show every row; the column widths follow the width alone.
        const QSize shown = grid->size();
        grid->resize(shown.width(), shown.height() + grid->RowCount() * grid->DefRowHeight());
        QImage image(grid->ClientRect().size(), QImage::Format_RGB32);
        ClipRecordingCanvas canvas(&image);
        grid->PaintTo(canvas);
        grid->resize(shown);
        QStringList drawn;
        for (const auto& text : canvas.Texts)
            drawn << text.Text;
        for (int r = 0; r < grid->RowCount(); ++r)
            ASSERT_TRUE(drawn.contains(grid->GetCell(0, r))) << "row " << r << " was not painted";
        for (const auto& drawn : canvas.Texts) {
            const int advance = Advance(ToQFont(drawn.Font), drawn.Text);
            EXPECT_TRUE(drawn.X >= drawn.Clip.Left && drawn.X + advance <= drawn.Clip.Right)
                << grid->objectName().toStdString() << ": \"" << drawn.Text.toStdString() << "\" is " << advance
                << " px at x " << drawn.X << ", its room " << drawn.Clip.Left << ".." << drawn.Clip.Right;
        }
    }

    // A control grown to its text, or added to the window, covers none of the controls beside it.
    static void ExpectCoversNoOther(const QWidget* control) {
        for (QObject* other : control->parent()->children()) {
            auto* sibling = qobject_cast<QWidget*>(other);
            if (!sibling || sibling == control || sibling->isHidden()) continue;
            EXPECT_FALSE(control->geometry().intersects(sibling->geometry()))
                << "a " << control->metaObject()->className() << " covers a " << sibling->metaObject()->className();
        }
    }

    // Labels, buttons, check boxes and group box titles: the caption's advance within the room the style leaves.
    void ExpectControlCaptionsFit() {
        for (QLabel* label : Window->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            if (label->wordWrap()) {
                const QRect room = label->contentsRect();
                const QRect used = QFontMetrics(label->font()).boundingRect(room, Qt::TextWordWrap, label->text());
                EXPECT_TRUE(room.contains(used)) << "label \"" << label->text().toStdString() << "\"";
                continue;
            }
            EXPECT_LE(Advance(label->font(), label->text()), label->contentsRect().width())
                << "label \"" << label->text().toStdString() << "\"";
        }
        for (QPushButton* button : Window->findChildren<QPushButton*>()) {
            if (button->text().isEmpty()) continue;
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            EXPECT_LE(icon + Advance(button->font(), button->text()), contents.width())
                << "button \"" << button->text().toStdString() << "\"";
        }
        for (QCheckBox* box : Window->findChildren<QCheckBox*>()) {
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            EXPECT_LE(Advance(box->font(), box->text()), contents.width())
                << "check box \"" << box->text().toStdString() << "\"";
        }
        for (QGroupBox* group : Window->findChildren<QGroupBox*>()) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect title =
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            EXPECT_LE(Advance(group->font(), group->title()), title.width())
                << "group box \"" << group->title().toStdString() << "\"";
            EXPECT_LE(title.right(), group->rect().right());
        }
    }

    InstalledLanguage Language;
};

TEST_P(TextFit, TheWindowFontIsTheMetricCompatibleSans) {
    Start();
    EXPECT_EQ(QFontInfo(Window->font()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(Window->font()).pixelSize(), 11);
    EXPECT_EQ(QFontInfo(ToQFont(Window->O->Font)).family(), "Liberation Sans");
}

// The tables with their widest values: a 10 m sheet at 2400 dpi, a picture 10 m wide, margins so wide that the
// printable width turns negative, and the magnifier at the far corner.
TEST_P(TextFit, EveryTextTheWindowWritesFitsItsControl) {
    Platform.Printer.Caps = HugeSheetAt2400();
    StartWithPicture(3000, 2000);
    Type(3, 1, "944646");
    Type(3, 7, "944646");
    Type(3, 9, "944646");
    Type(3, 5, "-944646");
    PostMessage(Window.get(), WM_LUPAUPDATE, 944646, 944646);
    RunQueue();
    ASSERT_EQ(Values(Window->O, 11), (QStringList{"-1000.00", "-393.60", "-944646"}));
    ASSERT_EQ(Window->LLupaXY->text(), "1000.00:1000.00");
    EXPECT_EQ(Window->LLupaXY->geometry().right() + 1, 530);
    ExpectCoversNoOther(Window->LLupaXY);
    ExpectCellTextsFit(Window->G);
    ExpectCellTextsFit(Window->O);
    ExpectControlCaptionsFit();
}

// The sheet counts of a 10 m poster on A4.
TEST_P(TextFit, TheSheetCountsOfALargePosterFit) {
    StartWithPicture(1000, 800);
    Type(1, 1, "1000");
    ASSERT_EQ(Window->LRes->text(), QString::fromUtf8(GetParam().SheetCounts));
    ExpectCoversNoOther(Window->LRes);
    ExpectControlCaptionsFit();
}

// A path too long for its label shows the file name whole and the folders elided; the tooltip holds it all.
TEST_P(TextFit, APicturePathShowsItsFileName) {
    const QString folders =
        QStringLiteral("/home/пользователь/Изображения/Поездки/2024 лето, Карелия и Ладога/отобранные/");
    const struct {
        const char* Case;
        QString Path;
        QString Shown; // the end of the text shown
    } cases[] = {
        {"short", QStringLiteral("/pictures/test.bmp"), QStringLiteral("/pictures/test.bmp")},
        {"long folders", folders + QStringLiteral("закат над озером.jpg"), QStringLiteral("/закат над озером.jpg")},
        {"long file name", QStringLiteral("/tmp/") + QString(u'ж').repeated(60) + QStringLiteral(".png"),
         QStringLiteral("ж.png")},
    };
    Start();
    for (const auto& c : cases) {
        Window->AcceptPicture({QImage(40, 30, QImage::Format_RGB32), {}}, c.Path);
        RunQueue();
        const QString shown = Window->LPict->text();
        EXPECT_TRUE(shown.endsWith(c.Shown)) << c.Case << ": \"" << shown.toStdString() << "\"";
        EXPECT_EQ(shown == c.Path, !shown.contains(u'…')) << c.Case;
        EXPECT_EQ(Window->LPict->toolTip(), c.Path) << c.Case;
        EXPECT_EQ(Window->LPict->Path(), c.Path) << c.Case;
        ExpectControlCaptionsFit();
    }
}

// The bold picture path and printer name keep a clear line between their letters and the frame of their group box.
TEST_P(TextFit, TheBoldNamesKeepClearOfTheirFrames) {
    StartWithPicture(400, 300);
    for (QLabel* label : {static_cast<QLabel*>(Window->LPict), Window->LPrint}) {
        auto* group = qobject_cast<QGroupBox*>(label->parentWidget());
        ASSERT_NE(group, nullptr);
        ASSERT_FALSE(label->text().isEmpty());
        // The frame's top line is the first row that is not the window's background, right of the label.
        const QImage look = group->grab().toImage();
        const QRgb background = group->palette().color(QPalette::Window).rgb();
        const int beside = label->geometry().right() + 3;
        int frameTop = 0;
        while (frameTop < look.height() && look.pixel(beside, frameTop) == background)
            ++frameTop;
        const QColor text = label->palette().color(QPalette::WindowText);
        // The topmost row below the frame line with a pixel as dark as the letters are in their middle.
        int inkTop = -1;
        for (int y = frameTop; y <= label->geometry().bottom() && inkTop < 0; ++y)
            for (int x = label->x(); x <= label->geometry().right(); ++x)
                if (qGray(look.pixel(x, y)) < (qGray(text.rgb()) + 255) / 2) {
                    inkTop = y;
                    break;
                }
        ASSERT_GE(inkTop, 0) << label->text().toStdString() << ": no letters drawn";
        EXPECT_GE(inkTop, frameTop + 3) << label->text().toStdString() << ": letters at " << inkTop
                                        << ", frame line at " << frameTop;
    }
}

// The sending's percentage, too wide for the thin bar, is written whole beside it.
TEST_P(TextFit, TheSendingProgressIsWrittenWhole) {
    StartWithPicture(1000, 800);
    Platform.Printer.SendingTotal = 1000;
    Platform.Printer.SendingSteps = {1000};
    QString shown;
    Platform.Printer.DuringSending = [&](qint64) {
        ASSERT_FALSE(Window->LSending->isHidden());
        shown = Window->LSending->text();
        ExpectCoversNoOther(Window->LSending);
        ExpectControlCaptionsFit();
        EXPECT_LE(Window->LSending->geometry().right(), Window->width());
    };
    Window->BPrintClick(Window->BPrint);
    RunQueue();
    EXPECT_EQ(
        shown,
        QCoreApplication::translate("TFMain", "Передача %p%").replace(QStringLiteral("%p"), QStringLiteral("100")));
    EXPECT_TRUE(Window->LSending->isHidden());
}

// The assembly marks' switch and its note take a row of their own: every control keeps its place, none is covered,
// and the switch is the last stop of the keyboard order, as it is the last row of the window.
TEST_P(TextFit, TheAssemblySwitchAndItsNoteCoverNoControl) {
    StartWithPicture(1000, 800);
    Window->CBMarks->setChecked(true);
    // The printer's own margins and no overlap leave no room between the sheets.
    Type(3, 1, "10000");
    ASSERT_FALSE(Window->LMarks->isHidden());
    for (int row : {5, 6, 7, 8, 9, 10})
        Type(3, row, "236");
    ASSERT_TRUE(Window->LMarks->isHidden());
    Type(3, 7, "100");
    EXPECT_FALSE(Window->LMarks->isHidden());
    ExpectCoversNoOther(Window->CBMarks);
    ExpectCoversNoOther(Window->LMarks);
    for (const QWidget* control : {static_cast<QWidget*>(Window->CBMarks), static_cast<QWidget*>(Window->LMarks)})
        EXPECT_TRUE(Window->rect().contains(control->geometry()));
    EXPECT_EQ(Window->BExit->nextInFocusChain(), Window->CBMarks);
    EXPECT_EQ(Window->CBMarks->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    ExpectControlCaptionsFit();
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit,
                         ::testing::Values(WindowLanguage{"Russian", {"ru-RU"}, "Площадь, листов: 49.6 x 27.7"},
                                           WindowLanguage{"English", {"en-US"}, "Sheets: 49.6 × 27.7"}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
