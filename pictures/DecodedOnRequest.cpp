/*
 * Decoding happens on the first call to Decoded, and the result is kept; Pixels and Reduced both
 * read through it.
 */
#include "DecodedOnRequest.h"

#include "PictureImages.h"

DecodedOnRequest::DecodedOnRequest(QSize size, std::function<QImage()> decode)
    : PictureSize(size), Decode(std::move(decode)) {}

const QImage& DecodedOnRequest::Decoded() {
    if (Decode) {
        try {
            // Decode is cleared before it is called, so it runs at most once, even when it throws.
            Image = std::exchange(Decode, nullptr)();
        } catch (const PictureError&) {
        }
        // A failed or wrongly sized decode gives a white picture of the stated size.
        if (Image.size() != PictureSize) {
            Image = QImage(PictureSize, QImage::Format_RGB32);
            if (!Image.isNull()) Image.fill(Qt::white);
        }
    }
    return Image;
}

QImage DecodedOnRequest::Pixels(const QRect& area) {
    return Decoded().copy(area);
}

ScaledPixels DecodedOnRequest::Reduced(const QRect& area, const QSize&) {
    return {Decoded(), QRectF(area)};
}
