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
    // The pixels of area (inside the picture) at full resolution, area.size() of them in RGB32. White where they
    // cannot be decoded, and none (a null image) where memory does not allow even that.
    virtual QImage Pixels(const QRect& area) = 0;
    // The pixels of area (inside the picture), reduced no further than to least pixels where the picture has that
    // many. White or none as above.
    virtual ScaledPixels Reduced(const QRect& area, const QSize& least) = 0;
};
