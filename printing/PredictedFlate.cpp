#include "PredictedFlate.h"

#include "Deflater.h"

#include <algorithm>
#include <future>
#include <new>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

constexpr int PixelBytes = 3;
// A band smaller than this is not worth a thread.
constexpr qsizetype LeastBandBytes = 256 * 1024;

// A filtered byte as libpng weighs it: its distance from zero, taken as signed.
unsigned Magnitude(unsigned char filtered) {
    return filtered < 128 ? filtered : 256u - filtered;
}

template <RowFilter filter> unsigned char Filtered(int x, int a, int b, int c) {
    return static_cast<unsigned char>(x - Prediction<filter>(a, b, c));
}

// Calls take(i, filtered byte i) along a row; the first pixel has nothing to its left. The loops have no
// dependence between bytes, so the compiler can run them on vectors.
template <RowFilter filter, typename Take>
void EachFiltered(const unsigned char* row, const unsigned char* above, int bytes, Take take) {
    const int firstPixel = std::min(bytes, PixelBytes);
    for (int i = 0; i < firstPixel; ++i)
        take(i, Filtered<filter>(row[i], 0, above[i], 0));
    for (int i = firstPixel; i < bytes; ++i)
        take(i, Filtered<filter>(row[i], row[i - PixelBytes], above[i], above[i - PixelBytes]));
}

template <RowFilter filter> unsigned Cost(const unsigned char* row, const unsigned char* above, int bytes) {
    unsigned sum = 0;
    EachFiltered<filter>(row, above, bytes, [&sum](int, unsigned char filtered) { sum += Magnitude(filtered); });
    return sum;
}

template <RowFilter filter>
void Apply(const unsigned char* row, const unsigned char* above, int bytes, unsigned char* out) {
    out[0] = static_cast<unsigned char>(filter);
    EachFiltered<filter>(row, above, bytes, [out](int i, unsigned char filtered) { out[i + 1] = filtered; });
}

// Row y of the 32-bit pixels as RGB bytes.
void RgbRow(const QImage& pixels, int y, unsigned char* out) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    const int width = pixels.width();
    for (int x = 0; x < width; ++x) {
        *out++ = static_cast<unsigned char>(qRed(line[x]));
        *out++ = static_cast<unsigned char>(qGreen(line[x]));
        *out++ = static_cast<unsigned char>(qBlue(line[x]));
    }
}

struct Band {
    QByteArray Deflated;
    uLong Adler = 1; // of the filtered rows
    qsizetype Length = 0;
};

// Rows [first, end) filtered and deflated, ending on a byte boundary: with the final block when it is the last band,
// otherwise with an empty block that flushes it, so that the next band's blocks can follow.

Band DeflateBand(const QImage& pixels, int first, int end, bool last) {
    const int bytes = pixels.width() * PixelBytes;
    Band band;
    band.Length = static_cast<qsizetype>(end - first) * (bytes + 1);
    // Filtered rows of a photo deflate to a third of their size or more.
    Deflater deflater(band.Length / 3);
    std::vector<unsigned char> rows(2 * static_cast<std::size_t>(bytes)), filtered(bytes + 1);
    unsigned char *above = rows.data(), *row = above + bytes;
    if (first > 0) RgbRow(pixels, first - 1, above);
    for (int y = first; y < end; ++y) {
        RgbRow(pixels, y, row);
        FilterRow(row, above, bytes, filtered.data());
        band.Adler = adler32(band.Adler, filtered.data(), static_cast<uInt>(filtered.size()));
        deflater.Add(filtered.data(), static_cast<qsizetype>(filtered.size()), Z_NO_FLUSH);
        std::swap(row, above);
    }
    deflater.Add(nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.Deflated = deflater.Take();
    return band;
}

} // namespace

RowFilter FilterRow(const unsigned char* row, const unsigned char* above, int bytes, unsigned char* out) {
    using enum RowFilter;
    const unsigned costs[] = {Cost<None>(row, above, bytes), Cost<Sub>(row, above, bytes), Cost<Up>(row, above, bytes),
                              Cost<Average>(row, above, bytes), Cost<Paeth>(row, above, bytes)};
    // The first of the least, as libpng takes it.
    const auto filter =
        static_cast<RowFilter>(std::min_element(std::begin(costs), std::end(costs)) - std::begin(costs));
    switch (filter) {
    case None:
        Apply<None>(row, above, bytes, out);
        break;
    case Sub:
        Apply<Sub>(row, above, bytes, out);
        break;
    case Up:
        Apply<Up>(row, above, bytes, out);
        break;
    case Average:
        Apply<Average>(row, above, bytes, out);
        break;
    case Paeth:
        Apply<Paeth>(row, above, bytes, out);
        break;
    }
    return filter;
}

QByteArray PredictedFlate::Entries(int width, int colours) {
    return QByteArray(colours == 1 ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB") +
           " /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
           QByteArray::number(colours) + " /BitsPerComponent 8 /Columns " + QByteArray::number(width) + " >>";
}

QByteArray PredictedFlate::Stream(const QImage& pixels, int bands) {
    const int height = pixels.height();
    bands = std::clamp(bands, 1, std::max(height, 1));
    auto rowOf = [&](int band) { return static_cast<int>(static_cast<qint64>(height) * band / bands); };
    std::vector<std::future<Band>> earlier;
    for (int b = 0; b + 1 < bands; ++b)
        earlier.push_back(
            std::async(std::launch::async, DeflateBand, std::cref(pixels), rowOf(b), rowOf(b + 1), false));
    Band last = DeflateBand(pixels, rowOf(bands - 1), height, true);
    QByteArray stream = ZlibStreamStart();
    uLong adler = adler32(0, nullptr, 0);
    for (std::future<Band>& future : earlier) {
        const Band band = future.get();
        stream += band.Deflated;
        adler = adler32_combine(adler, band.Adler, band.Length);
    }
    stream += last.Deflated;
    adler = adler32_combine(adler, last.Adler, last.Length);
    EndZlibStream(stream, adler);
    return stream;
}

int PredictedFlate::BandsFor(const QImage& pixels) {
    const qsizetype bytes = static_cast<qsizetype>(pixels.width()) * pixels.height() * PixelBytes;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(std::clamp<qsizetype>(bytes / LeastBandBytes, 1, cores));
}
