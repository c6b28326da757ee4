/*
 * Maps rectangles of the whole picture into the picture scaled by 1 / denominator, rounding
 * outward so that partly covered pixels are included.
 */
#include "ScaledPart.h"

#include <cstdint>

QRect ScaledCover(const QRect& area, int denominator) {
    const int left = area.left() / denominator, top = area.top() / denominator;
    // For example, left 5, width 10, denominator 4 gives left 1 and right (5 + 10 + 3) / 4 = 4, so
    // width 3; the sum is taken in 64 bits.
    const int right = static_cast<int>((std::int64_t{area.left()} + area.width() + denominator - 1) / denominator);
    const int bottom = static_cast<int>((std::int64_t{area.top()} + area.height() + denominator - 1) / denominator);
    return QRect(left, top, right - left, bottom - top);
}

QRectF ScaledPart::Holds(const QRect& area) const {
    if (Denominator == 0 || !QRect(Origin, Image.size()).contains(ScaledCover(area, Denominator))) return {};
    return QRectF(static_cast<double>(area.left()) / Denominator - Origin.x(),
                  static_cast<double>(area.top()) / Denominator - Origin.y(),
                  static_cast<double>(area.width()) / Denominator, static_cast<double>(area.height()) / Denominator);
}
