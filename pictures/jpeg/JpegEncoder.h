#pragma once

#include <QByteArray>

class QImage;

// image as a baseline JPEG file at quality (1 to 100, libjpeg's scale): libjpeg's standard tables, colour sampled
// 2 x 2. Empty when the image is null or libjpeg fails.
QByteArray EncodedJpeg(const QImage& image, int quality);
