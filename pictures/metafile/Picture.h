#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <cstdint>

// A metafile drawn twice: on its picture (WhitePicture) and on the page of a one-page PDF document that covers the
// same area, PageSize points, for screens and printers to draw from its vectors.
struct MetafileDrawing {
    QImage Picture;
    QByteArray Pdf;
    QSizeF PageSize;
};

// The pixel size of a picture that measures width x height pixels, each rounded to the nearest whole pixel.
// Raises MetafileFailure: Damaged below one pixel, TooLarge past the memory limit or the largest drawing surface.
QSize PictureSize(double width, double height, std::int64_t memoryLimit);

// A picture of that size, all white (the paper shows wherever the metafile draws nothing), in the memory file that
// the program maps once the decoder has exited (see Protocol.h). One picture per run.
QImage WhitePicture(QSize size, QImage::Format format);

// Makes the drawn picture the protocol's answer: raster operations may leave the alpha byte of a 32-bit pixel
// anything, and the protocol promises opaque pixels.
void FinishPicture(QImage& picture);
