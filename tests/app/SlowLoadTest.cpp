/*
 * Checks loading a picture through SlowLoader, whose load blocks until the test hands it an
 * outcome, so each test can act while the load runs. SetUp loads a 1600 x 1200 picture, sets two
 * markers, and shows and activates the window so that keys reach it. It then keeps a snapshot in
 * Before, which Now() must still equal after a cancelled, failed or superseded load. StartSlowLoad
 * begins the load and waits for the loading label, which appears only after the load has run a
 * while. FinishLoad or WaitUntilReturned then runs the queued outcome.
 */
#include "MainWindowFixture.h"
#include "SlowLoader.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <thread>

namespace {

// What the window shows of the picture and the layout.
struct Shown {
    // The picture's path, size and ratio captions, and the caption with the sheet count.
    QStringList Texts;
    QStringList Rows;
    // The two markers' coordinates in the order x0, y0, x1, y1.
    std::array<int, 4> Markers;
    QImage Picture;
    QImage Preview;

    // The defaulted comparison covers every field, images included, so any change to a text, a
    // row, a marker or a picture breaks equality.
    bool operator==(const Shown&) const = default;
};

class SlowLoad : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        StartWithPicture(1600, 1200);
        Window->State.Markers = {MarkerPoint{5, 6}, MarkerPoint{7, 8}};
        Window->show();
        // The window must be active for QTest key clicks on the focus widget to reach it, as the
        // Escape cases need.
        QApplication::setActiveWindow(Window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        // As when the user clicks the picture button, whose dialog starts the load.
        Window->BPict->setFocus();
        Before = Now();
    }

    Shown Now() const {
        const auto& m = Window->State.Markers;
        return {{Window->LPict->Path(), Window->LPictSize->text(), Window->LPictRat->text(), Window->LRes->text()},
                Window->O->Rows(),
                {m[0].x, m[0].y, m[1].x, m[1].y},
                Window->State.PictureBitmap->Image(),
                Window->PreIm->Picture()};
    }

    // Starts a slow load and waits, with a deadline, until the window says that it loads.
    void StartSlowLoad(SlowLoader& loader) {
        Window->StartLoad(QStringLiteral("/pictures/slow.png"), loader.Loader());
        EXPECT_TRUE(Window->LLoading->isHidden()) << "shown before the load had run for a moment";
        ASSERT_TRUE(QTest::qWaitFor([this] { return Window->LLoading->isVisible(); }, 60'000))
            << "the load never showed";
    }

    // A single solid colour in RGB32, so the picture the window keeps compares equal to the one
    // given.
    static QImage Picture(int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        return picture;
    }

    // Nothing of the load shows any more.
    void ExpectNoProgress() const {
        EXPECT_FALSE(Window->IsLoading());
        EXPECT_TRUE(Window->LLoading->isHidden());
        EXPECT_TRUE(Window->LoadBar->isHidden());
        EXPECT_TRUE(Window->BStop->isHidden());
    }

    Shown Before;
};

TEST_F(SlowLoad, ASlowLoadShowsThatItLoadsWhileTheWindowWorks) {
    SlowLoader loader;
    StartSlowLoad(loader);
    EXPECT_EQ(Window->LLoading->text(), "Загрузка…");
    EXPECT_TRUE(Window->LoadBar->isVisible());
    EXPECT_TRUE(Window->BStop->isVisible());
    // In the job's places, covering no control that shows.
    EXPECT_EQ(Window->LoadBar->geometry(), Window->PBar->geometry());
    // Each of the two progress widgets is checked against every other visible direct child of the
    // window for overlap.
    for (QWidget* progress : {static_cast<QWidget*>(Window->LoadBar), static_cast<QWidget*>(Window->LLoading)})
        for (QWidget* other : Window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != progress && other->isVisible()) {
                EXPECT_FALSE(progress->geometry().intersects(other->geometry()))
                    << "covers a " << other->metaObject()->className();
            }
    // The loading text must fit inside the label's contents.
    EXPECT_LE(QFontMetrics(Window->LLoading->font()).horizontalAdvance(Window->LLoading->text()),
              Window->LLoading->contentsRect().width());

    // The window repaints and takes input meanwhile.
    int paints = 0;
    // Counts the paint events of LRes without consuming them. It is installed only while the typed
    // width is waited on.
    struct PaintCount : QObject {
        int& Count;
        explicit PaintCount(int& count) : Count(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++Count;
            return false;
        }
    } counter(paints);
    Window->LRes->installEventFilter(&counter);
    // Typing a width during the load updates row 1 at once, which shows that events are handled
    // while the loader blocks.
    Type(3, 1, "3200");
    EXPECT_EQ(Values(Window->O, 1)[2], "3200");
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 60'000)) << "the window did not repaint";
    Window->LRes->removeEventFilter(&counter);
    EXPECT_TRUE(Window->IsLoading());

    loader.Give(LoadedPicture{Picture(300, 200), {}});
    FinishLoad(*Window);
    ExpectNoProgress();
    EXPECT_TRUE(Platform.Desktop.ErrorBoxes.empty());
    EXPECT_EQ(Window->LPict->Path(), "/pictures/slow.png");
    EXPECT_EQ(Window->LPictSize->text(), "Размер: 300 x 200 пикс.");
    // Once the picture arrives, row 1 shows its width, 300, in place of the 3200 typed during the
    // load.
    EXPECT_EQ(Values(Window->O, 1)[2], "300");
    EXPECT_EQ(Window->State.PictureBitmap->Image(), Picture(300, 200));
}

// Both ways of cancelling run on the same window. Focus goes back to BPict after each, so the next
// Escape has a target.
TEST_F(SlowLoad, EscapeOrStopGivesUpTheLoadAndChangesNothing) {
    const struct {
        const char* Case;
        std::function<void(TFMain&)> Cancel;
    } cases[] = {
        {"Escape", [](TFMain&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"STOP", [](TFMain& window) { QTest::mouseClick(window.BStop, Qt::LeftButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        SlowLoader loader;
        StartSlowLoad(loader);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        c.Cancel(*Window);
        ExpectNoProgress();
        // The stop request reached the loader's stop token, yet SlowLoader keeps blocking until
        // Give is called.
        EXPECT_TRUE(loader.StopRequested());
        EXPECT_EQ(Now(), Before);

        // What the loader gives after all is dropped.
        loader.Give(LoadedPicture{Picture(300, 200), {}});
        loader.WaitUntilReturned();
        EXPECT_EQ(Now(), Before);
        EXPECT_TRUE(Platform.Desktop.ErrorBoxes.empty());
        Window->BPict->setFocus();
    }
}

// A missing outcome makes the loader throw PictureError, and a picture 1 pixel wide is refused as
// well. Both give the same error box, titled with the window's title.
TEST_F(SlowLoad, AFailedSlowLoadShowsTheErrorAndChangesNothing) {
    const struct {
        const char* Case;
        std::optional<LoadedPicture> Outcome;
    } cases[] = {
        {"the loader raises", std::nullopt},
        {"a picture 1 pixel wide", LoadedPicture{Picture(1, 500), {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        SlowLoader loader;
        StartSlowLoad(loader);
        loader.Give(c.Outcome);
        FinishLoad(*Window);
        ExpectNoProgress();
        ASSERT_EQ(Platform.Desktop.ErrorBoxes.size(), 1u);
        EXPECT_EQ(Platform.Desktop.ErrorBoxes[0].Text, "Ошибка при загрузке картинки\rили неподдерживаемый формат");
        EXPECT_EQ(Platform.Desktop.ErrorBoxes[0].Caption, Window->windowTitle());
        EXPECT_EQ(Now(), Before);
        // Cleared so that the next case again expects exactly one box.
        Platform.Desktop.ErrorBoxes.clear();
    }
}

// The picture came just before Escape: it waits in the queue, and is dropped there.
TEST_F(SlowLoad, AnOutcomeThatCameJustBeforeTheCancelIsDropped) {
    SlowLoader loader;
    StartSlowLoad(loader);
    loader.Give(LoadedPicture{Picture(300, 200), {}});
    // No event runs meanwhile, so the outcome stays queued.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls the thread count without running events, so the finished load's outcome stays queued
    // until Escape.
    while (BackgroundLoad::RunningThreads() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(BackgroundLoad::RunningThreads(), 0) << "the loader thread never ended";
    ASSERT_TRUE(Window->IsLoading());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Running the queue after Escape delivers the queued outcome, which must be dropped.
    ProcessPendingMessages();
    ExpectNoProgress();
    EXPECT_EQ(Now(), Before);
}

// A second picture chosen while the first still loads is the one the user wants now.
TEST_F(SlowLoad, ANewLoadGivesUpTheOneRunning) {
    // Starting the second load requests stop on the first. The first's outcome, given afterwards,
    // is dropped while the window keeps loading.
    SlowLoader first, second;
    StartSlowLoad(first);
    Window->StartLoad(QStringLiteral("/pictures/second.png"), second.Loader());
    EXPECT_TRUE(first.StopRequested());
    first.Give(LoadedPicture{Picture(300, 200), {}});
    first.WaitUntilReturned(1); // not this one: the second still runs
    EXPECT_TRUE(Window->IsLoading());
    EXPECT_EQ(Now(), Before);

    second.Give(LoadedPicture{Picture(40, 30), {}});
    FinishLoad(*Window);
    EXPECT_EQ(Window->LPict->Path(), "/pictures/second.png");
    EXPECT_EQ(Window->LPictSize->text(), "Размер: 40 x 30 пикс.");
}

// The window closes at once; the decoder, still busy, finds nobody to hand its picture to.
TEST_F(SlowLoad, ExitDuringALoadClosesTheWindowAtOnce) {
    SlowLoader loader;
    StartSlowLoad(loader);
    // Clicking BExit hides the window at once and requests stop, without waiting for the loader to
    // return.
    QTest::mouseClick(Window->BExit, Qt::LeftButton);
    EXPECT_FALSE(Window->isVisible());
    EXPECT_TRUE(loader.StopRequested());
    // The window is destroyed before the loader returns. Give then lets the loader finish with no
    // window left to take the picture.
    Window.reset();
    loader.Give(LoadedPicture{Picture(300, 200), {}});
    loader.WaitUntilReturned();
}

} // namespace
