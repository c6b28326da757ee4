#include "QtCanvas.h"

#include "AreaAverage.h"
#include "Bitmap.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// The character height that a font of height 0 gets: the 8-point sans serif of the desktop (11 pixels).
constexpr int DefaultCharacterHeight = 11;

QRect ToQRect(const TRect& rect) {
    return QRect(rect.Left, rect.Top, rect.Width(), rect.Height());
}

// The kind of face each name that markup sets stands for, so that font matching finds an installed family of that
// kind when the name itself is not installed.
QFont::StyleHint StyleHintFor(const QString& name) {
    if (name == u"Times") return QFont::Serif;
    if (name == u"Courier") return QFont::TypeWriter;
    if (name == u"Wingdings") return QFont::Fantasy; // the font system's fantasy face is a dingbat font
    return QFont::SansSerif;
}

// The desktop's 8-point sans serif that windows and canvases start with, asked for by name: left to the font
// system's guess it becomes a much wider face, and the window's texts no longer fit their controls. The first
// family is metric-compatible with the face the layout was made for.
const QStringList DefaultSansFamilies = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};

// Draws the area of pixels into to on a device of the given pixel ratio. A reduction is averaged over the area each
// device pixel covers: a bilinear sample sees only the four pixels nearest to it and steps over fine lines.
void DrawSmooth(QPainter& painter, const QRectF& to, const ScaledPixels& pixels, double ratio) {
    const QSize fills(std::max(1, static_cast<int>(std::lround(to.width() * ratio))),
                      std::max(1, static_cast<int>(std::lround(to.height() * ratio))));
    if (fills.width() >= pixels.Area.width() && fills.height() >= pixels.Area.height()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(to, pixels.Image, pixels.Area);
        return;
    }
    const QImage reduced = AreaAveraged(pixels.Image, pixels.Area, fills);
    if (!reduced.isNull()) painter.drawImage(to, reduced, QRectF(reduced.rect()));
}

} // namespace

QFont ToQFont(const TFont& font) {
    QFont result(font.Name);
    if (font.Name == TFont().Name) result.setFamilies(DefaultSansFamilies);
    result.setStyleHint(StyleHintFor(font.Name));
    result.setBold(font.Style & fsBold);
    result.setItalic(font.Style & fsItalic);
    result.setUnderline(font.Style & fsUnderline);
    if (font.Height < 0) {
        result.setPixelSize(font.Height == INT_MIN ? INT_MAX : -font.Height);
    } else if (font.Height == 0) {
        result.setPixelSize(DefaultCharacterHeight);
    } else {
        // A positive height is the whole line: find the character size whose line is that high.
        result.setPixelSize(font.Height);
        const int lineHeight = QFontMetrics(result).height();
        if (lineHeight > font.Height)
            result.setPixelSize(std::max(1, static_cast<int>(std::int64_t{font.Height} * font.Height / lineHeight)));
    }
    return result;
}

void QtCanvas::SetUpPen(QPainter& painter) const {
    QPen pen(ToQColor(Pen.Color));
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setStyle(Pen.Style == TPenStyle::psDot ? Qt::DotLine : Qt::SolidLine);
    painter.setPen(pen);
}

const QtCanvas::QtFont& QtCanvas::CurrentFont() {
    constexpr std::size_t Kept = 4;
    auto found = std::find_if(Made.begin(), Made.end(), [&](const QtFont& made) { return made.For == Font; });
    if (found == Made.end()) {
        if (Made.size() == Kept) Made.pop_back();
        Made.emplace(Made.begin(), Font, ToQFont(Font));
    } else {
        std::rotate(Made.begin(), found, found + 1);
    }
    return Made.front();
}

void QtCanvas::DrawText(QPainter& painter, int x, int y, const QString& text) {
    const QtFont& font = CurrentFont();
    painter.setFont(font.Font);
    painter.setPen(ToQColor(Font.Color));
    painter.drawText(x, y + font.Metrics.ascent(), text);
}

void QtCanvas::FillRect(const TRect& rect) {
    if (Brush.Style == TBrushStyle::bsClear || rect.Width() <= 0 || rect.Height() <= 0) return;
    QPainter painter;
    if (!painter.begin(Device)) return;
    painter.fillRect(ToQRect(rect), ToQColor(Brush.Color));
}

void QtCanvas::FillRects(const std::vector<TRect>& rects) {
    if (Brush.Style == TBrushStyle::bsClear || rects.empty()) return;
    QPainter painter;
    if (!painter.begin(Device)) return;
    const QColor colour = ToQColor(Brush.Color);
    for (const TRect& rect : rects)
        if (rect.Width() > 0 && rect.Height() > 0) painter.fillRect(ToQRect(rect), colour);
}

void QtCanvas::Line(int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;
    QPainter painter;
    if (!painter.begin(Device)) return;
    SetUpPen(painter);
    // Qt draws both end points; this line stops one pixel short of the second.
    const int dx = x2 - x1, dy = y2 - y1;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const double back = 1.0 / steps;
    painter.drawLine(QPointF(x1, y1), QPointF(x2 - dx * back, y2 - dy * back));
}

void QtCanvas::Rectangle(const TRect& rect) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    QPainter painter;
    if (!painter.begin(Device)) return;
    if (Brush.Style == TBrushStyle::bsSolid) painter.fillRect(ToQRect(rect), ToQColor(Brush.Color));
    SetUpPen(painter);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
}

void QtCanvas::Ellipse(const TRect& box) {
    if (box.Width() <= 0 || box.Height() <= 0) return;
    QPainter painter;
    if (!painter.begin(Device)) return;
    SetUpPen(painter);
    if (Brush.Style == TBrushStyle::bsSolid)
        painter.setBrush(ToQColor(Brush.Color));
    else
        painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(box.Left, box.Top, box.Width() - 1, box.Height() - 1));
}

void QtCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.size() < 3) return;
    QPainter painter;
    if (!painter.begin(Device)) return;
    painter.setRenderHint(QPainter::Antialiasing);
    SetUpPen(painter);
    if (Brush.Style == TBrushStyle::bsSolid)
        painter.setBrush(ToQColor(Brush.Color));
    else
        painter.setBrush(Qt::NoBrush);
    QPolygonF shape;
    for (const TPoint& p : points)
        shape << QPointF(p.X, p.Y);
    painter.drawPolygon(shape);
}

void QtCanvas::TextOut(int x, int y, const QString& text) {
    QPainter painter;
    if (!painter.begin(Device)) return;
    if (Brush.Style == TBrushStyle::bsSolid) {
        const QFontMetrics& metrics = CurrentFont().Metrics;
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), ToQColor(Brush.Color));
    }
    DrawText(painter, x, y, text);
}

void QtCanvas::TextRect(const TRect& clip, int x, int y, const QString& text) {
    if (clip.Width() <= 0 || clip.Height() <= 0) return;
    QPainter painter;
    if (!painter.begin(Device)) return;
    painter.setClipRect(ToQRect(clip));
    if (Brush.Style == TBrushStyle::bsSolid) painter.fillRect(ToQRect(clip), ToQColor(Brush.Color));
    DrawText(painter, x, y, text);
}

int QtCanvas::TextWidth(const QString& text) {
    return CurrentFont().Metrics.horizontalAdvance(text);
}

int QtCanvas::TextHeight(const QString&) {
    return CurrentFont().Metrics.height();
}

void QtCanvas::CopyRect(const TRect& target, const Bitmap& bitmap, const TRect& source, TScaleMode mode) {
    if (target.Width() <= 0 || target.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0) return;
    // Only the part of source inside the picture is drawn, where it falls in target; the rest stays as it was.
    const QRect share = QRect(source.Left, source.Top, source.Width(), source.Height()).intersected(bitmap.Rect());
    if (share.isEmpty()) return;
    const double scaleX = static_cast<double>(target.Width()) / source.Width();
    const double scaleY = static_cast<double>(target.Height()) / source.Height();
    const QRectF to(target.Left + (share.left() - source.Left) * scaleX,
                    target.Top + (share.top() - source.Top) * scaleY, share.width() * scaleX, share.height() * scaleY);
    QPainter painter;
    if (!painter.begin(Device)) return;
    if (mode == TScaleMode::smSmooth) {
        // A reduction needs no more pixels than it fills on the device.
        const double ratio = Device->devicePixelRatioF();
        const QSize least(static_cast<int>(std::ceil(to.width() * ratio)),
                          static_cast<int>(std::ceil(to.height() * ratio)));
        const ScaledPixels pixels = bitmap.Reduced(share, least);
        if (pixels.Image.isNull() || pixels.Area.isEmpty()) return;
        DrawSmooth(painter, to, pixels, ratio);
    } else {
        const QImage pixels = bitmap.PixelsOf(share);
        if (pixels.isNull()) return;
        painter.drawImage(to, pixels, QRectF(pixels.rect()));
    }
}
