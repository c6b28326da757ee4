#include "JpegBlocks.h"
#include "JpegDecoder.h"
#include "JpegLayouts.h"
#include "JpegRestarts.h"
#include "PictureTestSupport.h"

#include <QDir>
#include <jpeglib.h>

#include <chrono>
#include <thread>

namespace {

constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

TEST(JpegBlocks, EveryPartDecodesToThePixelsOfTheWholePicture) {
    // The whole picture, corners, shares starting and ending on block boundaries and just off them, one pixel.
    const std::vector<QRect> shares{{0, 0, 101, 75},  {0, 0, 10, 10}, {16, 16, 16, 16}, {17, 15, 33, 40},
                                    {85, 59, 16, 16}, {50, 30, 1, 1}, {8, 8, 8, 8},     {32, 0, 48, 75}};
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.Name);
        const QByteArray file = EncodeJpeg(layout.Recipe);
        const QImage whole = AllPixels(DecodeJpeg(file, NoLimit));
        JpegBlocks blocks(file, NoLimit);
        EXPECT_EQ(blocks.Grey(), layout.Recipe.Space == JCS_GRAYSCALE);
        for (const QRect& share : shares) {
            SCOPED_TRACE(testing::Message()
                         << share.x() << ',' << share.y() << ' ' << share.width() << 'x' << share.height());
            const QRect part = blocks.PartAround(share);
            EXPECT_TRUE(part.contains(share));
            EXPECT_EQ(part.left() % layout.McuWidth, 0);
            EXPECT_EQ(part.top() % layout.McuHeight, 0);
            // At most one block beyond each edge, and a pixel at least wherever the share is not at the picture's edge.
            for (const auto& [before, after, limit, unit] :
                 {std::tuple{part.left(), share.left(), 0, layout.McuWidth},
                  std::tuple{part.top(), share.top(), 0, layout.McuHeight},
                  std::tuple{share.right(), part.right(), 100, layout.McuWidth},
                  std::tuple{share.bottom(), part.bottom(), 74, layout.McuHeight}}) {
                EXPECT_LE(after - before, unit);
                if (after != limit && before != limit) {
                    EXPECT_GE(after - before, 1);
                }
            }
            const QImage decoded = AllPixels(DecodeJpeg(blocks.Part(part), NoLimit));
            ASSERT_EQ(decoded.size(), part.size());
            EXPECT_EQ(decoded.copy(share.translated(-part.topLeft())), whole.copy(share));
        }
    }
}

TEST(JpegBlocks, SheetsPrintedRowByRowHoldOnlyTheirBandOfBlocks) {
    const QSize size(90, 700);
    const std::vector<QRect> downwards = SheetShares(size, {35, 100}, {5, 12});
    std::vector<QRect> upwards; // the rows of sheets from the bottom: every row lies above the last
    for (auto row = downwards.end(); row != downwards.begin(); row -= 3)
        upwards.insert(upwards.end(), row - 3, row);
    for (const Layout& layout : Layouts(size.width(), size.height())) {
        SCOPED_TRACE(layout.Name);
        const QByteArray file = EncodeJpeg(layout.Recipe);
        const QImage whole = AllPixels(DecodeJpeg(file, NoLimit));
        JpegBlocks wholePart(file, NoLimit);
        wholePart.Part(QRect(QPoint(0, 0), size));
        for (const auto& [order, shares] : {std::pair{"downwards", downwards}, std::pair{"upwards", upwards}}) {
            SCOPED_TRACE(order);
            JpegBlocks blocks(file, NoLimit);
            for (const QRect& share : shares) {
                SCOPED_TRACE(testing::Message() << share.x() << ',' << share.y());
                const QRect part = blocks.PartAround(share);
                const QImage decoded = AllPixels(DecodeJpeg(blocks.Part(part), NoLimit));
                ASSERT_EQ(decoded.size(), part.size());
                EXPECT_EQ(decoded.copy(share.translated(-part.topLeft())), whole.copy(share));
            }
            // A band is 112 of the 700 pixel rows, with a block row more above and below at most.
            EXPECT_LE(blocks.PeakRowBytes() * 700, wholePart.PeakRowBytes() * (112 + 2 * layout.McuHeight));
        }
    }
}

TEST(JpegBlocks, PartsWhoseRowsDoNotFitTogetherStreamARowAtATime) {
    // Wide enough that libjpeg's own small buffers count for little beside a row.
    const QSize size(640, 300);
    for (const Layout& layout : Layouts(size.width(), size.height())) {
        SCOPED_TRACE(layout.Name);
        const QByteArray file = EncodeJpeg(layout.Recipe);
        const QImage whole = AllPixels(DecodeJpeg(file, NoLimit));
        const QRect firstMcu(0, 0, layout.McuWidth, layout.McuHeight);
        JpegBlocks measured(file, NoLimit);
        measured.Part(firstMcu);
        const std::int64_t row = measured.PeakRowBytes();
        // libjpeg holds the blocks of a progressive file whole, and they count.
        const std::int64_t held =
            layout.Recipe.Progressive ? (size.height() + layout.McuHeight - 1) / layout.McuHeight * row : 0;
        EXPECT_THROW(JpegBlocks(file, held + row - 1).Part(firstMcu), PictureError);
        JpegBlocks blocks(file, held + 4 * row);
        for (const QRect& share : SheetShares(size, {320, 100}, {3, 5})) {
            SCOPED_TRACE(testing::Message() << share.x() << ',' << share.y());
            const QRect part = blocks.PartAround(share);
            const QImage decoded = AllPixels(DecodeJpeg(blocks.Part(part), NoLimit));
            ASSERT_EQ(decoded.size(), part.size());
            EXPECT_EQ(decoded.copy(share.translated(-part.topLeft())), whole.copy(share));
        }
        EXPECT_LE(blocks.PeakRowBytes(), 4 * row);
    }
}

JpegRestartPoints RestartPointsOf(const QByteArray& file) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.constData()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    JpegRestartPoints points(file, info);
    jpeg_destroy_decompress(&info);
    return points;
}

// file with the entropy-coded data from its start to end overwritten by one bits, which are no Huffman code, so that
// decoding it fails; the restart markers stay, so libjpeg would resynchronise at the next one if it went on.
QByteArray DamagedUpTo(QByteArray file, qsizetype end) {
    bool stuffing = false;
    for (qsizetype i = file.indexOf("\xFF\xDA") + 20; i < end || stuffing; ++i) {
        if (file[i] == '\xFF' && (file[i + 1] & 0xF8) == 0xD0) {
            ++i;
            stuffing = false; // an 0xFF left before the marker is a fill byte
            continue;
        }
        file[i] = stuffing ? '\x00' : '\xFF'; // an 0xFF of data is followed by 0x00
        stuffing = !stuffing;
    }
    return file;
}

// The pixels of share in the part that blocks writes around it; none when that fails.
QImage ShareOf(JpegBlocks& blocks, const QRect& share) {
    try {
        const QRect part = blocks.PartAround(share);
        return AllPixels(DecodeJpeg(blocks.Part(part), NoLimit)).copy(share.translated(-part.topLeft()));
    } catch (const PictureError&) {
        return {};
    }
}

TEST(JpegBlocks, APassStartsAtTheRestartPointAboveTheFirstRowItNeeds) {
    const QImage picture = DetailedPicture(256, 1024);
    JpegRecipe colour = RgbJpegRecipe(picture);
    colour.RestartRows = 1;
    JpegRecipe grey = Layouts(256, 1024)[6].Recipe;
    // Blocks of 2 x 2 samples in a grey file make its MCU rows 16 pixels high, while a marker every 3 blocks of 8
    // in a row puts a point every 3 block rows: those at 24 pixels and every 48 below lie inside an MCU row.
    JpegRecipe greyInPairs{.Width = 64, .Height = 1024, .Space = JCS_GRAYSCALE, .RestartMcus = 3};
    for (int i = 0; i < 64 * 1024; ++i)
        greyInPairs.Samples.push_back(static_cast<std::uint8_t>(qGray(picture.pixel(i % 64, i / 64))));
    QByteArray pairs = EncodeJpeg(greyInPairs);
    pairs[pairs.indexOf("\xFF\xC0") + 11] = 0x22; // one component's data reads the same in any sampling

    // The parts start at row 896. In the pairs' file the point just above, at 888, lies inside an MCU row, so the pass
    // starts at 864.
    const std::vector<std::tuple<const char*, QByteArray, QRect>> cases{
        {"4:2:0", EncodeJpeg(colour), {40, 900, 100, 60}},
        {"grey", EncodeJpeg(grey), {40, 900, 100, 60}},
        {"grey in blocks of 2 x 2", pairs, {8, 897, 40, 60}}};
    for (const auto& [name, file, share] : cases) {
        SCOPED_TRACE(name);
        const QImage whole = AllPixels(DecodeJpeg(file, NoLimit));
        const JpegRestartPoints points = RestartPointsOf(file);
        const int top = JpegBlocks(file, NoLimit).PartAround(share).top();
        // The data above the last point two MCU rows or more above the part is overwritten: none of it may be read.
        const JpegRestartPoints::Point above = points.Before(top - 32);
        ASSERT_GT(above.Row, 0);
        const QByteArray damaged = DamagedUpTo(file, above.Offset - 20);

        JpegBlocks fresh(damaged, NoLimit);
        EXPECT_EQ(ShareOf(fresh, share), whole.copy(share));
        JpegBlocks restarted(damaged, NoLimit); // the part lies above the rows held
        ShareOf(restarted, share.translated(0, 60));
        EXPECT_EQ(ShareOf(restarted, share), whole.copy(share));
        JpegBlocks measured(file, NoLimit);
        measured.Part({0, 0, 8, 8});
        JpegBlocks streaming(damaged, 3 * measured.PeakRowBytes()); // the part's rows do not fit together
        EXPECT_EQ(ShareOf(streaming, share), whole.copy(share));
        EXPECT_EQ(ShareOf(streaming, share), whole.copy(share)); // and again from the point
    }

    // Without restart markers every pass reads the damaged data.
    const QByteArray plain = EncodeJpeg(RgbJpegRecipe(picture));
    JpegBlocks fromTheTop(DamagedUpTo(plain, plain.size() * 3 / 4), NoLimit);
    EXPECT_NE(ShareOf(fromTheTop, {40, 900, 100, 60}), AllPixels(DecodeJpeg(plain, NoLimit)).copy(40, 900, 100, 60));
}

TEST(JpegBlocks, TheNextReaderOfAPictureReusesTheRowsOfTheLast) {
    const QByteArray file = EncodeJpeg(Layouts(90, 300)[0].Recipe);
    const QByteArray smaller = EncodeJpeg(Layouts(40, 30)[0].Recipe);
    const auto memory = std::make_shared<JpegRowMemory>();
    std::int64_t peak = 0;
    for (int print = 0; print < 2; ++print) {
        {
            JpegBlocks blocks(file, NoLimit, memory);
            for (const QRect& share : SheetShares({90, 300}, {45, 100}, {0, 0}))
                blocks.Part(blocks.PartAround(share));
            peak = blocks.PeakRowBytes();
        }
        // A smaller picture printed between, as a poster's map is, takes rows from those kept and leaves them.
        JpegBlocks(smaller, NoLimit, memory).Part({0, 0, 40, 30});
        EXPECT_EQ(memory->SpareBytes(), peak);
    }
    EXPECT_GT(peak, 0);
    EXPECT_EQ(memory->SpareBytes(), peak);
}

TEST(JpegBlocks, PartsOfTheSameRowsWrittenTogetherAreThoseWrittenOneByOne) {
    const QSize size(200, 300);
    const std::vector<QRect> shares = SheetShares(size, {50, 100}, {6, 10}); // 4 across, 3 down: 3 passes
    for (const Layout& layout : Layouts(size.width(), size.height())) {
        SCOPED_TRACE(layout.Name);
        const QByteArray file = EncodeJpeg(layout.Recipe);
        const QImage whole = AllPixels(DecodeJpeg(file, NoLimit));
        JpegBlocks measured(file, NoLimit);
        measured.Part(QRect(QPoint(0, 0), size));
        const std::int64_t rows = measured.PeakRowBytes();
        // libjpeg holds the blocks of a progressive file whole, and they count.
        const std::int64_t held = layout.Recipe.Progressive ? rows : 0;
        std::vector<QRect> parts;
        for (const QRect& share : shares)
            parts.push_back(measured.PartAround(share));
        // The rows held together, and streamed through two or three at a time while four parts read them.
        for (const std::int64_t limit : {NoLimit, held + rows / 6}) {
            SCOPED_TRACE(limit);
            JpegBlocks together(file, limit);
            const std::vector<QByteArray> files = together.Parts(parts);
            ASSERT_EQ(files.size(), parts.size());
            for (std::size_t i = 0; i < parts.size(); ++i) {
                SCOPED_TRACE(i);
                JpegBlocks alone(file, NoLimit);
                EXPECT_EQ(files[i], alone.Part(parts[i]));
                const QImage decoded = AllPixels(DecodeJpeg(files[i], NoLimit));
                ASSERT_EQ(decoded.size(), parts[i].size());
                EXPECT_EQ(decoded.copy(shares[i].translated(-parts[i].topLeft())), whole.copy(shares[i]));
            }
        }
    }
}

TEST(JpegBlocks, TheLastPartsOfTheirRowsStreamThroughThemInsteadOfHoldingThem) {
    // 512 block rows of 64 KiB: 32 MiB of rows, twice what parts that are the last of their rows hold.
    constexpr int Side = 4096;
    JpegRecipe grey{.Width = Side, .Height = Side, .Space = JCS_GRAYSCALE};
    grey.Samples.resize(std::size_t{Side} * Side);
    for (std::size_t i = 0; i < grey.Samples.size(); ++i)
        grey.Samples[i] = static_cast<std::uint8_t>((i % Side + i / Side) / 32);
    const QByteArray file = EncodeJpeg(grey);
    const std::vector<QRect> halves{{0, 0, Side / 2, Side}, {Side / 2, 0, Side / 2, Side}};
    JpegBlocks held(file, NoLimit);
    const std::vector<QByteArray> files = held.Parts(halves);
    EXPECT_EQ(held.PeakRowBytes(), std::int64_t{32} << 20);
    JpegBlocks passed(file, NoLimit);
    EXPECT_EQ(passed.Parts(halves, true), files);
    EXPECT_LE(passed.PeakRowBytes(), std::int64_t{16} << 20);
}

// The threads of this process.
int ThreadCount() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Whether the process is down to count threads within a few seconds: a thread that faults in the rows' pages ahead
// ends by itself, later on a busy machine, while a part's writer left waiting for rows would never end.
bool ThreadsEndTo(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ThreadCount() != count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(JpegBlocks, APassThatFailsHalfWayEndsItsThreadsAndFailsAgainLater) {
    const QSize size(256, 512);
    const QByteArray file = EncodeJpeg(Layouts(size.width(), size.height())[0].Recipe);
    // Cut half-way: the decoder meets the end of the data while the parts wait for rows.
    const QByteArray cut = file.left(file.size() / 2);
    std::vector<QRect> parts;
    for (const QRect& share : SheetShares(size, {64, 512}, {0, 0}))
        parts.push_back(JpegBlocks(file, NoLimit).PartAround(share));
    const int threads = ThreadCount();
    for (const std::int64_t limit : {NoLimit, std::int64_t{64} << 10}) {
        SCOPED_TRACE(limit);
        {
            JpegBlocks blocks(cut, limit);
            EXPECT_THROW(blocks.Parts(parts), PictureError);
            EXPECT_THROW(blocks.Parts(parts), PictureError);
            EXPECT_TRUE(ThreadsEndTo(threads));
        }
        EXPECT_EQ(ThreadCount(), threads);
    }
}

TEST_F(PictureFileFixture, OnlyJpegFilesShownAsStoredKeepTheirFileForPrinting) {
    const QByteArray plain = EncodeJpeg(RgbJpegRecipe(DetailedPicture(32, 16)));
    JpegRecipe turned = RgbJpegRecipe(DetailedPicture(32, 16));
    turned.App1 = ExifWithOrientation(6, false);
    JpegRecipe cmyk{.Width = 16, .Height = 16, .Space = JCS_CMYK};
    cmyk.Samples.assign(16 * 16 * 4, 100);

    EXPECT_EQ(LoadPictureFile(Write("plain.jpg", plain)).JpegFile, plain);
    EXPECT_TRUE(LoadPictureFile(Write("turned.jpg", EncodeJpeg(turned))).JpegFile.isEmpty());
    EXPECT_TRUE(LoadPictureFile(Write("cmyk.jpg", EncodeJpeg(cmyk))).JpegFile.isEmpty());
    EXPECT_TRUE(LoadPictureFile(CorpusFile("bmp/g/rgb24.bmp")).JpegFile.isEmpty());
}

} // namespace
