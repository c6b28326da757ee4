#pragma once

#include "Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <vector>

class QPaintDevice;
class QPainter;

// The Qt font that a TFont stands for (family matched by the font system, height by the sign rules of TFont).
QFont ToQFont(const TFont& font);

// A canvas over any Qt paint device (an image, a pixmap, a printer page).
class QtCanvas : public Canvas {
public:
    explicit QtCanvas(QPaintDevice* device) : Device(device) {}

    void FillRect(const TRect& rect) override;
    void FillRects(const std::vector<TRect>& rects) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(const TRect& rect) override;
    void Ellipse(const TRect& box) override;
    void Polygon(const std::vector<TPoint>& points) override;
    void TextOut(int x, int y, const QString& text) override;
    void TextRect(const TRect& clip, int x, int y, const QString& text) override;
    int TextWidth(const QString& text) override;
    int TextHeight(const QString& text) override;
    void CopyRect(const TRect& target, const Bitmap& bitmap, const TRect& source, TScaleMode mode) override;

private:
    struct QtFont {
        QtFont(const TFont& font, const QFont& made) : For(font), Font(made), Metrics(made) {}
        TFont For;
        QFont Font;
        QFontMetrics Metrics;
    };

    // The Qt font of Font. The last few made are kept: texts ask for it several times each, and a drawing often
    // switches between two or three fonts.
    const QtFont& CurrentFont();
    void SetUpPen(QPainter& painter) const;
    void DrawText(QPainter& painter, int x, int y, const QString& text);

    QPaintDevice* Device;
    std::vector<QtFont> Made; // the most recently used first
};
