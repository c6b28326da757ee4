#include "WmfMapping.h"

#include <cmath>

namespace {

// Picture pixels per device unit along one axis, when the window's side spans the picture's side.
double FillScale(double pictureSide, double windowSide) {
    const double scale = pictureSide / std::abs(windowSide);
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

} // namespace

QTransform WmfMapping::ToPicture(const wmfDC* dc) const {
    if (!Picture) return QTransform::fromTranslate(-Corner.x(), -Corner.y());
    // The window in device units: the player puts the window's origin at device (0, 0).
    const QRectF window =
        DefaultWindow ? QRectF((DefaultWindow->x() - dc->Window.Ox) * dc->pixel_width,
                               (DefaultWindow->y() - dc->Window.Oy) * dc->pixel_height,
                               DefaultWindow->width() * dc->pixel_width, DefaultWindow->height() * dc->pixel_height)
                      : QRectF(0, 0, dc->Window.width * dc->pixel_width, dc->Window.height * dc->pixel_height);
    const double sx = FillScale(Picture->width(), window.width());
    const double sy = FillScale(Picture->height(), window.height());
    return QTransform(sx, 0, 0, sy, -window.x() * sx, -window.y() * sy);
}
