/*
 * Tests that a HugePageMapping starts on a 2 MiB boundary, covers at least the bytes asked in
 * whole huge pages and keeps its start and contents when moved. It also tests that NewLargeImage
 * returns an ordinary RGB32 QImage with unpadded rows, whose pixels outlive the first handle and
 * are copied on write.
 */
#include "HugePages.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

TEST(HugePages, AMappingStartsOnAHugePageAndCoversWhatWasAsked) {
    // Asked is 5 MiB plus 3 bytes, so a size in whole 2 MiB pages that covers it must be at least
    // 6 MiB.
    constexpr std::size_t HugePage = std::size_t{2} << 20, Asked = (std::size_t{5} << 20) + 3;
    HugePageMapping mapping(Asked, true);
    char* start = mapping.Start();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start) % HugePage, 0u);
    EXPECT_GE(mapping.Bytes(), Asked);
    EXPECT_EQ(mapping.Bytes() % HugePage, 0u);
    // Writing the first and last asked bytes shows the whole asked range is usable.
    start[0] = 1;
    start[Asked - 1] = 2;
    const HugePageMapping moved = std::move(mapping);
    EXPECT_EQ(moved.Start(), start);
    EXPECT_EQ(moved.Start()[Asked - 1], 2);
}

TEST(HugePages, LargeImagesAreOrdinaryImagesInTheirOwnMapping) {
    // Covers a size near 17 MiB and one of only 32000 bytes.
    for (const QSize size : {QSize(4096, 1100), QSize(100, 80)}) {
        SCOPED_TRACE(size.width());
        QImage image = NewLargeImage(size.width(), size.height());
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        // Rows carry no padding: exactly 4 bytes per pixel.
        EXPECT_EQ(image.bytesPerLine(), 4 * size.width());
        image.fill(qRgb(10, 20, 30));
        image.setPixel(size.width() - 1, size.height() - 1, qRgb(200, 100, 50));
        QImage kept = image; // shares the pixels until one of them is written
        // Dropping the first handle must leave the pixels alive for the copy.
        image = QImage();
        EXPECT_EQ(kept.pixel(0, 0), qRgb(10, 20, 30));
        EXPECT_EQ(kept.pixel(size.width() - 1, size.height() - 1), qRgb(200, 100, 50));
        QImage changed = kept;
        changed.setPixel(0, 0, qRgb(1, 2, 3));
        EXPECT_EQ(kept.pixel(0, 0), qRgb(10, 20, 30));
    }
}

} // namespace
