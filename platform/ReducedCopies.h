#pragma once

#include "PixelSource.h"

#include <QImage>
#include <vector>

// A picture held whole is reduced through copies of it, each half the width and height of the one before and
// averaged from its 2 x 2 pixels, so that a strong reduction sees every pixel, not the few a bilinear sample meets.
// The copies are made when a reduction first needs them and together add at most a third of the picture.
class ReducedCopies {
public:
    // The pixels of area (inside picture), from the smallest copy that still has four times least pixels of it
    // across and down.
    ScaledPixels Of(const QImage& picture, const QRect& area, const QSize& least);
    // Forgets the copies: the picture's pixels changed.
    void Clear() { Copies.clear(); }

private:
    // Copies[i] is half of Copies[i - 1]; Copies[0] half of the picture.
    std::vector<QImage> Copies;
};
