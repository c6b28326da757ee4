#pragma once

#include "WmfMapping.h"

#include "WmfApi.h"
#include <QImage>
#include <QPainter>
#include <QPainterPath>

// The device layer that libwmf's player draws through: each call paints on the picture with Qt, anti-aliased.
// The player finds the canvas through its API's device data.
class WmfCanvas {
public:
    WmfCanvas(QImage& picture, WmfMapping mapping);

    // The functions the player calls; set as the API's function reference.
    static const wmfFunctionReference Functions;

    void Flood(const wmfFlood_t& flood);
    void DrawPixel(const wmfDrawPixel_t& pixel);
    void DrawPie(const wmfDrawArc_t& arc);
    void DrawChord(const wmfDrawArc_t& arc);
    void DrawArc(const wmfDrawArc_t& arc);
    void DrawEllipse(const wmfDrawArc_t& arc);
    void DrawLine(const wmfDrawLine_t& line);
    void DrawPolyline(const wmfPolyLine_t& polyline);
    void DrawPolygon(const wmfPolyLine_t& polygon);
    void DrawPolypolygon(const wmfPolyPoly_t& polygons);
    void DrawRectangle(const wmfDrawRectangle_t& rectangle);
    void DrawRop(const wmfROP_Draw_t& rop);
    void DrawBitmap(const wmfBMP_Draw_t& bitmap);
    void DrawText(const wmfDrawText_t& text);
    void FrameRegion(const wmfPolyRectangle_t& region);
    void PaintRegion(const wmfPolyRectangle_t& region);
    void ClipRegion(const wmfPolyRectangle_t& region);

private:
    // Sets the painter up for a call in the state of dc, and returns its mapping to the picture.
    QTransform Prepare(const wmfDC* dc);
    // Fills (when asked) with the brush and outlines with the pen of dc.
    void Paint(const wmfDC* dc, QPainterPath path, bool fill);

    QImage& Picture;
    WmfMapping Mapping;
    QPainter Painter;
};
