#include "Measure.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::int64_t StatusBytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ':', 0) == 0) return std::stoll(line.substr(name.size() + 1)) * 1024;
    throw std::runtime_error("no " + name + " in /proc/self/status");
}

} // namespace

std::int64_t ExtraPeakBytes(const std::function<void()>& work) {
    // Writing 5 resets the kernel's record of the highest resident size to the present one.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::int64_t before = StatusBytes("VmRSS");
    work();
    return StatusBytes("VmHWM") - before;
}
