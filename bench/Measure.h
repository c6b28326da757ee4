#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

// Wall-clock seconds of one run of work.
inline double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest runs of two pieces of work taken in turns, so that both meet the same moments of a busy machine.
inline std::pair<double, double> BestSecondsInTurns(int runs, const std::function<void()>& first,
                                                    const std::function<void()>& second) {
    std::pair<double, double> best{Seconds(first), Seconds(second)};
    for (int i = 1; i < runs; ++i) {
        best.first = std::min(best.first, Seconds(first));
        best.second = std::min(best.second, Seconds(second));
    }
    return best;
}

// Bytes of memory that work needed beyond what the process held before it: the highest resident size while it ran
// minus the resident size before it.
std::int64_t ExtraPeakBytes(const std::function<void()>& work);

// The same for the program together with the processes it starts (the metafile helper): the highest summed
// proportional set size of them all while work ran, sampled every few milliseconds, minus the program's before it.
// Memory that processes share counts once.
std::int64_t ExtraPeakBytesWithHelpers(const std::function<void()>& work);
