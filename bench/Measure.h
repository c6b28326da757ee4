#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Wall-clock seconds of one run of work.
inline double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds the process has taken so far, all its threads, user and system.
double ProcessCpuSeconds();

// Several measurements of one figure: its median and how far the runs spread.
struct Sample {
    std::vector<double> Values;

    double Median() const;
    double Min() const;
    double Max() const;
};

// Pieces of work run in turns, each `runs` times, so that all meet the same moments of a busy machine.
std::vector<Sample> SecondsInTurns(int runs, const std::vector<std::function<void()>>& works);

// The process's resident memory now and the highest it reached since the last ResetPeakBytes, in bytes.
std::int64_t ResidentBytes();
std::int64_t PeakBytes();
// Writing 5 to clear_refs resets the kernel's record of the highest resident size to the present one.
void ResetPeakBytes();

// What work needed: the process's highest resident size while it ran, and that minus the resident size before it.
struct Memory {
    std::int64_t Peak = 0, Extra = 0;
};
Memory MemoryOf(const std::function<void()>& work);

// Bytes of memory that work needed beyond what the program held before it, together with the processes it starts
// (the decoder): the highest summed proportional set size of them all while work ran, sampled every few
// milliseconds, minus the program's before it. Memory that processes share counts once.
std::int64_t ExtraPeakBytesWithHelpers(const std::function<void()>& work);

// One run of another program, waited for: its wall time from start to end (with a small launcher's start: 1-2 ms),
// the processor time it took, its highest resident size, what it wrote on its standard output, and how it ended.
struct ChildRun {
    double Seconds = 0;
    double CpuSeconds = 0;
    std::int64_t PeakBytes = 0;
    std::string Output;
    bool TimedOut = false;
    bool Succeeded = false; // exited with status 0
    std::string Ending;     // "exit 2", "signal 9", "timed out after 600 s"
};
// Ended after timeoutSeconds; when addressBytes is not 0 the program may not map more than that (so that a program
// that would take all of a shared machine's memory fails alone).
ChildRun RunChild(const std::vector<std::string>& command, double timeoutSeconds, std::int64_t addressBytes = 0);
