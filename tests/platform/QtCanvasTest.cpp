/*
 * Checks that QtCanvas draws text in a font exactly as it did the first time, even after other
 * fonts have been set and used in between, including more fonts than the canvas keeps.
 */
#include "QtCanvas.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Each earlier font draws an "x" so the canvas takes it up, then the image is cleared so only the
// sample text in the given font remains.
QImage Written(const std::vector<TFont>& fontsBefore, const TFont& font) {
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QtCanvas canvas(&image);
    for (const TFont& before : fontsBefore) {
        canvas.Font = before;
        canvas.TextOut(0, 0, QStringLiteral("x"));
    }
    image.fill(Qt::white);
    canvas.Font = font;
    canvas.TextOut(2, 2, QStringLiteral("Wg H03:V02"));
    return image;
}

} // namespace

TEST(QtCanvas, AFontTakenUpAgainDrawsAsAtFirst) {
    const TFont small{QStringLiteral("MS Sans Serif"), -9, 0, clBlack};
    const TFont large{QStringLiteral("MS Sans Serif"), -20, 0, clBlack};
    const TFont bold{QStringLiteral("MS Sans Serif"), -9, fsBold, clBlack};
    const TFont red{QStringLiteral("Times"), -14, 0, 0x0000FF};
    const QImage alone = Written({}, small);
    // The two sizes must draw differently, or the equalities below would prove nothing.
    ASSERT_NE(alone, Written({}, large));
    // Two fonts between, and more fonts between than the canvas keeps.
    EXPECT_EQ(Written({small, large, bold}, small), alone);
    EXPECT_EQ(Written({small, large, bold, red, large, bold, red}, small), alone);
    EXPECT_EQ(Written({small, red}, large), Written({}, large));
}
