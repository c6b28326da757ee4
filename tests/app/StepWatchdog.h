#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program when one step runs past its limit: a step that never returns then fails the run, saying
// what it was doing, instead of hanging it.
class StepWatchdog {
public:
    explicit StepWatchdog(std::chrono::seconds limit) : Limit(limit), Thread([this] { Watch(); }) {}

    ~StepWatchdog() {
        {
            std::lock_guard lock(Mutex);
            Stopped = true;
        }
        Wake.notify_one();
        Thread.join();
    }

    // A step begins; its description is what an overrun prints.
    void Begin(std::string step) {
        {
            std::lock_guard lock(Mutex);
            Step = std::move(step);
            Deadline = Clock::now() + Limit;
            Armed = true;
        }
        Wake.notify_one();
    }

private:
    using Clock = std::chrono::steady_clock;

    void Watch() {
        std::unique_lock lock(Mutex);
        while (!Stopped) {
            if (!Armed) {
                Wake.wait(lock);
                continue;
            }
            const Clock::time_point deadline = Deadline;
            Wake.wait_until(lock, deadline);
            if (!Stopped && Deadline == deadline && Clock::now() >= deadline) {
                std::fprintf(stderr, "A step ran longer than %lld s: %s\n", static_cast<long long>(Limit.count()),
                             Step.c_str());
                std::fflush(stderr);
                std::_Exit(EXIT_FAILURE);
            }
        }
    }

    const std::chrono::seconds Limit;
    std::mutex Mutex;
    std::condition_variable Wake;
    Clock::time_point Deadline;
    std::string Step;
    bool Armed = false;
    bool Stopped = false;
    // Last, so that it starts once the fields it reads exist.
    std::thread Thread;
};
