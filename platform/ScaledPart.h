#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>

// Pixels of a picture at the scale 1 / Denominator, from the point Origin of the scaled picture: what a picture held
// as its file keeps of what it decoded or drew, for the next request.
struct ScaledPart {
    int Denominator = 0;
    QPoint Origin;
    QImage Image;

    // Where area, a rectangle of the whole picture, lies in Image; empty when Image does not hold all of it.
    QRectF Holds(const QRect& area) const;
};

// The rectangle of the picture scaled by 1 / denominator that covers area of the whole picture.
QRect ScaledCover(const QRect& area, int denominator);
