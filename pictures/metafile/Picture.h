#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

// The pixel size of a picture that measures width x height pixels, each rounded to the nearest whole pixel.
// Raises MetafileFailure: Damaged below one pixel, TooLarge past the memory limit or the largest drawing surface.
QSize PictureSize(double width, double height, std::int64_t memoryLimit);

// A picture of that size, all white: the paper shows wherever the metafile draws nothing.
QImage WhitePicture(QSize size, QImage::Format format);

// Sends the picture to the program on standard output (see Protocol.h).
void WritePicture(const QImage& picture);
