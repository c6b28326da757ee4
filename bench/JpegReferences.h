#pragma once

#include <QImage>
#include <QString>

// What libjpeg-turbo does alone, as the yardsticks of the program's figures.

// Decodes a JPEG file whole into a 32-bit image, scaled by 1 / denominator with libjpeg's DCT scaling. When `into`
// already has that size and format its memory is reused, as a program that decodes again into the buffer it holds
// would.
void DecodeJpeg(const QString& path, QImage& into, int denominator = 1);

// Rewrites a JPEG file losslessly with optimized Huffman tables, as `jpegtran -optimize` does: every coefficient read
// into memory and entropy-coded again.
void TranscodeJpeg(const QString& path, const QString& output);
