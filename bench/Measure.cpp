#include "Measure.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::int64_t StatusBytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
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
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream children(task.path() / "children");
        std::string child;
        while (children >> child)
            bytes += TreePssBytes(child);
    }
    return bytes;
}

} // namespace

std::int64_t ExtraPeakBytes(const std::function<void()>& work) {
    // Writing 5 resets the kernel's record of the highest resident size to the present one.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::int64_t before = StatusBytes("VmRSS");
    work();
    return StatusBytes("VmHWM") - before;
}

std::int64_t ExtraPeakBytesWithHelpers(const std::function<void()>& work) {
    const std::string self = std::to_string(::getpid());
    const std::int64_t before = TreePssBytes(self);
    std::atomic<bool> done{false};
    std::int64_t peak = before;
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
