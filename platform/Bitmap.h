#pragma once

#include "PixelSource.h"
#include "QtCanvas.h"
#include "ReducedCopies.h"

#include <QImage>
#include <memory>

struct VectorDrawing;

// A 32-bit picture with a canvas of its own: its pixels, or a source that makes them on request.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int Width() const { return Source ? Source->Size().width() : Pixels.width(); }
    int Height() const { return Source ? Source->Size().height() : Pixels.height(); }
    QRect Rect() const { return QRect(0, 0, Width(), Height()); }
    bool Empty() const { return Width() <= 0 || Height() <= 0; }

    // Resizes to w x h; the new pixels are white.
    void SetSize(int w, int h);
    // Takes the pixels of image (converted to 32 bits when needed) and, when they were decoded from a JPEG file
    // whose blocks, or a PNG file whose compressed rows, a print document may copy instead of them, the file; or,
    // when they were drawn from a drawing that a print document may place instead of them, the drawing.
    void Assign(QImage image, QByteArray jpegFile = {}, std::shared_ptr<const VectorDrawing> drawing = nullptr,
                QByteArray pngFile = {});
    // Takes a picture whose pixels source makes from a file or from drawing, as Assign takes them.
    void Hold(std::shared_ptr<PixelSource> source, QByteArray jpegFile,
              std::shared_ptr<const VectorDrawing> drawing = nullptr, QByteArray pngFile = {});

    // The pixels; empty while a source makes them.
    const QImage& Image() const { return Pixels; }
    // The pixels of area, a rectangle inside the picture, at full resolution.
    QImage PixelsOf(const QRect& area) const;
    // The pixels of area, a rectangle inside the picture, reduced by averaging no further than to least pixels.
    ScaledPixels Reduced(const QRect& area, const QSize& least) const;
    // Empty unless the pixels are still those decoded from it.
    const QByteArray& JpegFile() const { return Jpeg; }
    const QByteArray& PngFile() const { return Png; }
    // None unless the pixels are still those drawn from it, stretched over the whole bitmap.
    const std::shared_ptr<const VectorDrawing>& Drawing() const { return Vectors; }
    // Drawing may change the pixels, so neither the file nor the drawing stands for them any more.
    ::Canvas& Canvas();

private:
    QImage Pixels;
    std::shared_ptr<PixelSource> Source;
    QByteArray Jpeg;
    QByteArray Png;
    std::shared_ptr<const VectorDrawing> Vectors;
    mutable ReducedCopies Reductions;
    QtCanvas Surface{&Pixels};
};
