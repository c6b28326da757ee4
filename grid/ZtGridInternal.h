#pragma once

#include "ZtGLib.h"

#include <algorithm>
#include <cstdint>
#include <limits>

class QKeyEvent;

namespace ztgrid {

// The platform's virtual key code of a key, as OnKeyDown, the key tables and WM_GRIDKEY carry it: the code a US
// keyboard gives the key in its place, whatever the layout and the Shift state; 0 for a key that has none.
int VirtualKey(const QKeyEvent& event);

// How a column parameter aligns the cell text: "C" centres, else "R" aligns right, else "W" justifies; any other
// letter leaves it left-aligned.
TZtHorzAlign ColumnAlignment(const QString& param);

// Sums of lines and sizes are taken in 64 bits and brought back into int, saturating at its ends.
inline int Narrow(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace ztgrid
