#include "QtCanvas.h"
#include "QtPrinting.h"

#include <QFontInfo>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

QFontInfo Matched(const QString& name) {
    return QFontInfo(ToQFont(TFont{name, -12, 0, clBlack}));
}

// The faces that font tags set by number are found among the installed families, each of its own kind.
TEST(FaceNames, MatchInstalledFamiliesOfTheirKind) {
    const QString faces[] = {"Arial", "Times", "Courier", "Wingdings"};
    std::set<QString> families;
    for (const QString& face : faces)
        families.insert(Matched(face).family());
    EXPECT_EQ(families.size(), 4u) << "two faces fell back to the same family";

    EXPECT_TRUE(Matched("Courier").fixedPitch());
    EXPECT_FALSE(Matched("Times").fixedPitch());
    EXPECT_NE(Matched("Wingdings").family(), Matched("No Such Face").family());
}

// Heights from markup tags can be anything; the character size stays positive and no larger than asked.
TEST(FontHeights, ExtremeHeightsGiveASizeOfTheirOrder) {
    for (const int height : {INT_MIN, -50000, 50000, INT_MAX}) {
        SCOPED_TRACE(height);
        const int size = ToQFont(TFont{"Arial", height, 0, clBlack}).pixelSize();
        EXPECT_GT(size, 1000);
        EXPECT_LE(static_cast<std::int64_t>(size), std::abs(static_cast<std::int64_t>(height)));
    }
}

} // namespace
