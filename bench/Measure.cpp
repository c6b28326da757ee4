/*
 * Measures time, memory and child runs through Linux's /proc files and process calls. A Sample
 * keeps its raw run times and sorts a copy on each query. Memory figures come either from this
 * process's status lines or from a polled sum of proportional set sizes over the process tree.
 * RunChild starts a command under a helper that reports its own peak, guards it with a watchdog
 * that kills its whole process group, and strips that report from the output.
 */
#include "Measure.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::int64_t StatusBytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // rfind at position 0 tests for a prefix, and stoll skips the padding and stops at the unit,
    // so "VmRSS:   1234 kB" gives 1234 * 1024 = 1263616.
    while (std::getline(status, line))
        if (line.rfind(name + ':', 0) == 0) return std::stoll(line.substr(name.size() + 1)) * 1024;
    throw std::runtime_error("no " + name + " in /proc/self/status");
}

// The proportional set size of a process and all its descendants, in bytes; a process that has ended counts 0.
std::int64_t TreePssBytes(const std::string& pid) {
    std::int64_t bytes = 0;
    std::ifstream rollup("/proc/" + pid + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind("Pss:", 0) == 0) bytes = std::stoll(line.substr(4)) * 1024;
    std::error_code error;
    // Children are listed per thread. With the error code set, a process that has already ended
    // yields no tasks and adds nothing.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream children(task.path() / "children");
        std::string child;
        while (children >> child)
            bytes += TreePssBytes(child);
    }
    return bytes;
}

std::vector<double> Sorted(std::vector<double> values) {
    if (values.empty()) throw std::logic_error("a sample without runs");
    std::sort(values.begin(), values.end());
    return values;
}

// Kills a process group unless it ends first.
class Watchdog {
public:
    Watchdog(pid_t group, double seconds)
        : Thread([this, group, seconds] {
              std::unique_lock lock(Mutex);
              // Returns early once the destructor sets Done; otherwise the negative id sends the
              // kill to every process in the group.
              if (!Ended.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return Done; })) {
                  Fired = true;
                  ::kill(-group, SIGKILL);
              }
          }) {}
    // Done is set under the lock before the notify, so a wait that has not begun yet still sees it
    // and does not fire.
    ~Watchdog() {
        {
            std::lock_guard lock(Mutex);
            Done = true;
        }
        Ended.notify_one();
        Thread.join();
    }
    std::atomic<bool> Fired = false;

private:
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Done = false;
    std::thread Thread;
};

} // namespace

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Sample::Median() const {
    const std::vector<double> sorted = Sorted(Values);
    const std::size_t n = sorted.size();
    // Four values give the mean of the second and third; five values give the third.
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double Sample::Min() const {
    return Sorted(Values).front();
}

double Sample::Max() const {
    return Sorted(Values).back();
}

std::vector<Sample> SecondsInTurns(int runs, const std::vector<std::function<void()>>& works) {
    std::vector<Sample> samples(works.size());
    // Each run times every work in turn, so any drift in the machine is spread across all of them.
    for (int i = 0; i < runs; ++i)
        for (std::size_t w = 0; w < works.size(); ++w)
            samples[w].Values.push_back(Seconds(works[w]));
    return samples;
}

std::int64_t ResidentBytes() {
    return StatusBytes("VmRSS");
}

std::int64_t PeakBytes() {
    return StatusBytes("VmHWM");
}

void ResetPeakBytes() {
    // Writing 5 here resets the peak the kernel records, so the next VmHWM reading covers only
    // what follows.
    std::ofstream("/proc/self/clear_refs") << "5";
}

Memory MemoryOf(const std::function<void()>& work) {
    ResetPeakBytes();
    const std::int64_t before = ResidentBytes();
    work();
    const std::int64_t peak = PeakBytes();
    // Returns the peak itself together with its rise above the resident size measured before work.
    return {peak, peak - before};
}

std::int64_t ExtraPeakBytesWithHelpers(const std::function<void()>& work) {
    const std::string self = std::to_string(::getpid());
    const std::int64_t before = TreePssBytes(self);
    std::atomic<bool> done{false};
    std::int64_t peak = before;
    // Polls every 5 ms while work runs, and one more reading after the join catches a peak right
    // at the end.
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, TreePssBytes(self));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    work();
    done = true;
    sampler.join();
    return std::max(peak, TreePssBytes(self)) - before;
}

ChildRun RunChild(const std::vector<std::string>& command, double timeoutSeconds, std::int64_t addressBytes) {
    // Started through peak_of, so that the peak is the program's own and not the benchmark's, which a forked
    // process's record would start from.
    const std::string peakOf = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "peak_of").string();
    std::vector<char*> arguments{const_cast<char*>(peakOf.c_str())};
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    int output[2];
    if (::pipe(output) != 0) throw std::runtime_error("no pipe for " + command.front());
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start " + command.front());
    // Both the child and the parent set the group, so the group exists before the watchdog can
    // signal it, whichever of the two runs first.
    if (pid == 0) {
        // Its own process group, so that a timeout ends whatever it started too.
        ::setpgid(0, 0);
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        // An optional cap on address space; zero or less leaves the limit alone.
        if (addressBytes > 0) {
            const rlimit limit{static_cast<rlim_t>(addressBytes), static_cast<rlim_t>(addressBytes)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(output[1]);
    ChildRun run;
    int status = 0;
    {
        Watchdog watchdog(pid, timeoutSeconds);
        char buffer[4096];
        // The parent's write end is already closed, so end of file comes once the child and
        // whatever inherited the pipe close theirs. An interrupted read is retried, and any other
        // error stops reading.
        for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) != 0;)
            if (n > 0)
                run.Output.append(buffer, static_cast<std::size_t>(n));
            else if (errno != EINTR)
                break;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The time runs from before the fork until the child is reaped, including any wait for the
        // timeout.
        run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::close(output[0]);
        run.TimedOut = watchdog.Fired;
    }
    const std::string peakLine = "peak-bytes ";
    // The last "peak-bytes" line is the helper's report: the first number is the peak, the word
    // after it is skipped, and the next number is the CPU seconds. The report and everything after
    // it are cut from the output.
    if (const std::size_t at = run.Output.rfind(peakLine); at != std::string::npos) {
        std::istringstream said(run.Output.substr(at + peakLine.size()));
        std::string cpuWord;
        said >> run.PeakBytes >> cpuWord >> run.CpuSeconds;
        run.Output.erase(at);
    }
    run.Succeeded = !run.TimedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A timeout of 30.7 s reads "timed out after 30 s".
    if (run.TimedOut)
        run.Ending = "timed out after " + std::to_string(static_cast<int>(timeoutSeconds)) + " s";
    else if (WIFSIGNALED(status))
        run.Ending = "signal " + std::to_string(WTERMSIG(status));
    else
        run.Ending = "exit " + std::to_string(WEXITSTATUS(status));
    return run;
}
