#pragma once

#include "QtCanvas.h"

#include <QImage>

// A 32-bit bitmap with a canvas of its own.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int Width() const { return Pixels.width(); }
    int Height() const { return Pixels.height(); }
    bool Empty() const { return Pixels.isNull(); }

    // Resizes to w x h; the new pixels are white.
    void SetSize(int w, int h);
    // Takes the pixels of image (converted to 32 bits when needed) and, when they were decoded from a JPEG file
    // whose blocks a print document may copy instead of them, the file.
    void Assign(QImage image, QByteArray jpegFile = {});

    const QImage& Image() const { return Pixels; }
    // Empty unless the pixels are still those decoded from it.
    const QByteArray& JpegFile() const { return Jpeg; }
    // Drawing may change the pixels, so the JPEG file no longer stands for them.
    ::Canvas& Canvas() {
        Jpeg.clear();
        return Surface;
    }

private:
    QImage Pixels;
    QByteArray Jpeg;
    QtCanvas Surface{&Pixels};
};
