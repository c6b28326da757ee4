#pragma once

#include "BackgroundLoad.h"
#include "UMain.h"

#include <QTest>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

// Runs the waiting events, which may start a load, then the window's events until its load has ended, then the
// messages that followed; a load still running at the deadline fails the test.
inline void FinishLoad(TFMain& window, std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    ProcessPendingMessages();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.IsLoading(); }, static_cast<int>(deadline.count())))
        << "the load has not ended";
    ProcessPendingMessages();
}

// A loader that takes as long as the test wants: it blocks until the test gives its outcome, whatever stop says,
// as a decoder that cannot give up does. Its thread may outlive the object, which then lets it fail at once.
class SlowLoader {
public:
    SlowLoader() = default;
    ~SlowLoader() { Fail(); }
    SlowLoader(const SlowLoader&) = delete;
    SlowLoader& operator=(const SlowLoader&) = delete;

    PictureLoader Loader() const {
        return [gate = State](std::stop_token stop) {
            // Made before the lock is taken and ended after it is given back: a stop request that comes meanwhile
            // takes the lock too.
            std::stop_callback askedToStop(stop, [&gate] {
                const std::lock_guard stopLock(gate->Mutex);
                gate->StopRequested = true;
            });
            std::unique_lock lock(gate->Mutex);
            const bool given = gate->Changed.wait_for(lock, Deadline, [&] { return gate->Given; });
            gate->Returned = true;
            if (!given || !gate->Picture) throw PictureError("the slow load failed");
            return *gate->Picture;
        };
    }

    // Lets the loader return the picture, or raise PictureError when there is none.
    void Give(std::optional<LoadedPicture> picture) {
        {
            const std::lock_guard lock(State->Mutex);
            if (State->Given) return;
            State->Given = true;
            State->Picture = std::move(picture);
        }
        State->Changed.notify_all();
    }
    void Fail() { Give(std::nullopt); }

    bool StopRequested() const {
        const std::lock_guard lock(State->Mutex);
        return State->StopRequested;
    }

    // Waits, with a deadline that fails the test, until the loader has returned and its thread has ended (so that
    // its outcome reached the window's queue or was dropped) with stillRunning other loads left, then runs the queue.
    void WaitUntilReturned(int stillRunning = 0) const {
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                const std::lock_guard lock(State->Mutex);
                return State->Returned;
            },
            60'000))
            << "the slow loader never returned";
        EXPECT_TRUE(QTest::qWaitFor([=] { return BackgroundLoad::RunningThreads() == stillRunning; }, 60'000))
            << "a loader thread is still running";
        ProcessPendingMessages();
    }

private:
    static constexpr std::chrono::seconds Deadline{60};

    struct Gate {
        std::mutex Mutex;
        std::condition_variable Changed;
        bool StopRequested = false;
        bool Given = false;
        bool Returned = false;
        std::optional<LoadedPicture> Picture;
    };
    std::shared_ptr<Gate> State = std::make_shared<Gate>();
};
