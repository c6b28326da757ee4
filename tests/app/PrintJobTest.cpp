#include "MainWindowFixture.h"

#include <QProgressBar>
#include <QPushButton>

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

TEST_F(PrintJob, StepsOfZeroOrLessStillEnd) {
    const struct {
        const char* Case;
        QString LeftMargin, Width;
    } cases[] = {
        {"a negative step", "3000", "10000"},
        {"a zero printed width", "100", "0"},
        {"a negative printed width", "100", "-5000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        StartWithPicture(1000, 800);
        Type(3, 7, c.LeftMargin);
        Type(3, 9, c.LeftMargin);
        Type(3, 1, c.Width);
        Window->GSel->Mark({1, 1}, true);
        Print();
        ExpectIdle();
        Window = std::make_unique<RecordingWindow>();
    }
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
