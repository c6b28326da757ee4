/*
 * A Bitmap holds its pixels either whole in Pixels or through Source, never both: SetSize and
 * Assign drop Source, and Hold empties Pixels. Every change of the pixels clears Reductions, the
 * cached reduced copies. SetSize and Canvas also drop the JPEG, PNG and drawing, which no longer
 * stand for the pixels.
 */
#include "Bitmap.h"

void Bitmap::SetSize(int w, int h) {
    Jpeg.clear();
    Png.clear();
    Vectors.reset();
    Reductions.Clear();
    Source.reset();
    // A zero or negative side leaves a null image, so Empty() is true.
    if (w <= 0 || h <= 0) {
        Pixels = QImage();
        return;
    }
    Pixels = QImage(w, h, QImage::Format_RGB32);
    Pixels.fill(Qt::white);
}

void Bitmap::Assign(QImage image, QByteArray jpegFile, std::shared_ptr<const VectorDrawing> drawing,
                    QByteArray pngFile) {
    if (image.format() != QImage::Format_RGB32) image = std::move(image).convertToFormat(QImage::Format_RGB32);
    Source.reset();
    Reductions.Clear();
    Pixels = std::move(image);
    Jpeg = std::move(jpegFile);
    Png = std::move(pngFile);
    Vectors = std::move(drawing);
}

void Bitmap::Hold(std::shared_ptr<PixelSource> source, QByteArray jpegFile,
                  std::shared_ptr<const VectorDrawing> drawing, QByteArray pngFile) {
    Pixels = QImage();
    Reductions.Clear();
    Source = std::move(source);
    Jpeg = std::move(jpegFile);
    Png = std::move(pngFile);
    Vectors = std::move(drawing);
}

QImage Bitmap::PixelsOf(const QRect& area) const {
    return Source ? Source->Pixels(area) : Pixels.copy(area);
}

ScaledPixels Bitmap::Reduced(const QRect& area, const QSize& least) const {
    if (Source) return Source->Reduced(area, least);
    return Reductions.Of(Pixels, area, least);
}

Canvas& Bitmap::Canvas() {
    // The canvas draws on pixels held whole.
    if (Source) {
        // Rect() still reads the size from Source here, so Source is reset only afterwards.
        Pixels = Source->Pixels(Rect());
        Source.reset();
    }
    Jpeg.clear();
    Png.clear();
    Vectors.reset();
    Reductions.Clear();
    return Surface;
}
