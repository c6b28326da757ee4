#pragma once

#include "PixelSource.h"

#include <functional>

// A picture whose pixels are decoded whole the first time they are asked for, then kept: printed from its file,
// it may never need them.
class DecodedOnRequest : public PixelSource {
public:
    // decode raises PictureError when it cannot decode the picture, whose pixels are then white.
    DecodedOnRequest(QSize size, std::function<QImage()> decode);

    QSize Size() const override { return PictureSize; }
    QImage Pixels(const QRect& area) override;
    // The full-resolution pixels, which are never fewer than asked for.
    ScaledPixels Reduced(const QRect& area, const QSize& least) override;

private:
    const QImage& Decoded();

    QSize PictureSize;
    std::function<QImage()> Decode;
    QImage Image;
};
