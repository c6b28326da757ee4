/*
 * Tests loading icon files through LoadPictureFile, on both a corpus and icons built here. Each
 * corpus file must yield its largest image as square RGB32, within one level of Qt's own reader on
 * the entry expected to be chosen, or else fail. Built icons come from BitmapImage and MakeIco and
 * check which entry wins, how an AND mask or alpha turns pixels into white paper, how PNG entries
 * are composited and bounded by the memory limit, and that damaged files throw PictureError.
 */
#include "FormatBuilders.h"
#include "PictureFile.h"
#include "PictureTestSupport.h"

#include <QBuffer>
#include <QImageReader>

namespace {

constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

// One corpus file with the result its load must give.
struct CorpusIcon {
    const char* File;
    int Size;  // width and height of the image chosen; 0: fails
    int Entry; // the directory entry of that image
    const char* Why;
    const char* SameImageAs = nullptr; // an undamaged file with the same image, for Qt's reader to render
};

// The Entry column is what Qt's reader is asked to render for the comparison, so it must name the
// largest image the loader picks.
const CorpusIcon CorpusIcons[] = {
    {"black_and_white.ico", 16, 0, "1-bit"},
    {"decompression_bomb.ico", 0, -1, "header claims 65535 x 65535 over 176 bytes"},
    {"hopper.ico", 16, 0, "8-bit"},
    {"hopper_256x256.ico", 256, 0, "24-bit, 256 written as 0 in the directory"},
    {"hopper_mask.ico", 16, 0, "1-bit with an AND mask"},
    {"hopper_unexpected.ico", 16, 0, "directory says 16 x 32, the image header 16 x 16", "hopper.ico"},
    {"nsis-arrow-install.ico", 32, 3, "4 and 8-bit"},
    {"nsis-arrow2-install.ico", 32, 3, "4 and 8-bit"},
    {"nsis-box-install.ico", 32, 3, "4 and 8-bit"},
    {"nsis-classic-install.ico", 32, 1, "4-bit, no bit count in the directory"},
    {"nsis-llama-blue.ico", 32, 0, "8-bit"},
    {"nsis-modern-install-blue-full.ico", 48, 7, "32-bit alpha"},
    {"nsis-modern-install-colorful.ico", 48, 7, "32-bit alpha"},
    {"nsis-modern-install.ico", 48, 4, "8-bit largest"},
    {"nsis-modern-uninstall-blue.ico", 48, 4, "8-bit largest"},
    {"nsis-modern-uninstall-full.ico", 48, 7, "32-bit alpha"},
    {"nsis-nsis-menu.ico", 256, 4, "PNG entry"},
    {"nsis-nsis1-uninstall.ico", 32, 1, "4-bit"},
    {"nsis-nsis3-install.ico", 256, 2, "PNG entry"},
    {"nsis-orange-install-nsis.ico", 48, 8, "32-bit alpha"},
    {"nsis-orange-uninstall-nsis.ico", 48, 8, "32-bit alpha"},
    {"nsis-pixel-install.ico", 32, 2, "8-bit"},
    {"nsis-win-install.ico", 32, 1, "4-bit"},
    {"pillow.ico", 256, 0, "PNG entry"},
    {"python.ico", 48, 2, "32-bit alpha"},
};

// Qt's own icon reader's rendering of one directory entry, over white.
QImage QtRendering(const QString& path, int entry) {
    QImageReader reader(path, "ico");
    reader.jumpToImage(entry);
    return OverWhite(reader.read());
}

TEST(IcoCorpus, EveryIconLoadsItsLargestImageOrFails) {
    for (const CorpusIcon& icon : CorpusIcons) {
        SCOPED_TRACE(std::string(icon.File) + ": " + icon.Why);
        const QString path = CorpusFile(QStringLiteral("ico/") + QLatin1String(icon.File));
        // Failing files are loaded under the real memory limit rather than NoLimit, so a header's
        // huge claim is refused by that limit.
        if (icon.Size == 0) {
            EXPECT_THROW(LoadPictureFile(path, PictureMemoryLimit()), PictureError);
            continue;
        }
        const QImage image = LoadPictureFile(path, NoLimit).Image;
        EXPECT_EQ(image.size(), QSize(icon.Size, icon.Size));
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        const QString reference = icon.SameImageAs ? CorpusFile(QStringLiteral("ico/") + icon.SameImageAs) : path;
        // Allows one level per channel between the two renderings.
        EXPECT_LE(MaxChannelDifference(image, QtRendering(reference, icon.Entry)), 1);
    }
}

TEST(IcoCorpus, MaskedPixelsArePaper) {
    const QImage image = LoadPictureFile(CorpusFile("ico/hopper_mask.ico"), NoLimit).Image;
    // Counts pixels turned to paper: some but not all of the 16 x 16 must be, so the mask was
    // applied per pixel.
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            white += image.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 0);
    EXPECT_LT(white, 16 * 16);
}

class IcoFiles : public PictureFileFixture {};

const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb White = qRgb(255, 255, 255);

// A bitmap icon image of size x size in one colour (8-bit palette or 32-bit BGRA with the given alpha), followed
// by an AND mask with the given bits per row (bit 7 of the first byte is the left pixel).
QByteArray BitmapImage(int size, int bitCount, QRgb colour, int alpha, std::uint8_t maskBits) {
    QByteArray tables;
    QByteArray pixels;
    const int rowBytes = (size * bitCount + 31) / 32 * 4;
    for (int y = 0; y < size; ++y) {
        QByteArray row;
        for (int x = 0; x < size; ++x) {
            if (bitCount == 8) {
                row.append('\0');
            } else {
                AppendU32(row, (colour & 0xFFFFFF) | static_cast<std::uint32_t>(alpha) << 24);
            }
        }
        pixels += row.leftJustified(rowBytes, '\0');
    }
    if (bitCount == 8) AppendU32(tables, colour & 0xFFFFFF);
    QByteArray mask;
    for (int y = 0; y < size; ++y) {
        mask.append(static_cast<char>(maskBits));
        mask.append(QByteArray(3, '\0'));
    }
    // The height is passed as twice the size because an icon's bitmap header counts the colour
    // rows and the mask rows together.
    return MakeDib(size, 2 * size, bitCount, 0, tables, pixels) + mask;
}

// The same pair in both directory orders shows that the choice does not depend on order. At equal
// size the 32-bit green image wins, yet a 3 x 3 8-bit image beats a 2 x 2 32-bit one.
TEST_F(IcoFiles, LargestImageWinsThenMostBits) {
    const QByteArray small8 = BitmapImage(2, 8, Red, 0, 0);
    const QByteArray small32 = BitmapImage(2, 32, Green, 255, 0);
    const QByteArray large8 = BitmapImage(3, 8, Red, 0, 0);
    for (const auto& entries :
         {std::vector<IconEntry>{{small8, 8}, {small32, 32}}, std::vector<IconEntry>{{small32, 32}, {small8, 8}}}) {
        const QImage image = LoadPictureFile(Write("pick.ico", MakeIco(entries)), NoLimit).Image;
        EXPECT_EQ(image.size(), QSize(2, 2));
        EXPECT_EQ(image.pixel(0, 0), Green);
    }
    const QImage large = LoadPictureFile(Write("large.ico", MakeIco({{small32, 32}, {large8, 8}})), NoLimit).Image;
    EXPECT_EQ(large.size(), QSize(3, 3));
    EXPECT_EQ(large.pixel(0, 0), Red);
}

TEST_F(IcoFiles, AndMaskOrAlphaMakesPaper) {
    // Mask bits 0x40: the right pixel of each row is transparent.
    const QImage masked =
        LoadPictureFile(Write("mask.ico", MakeIco({{BitmapImage(2, 8, Red, 0, 0x40), 8}})), NoLimit).Image;
    EXPECT_EQ(masked.pixel(0, 0), Red);
    EXPECT_EQ(masked.pixel(1, 0), White);
    // With alpha, alpha decides and the mask is not used.
    const QImage alpha =
        LoadPictureFile(Write("alpha.ico", MakeIco({{BitmapImage(2, 32, Red, 0x80, 0x40), 32}})), NoLimit).Image;
    // Alpha 0x80 over white: red stays 255, while green and blue become 255 * (255 - 128) / 255 =
    // 127.
    EXPECT_EQ(alpha.pixel(0, 0), qRgb(255, 127, 127));
    EXPECT_EQ(alpha.pixel(1, 0), qRgb(255, 127, 127));
    // Alpha zero everywhere is an old writer's 32-bit icon: the mask decides.
    const QImage zero =
        LoadPictureFile(Write("zero.ico", MakeIco({{BitmapImage(2, 32, Red, 0, 0x40), 32}})), NoLimit).Image;
    EXPECT_EQ(zero.pixel(0, 0), Red);
    EXPECT_EQ(zero.pixel(1, 0), White);
}

TEST_F(IcoFiles, PngImageIsCompositedOverWhite) {
    QImage source(4, 2, QImage::Format_ARGB32);
    // Fully transparent blue everywhere except the top left pixel, which is opaque.
    source.fill(qRgba(0, 0, 255, 0));
    source.setPixel(0, 0, qRgba(0, 0, 255, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "png"));
    const QImage image = LoadPictureFile(Write("png.ico", MakeIco({{png, 32}})), NoLimit).Image;
    EXPECT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 0), White);
    // A limit of 31 bytes is one short of the 32 a 4 x 2 RGB32 bitmap needs, so the same file now
    // throws.
    EXPECT_THROW(LoadPictureFile(Write("png.ico", MakeIco({{png, 32}})), 4 * 2 * 4 - 1), PictureError);
}

// Qt's reader of an icon's PNG image is held to the loader's bound, not to its own default.
TEST_F(IcoFiles, PngImageStaysWithinTheMemoryLimit) {
    QImage deep(1200, 1200, QImage::Format_RGBA64);
    deep.fill(QColor(0, 0, 255));
    const QByteArray deepPng = QtWritten(deep, "png");
    // Confirms that the PNG really holds 16 bits per channel, so that Qt reads it first into a
    // 64-bit image.
    ASSERT_EQ(QImage::fromData(deepPng).depth(), 64);
    const QByteArray deepIcon = MakeIco({{deepPng, 32}});
    EXPECT_EQ(LoadPictureFile(Write("deep.ico", deepIcon), NoLimit).Image.pixel(0, 0), qRgb(0, 0, 255));
    // Its 32-bit bitmap (5.5 MB) fits in 8 MB; the 16-bit image Qt reads first (11 MB) does not.
    const std::int64_t limit = 8 << 20;
    EXPECT_THROW(LoadPictureFile(Write("deep.ico", deepIcon), limit), PictureError);

    // A header claiming more than the limit allows is refused before Qt allocates anything.
    for (const auto& [width, height] : {std::pair{1200u, 1800u}, std::pair{100000u, 100000u}}) {
        SCOPED_TRACE(width);
        try {
            LoadPictureFile(Write("claim.ico", MakeIco({{PngClaiming(deepPng, width, height), 32}})), limit);
            ADD_FAILURE() << "loaded";
        } catch (const PictureError& error) {
            // The message must name the memory limit, proving the refusal came from the size check
            // and not from a failed decode.
            EXPECT_STREQ(error.what(), "the picture is too large for the memory limit");
        }
    }
}

TEST_F(IcoFiles, DamagedIconsFail) {
    const QByteArray image = BitmapImage(2, 8, Red, 0, 0);
    struct Case {
        const char* Name;
        QByteArray File;
    };
    // Replacing byte 2 with 2 sets the header's type word to the value used for cursors rather
    // than icons.
    const Case cases[] = {
        {"offset past the end", MakeIco({{image, 8, 100000}})},
        {"offset far past the end", MakeIco({{image, 8, 0xFFFFFFF0}})},
        {"zero size", MakeIco({{image, 8, -1, 0}})},
        {"both", MakeIco({{image, 8, 100000}, {image, 8, -1, 0}})},
        {"cut inside the header", MakeIco({{image.left(20), 8}})},
        {"cut inside the pixels", MakeIco({{image.left(50), 8}})},
        {"no images", MakeIco({})},
        {"directory cut off", MakeIco({{image, 8}}).left(12)},
        {"not an icon", MakeIco({{image, 8}}).replace(2, 1, "\2")},
        {"damaged PNG", MakeIco({{QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(30, 'x'), 32}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(LoadPictureFile(Write("damaged.ico", c.File), NoLimit), PictureError);
    }
}

// Mask bits 0xC0 would make both pixels of each row paper, but chopping 8 bytes removes exactly
// the two 4-byte mask rows. The loader must then show the colour, not white, so a missing mask
// counts as opaque and not as damage.
TEST_F(IcoFiles, ImageCutBeforeItsMaskShowsEveryPixel) {
    const QByteArray image = BitmapImage(2, 8, Red, 0, 0xC0);
    const QByteArray withoutMask = image.chopped(8);
    const QImage loaded = LoadPictureFile(Write("nomask.ico", MakeIco({{withoutMask, 8}})), NoLimit).Image;
    EXPECT_EQ(loaded.pixel(1, 1), Red);
}

} // namespace
