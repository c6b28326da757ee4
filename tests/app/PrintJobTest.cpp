#include "MainWindowFixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <iostream>
#include <random>
#include <sstream>

namespace {

class PrintJob : public MainWindowTest {
protected:
    // A 1000 x 800 picture printed 10000 x 8000 dots: 3 sheets across, 2 down.
    void StartWithPoster() {
        StartWithPicture(1000, 800);
        Type(3, 1, "10000");
    }

    void Print() {
        Window->BPrintClick(Window->BPrint);
        RunQueue();
    }

    std::vector<RecordingCanvas::Op> CopiesOn(const TestPrinter::Page& page) {
        std::vector<RecordingCanvas::Op> copies;
        for (const auto& op : page.Ops)
            if (op.Kind == RecordingCanvas::OpKind::CopyRect) copies.push_back(op);
        return copies;
    }

    struct Sheet {
        TRect Source, Target;
        bool operator==(const Sheet&) const = default;
        friend void PrintTo(const Sheet& sheet, std::ostream* os) {
            const TRect& s = sheet.Source;
            const TRect& t = sheet.Target;
            *os << "source (" << s.Left << ", " << s.Top << ", " << s.Right << ", " << s.Bottom << ") target ("
                << t.Left << ", " << t.Top << ", " << t.Right << ", " << t.Bottom << ")";
        }
    };

    // The marked sheets, in order, that a walk over the picture reaches: along each row until a sheet starts at or
    // beyond the picture's right edge, and down until a row starts at or beyond its bottom edge; a sheet without
    // rectangles leaves the last ones in force. Only for layouts where that walk ends.
    std::vector<Sheet> MarkedSheetsOnTheWalk() {
        std::vector<Sheet> sheets;
        TRect last{};
        std::int64_t visits = 0;
        for (int f = 1;; ++f) {
            for (int g = 1;; ++g) {
                if (++visits > 10'000'000) {
                    ADD_FAILURE() << "the walk does not end";
                    return sheets;
                }
                TRect source, target;
                if (Window->SheetRects(g - 1, f - 1, source, target, false)) {
                    last = source;
                    if (g < Window->GSel->ColCount() && f < Window->GSel->RowCount() && Window->GSel->IsMarked({g, f}))
                        sheets.push_back({source, target});
                }
                if (last.Left >= Window->State.PictureWidth()) break;
            }
            if (last.Top >= Window->State.PictureHeight()) return sheets;
        }
    }

    // What the document's pages carry, one copy each.
    std::vector<Sheet> PrintedSheets() {
        std::vector<Sheet> sheets;
        if (Platform.Printer.Documents.empty()) return sheets;
        for (const auto& page : Platform.Printer.Documents.back().Pages) {
            const auto copies = CopiesOn(page);
            EXPECT_EQ(copies.size(), 1u);
            if (!copies.empty()) sheets.push_back({copies[0].Source, copies[0].Rect});
        }
        return sheets;
    }

    void ExpectIdle() {
        EXPECT_TRUE(Window->BPrint->isEnabled());
        EXPECT_TRUE(Window->BPre->isEnabled());
        EXPECT_TRUE(Window->BStop->isHidden());
        EXPECT_TRUE(Window->PBar->isHidden());
    }
};

TEST_F(PrintJob, PrintsEachMarkedSheetOnItsOwnPageInRowMajorOrder) {
    StartWithPoster();
    for (TPoint cell : {TPoint{2, 1}, TPoint{1, 2}, TPoint{3, 2}})
        Window->GSel->Unmark(cell, true);
    Print();
    ASSERT_EQ(Platform.Printer.Documents.size(), 1u);
    const auto& document = Platform.Printer.Documents[0];
    EXPECT_TRUE(document.Ended);
    EXPECT_FALSE(document.Aborted);
    ASSERT_EQ(document.Pages.size(), 3u);
    const TPoint sheets[] = {{1, 1}, {3, 1}, {2, 2}};
    for (int p = 0; p < 3; ++p) {
        TRect source, target;
        ASSERT_TRUE(Window->SheetRects(sheets[p].X - 1, sheets[p].Y - 1, source, target, false));
        const auto copies = CopiesOn(document.Pages[p]);
        ASSERT_EQ(copies.size(), 1u) << "page " << p;
        EXPECT_EQ(copies[0].Source, source) << "page " << p;
        EXPECT_EQ(copies[0].Rect, target) << "page " << p;
    }
    ExpectIdle();
    // The grid followed the job to the last sheet printed.
    EXPECT_EQ(Window->GSel->Col(), 2);
    EXPECT_EQ(Window->GSel->Row(), 2);
}

TEST_F(PrintJob, WithNoMarkedSheetTheBarRunsThroughAndNothingIsPrinted) {
    StartWithPoster();
    Window->GSel->ClearMarks(true);
    Print();
    EXPECT_TRUE(Platform.Printer.Documents.empty());
    EXPECT_TRUE(Platform.Desktop.Pauses.empty());
    // Three sheets and the one beyond the picture in each of the two rows, then the row beyond: 4 + 4 + 4.
    EXPECT_EQ(Window->PBar->value(), 12);
    EXPECT_GE(Window->PBar->maximum(), Window->PBar->value());
    ExpectIdle();
}

TEST_F(PrintJob, SlidePreviewShowsEachMarkedSheetForASecondAndPrintsNothing) {
    StartWithPoster();
    Window->BPrintClick(Window->BPre);
    EXPECT_TRUE(Platform.Printer.Documents.empty());
    EXPECT_EQ(Platform.Desktop.Pauses, (std::vector<int>(6, 1000)));
    ExpectIdle();
}

TEST_F(PrintJob, StopAbandonsTheDocument) {
    StartWithPoster();
    int shown = 0;
    Platform.Desktop.OnPause = [] {};
    Window->GSel->OnSelect = [&](TZtGrid*, int, int) {
        // STOP arrives while the job lets messages run for its second sheet.
        if (++shown == 2)
            QMetaObject::invokeMethod(
                Window.get(), [&] { Window->BStopClick(); }, Qt::QueuedConnection);
    };
    Print();
    ASSERT_EQ(Platform.Printer.Documents.size(), 1u);
    EXPECT_TRUE(Platform.Printer.Documents[0].Aborted);
    EXPECT_FALSE(Platform.Printer.Documents[0].Ended);
    EXPECT_EQ(Platform.Printer.Documents[0].Pages.size(), 1u);
    EXPECT_TRUE(Window->State.StopRequested);
    ExpectIdle();
}

TEST_F(PrintJob, TheBarShowsTheSendingAndStopDuringItAbandonsTheDocument) {
    StartWithPoster();
    Platform.Printer.SendingTotal = 4000;
    Platform.Printer.SendingSteps = {0, 1000, 2000, 3000};
    std::vector<std::pair<int, QString>> shown;
    Platform.Printer.DuringSending = [&](qint64 sent) {
        shown.emplace_back(Window->PBar->value(), Window->PBar->text());
        EXPECT_FALSE(Window->PBar->isHidden());
        if (sent == 2000) Window->BStopClick();
    };
    Print();
    const std::vector<std::pair<int, QString>> expected{{0, QStringLiteral("Передача 0%")},
                                                        {250, QStringLiteral("Передача 25%")},
                                                        {500, QStringLiteral("Передача 50%")}};
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(Platform.Printer.Documents.size(), 1u);
    EXPECT_TRUE(Platform.Printer.Documents[0].SendingStopped);
    EXPECT_FALSE(Platform.Printer.Documents[0].Ended);
    EXPECT_TRUE(Platform.Printer.Documents[0].Aborted);
    EXPECT_TRUE(Platform.Desktop.ErrorBoxes.empty());
    ExpectIdle();

    // The next job counts sheets again.
    EXPECT_EQ(Window->PBar->format(), QStringLiteral("%p%"));
}

TEST_F(PrintJob, AnExactCountPrintsABlankPageForTheSheetBeyondThePicture) {
    StartWithPicture(1000, 800);
    Type(3, 1, "9520"); // exactly two sheets across
    Print();
    ASSERT_EQ(Platform.Printer.Documents.size(), 1u);
    const auto& pages = Platform.Printer.Documents[0].Pages;
    ASSERT_EQ(pages.size(), 6u); // three columns, two rows
    const auto copies = CopiesOn(pages[2]);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].Source.Width(), 0);
    EXPECT_EQ(copies[0].Rect.Width(), 0);
}

TEST_F(PrintJob, SheetsSmallerThanAPicturePixelArePrintedEachOnItsPage) {
    const struct {
        const char* Case;
        int PictureWidth, PictureHeight;
        int OverlapCol; // the unit the overlaps are typed in
        QString OverlapX, OverlapY, WidthDots;
        int Marked, Pages;
    } cases[] = {
        {"a 2 x 2 picture 6000 dots wide with 4000 dots of overlap", 2, 2, 3, "4000", "0", "6000", 3, 3},
        {"a 16 x 16 icon 150000 dots wide with 1 cm overlaps", 16, 16, 1, "1", "1", "150000", 782, 782},
        // Rounded to whole pixels, sheet column 25 and row 18 already start at the picture's edge: the walk ends
        // there, before the grid's last sheets, which would be blank.
        {"a 2 x 2 picture 150000 dots wide", 2, 2, 3, "0", "0", "150000", 32 * 23, 25 * 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        StartWithPicture(c.PictureWidth, c.PictureHeight);
        TypeInCell(c.OverlapCol, 5, c.OverlapX);
        TypeInCell(c.OverlapCol, 6, c.OverlapY);
        TypeInCell(3, 1, c.WidthDots);
        ASSERT_EQ(Window->GSel->MarkCount(), c.Marked);
        Platform.Desktop.OnPause = [] {};
        Print();
        EXPECT_EQ(PrintedSheets(), MarkedSheetsOnTheWalk());
        EXPECT_EQ(PrintedSheets().size(), static_cast<std::size_t>(c.Pages));
        ExpectIdle();
        Platform.Printer.Documents.clear();
        Window = std::make_unique<RecordingWindow>();
    }
}

TEST_F(PrintJob, TheThirdSheetOfATwoPixelPictureCarriesItsRightColumn) {
    StartWithPicture(2, 2);
    TypeInCell(3, 5, "4000");
    TypeInCell(3, 1, "6000");
    Print();
    const auto printed = PrintedSheets();
    ASSERT_EQ(printed.size(), 3u);
    // Page coordinates start at the printable corner, where the 100-dot margins begin on the test printer.
    EXPECT_EQ(printed[2], (Sheet{{1, 0, 2, 2}, {0, 0, 3000, 6000}}));
}

TEST_F(PrintJob, RandomLayoutsPrintEveryMarkedSheetTheWalkReaches) {
    const unsigned seed = 20261216;
    std::cout << "seed " << seed << std::endl;
    std::mt19937 random(seed);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int compared = 0;
    for (int run = 0; run < 60; ++run) {
        const bool small = between(0, 3) > 0;
        const int width = small ? between(2, 20) : between(2, 3000), height = small ? between(2, 20) : between(2, 3000);
        const int widthDots = between(0, 2) == 0 ? between(1, 5000) : between(5000, 150000);
        const int heightDots = between(1, 60000);
        const int overlapX = between(-300, 4700), overlapY = between(-300, 6700);
        std::ostringstream layout;
        layout << "run " << run << ": picture " << width << " x " << height << ", printed " << widthDots << " x "
               << heightDots << ", overlaps " << overlapX << ", " << overlapY;
        SCOPED_TRACE(layout.str());
        StartWithPicture(width, height);
        Window->CBProp->setChecked(false);
        TypeInCell(3, 5, QString::number(overlapX));
        TypeInCell(3, 6, QString::number(overlapY));
        TypeInCell(3, 1, QString::number(widthDots));
        TypeInCell(3, 2, QString::number(heightDots));
        if (Window->GSel->MarkCount() > 400) {
            Window = std::make_unique<RecordingWindow>();
            continue;
        }
        // Leave out about a third of the sheets.
        for (int r = 1; r < Window->GSel->RowCount(); ++r)
            for (int col = 1; col < Window->GSel->ColCount(); ++col)
                if (between(0, 2) == 0) Window->GSel->Unmark({col, r}, true);
        Platform.Desktop.OnPause = [] {};
        Print();
        EXPECT_EQ(PrintedSheets(), MarkedSheetsOnTheWalk());
        ExpectIdle();
        ++compared;
        Platform.Printer.Documents.clear();
        Window = std::make_unique<RecordingWindow>();
    }
    std::cout << compared << " layouts printed and compared" << std::endl;
    EXPECT_GT(compared, 30) << "the layouts drawn are mostly too large to print here";
}

TEST_F(PrintJob, WalksThatWouldNeverEndStillPrintTheirMarkedSheets) {
    const struct {
        const char* Case;
        QString SideMargin, TopMargin, Overlap, Width; // dots; the picture is printed 800 dots high
        std::size_t Pages;
    } cases[] = {
        // The marked sheets are printed although a step of zero or less never reaches the picture's edge.
        {"a negative step", "3000", "100", "0", "500", 1},
        {"a negative vertical step", "100", "4000", "0", "10000", 3},
        {"a zero step leaves no sheet grid", "100", "100", "4760", "10000", 0},
        {"a zero printed width gives no rectangles", "100", "100", "0", "0", 0},
        {"a negative printed width", "100", "100", "0", "-4000", 1},
        {"a negative printed width beyond one sheet leaves no sheet grid", "100", "100", "0", "-5000", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        StartWithPicture(1000, 800);
        Window->CBProp->setChecked(false);
        TypeInCell(3, 7, c.SideMargin);
        TypeInCell(3, 9, c.SideMargin);
        TypeInCell(3, 8, c.TopMargin);
        TypeInCell(3, 10, c.TopMargin);
        TypeInCell(3, 5, c.Overlap);
        TypeInCell(3, 1, c.Width);
        Print();
        ExpectIdle();
        std::size_t copies = 0;
        for (const auto& document : Platform.Printer.Documents) {
            EXPECT_TRUE(document.Ended);
            for (const auto& page : document.Pages)
                copies += CopiesOn(page).size();
        }
        EXPECT_EQ(copies, c.Pages);
        Platform.Printer.Documents.clear();
        Window = std::make_unique<RecordingWindow>();
    }
}

TEST_F(PrintJob, AWalkEndsPastTheSheetGrid) {
    StartWithPicture(1000, 800);
    Type(3, 1, "100000");
    Type(3, 5, "4759"); // a step of one dot: the grid refuses the 95241 sheet columns
    ASSERT_EQ(Window->GSel->RowCount(), 0);
    QElapsedTimer timer;
    timer.start();
    Print();
    // One row, to one sheet past the grid's columns; not the hundred thousand sheets of each of the 13 rows that
    // lie before the picture's edge.
    EXPECT_GT(Window->PBar->value(), 0);
    EXPECT_LE(Window->PBar->value(), Window->GSel->ColCount());
    EXPECT_LT(timer.elapsed(), 1000);
    ExpectIdle();
}

TEST_F(PrintJob, ASpoolerErrorEndsTheJobWithOneErrorBox) {
    const struct {
        QString* Failure;
        QString Step;
    } cases[] = {
        {&Platform.Printer.FailBeginDoc, "Не удалось начать печать:\rno scheduler"},
        {&Platform.Printer.FailNewPage, "Не удалось начать новую страницу:\rno scheduler"},
        {&Platform.Printer.FailEndDoc, "Не удалось завершить печать:\rno scheduler"},
    };
    for (const auto& c : cases) {
        StartWithPoster();
        *c.Failure = "no scheduler";
        Print();
        ASSERT_EQ(Platform.Desktop.ErrorBoxes.size(), 1u);
        // The step and the reason; the failure's technical detail goes to stderr only.
        EXPECT_EQ(Platform.Desktop.ErrorBoxes[0].Text, c.Step);
        for (const auto& document : Platform.Printer.Documents)
            EXPECT_FALSE(document.Ended);
        ExpectIdle();
        // The next job works once the spooler is back.
        c.Failure->clear();
        Platform.Desktop.ErrorBoxes.clear();
        Platform.Printer.Documents.clear();
        Print();
        ASSERT_EQ(Platform.Printer.Documents.size(), 1u);
        EXPECT_TRUE(Platform.Printer.Documents[0].Ended);
        Platform.Printer.Documents.clear();
        Window = std::make_unique<RecordingWindow>();
    }
}

} // namespace
