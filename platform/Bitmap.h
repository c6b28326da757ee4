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
    // Takes the pixels of image (converted to 32 bits when needed).
    void Assign(QImage image);

    const QImage& Image() const { return Pixels; }
    QImage& Image() { return Pixels; }
    ::Canvas& Canvas() { return Surface; }

private:
    QImage Pixels;
    QtCanvas Surface{&Pixels};
};
