/*
 * Checks how LoadPictureFile decodes GIF files. Corpus files are compared with the suite's
 * reference PNG of their first frame and with Qt's reader. Damaged and truncated files must throw
 * PictureError. Small GIFs written with giflib's encoder are compared with pictures spelled out in
 * letters. These hand-made files cover how the first frame is composed: blocks stacked until the
 * first delay, disposal, clipping, and transparency shown as white. They also cover the memory
 * limit that is checked before decoding.
 */
#include "PictureFile.h"
#include "PictureTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <gif_lib.h>

namespace {

// A limit of 2^40 bytes, about a terabyte, passed by every test that is not about the limit.
constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

QString GifCorpus(const QString& name) {
    return CorpusFile("formats/gif/" + name);
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty array, which the truncation test asserts against.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The suite's own picture of each file's first frame.
TEST(GifCorpus, FirstFramesAsTheSuiteShowsThem) {
    int compared = 0;
    QDirIterator it(GifCorpus("gif-test-suite"), {"*.gif"}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString frame = GifCorpus("gif-test-suite/frames/" + QFileInfo(path).completeBaseName() + "-0.png");
        // Files with no reference first frame are skipped. The final count of at least six keeps
        // the test from passing when the directory yields nothing.
        if (!QFile::exists(frame)) continue;
        SCOPED_TRACE(path.toStdString());
        // The reference PNG goes through OverWhite first, and a maximum difference of 0 demands an
        // exact match on every channel.
        EXPECT_EQ(MaxChannelDifference(LoadPictureFile(path, NoLimit).Image, OverWhite(QImage(frame))), 0);
        ++compared;
    }
    EXPECT_GE(compared, 6);
}

// Files whose first frame is one block over the whole canvas: Qt's own reader shows them the same.
TEST(GifCorpus, SingleBlockFramesMatchQtsReader) {
    for (const char* name :
         {"image-gif/benches/note.gif", "image-gif/samples/2x2.gif", "image-gif/samples/gifplayer-muybridge.gif",
          "image-gif/samples/moon_impact.gif", "image-gif/samples/anim-gr.gif",
          "image-gif/regression/issue-208-block-type-beta.gif",
          "image-gif/regression/issue-209-extension-block-type.gif", "gif-test-suite/static_transparent.gif"}) {
        SCOPED_TRACE(name);
        const QImage image = LoadPictureFile(GifCorpus(name), NoLimit).Image;
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(MaxChannelDifference(image, OverWhite(QImageReader(GifCorpus(name)).read())), 0);
    }
}

TEST(GifCorpus, DamagedAndCutFilesAreRefused) {
    for (const char* name :
         {"image-gif/crashtest/issue-117-out-of-range.gif", "image-gif/crashtest/issue-96-small-codesize.gif",
          "image-gif/stall/issue-101-infinite-empty-loop.gif"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(LoadPictureFile(GifCorpus(name), NoLimit), PictureError);
    }
    QTemporaryDir dir;
    for (const char* name :
         {"image-gif/samples/sample_big.gif", "gif-test-suite/animated_loop.gif", "image-gif/samples/2x2.gif"}) {
        const QByteArray whole = Contents(GifCorpus(name));
        ASSERT_FALSE(whole.isEmpty());
        // Cut in the first block, after it, and just before the end.
        for (qsizetype size : {whole.size() / 4, whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(size));
            const QString path = dir.filePath("cut.gif");
            QFile cut(path);
            // Truncate rewrites the one path for each cut, so no bytes from a longer earlier cut
            // remain behind.
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cut.write(whole.left(size));
            cut.close();
            EXPECT_THROW(LoadPictureFile(path, NoLimit), PictureError);
        }
    }
}

// One image block of a hand-made GIF, in the indexes of its palette: black, red, green, blue.
struct GifBlock {
    QRect Area;
    // Delay is in GIF hundredths of a second, and Transparent is a palette index or
    // NO_TRANSPARENT_COLOR.
    std::vector<GifPixelType> Pixels; // row by row; one value fills the block
    int Delay = 0;
    int Disposal = DISPOSAL_UNSPECIFIED;
    int Transparent = NO_TRANSPARENT_COLOR;
};

// giflib's output callback. UserData is the QByteArray passed to EGifOpen, and returning size
// reports every byte as written.
int AppendToBytes(GifFileType* gif, const GifByteType* data, int size) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size);
    return size;
}

// Written by giflib's encoder; the background colour is black.
QByteArray MakeGif(QSize canvas, const std::vector<GifBlock>& blocks) {
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendToBytes, &error);
    const GifColorType colours[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* palette = GifMakeMapObject(4, colours);
    // Selects GIF89, which the graphics control extension written before each block belongs to.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, canvas.width(), canvas.height(), 2, 0, palette);
    for (const GifBlock& block : blocks) {
        const GraphicsControlBlock control{block.Disposal, false, block.Delay, block.Transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        const QRect& a = block.Area;
        EGifPutImageDesc(gif, a.x(), a.y(), a.width(), a.height(), false, nullptr);
        for (int y = 0; y < a.height(); ++y) {
            // A one-value block repeats that index across the row. Otherwise row y is the slice
            // that starts at y times the width, so a 2 x 2 block {2, 3, 3, 2} has rows {2, 3} and
            // {3, 2}.
            std::vector<GifPixelType> line(static_cast<std::size_t>(a.width()), block.Pixels[0]);
            if (block.Pixels.size() > 1)
                line.assign(block.Pixels.begin() + y * a.width(), block.Pixels.begin() + (y + 1) * a.width());
            EGifPutLine(gif, line.data(), a.width());
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(palette);
    return bytes;
}

class GifFrames : public PictureFileFixture {};

// Rows of a picture written as letters: K black, R red, G green, B blue, W white.
QImage Drawn(const std::vector<const char*>& rows) {
    // The width comes from the first row, and any letter other than K, R, G or B becomes white.
    QImage image(static_cast<int>(std::strlen(rows[0])), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const char c = rows[static_cast<std::size_t>(y)][x];
            image.setPixel(x, y,
                           c == 'K'   ? qRgb(0, 0, 0)
                           : c == 'R' ? qRgb(255, 0, 0)
                           : c == 'G' ? qRgb(0, 255, 0)
                           : c == 'B' ? qRgb(0, 0, 255)
                                      : qRgb(255, 255, 255));
        }
    return image;
}

TEST_F(GifFrames, TheFirstFrameIsEveryBlockUpToTheFirstDelay) {
    struct Case {
        const char* Name;
        std::vector<GifBlock> Blocks;
        QImage Expected;
    };
    // In the first case, the first frame is the red block plus the block that carries the first
    // delay; that block's index-3 pixels are transparent and show white. The blue block after that
    // delay is not drawn. In the second case, disposing to the background shows white, not the
    // palette's black.
    const Case cases[] = {
        {"blocks up to the delay, white around them and under transparency",
         {{QRect(0, 0, 2, 2), {1}},
          {QRect(2, 0, 2, 2), {2, 3, 3, 2}, 10, DISPOSAL_UNSPECIFIED, 3},
          {QRect(0, 0, 6, 2), {3}, 10}},
         Drawn({"RRGWWW", "RRWGWW"})},
        {"a block disposed of to the background before the next",
         {{QRect(0, 0, 6, 2), {1}, 0, DISPOSE_BACKGROUND}, {QRect(4, 1, 2, 1), {2}, 5}},
         Drawn({"WWWWWW", "WWWWGG"})},
        {"a block disposed of to what was before",
         {{QRect(0, 0, 6, 2), {3}}, {QRect(0, 0, 4, 2), {1}, 0, DISPOSE_PREVIOUS}, {QRect(0, 0, 1, 1), {2}, 5}},
         Drawn({"GBBBBB", "BBBBBB"})},
        {"a block partly off the canvas", {{QRect(4, 1, 4, 4), {1}}}, Drawn({"WWWWWW", "WWWWRR"})},
        {"a block over the whole canvas, white under its transparency",
         {{QRect(0, 0, 6, 2), {1, 3, 1, 3, 1, 3, 3, 1, 3, 1, 3, 1}, 0, DISPOSAL_UNSPECIFIED, 3}},
         Drawn({"RWRWRW", "WRWRWR"})},
        {"a block over the whole canvas disposed of to what was before",
         {{QRect(0, 0, 6, 2), {1}, 0, DISPOSE_PREVIOUS}, {QRect(0, 0, 1, 1), {2}, 5}},
         Drawn({"GWWWWW", "WWWWWW"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage image = LoadPictureFile(Write("frame.gif", MakeGif({6, 2}, c.Blocks)), NoLimit).Image;
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(MaxChannelDifference(image, c.Expected), 0);
    }
}

TEST_F(GifFrames, TheCanvasIsBoundedBeforeDecoding) {
    const QString small = Write("small.gif", MakeGif({8, 4}, {{QRect(0, 0, 8, 4), {1}}}));
    // The bound is in bytes at four per pixel: 8 x 4 needs exactly 128, which loads, and 127 is
    // refused.
    EXPECT_EQ(LoadPictureFile(small, 8 * 4 * 4).Image.size(), QSize(8, 4));
    EXPECT_THROW(LoadPictureFile(small, 8 * 4 * 4 - 1), PictureError);
    // At four bytes per pixel, a 65535 x 65535 canvas needs about 17 GB, far over 1 GiB. It must
    // be refused with this message even though its only block is 1 x 1.
    const QString huge = Write("huge.gif", MakeGif({65535, 65535}, {{QRect(0, 0, 1, 1), {1}}}));
    try {
        LoadPictureFile(huge, std::int64_t{1} << 30);
        ADD_FAILURE() << "loaded";
    } catch (const PictureError& e) {
        EXPECT_STREQ(e.what(), "the picture is too large for the memory limit");
    }
}

} // namespace
