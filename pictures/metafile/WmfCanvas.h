#pragma once

#include "WmfMapping.h"

#include "WmfApi.h"
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <vector>

class WmfCanvas;
// The canvases one play draws on: the player finds them through its API's device data and hands each call to every
// one in turn.
using WmfCanvases = std::vector<WmfCanvas*>;

// The device layer that libwmf's player draws through: each call paints with Qt, anti-aliased, on the picture or on
// a page that covers the same area.
class WmfCanvas {
public:
    // Paints the picture's pixels.
    WmfCanvas(QImage& picture, WmfMapping mapping);
    // Paints the same drawing on a page (a PDF document's), stretched over all of it. Flood fills look at the
    // picture's pixels, so this canvas comes before the picture's in WmfCanvases.
    WmfCanvas(QPaintDevice& page, const QImage& picture, WmfMapping mapping);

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
    // The width of a pen that Windows draws one pixel wide.
    double ThinnestPen(const QTransform& toPicture) const;

    const QImage& Picture;
    bool OnPage;
    WmfMapping Mapping;
    QPainter Painter;
};
