/*
 * Implements libwmf's device layer with QPainter. The player calls through the Functions table,
 * whose Forward entries take the WmfCanvases list from the API's device data and pass each record
 * to every canvas in list order. Before drawing, each canvas sets the painter's world transform
 * from the device context through WmfMapping, then turns the context's pen, brush, fill mode and
 * background into their Qt counterparts. A canvas draws either on the picture or on a page whose
 * window is the picture's rectangle; raster operations are left out on the page, and flood fills
 * on either canvas read the picture's pixels, not the page's.
 */
#include "WmfCanvas.h"

#include "WmfBitmap.h"
#include "WmfText.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

QColor ColorOf(const wmfRGB& color) {
    return QColor(color.r, color.g, color.b);
}

QPointF PointOf(const wmfD_Coord& point) {
    return {point.x, point.y};
}

QRectF RectOf(const wmfD_Coord& corner, const wmfD_Coord& opposite) {
    // Normalized so that corners given in either order yield a rectangle of positive size.
    return QRectF(PointOf(corner), PointOf(opposite)).normalized();
}

QPolygonF PointsOf(const wmfD_Coord* points, int count) {
    QPolygonF polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon.append(PointOf(points[i]));
    return polygon;
}

QPainterPath RectanglesOf(const wmfPolyRectangle_t& region) {
    QPainterPath path;
    for (unsigned i = 0; i < region.count; ++i)
        path.addRect(RectOf(region.TL[i], region.BR[i]));
    return path;
}

// Picture pixels per device unit, taken over both axes.
double ScaleOf(const QTransform& toPicture) {
    // The square root of the determinant's magnitude is the geometric mean of the two axis scales;
    // e.g. x scaled by 4 and y by 1 gives 2.
    return std::sqrt(std::abs(toPicture.determinant()));
}

Qt::PenStyle PenStyleOf(int style) {
    switch (style) {
    case PS_DASH:
        return Qt::DashLine;
    case PS_DOT:
    case PS_ALTERNATE:
        return Qt::DotLine;
    case PS_DASHDOT:
        return Qt::DashDotLine;
    case PS_DASHDOTDOT:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

QPen PenOf(const wmfDC* dc, const QTransform& toPicture, double thinnest) {
    const wmfPen& pen = *dc->pen;
    // The low bits hold the line style; the end cap and join are read from other bits of the same
    // field below.
    const int style = pen.lopnStyle & PS_STYLE_MASK;
    if (style == PS_NULL) return Qt::NoPen;
    QPen result(ColorOf(pen.lopnColor));
    result.setStyle(PenStyleOf(style));
    // Windows draws no line thinner than a pixel.
    result.setWidthF(pen.width * ScaleOf(toPicture) < 1 ? thinnest : pen.width);
    const int cap = pen.lopnStyle & PS_ENDCAP_MASK;
    // Any cap or join value other than square/flat or bevel/miter falls back to round.
    result.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap);
    const int join = pen.lopnStyle & PS_JOIN_MASK;
    result.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
    return result;
}

Qt::BrushStyle HatchOf(int hatch) {
    switch (hatch) {
    case HS_HORIZONTAL:
        return Qt::HorPattern;
    case HS_VERTICAL:
        return Qt::VerPattern;
    case HS_FDIAGONAL:
        return Qt::FDiagPattern;
    case HS_BDIAGONAL:
        return Qt::BDiagPattern;
    case HS_CROSS:
        return Qt::CrossPattern;
    default:
        // HS_DIAGCROSS and any unknown hatch value both get the diagonal cross.
        return Qt::DiagCrossPattern;
    }
}

QBrush BrushOf(const wmfDC* dc, const QTransform& toPicture) {
    const wmfBrush& brush = *dc->brush;
    switch (brush.lbStyle) {
    case BS_NULL:
        return Qt::NoBrush;
    case BS_HATCHED:
        return QBrush(ColorOf(brush.lbColor), HatchOf(brush.lbHatch));
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
        // A pattern brush whose bitmap was not decoded falls back to a solid fill in the brush
        // colour.
        if (brush.bmp.data == nullptr) return ColorOf(brush.lbColor);
        // Windows repeats a pattern in device pixels, whatever the mapping.
        QBrush pattern(*static_cast<const QImage*>(brush.bmp.data));
        // Undoing the world transform's axis scales makes one pattern pixel cover one picture
        // pixel; only m11 and m22 are undone.
        pattern.setTransform(QTransform::fromScale(1 / toPicture.m11(), 1 / toPicture.m22()));
        return pattern;
    }
    default:
        return ColorOf(brush.lbColor);
    }
}

// The raster operation of a bitmap copy, for the common ternary operations; others copy.
QPainter::CompositionMode BitmapModeOf(std::uint32_t rop) {
    switch (rop) {
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    default:
        // Other raster operations draw the bitmap over what lies below.
        return QPainter::CompositionMode_SourceOver;
    }
}

enum class ArcShape { Open, Pie, Chord };

// The player hands an arc's ends relative to the ellipse's centre and runs clockwise on the page from start
// to end; Qt runs counter-clockwise, so its arc runs from the end to the start. Angles are parametric.
QPainterPath ArcPath(const wmfDrawArc_t& arc, ArcShape shape) {
    const QRectF box = RectOf(arc.TL, arc.BR);
    QPainterPath path;
    if (box.isEmpty()) return path;
    const auto angle = [&](const wmfD_Coord& end) {
        // Dividing by the half-axes gives the point's parametric angle on the ellipse, and y is
        // negated to turn downward device y into Qt's counter-clockwise angle; e.g. an end at (0,
        // -h/2) gives 90 degrees.
        return std::atan2(-end.y / (box.height() / 2), end.x / (box.width() / 2)) * 180 / std::numbers::pi;
    };
    const double from = angle(arc.end);
    // Adding 720 keeps fmod's argument positive, so the sweep lies in [0, 360); e.g. from 350 to a
    // start at 10 gives (10 - 350 + 720) mod 360 = 20.
    double sweep = std::fmod(angle(arc.start) - from + 720, 360);
    // Equal start and end give a full ellipse instead of an empty arc.
    if (sweep == 0) sweep = 360;
    // A pie begins at the centre, so arcTo adds the line out to the arc and closeSubpath the line
    // back; a chord begins on the arc, and closing it draws the straight chord.
    if (shape == ArcShape::Pie)
        path.moveTo(box.center());
    else
        path.arcMoveTo(box, from);
    path.arcTo(box, from, sweep);
    if (shape != ArcShape::Open) path.closeSubpath();
    return path;
}

// Where a text record's reference point lies, in device units. The player has moved it for the alignment before
// handing it over: a whole font height down for TA_TOP, and the text's width back for TA_RIGHT and TA_CENTER
// alike, both along the escapement.
QPointF ReferencePoint(const wmfDrawText_t& text) {
    const wmfDC* dc = text.dc;
    // lfEscapement is in tenths of a degree; along runs with the baseline and down at right angles
    // to it, (1, 0) and (0, 1) when it is zero, in device coordinates where y grows downward.
    const double angle = dc->font->lfEscapement / 10.0 * std::numbers::pi / 180;
    const QPointF along(std::cos(angle), -std::sin(angle));
    const QPointF down(std::sin(angle), std::cos(angle));
    QPointF point = PointOf(text.pt);
    // TA_TOP alone has neither bit of TA_BASELINE set, so only it undoes the player's move down.
    if ((dc->textalign & TA_BASELINE) == 0) point -= text.font_height * down;
    // TA_CENTER contains TA_RIGHT's bit, so this adds back the whole width for both alignments.
    if (dc->textalign & TA_RIGHT)
        point += TextWidth(nullptr, dc->font, text.str) * text.font_height * text.font_ratio * along;
    return point;
}

// How much of the text's advance lies before the reference point.
double AlignedShare(unsigned align) {
    // TA_CENTER shares TA_RIGHT's bit, so it is tested whole before TA_RIGHT alone.
    if ((align & TA_CENTER) == TA_CENTER) return 0.5;
    return align & TA_RIGHT ? 1 : 0;
}

// Where the baseline lies below the reference point: the top of the character cell, the baseline or its bottom.
double BaselineBelowReference(unsigned align, const QFontMetricsF& metrics) {
    // TA_BASELINE includes TA_BOTTOM's bit, so it is tested first; TA_TOP, with neither bit, puts
    // the baseline one ascent below.
    if ((align & TA_BASELINE) == TA_BASELINE) return 0;
    return align & TA_BOTTOM ? -metrics.descent() : metrics.ascent();
}

int ColorDistance(QRgb a, QRgb b) {
    // Sum of the channel differences, 0 to 765; alpha is ignored.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

WmfCanvas::WmfCanvas(QImage& picture, WmfMapping mapping)
    : Picture(picture), OnPage(false), Mapping(mapping), Painter(&picture) {
    // Bitmaps are stretched without smoothing, as Windows stretches them by default.
    Painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
}

WmfCanvas::WmfCanvas(QPaintDevice& page, const QImage& picture, WmfMapping mapping)
    : Picture(picture), OnPage(true), Mapping(mapping), Painter(&page) {
    Painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Picture-pixel coordinates cover the whole page device, so both canvases take the same world
    // transforms from WmfMapping.
    Painter.setWindow(picture.rect());
    Painter.setViewport(0, 0, page.width(), page.height());
}

double WmfCanvas::ThinnestPen(const QTransform& toPicture) const {
    // On the picture, Qt's width 0 is exactly one pixel wide; on a page, that is one of its device's dots.
    return OnPage ? 1 / ScaleOf(toPicture) : 0;
}

QTransform WmfCanvas::Prepare(const wmfDC* dc) {
    const QTransform toPicture = Mapping.ToPicture(dc);
    Painter.setWorldTransform(toPicture);
    // DrawRop and DrawBitmap change the composition mode, so each call resets it rather than
    // inheriting theirs.
    Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return toPicture;
}

void WmfCanvas::Paint(const wmfDC* dc, QPainterPath path, bool fill) {
    const QTransform toPicture = Prepare(dc);
    path.setFillRule(dc->polyfillmode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    // Only an opaque background shows its colour in a hatch's gaps; it is filled first so that the
    // hatch lies on top.
    if (fill && dc->brush->lbStyle == BS_HATCHED && dc->bgmode == OPAQUE) Painter.fillPath(path, ColorOf(dc->bgcolor));
    Painter.setPen(PenOf(dc, toPicture, ThinnestPen(toPicture)));
    Painter.setBrush(fill ? BrushOf(dc, toPicture) : Qt::NoBrush);
    Painter.drawPath(path);
}

void WmfCanvas::Flood(const wmfFlood_t& flood) {
    const QPointF start = Mapping.ToPicture(flood.dc).map(PointOf(flood.pt));
    const QPoint seed(static_cast<int>(std::floor(start.x())), static_cast<int>(std::floor(start.y())));
    // A seed outside the picture floods nothing.
    if (!Picture.rect().contains(seed)) return;
    const QRgb colour = ColorOf(flood.color).rgb();
    const QRgb seedColour = Picture.pixel(seed);
    // Anti-aliased edges blend the border's colour into their neighbours: a pixel a quarter of the way from the
    // starting colour to the border's already belongs to the border, so that a thin outline stays closed.
    const auto inside = [&](QRgb pixel) {
        // FLOODFILLSURFACE spreads over pixels of exactly the given colour; the other type spreads
        // until the border colour.
        if (flood.type == FLOODFILLSURFACE) return (pixel | 0xff000000u) == colour;
        // E.g. from a white seed towards a black border, grey 200 is inside (3 x 165 = 495 < 600)
        // and grey 190 is not (585 >= 570).
        return 3 * ColorDistance(pixel, seedColour) < ColorDistance(pixel, colour);
    };
    std::vector<bool> flooded(static_cast<std::size_t>(Picture.width()) * Picture.height());
    const auto index = [&](QPoint p) { return static_cast<std::size_t>(p.y()) * Picture.width() + p.x(); };
    QRect reached(seed, seed);
    // An explicit stack of pending points instead of recursion; each point is checked when popped,
    // so duplicates and points off the picture are simply skipped.
    std::vector<QPoint> pending{seed};
    while (!pending.empty()) {
        const QPoint p = pending.back();
        pending.pop_back();
        if (!Picture.rect().contains(p) || flooded[index(p)] ||
            !inside(reinterpret_cast<const QRgb*>(Picture.constScanLine(p.y()))[p.x()]))
            continue;
        flooded[index(p)] = true;
        // The bounding box of flooded pixels limits the scan for runs below.
        reached |= QRect(p, p);
        pending.insert(pending.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
    }
    // Painted as runs of whole pixels, which cover them exactly, whatever the clip.
    QPainterPath runs;
    // Consecutive flooded pixels in a row form one rectangle one pixel tall; e.g. flags at x = 3,
    // 4, 5 and 8 give rectangles of width 3 and 1.
    for (int y = reached.top(); y <= reached.bottom(); ++y)
        for (int x = reached.left(); x <= reached.right(); ++x) {
            if (!flooded[index({x, y})]) continue;
            const int first = x;
            while (x <= reached.right() && flooded[index({x, y})])
                ++x;
            runs.addRect(QRect(first, y, x - first, 1));
        }
    Painter.save();
    // The runs are already in picture pixels; on a page canvas the window and viewport still map
    // them onto the page. save and restore bring back the caller's transform and clip.
    Painter.setWorldTransform(QTransform());
    Painter.setClipping(false);
    Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The fill uses the brush's colour alone, never its hatch or pattern.
    Painter.fillPath(runs, ColorOf(flood.dc->brush->lbColor));
    Painter.restore();
}

void WmfCanvas::DrawPixel(const wmfDrawPixel_t& pixel) {
    Prepare(pixel.dc);
    // One device pixel spans pixel_width x pixel_height device units.
    Painter.fillRect(QRectF(PointOf(pixel.pt), QSizeF(pixel.pixel_width, pixel.pixel_height)), ColorOf(pixel.color));
}

void WmfCanvas::DrawPie(const wmfDrawArc_t& arc) {
    Paint(arc.dc, ArcPath(arc, ArcShape::Pie), true);
}

void WmfCanvas::DrawChord(const wmfDrawArc_t& arc) {
    Paint(arc.dc, ArcPath(arc, ArcShape::Chord), true);
}

void WmfCanvas::DrawArc(const wmfDrawArc_t& arc) {
    Paint(arc.dc, ArcPath(arc, ArcShape::Open), false);
}

void WmfCanvas::DrawEllipse(const wmfDrawArc_t& arc) {
    QPainterPath path;
    path.addEllipse(RectOf(arc.TL, arc.BR));
    Paint(arc.dc, path, true);
}

void WmfCanvas::DrawLine(const wmfDrawLine_t& line) {
    QPainterPath path(PointOf(line.from));
    path.lineTo(PointOf(line.to));
    Paint(line.dc, path, false);
}

void WmfCanvas::DrawPolyline(const wmfPolyLine_t& polyline) {
    QPainterPath path;
    path.addPolygon(PointsOf(polyline.pt, polyline.count));
    Paint(polyline.dc, path, false);
}

void WmfCanvas::DrawPolygon(const wmfPolyLine_t& polygon) {
    QPainterPath path;
    path.addPolygon(PointsOf(polygon.pt, polygon.count));
    path.closeSubpath();
    Paint(polygon.dc, path, true);
}

void WmfCanvas::DrawPolypolygon(const wmfPolyPoly_t& polygons) {
    QPainterPath path;
    for (int i = 0; i < polygons.npoly; ++i) {
        path.addPolygon(PointsOf(polygons.pt[i], polygons.count[i]));
        path.closeSubpath();
    }
    Paint(polygons.dc, path, true);
}

void WmfCanvas::DrawRectangle(const wmfDrawRectangle_t& rectangle) {
    QPainterPath path;
    // The corner ellipse's diameters become radii; zero gives square corners.
    path.addRoundedRect(RectOf(rectangle.TL, rectangle.BR), rectangle.width / 2, rectangle.height / 2);
    Paint(rectangle.dc, path, true);
}

void WmfCanvas::DrawRop(const wmfROP_Draw_t& rop) {
    const QTransform toPicture = Prepare(rop.dc);
    const QRectF box = RectOf(rop.TL, rop.BR);
    // Raster operations other than these draw nothing.
    switch (rop.ROP) {
    case PATCOPY:
        Painter.fillRect(box, BrushOf(rop.dc, toPicture));
        break;
    case BLACKNESS:
        Painter.fillRect(box, Qt::black);
        break;
    case WHITENESS:
        Painter.fillRect(box, Qt::white);
        break;
    // A page has no raster operations: inversions are left out there.
    case DSTINVERT:
        if (OnPage) break;
        Painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        Painter.fillRect(box, Qt::black);
        break;
    case PATINVERT:
        if (OnPage) break;
        Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        Painter.fillRect(box, BrushOf(rop.dc, toPicture));
        break;
    default:
        break;
    }
}

void WmfCanvas::DrawBitmap(const wmfBMP_Draw_t& bitmap) {
    const auto* image = static_cast<const QImage*>(bitmap.bmp.data);
    if (image == nullptr) return;
    Prepare(bitmap.dc);
    // On a page, which has no raster operations, the bitmap is laid over what lies below.
    if (!OnPage) Painter.setCompositionMode(BitmapModeOf(bitmap.type));
    const QRectF target(PointOf(bitmap.pt),
                        QSizeF(bitmap.crop.w * bitmap.pixel_width, bitmap.crop.h * bitmap.pixel_height));
    Painter.drawImage(target, *image, QRectF(bitmap.crop.x, bitmap.crop.y, bitmap.crop.w, bitmap.crop.h));
}

void WmfCanvas::DrawText(const wmfDrawText_t& text) {
    const wmfDC* dc = text.dc;
    const QTransform toPicture = Prepare(dc);
    // The clip and the transform set below last only for this text.
    Painter.save();
    const QRectF box = RectOf(text.TL, text.BR);
    if (text.flags & ETO_OPAQUE) Painter.fillRect(box, ColorOf(dc->bgcolor));
    if (text.flags & ETO_CLIPPED) Painter.setClipRect(box, Qt::IntersectClip);

    const QFont font = FontOf(dc->font);
    const QFontMetricsF metrics(font);
    const QString string = DecodeText(text.str, dc->font);
    // Windows sizes a font in device pixels: its height along the picture's vertical, and its width, when set,
    // along the picture's horizontal; otherwise the font keeps its own shape, whatever the mapping's aspect.
    const double yScale = text.font_height * std::abs(toPicture.m22()) / HeightUnits(dc->font, metrics);
    const double xScale = NaturalWidth(dc->font) ? yScale
                                                 : dc->font->lfWidth * std::abs(dc->pixel_width * toPicture.m11()) /
                                                       WidthUnits(dc->font, metrics);
    const QPointF origin = toPicture.map(ReferencePoint(text));
    // The transform is rebuilt at the mapped origin, so rotation and font scale apply in picture
    // pixels whatever the mapping's shear or sign.
    Painter.setWorldTransform(QTransform::fromTranslate(origin.x(), origin.y()));
    // Escapement turns counter-clockwise and Qt's rotate clockwise with y downward, hence the
    // minus.
    Painter.rotate(-dc->font->lfEscapement / 10.0);
    Painter.scale(xScale, yScale);
    const double advance = metrics.horizontalAdvance(string);
    // E.g. centred text 100 units wide starts at x = -50.
    const QPointF start(-advance * AlignedShare(dc->textalign), BaselineBelowReference(dc->textalign, metrics));
    if (dc->bgmode == OPAQUE)
        Painter.fillRect(QRectF(start.x(), start.y() - metrics.ascent(), advance, metrics.height()),
                         ColorOf(dc->bgcolor));
    Painter.setFont(font);
    Painter.setPen(ColorOf(dc->textcolor));
    Painter.drawText(start, string);
    Painter.restore();
}

void WmfCanvas::FrameRegion(const wmfPolyRectangle_t& region) {
    const QTransform toPicture = Prepare(region.dc);
    const QBrush brush = BrushOf(region.dc, toPicture);
    for (unsigned i = 0; i < region.count; ++i) {
        const QRectF outside = RectOf(region.TL[i], region.BR[i]);
        QPainterPath frame;
        frame.addRect(outside);
        // A QPainterPath fills odd-even by default, so the inner rectangle cuts a hole; e.g. a 100
        // x 50 box with width 2 and height 3 leaves a 96 x 44 hole.
        frame.addRect(outside.adjusted(region.width, region.height, -region.width, -region.height));
        Painter.fillPath(frame, brush);
    }
}

void WmfCanvas::PaintRegion(const wmfPolyRectangle_t& region) {
    const QTransform toPicture = Prepare(region.dc);
    Painter.fillPath(RectanglesOf(region), BrushOf(region.dc, toPicture));
}

void WmfCanvas::ClipRegion(const wmfPolyRectangle_t& region) {
    // An empty region removes the clip altogether.
    if (region.count == 0) {
        Painter.setClipping(false);
        return;
    }
    Prepare(region.dc);
    // setClipPath replaces the current clip with the rectangles, taken in the world transform just
    // set.
    Painter.setClipPath(RectanglesOf(region));
}

namespace {

void Ignore(wmfAPI*) {}
void IgnoreUserData(wmfAPI*, wmfUserData_t*) {}

// One instantiation per record type and method gives a function with the signature libwmf expects,
// and it reaches every canvas in the list's order.
template <typename Argument, void (WmfCanvas::*Method)(const Argument&)> void Forward(wmfAPI* api, Argument* argument) {
    for (WmfCanvas* canvas : *static_cast<const WmfCanvases*>(api->device_data))
        (canvas->*Method)(*argument);
}

} // namespace

// Members of wmfFunctionReference not named here are value-initialized, so they are null.
const wmfFunctionReference WmfCanvas::Functions{
    .device_open = Ignore,
    .device_close = Ignore,
    .device_begin = Ignore,
    .device_end = Ignore,
    .flood_interior = Forward<wmfFlood_t, &WmfCanvas::Flood>,
    .flood_exterior = Forward<wmfFlood_t, &WmfCanvas::Flood>,
    .draw_pixel = Forward<wmfDrawPixel_t, &WmfCanvas::DrawPixel>,
    .draw_pie = Forward<wmfDrawArc_t, &WmfCanvas::DrawPie>,
    .draw_chord = Forward<wmfDrawArc_t, &WmfCanvas::DrawChord>,
    .draw_arc = Forward<wmfDrawArc_t, &WmfCanvas::DrawArc>,
    .draw_ellipse = Forward<wmfDrawArc_t, &WmfCanvas::DrawEllipse>,
    .draw_line = Forward<wmfDrawLine_t, &WmfCanvas::DrawLine>,
    .poly_line = Forward<wmfPolyLine_t, &WmfCanvas::DrawPolyline>,
    .draw_polygon = Forward<wmfPolyLine_t, &WmfCanvas::DrawPolygon>,
    .draw_polypolygon = Forward<wmfPolyPoly_t, &WmfCanvas::DrawPolypolygon>,
    .draw_rectangle = Forward<wmfDrawRectangle_t, &WmfCanvas::DrawRectangle>,
    .rop_draw = Forward<wmfROP_Draw_t, &WmfCanvas::DrawRop>,
    .bmp_draw = Forward<wmfBMP_Draw_t, &WmfCanvas::DrawBitmap>,
    .bmp_read = ReadBitmap,
    .bmp_free = FreeBitmap,
    .draw_text = Forward<wmfDrawText_t, &WmfCanvas::DrawText>,
    .udata_init = IgnoreUserData,
    .udata_copy = IgnoreUserData,
    .udata_set = IgnoreUserData,
    .udata_free = IgnoreUserData,
    .region_frame = Forward<wmfPolyRectangle_t, &WmfCanvas::FrameRegion>,
    .region_paint = Forward<wmfPolyRectangle_t, &WmfCanvas::PaintRegion>,
    .region_clip = Forward<wmfPolyRectangle_t, &WmfCanvas::ClipRegion>,
};
