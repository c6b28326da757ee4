#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

class QKeyEvent;

namespace ztgrid {

// The key code of OnKeyDown, the key tables and WM_GRIDKEY that a Qt key stands for; 0 for a key they do not know.
int VirtualKey(const QKeyEvent& event);

// Sums of lines and sizes are taken in 64 bits and brought back into int, saturating at its ends.
inline int Narrow(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace ztgrid
