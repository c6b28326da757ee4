#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ztgrid {

// Sums of lines and sizes are taken in 64 bits and brought back into int, saturating at its ends.
inline int Narrow(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace ztgrid
