#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

// Pixels of a part of a picture, and where the part lies in them.
struct ScaledPixels {
    QImage Image;
    QRectF Area;
};

// A picture that is not held decoded whole: its pixels are made when they are asked for. Implementations may keep
// what they made for the next request.
class PixelSource {
public:
    virtual ~PixelSource() = default;

    virtual QSize Size() const = 0;
    // The pixels of area (inside the picture) at full resolution, area.size() of them in RGB32; white where they
    // can no longer be decoded.
    virtual QImage Pixels(const QRect& area) = 0;
    // The pixels of area (inside the picture), reduced no further than to least pixels where the picture has that
    // many; white where they can no longer be decoded.
    virtual ScaledPixels Reduced(const QRect& area, const QSize& least) = 0;
};
