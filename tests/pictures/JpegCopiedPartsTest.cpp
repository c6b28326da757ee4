#include "JpegCopiedParts.h"
#include "JpegDecoder.h"
#include "JpegLayouts.h"
#include "PictureTestSupport.h"

#include <QDirIterator>
#include <algorithm>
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
    const QByteArray plain = EncodeJpeg(layouts.front().Recipe);
    // An 0xFF of the data with a fill byte before its 0x00, and a marker without a length between the segments,
    // both of which libjpeg reads past.
    QByteArray filled = plain;
    filled.insert(filled.indexOf(QByteArray("\xFF\x00", 2), filled.indexOf("\xFF\xDA")), '\xFF');
    QByteArray marker = plain;
    marker.insert(2, "\xFF\xD4", 2);
    for (const auto& [name, file] : {std::pair{"progressive", EncodeJpeg(layouts[3].Recipe)},
                                     std::pair{"restart markers every row", EncodeJpeg(layouts[5].Recipe)},
                                     std::pair{"restart markers every 5 MCUs", EncodeJpeg(restarts)},
                                     std::pair{"Huffman tables made for the picture", EncodeJpeg(optimized)},
                                     std::pair{"a fill byte amid the data", filled},
                                     std::pair{"a marker without a length in the header", marker}}) {
        SCOPED_TRACE(name);
        const QImage whole = AllPixels(DecodeJpeg(file, NoLimit));
        const std::unique_ptr<JpegPartWriter> writer = WriterOf(file);
        ASSERT_NE(dynamic_cast<JpegBlocks*>(writer.get()), nullptr);
        const QRect share(20, 10, 30, 30), part = writer->PartAround(share);
        EXPECT_EQ(AllPixels(DecodeJpeg(writer->Parts({part}).front(), NoLimit)).copy(share.translated(-part.topLeft())),
                  whole.copy(share));
    }
    EXPECT_NE(dynamic_cast<JpegCopiedParts*>(WriterOf(plain).get()), nullptr);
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

// Files written by other encoders, with their own tables and sizes. Each share of the picture shows the same pixels
// in its part: the corners (a bottom-left part leads its DC values through a row above and a column right), the
// middle, a band that touches three edges and a share that starts and ends amid blocks.
TEST(JpegCopiedParts, CorpusPartsDecodeToThePixelsOfTheWholePicture) {
    int copied = 0;
    QDirIterator it(CorpusFile("jpeg"), {"*.jpg"}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        LoadedPicture picture;
        try {
            picture = LoadPictureFile(path, NoLimit);
        } catch (const PictureError&) {
            continue;
        }
        if (picture.JpegFile.isEmpty()) continue;
        const std::unique_ptr<JpegPartWriter> writer = WriterOf(picture.JpegFile);
        if (dynamic_cast<JpegCopiedParts*>(writer.get()) == nullptr) continue;
        ++copied;
        const QImage whole = AllPixels(picture);
        const int w = whole.width(), h = whole.height(), side = std::min({37, w, h});
        const QRect area(0, 0, w, h);
        for (const QRect& share :
             {QRect(0, 0, side, side), QRect(w - side, 0, side, side), QRect(0, h - side, side, side),
              QRect(w - side, h - side, side, side), QRect(w / 3, h / 3, w / 3, h / 3), QRect(w / 2, 0, w - w / 2, h),
              QRect(w / 2 + 3, h / 2 + 5, 13, 11).intersected(area)}) {
            SCOPED_TRACE(testing::Message()
                         << share.x() << ',' << share.y() << ' ' << share.width() << 'x' << share.height());
            ASSERT_FALSE(share.isEmpty());
            const QRect part = writer->PartAround(share);
            const QRect shown = writer->ShownArea(part);
            const QImage decoded = AllPixels(DecodeJpeg(writer->Parts({part})[0], NoLimit));
            ASSERT_EQ(decoded.size(), shown.size());
            EXPECT_EQ(decoded.copy(share.translated(-shown.topLeft())), whole.copy(share));
        }
    }
    EXPECT_GT(copied, 0);
}

} // namespace
