#include "Bitmap.h"

void Bitmap::SetSize(int w, int h) {
    Jpeg.clear();
    if (w <= 0 || h <= 0) {
        Pixels = QImage();
        return;
    }
    Pixels = QImage(w, h, QImage::Format_RGB32);
    Pixels.fill(Qt::white);
}

void Bitmap::Assign(QImage image, QByteArray jpegFile) {
    if (image.format() != QImage::Format_RGB32) image = std::move(image).convertToFormat(QImage::Format_RGB32);
    Pixels = std::move(image);
    Jpeg = std::move(jpegFile);
}
