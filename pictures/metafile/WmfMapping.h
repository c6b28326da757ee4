#pragma once

#include "WmfApi.h"
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <optional>

// Where the coordinates that libwmf's player hands its device layer land in the picture. The player maps the
// file's window onto its own device units (a 1024-unit square for anisotropic mapping, points for isotropic
// and metric mapping, logical units for MM_TEXT), with the window's corner at the origin.
class WmfMapping {
public:
    // A placeable file: its window fills the picture, as Windows plays such a file into its frame. The window
    // is the one the file sets, or else the given one in logical units.
    static WmfMapping FillWindow(QSizeF picture, std::optional<QRectF> defaultWindow) {
        return WmfMapping(picture, defaultWindow, {});
    }
    // A file without that header: one device unit per pixel, with corner at the picture's top-left.
    static WmfMapping FromCorner(QPointF corner) { return WmfMapping(std::nullopt, std::nullopt, corner); }

    QTransform ToPicture(const wmfDC* dc) const;

private:
    WmfMapping(std::optional<QSizeF> picture, std::optional<QRectF> defaultWindow, QPointF corner)
        : Picture(picture), DefaultWindow(defaultWindow), Corner(corner) {}

    std::optional<QSizeF> Picture;
    std::optional<QRectF> DefaultWindow;
    QPointF Corner;
};
