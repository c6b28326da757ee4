#include "JpegCopiedParts.h"
#include "JpegDecoder.h"
#include "JpegLayouts.h"
#include "PictureTestSupport.h"

#include <jpeglib.h>

namespace {

constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

// The layouts whose bits are copied, and a picture of black and white columns 24 pixels wide, whose DC values leap
// from one row of a part to the next.
std::vector<Layout> CopiedLayouts(int width, int height) {
    std::vector<Layout> copied;
    for (const Layout& layout : Layouts(width, height))
        if (!layout.Recipe.Progressive && layout.Recipe.RestartRows == 0) copied.push_back(layout);
    QImage columns(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            columns.setPixel(x, y, x / 24 % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    copied.push_back({"4:2:0, black and white columns", RgbJpegRecipe(columns), 16, 16});
    return copied;
}

std::unique_ptr<JpegPartWriter> WriterOf(const QByteArray& file) {
    return JpegPartWriterFor(file, NoLimit, std::make_shared<JpegRowMemory>());
}

TEST(JpegCopiedParts, EveryPartDecodesToThePixelsOfTheWholePicture) {
    const QSize size(101, 75);
    std::vector<QRect> shares{{0, 0, 101, 75},  {0, 0, 10, 10}, {16, 16, 16, 16}, {17, 15, 33, 40},
                              {85, 59, 16, 16}, {50, 30, 1, 1}, {8, 8, 8, 8},     {32, 0, 48, 75}};
    for (const QRect& share : SheetShares(size, {30, 20}, {4, 3}))
        shares.push_back(share);
    for (const Layout& layout : CopiedLayouts(size.width(), size.height())) {
        SCOPED_TRACE(layout.Name);
        const QByteArray file = EncodeJpeg(layout.Recipe);
        const QImage whole = AllPixels(DecodeJpeg(file, NoLimit));
        const std::unique_ptr<JpegPartWriter> writer = WriterOf(file);
        ASSERT_NE(dynamic_cast<JpegCopiedParts*>(writer.get()), nullptr);
        EXPECT_EQ(writer->Grey(), layout.Recipe.Space == JCS_GRAYSCALE);
        std::vector<QRect> parts;
        for (const QRect& share : shares)
            parts.push_back(writer->PartAround(share));
        const std::vector<QByteArray> files = writer->Parts(parts);
        ASSERT_EQ(files.size(), shares.size());
        for (std::size_t i = 0; i < shares.size(); ++i) {
            const QRect& share = shares[i];
            const QRect& part = parts[i];
            SCOPED_TRACE(testing::Message()
                         << share.x() << ',' << share.y() << ' ' << share.width() << 'x' << share.height());
            EXPECT_EQ(part, JpegPartAroundShare(share, {layout.McuWidth, layout.McuHeight}, size));
            // The flat MCUs that the page clips away: a column unless the part is as wide as the picture, and a row
            // more above a part at the left edge.
            const QRect shown = writer->ShownArea(part);
            EXPECT_EQ(shown.width() - part.width(), part.width() == size.width() ? 0 : layout.McuWidth);
            EXPECT_EQ(shown.height() - part.height(), part.left() == 0 && part.top() != 0 ? layout.McuHeight : 0);
            const QImage decoded = AllPixels(DecodeJpeg(files[i], NoLimit));
            ASSERT_EQ(decoded.size(), shown.size());
            EXPECT_EQ(decoded.copy(share.translated(-shown.topLeft())), whole.copy(share));
        }
    }
}

TEST(JpegCopiedParts, APartCostsAboutItsShareOfTheFile) {
    const Layout layout = Layouts(640, 480).front();
    const QByteArray file = EncodeJpeg(layout.Recipe);
    const std::unique_ptr<JpegPartWriter> writer = WriterOf(file);
    const QRect whole = writer->PartAround({0, 0, 640, 480});
    const QRect half = writer->PartAround({0, 0, 640, 240});
    const std::vector<QByteArray> files = writer->Parts({whole, half});
    // The whole picture's part is the file's data and one flat MCU a row; the top half, half of it.
    EXPECT_GT(files[0].size(), file.size() * 97 / 100);
    EXPECT_LT(files[0].size(), file.size() * 103 / 100);
    EXPECT_LT(files[1].size(), file.size() * 55 / 100);
}

TEST(JpegCopiedParts, FilesWhoseBitsCannotBeCopiedHaveTheirBlocksRewritten) {
    const std::vector<Layout> layouts = Layouts(64, 48);
    JpegRecipe optimized = layouts.front().Recipe;
    optimized.OptimizedHuffman = true;
    JpegRecipe restarts = layouts.front().Recipe;
    restarts.RestartMcus = 5;
    for (const auto& [name, recipe] :
         {std::pair{"progressive", layouts[3].Recipe}, std::pair{"restart markers every row", layouts[5].Recipe},
          std::pair{"restart markers every 5 MCUs", restarts},
          std::pair{"Huffman tables made for the picture", optimized}}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<JpegPartWriter> writer = WriterOf(EncodeJpeg(recipe));
        EXPECT_NE(dynamic_cast<JpegBlocks*>(writer.get()), nullptr);
    }
}

// The file cut in the middle of its data, or with a marker there that ends the data too soon.
TEST(JpegCopiedParts, DamagedDataFailsThePrint) {
    const QByteArray file = EncodeJpeg(Layouts(160, 160).front().Recipe);
    const qsizetype data = file.indexOf("\xFF\xDA") + 14, middle = (data + file.size()) / 2;
    const QByteArray cut = file.left(middle);
    QByteArray marker = file;
    marker.replace(middle, 2, "\xFF\xD9", 2);
    for (const auto& [name, damaged] : {std::pair{"cut", cut}, std::pair{"a marker amid the data", marker}}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<JpegPartWriter> writer = WriterOf(damaged);
        ASSERT_NE(dynamic_cast<JpegCopiedParts*>(writer.get()), nullptr);
        EXPECT_THROW(writer->Parts({writer->PartAround({0, 0, 16, 16})}), PictureError);
    }
}

} // namespace
