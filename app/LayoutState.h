#pragma once

#include "Bitmap.h"
#include "DrawingRenderer.h"
#include "VectorDrawing.h"
#include "ZtLib.h"

#include <QSizeF>
#include <array>
#include <memory>

// Pairs are indexed by axis: 0 = vertical (heights, Y), 1 = horizontal (widths, X). The axis of a row of the
// printer and output tables is the row number AND 1.
constexpr int AxisOf(int row) {
    return row & 1;
}

struct MarkerPoint {
    int x = 0;
    int y = 0;
};

// The main window's shared state: printer resolution, picture, markers, magnifier and preview state, sheet counts.
struct LayoutState {
    std::array<int, 2> Dpi{1, 1};              // [0] DpiY, [1] DpiX, printer dots per inch
    std::array<long double, 2> DpiRatio{0, 0}; // [0] DpiX / DpiY, [1] DpiY / DpiX
    std::array<int, 2> PictureSize{1, 1};      // [0] PictureHeight, [1] PictureWidth; a width above 1 means loaded
    std::array<long double, 2> Aspect{0, 0};   // [0] AspectWH, [1] AspectHW
    int PreviewPointX = 0, PreviewPointY = 0;  // printer dots
    int LupaOriginX = 0, LupaOriginY = 0;      // printer dots
    int LupaSpanX = 0, LupaSpanY = 0;          // printer dots
    int LupaPicX = 0, LupaPicY = 0;            // picture pixels
    int LupaMouseX = 0, LupaMouseY = 0;        // magnifier pixels
    int CurrentMarker = 0;                     // 0 is M1, 1 is M2
    std::array<MarkerPoint, 2> Markers{};      // picture pixels
    bool StopRequested = false;
    std::unique_ptr<Bitmap> PictureBitmap;        // the loaded picture, 32 bits per pixel
    std::unique_ptr<DrawingRenderer> DrawingView; // shows the drawing on screen, when it can be read
    QSizeF TrueSize;                              // in points, for a picture drawn to a size (PDF, SVG)
    Fixed4 SheetsAcross = 0, SheetsDown = 0;      // sheets, fractional
    long double PicPerDotX = 0, PicPerDotY = 0;   // picture pixels per printer dot

    int& DpiY() { return Dpi[0]; }
    int& DpiX() { return Dpi[1]; }
    int& PictureHeight() { return PictureSize[0]; }
    int& PictureWidth() { return PictureSize[1]; }
    long double& AspectWH() { return Aspect[0]; }
    long double& AspectHW() { return Aspect[1]; }
};
