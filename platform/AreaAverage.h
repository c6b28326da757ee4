#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

// area of an RGB32 image reduced to size: each pixel the mean of the image over the part of area it covers, pixels
// that it covers in part weighed by their share. Null when area has no pixels or memory does not allow the result.
QImage AreaAveraged(const QImage& image, const QRectF& area, const QSize& size);
