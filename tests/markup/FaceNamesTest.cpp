#include "QtCanvas.h"
#include "QtPrinting.h"

#include <QFontInfo>
#include <gtest/gtest.h>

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

} // namespace
