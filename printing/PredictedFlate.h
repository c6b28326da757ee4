#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdlib>

// PNG's row filters, which a PDF reader undoes for a Flate stream with predictor 15: each byte becomes its
// difference from a prediction made of the bytes left of it, above it, or both. Smooth pictures turn into small
// numbers that deflate packs far better than the pixels themselves.
enum class RowFilter : unsigned char { None, Sub, Up, Average, Paeth };

// What a filter predicts a byte to be, from the byte a pixel to its left (a), the byte above it (b) and the byte
// above a (c); the filtered byte is the difference.
template <RowFilter filter> int Prediction(int a, int b, int c) {
    if constexpr (filter == RowFilter::None) return 0;
    if constexpr (filter == RowFilter::Sub) return a;
    if constexpr (filter == RowFilter::Up) return b;
    if constexpr (filter == RowFilter::Average) return (a + b) / 2;
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Filters a row of RGB pixels (3 bytes each) against the row above it (zeros above a picture's first row) with the
// filter whose bytes have the least sum of magnitudes, taken as signed, the choice libpng makes: writes the filter's
// type byte and the filtered bytes to out (1 + bytes of them) and returns the filter.
RowFilter FilterRow(const unsigned char* row, const unsigned char* above, int bytes, unsigned char* out);

// A 32-bit picture's pixels as a PDF image's stream of RGB rows, each filtered as PNG does and deflated.
class PredictedFlate {
public:
    // The image dictionary's colour, filter and predictor entries for a stream of rows of `width` pixels of 8-bit
    // samples, in 3 colours (RGB) or 1 (grey).
    static QByteArray Entries(int width, int colours = 3);
    // One zlib stream of the pixels' filtered rows. They are deflated in bands of rows, each on a thread of its own
    // (the calling thread takes the last): a band starts a fresh deflate block, so the bands' outputs join into
    // the stream as they are.
    static QByteArray Stream(const QImage& pixels, int bands);
    // As many bands as the machine has cores, each of at least a few hundred kilobytes of pixels.
    static int BandsFor(const QImage& pixels);
};
