/*
 * Tests that a large picture's scan map decoded in two halves matches the one decoded from the
 * top, MCU by MCU, in start bit and last DC values. They also check that parts in and across the
 * second half decode to the whole picture's pixels. Damage in either half, or a memory limit below
 * the map's size, makes building the map throw PictureError.
 */
#include "JpegScanMap.h"
#include "JpegCopiedParts.h"
#include "JpegDecoder.h"
#include "JpegLayouts.h"
#include "PictureTestSupport.h"

#include <jpeglib.h>

namespace {

constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

// Pictures of 16384 MCUs or more, which are decoded in halves.
std::vector<Layout> LargeLayouts() {
    std::vector<Layout> layouts;
    // At 2048 pixels square, 16 x 16 MCUs give 128 x 128 = 16384, just enough; 8 x 8 ones give
    // four times that.
    for (const Layout& layout : Layouts(2048, 2048))
        if (!layout.Recipe.Progressive && layout.Recipe.RestartRows == 0) layouts.push_back(layout);
    return layouts;
}

void ExpectSameMaps(const JpegScanMap& halves, const JpegScanMap& top, int components) {
    ASSERT_EQ(halves.McusPerRow(), top.McusPerRow());
    ASSERT_EQ(halves.McuRows(), top.McuRows());
    // Row McuRows lies past the last row and is checked only at column 0.
    for (int row = 0; row <= top.McuRows(); ++row)
        for (int column = 0; column < (row == top.McuRows() ? 1 : top.McusPerRow()); ++column) {
            const JpegMcuStart &a = halves.Start(row, column), &b = top.Start(row, column);
            ASSERT_EQ(a.Bit, b.Bit) << row << ',' << column;
            for (int c = 0; c < components; ++c)
                ASSERT_EQ(a.LastDc[c], b.LastDc[c]) << row << ',' << column << " component " << c;
        }
}

TEST(JpegScanMap, AMapDecodedInHalvesIsTheMapDecodedFromTheTop) {
    for (const Layout& layout : LargeLayouts()) {
        SCOPED_TRACE(layout.Name);
        const QByteArray file = EncodeJpeg(layout.Recipe);
        // Passing false gives the map decoded from the top in one go, the reference the halves
        // must match.
        const JpegScanMap halves(file, NoLimit), top(file, NoLimit, false);
        EXPECT_TRUE(halves.DecodedInHalves());
        EXPECT_FALSE(top.DecodedInHalves());
        // Grey files carry one component's DC values, colour files three.
        ExpectSameMaps(halves, top, layout.Recipe.Space == JCS_GRAYSCALE ? 1 : 3);
    }
}

TEST(JpegScanMap, PartsOfTheSecondHalfDecodeToThePixelsOfTheWholePicture) {
    const Layout layout = LargeLayouts().front();
    const QByteArray file = EncodeJpeg(layout.Recipe);
    const QImage whole = AllPixels(DecodeJpeg(file, NoLimit));
    const std::unique_ptr<JpegPartWriter> writer = JpegPartWriterFor(file, NoLimit, nullptr);
    // The first share lies wholly below row 1024; the second ends at the bottom-right corner (1001
    // + 1047 and 1500 + 548 are both 2048); the third spans rows 900 to 1300 across the middle.
    const std::vector<QRect> shares{{0, 1030, 700, 500}, {1001, 1500, 1047, 548}, {500, 900, 300, 400}};
    std::vector<QRect> parts;
    for (const QRect& share : shares)
        parts.push_back(writer->PartAround(share));
    const std::vector<QByteArray> files = writer->Parts(parts);
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const QRect shown = writer->ShownArea(parts[i]);
        // Shares are placed by the shown area, which may hold flat MCUs beyond the part.
        EXPECT_EQ(AllPixels(DecodeJpeg(files[i], NoLimit)).copy(shares[i].translated(-shown.topLeft())),
                  whole.copy(shares[i]));
    }
}

// Damage in either half fails the map, whichever decode finds it: a marker amid the data, the file cut, or one bits,
// which are no Huffman code, where libjpeg decodes code by code near the end of the data and so tells bad codes.
TEST(JpegScanMap, DamageInEitherHalfFailsTheMap) {
    const QByteArray file = EncodeJpeg(LargeLayouts().front().Recipe);
    const qsizetype data = file.indexOf("\xFF\xDA") + 14, length = file.size() - data;
    // A quarter and three quarters into the data put the damage in the first half and in the
    // second.
    for (const int quarter : {1, 3}) {
        SCOPED_TRACE(quarter);
        const qsizetype at = data + length * quarter / 4;
        QByteArray marker = file;
        marker.replace(at, 2, "\xFF\xD9", 2);
        EXPECT_THROW(JpegScanMap(marker, NoLimit), PictureError);
        EXPECT_THROW(JpegScanMap(file.left(at), NoLimit), PictureError);
    }
    QByteArray ones = file;
    // Twenty pairs overwrite the 40 bytes from 600 before the end.
    for (qsizetype at = file.size() - 600; at < file.size() - 560; at += 2)
        ones.replace(at, 2, "\xFF\x00", 2); // an 0xFF of data is followed by 0x00
    EXPECT_THROW(JpegScanMap(ones, NoLimit), PictureError);
    EXPECT_THROW(JpegScanMap(ones, NoLimit, false), PictureError);
}

TEST(JpegScanMap, TheMapThatDoesNotFitInMemoryFails) {
    const QByteArray file = EncodeJpeg(Layouts(256, 256).front().Recipe);
    // The first layout is 4:2:0, so 256 / 16 gives 16 MCUs each way.
    const std::int64_t mcus = 16 * 16;
    EXPECT_THROW(JpegScanMap(file, JpegScanMap::BytesFor(mcus) - 1), PictureError);
    EXPECT_NO_THROW(JpegScanMap(file, JpegScanMap::BytesFor(mcus) + (std::int64_t{8} << 20)));
}

} // namespace
