#pragma once

#include "PictureTestSupport.h"

#include <QImage>
#include <QRect>
#include <jpeglib.h>
#include <random>
#include <vector>

// JPEG files of the layouts a printer copies blocks from, and the shares of a poster's sheets.

// Noise over sharp colour bands: any shifted, lost or smoothed pixel changes the decoded share.
inline QImage DetailedPicture(int width, int height) {
    std::mt19937 random(7);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 64);
            image.setPixel(x, y, qRgb((x / 5 % 2) * 150 + noise, (y / 3 % 2) * 150 + noise, (x + y) % 192));
        }
    return image;
}

struct Layout {
    const char* Name;
    JpegRecipe Recipe;
    int McuWidth;
    int McuHeight;
};

inline std::vector<Layout> Layouts(int width = 101, int height = 75) {
    const QImage picture = DetailedPicture(width, height);
    JpegRecipe colour = RgbJpegRecipe(picture);
    JpegRecipe grey{.Width = width, .Height = height, .Space = JCS_GRAYSCALE};
    for (int i = 0; i < width * height; ++i)
        grey.Samples.push_back(static_cast<std::uint8_t>(qGray(picture.pixel(i % width, i / width))));
    std::vector<Layout> layouts{{"4:2:0", colour, 16, 16},
                                {"4:2:2", colour, 16, 8},
                                {"4:4:4", colour, 8, 8},
                                {"progressive 4:2:0", colour, 16, 16},
                                {"grey", grey, 8, 8},
                                {"4:2:0, restart markers", colour, 16, 16},
                                {"grey, restart markers", grey, 8, 8}};
    layouts[1].Recipe.LumaSamplingY = 1;
    layouts[2].Recipe.LumaSamplingX = layouts[2].Recipe.LumaSamplingY = 1;
    layouts[3].Recipe.Progressive = true;
    layouts[5].Recipe.RestartRows = layouts[6].Recipe.RestartRows = 1;
    return layouts;
}

// The shares of a poster's sheets in the order they print: rows of sheets from the top, each row left to right,
// neighbours overlapping by a few pixels.
inline std::vector<QRect> SheetShares(const QSize& picture, const QSize& step, const QSize& overlap) {
    std::vector<QRect> shares;
    for (int top = 0; top < picture.height(); top += step.height())
        for (int left = 0; left < picture.width(); left += step.width())
            shares.push_back(QRect(QPoint(left, top), step + overlap).intersected(QRect(QPoint(0, 0), picture)));
    return shares;
}
