#include "PredictedFlate.h"

#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <set>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<unsigned char>;

int PaethOf(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes one filtered row as a PDF reader does, written from PNG's definition of the filters.
Bytes Unfiltered(const unsigned char* filtered, const Bytes& above) {
    const int type = filtered[0];
    Bytes row(above.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int a = i >= 3 ? row[i - 3] : 0, b = above[i], c = i >= 3 ? above[i - 3] : 0;
        const int predictions[] = {0, a, b, (a + b) / 2, PaethOf(a, b, c)};
        row[i] = static_cast<unsigned char>(filtered[i + 1] + predictions[type]);
    }
    return row;
}

// Rows of 12 pixels, each made so that one filter leaves the smallest bytes.
constexpr int RowBytes = 3 * 12;

// Jumps of 40 or more from one pixel to the next: nothing predicts them.
Bytes Noise(int seed) {
    Bytes row(RowBytes);
    for (int i = 0; i < RowBytes; ++i)
        row[i] = static_cast<unsigned char>((i * 97 + seed) % 251);
    return row;
}

// Pixels of 0 and 9, for under a light row: their own values are the smallest.
Bytes Dark() {
    Bytes row(RowBytes);
    for (int i = 0; i < RowBytes; ++i)
        row[i] = (i / 3) % 2 ? 9 : 0;
    return row;
}

Bytes Gradient() {
    Bytes row(RowBytes);
    for (int i = 0; i < RowBytes; ++i)
        row[i] = static_cast<unsigned char>(60 + 2 * (i / 3));
    return row;
}

Bytes Brighter(const Bytes& above) {
    Bytes row(RowBytes);
    for (int i = 0; i < RowBytes; ++i)
        row[i] = static_cast<unsigned char>(above[i] + 1);
    return row;
}

// Each byte the mean of the one to its left and the one above.
Bytes MeanOfLeftAndAbove(const Bytes& above) {
    Bytes row(RowBytes);
    for (int i = 0; i < RowBytes; ++i)
        row[i] = static_cast<unsigned char>(((i >= 3 ? row[i - 3] : 0) + above[i]) / 2);
    return row;
}

// Grey pixels, each value three times.
Bytes Grey(std::initializer_list<int> values) {
    Bytes row;
    for (int value : values)
        row.insert(row.end(), 3, static_cast<unsigned char>(value));
    return row;
}

// Stripes under stripes, then a flat area under a flat one of another grey: the pixel above predicts the stripes,
// the one to the left the area, and only Paeth's pick of the two gets both.
const Bytes StripesAbove = Grey({0, 200, 0, 200, 0, 200, 0, 0, 0, 0, 0, 0});
const Bytes StripesGoingOn = Grey({0, 200, 0, 200, 0, 200, 60, 60, 60, 60, 60, 60});

struct FilterCase {
    const char* Name;
    Bytes Above, Row;
    RowFilter Expected;
};

std::vector<FilterCase> FilterCases() {
    const Bytes light(RowBytes, 200), zeros(RowBytes, 0);
    return {
        {"dark pixels under a light row", light, Dark(), RowFilter::None},
        {"a gradient along the row", Noise(13), Gradient(), RowFilter::Sub},
        {"a gradient as a picture's first row", zeros, Gradient(), RowFilter::Sub},
        {"the row above one level brighter", Noise(13), Brighter(Noise(13)), RowFilter::Up},
        {"the mean of the pixels left and above", Noise(13), MeanOfLeftAndAbove(Noise(13)), RowFilter::Average},
        {"stripes going on beside a new flat area", StripesAbove, StripesGoingOn, RowFilter::Paeth},
    };
}

TEST(FilterRow, ChoosesTheFilterThatLeavesTheSmallestBytesAndItsRowUndoesExactly) {
    std::vector<FilterCase> cases = FilterCases();
    cases.push_back({"one pixel, as above", Bytes{7, 8, 9}, Bytes{7, 8, 9}, RowFilter::Up});
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes out(c.Row.size() + 1);
        EXPECT_EQ(FilterRow(c.Row.data(), c.Above.data(), static_cast<int>(c.Row.size()), out.data()), c.Expected);
        EXPECT_EQ(out[0], static_cast<unsigned char>(c.Expected));
        EXPECT_EQ(Unfiltered(out.data(), c.Above), c.Row);
    }
}

// The cases' rows stacked, each under the row it was made against, so that the rows take every filter.
QImage PictureOfEveryFilter() {
    std::vector<Bytes> rows;
    for (const FilterCase& c : FilterCases()) {
        rows.push_back(c.Above);
        rows.push_back(c.Row);
    }
    QImage picture(RowBytes / 3, static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(rows[y][3 * x], rows[y][3 * x + 1], rows[y][3 * x + 2]));
    return picture;
}

// Smooth shading with grain, as a photo has.
QImage PhotoLike(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    unsigned grain = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            grain = grain * 1103515245 + 12345;
            const int g = static_cast<int>(grain >> 16) % 7;
            picture.setPixel(x, y, qRgb((x + g) % 256, (2 * y + g) % 256, (x + y + g) % 256));
        }
    return picture;
}

struct Inflated {
    bool Whole = false; // zlib read the stream to its end, Adler-32 included, and it held the rows exactly
    std::set<int> Filters;
    QImage Pixels;
};

Inflated Inflate(const QByteArray& stream, int width, int height) {
    Inflated result;
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
    Bytes filtered(rowBytes * height + 1); // room for one byte more, to see a stream that holds more than the rows
    uLongf size = static_cast<uLongf>(filtered.size());
    if (uncompress(filtered.data(), &size, reinterpret_cast<const Bytef*>(stream.constData()),
                   static_cast<uLong>(stream.size())) != Z_OK ||
        size != rowBytes * height)
        return result;
    result.Pixels = QImage(width, height, QImage::Format_RGB32);
    Bytes row(3 * static_cast<std::size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* filteredRow = filtered.data() + rowBytes * y;
        result.Filters.insert(filteredRow[0]);
        row = Unfiltered(filteredRow, row);
        for (int x = 0; x < width; ++x)
            result.Pixels.setPixel(x, y, qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
    }
    result.Whole = true;
    return result;
}

TEST(PredictedFlate, TheStreamInflatesToThePixelsExactlyInAnyNumberOfBands) {
    struct Case {
        const char* Name;
        QImage Picture;
        int Bands;
        std::set<int> Filters; // the row filters the stream must show; not checked when empty
    };
    const QImage everyFilter = PictureOfEveryFilter(), photo = PhotoLike(301, 211);
    const Case cases[] = {
        {"every filter, one band", everyFilter, 1, {0, 1, 2, 3, 4}},
        {"every filter, more bands than rows", everyFilter, 50, {0, 1, 2, 3, 4}},
        {"a photo, one band", photo, 1, {}},
        {"a photo, two bands", photo, 2, {}},
        {"a photo, seven uneven bands", photo, 7, {}},
        {"a column of one pixel", photo.copy(100, 0, 1, 211), 3, {}},
        {"a row of one pixel's height", photo.copy(0, 100, 301, 1), 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Inflated inflated =
            Inflate(PredictedFlate::Stream(c.Picture, c.Bands), c.Picture.width(), c.Picture.height());
        ASSERT_TRUE(inflated.Whole);
        EXPECT_EQ(inflated.Pixels, c.Picture);
        if (!c.Filters.empty()) {
            EXPECT_EQ(inflated.Filters, c.Filters);
        }
    }
}

} // namespace
