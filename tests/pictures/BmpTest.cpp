/*
 * Checks LoadPictureFile's BMP support in two ways. The first reads every file of the BMP suite in
 * the corpus, each with its expected outcome, and compares channel by channel with a reference PNG
 * composited over white. The second uses small files built with MakeBmp to pin down RLE clipping,
 * delta moves, damaged input and alpha handling. A separate test keeps the table and the corpus
 * folders in step, so a file added to the suite fails until it is listed. All loads pass NoLimit
 * so that no file is refused for its size alone.
 */
#include "PictureFile.h"
#include "PictureTestSupport.h"

#include <QDir>
#include <set>

namespace {

// 2^40 bytes, a memory limit far above anything the suite asks for, so a Fails entry fails for its
// content.
constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

enum class Outcome {
    Matches, // loads, and its pixels match the reference render over white
    Loads,   // loads with the size the header gives; the suite has no render to compare with
    Fails,   // raises PictureError
};

// One table row. Why is added to every failure message through SCOPED_TRACE, beside the file name.
struct SuiteFile {
    const char* File;
    Outcome Expected;
    const char* Reference; // in bmp/reference, for Matches
    int Tolerance;         // largest channel difference accepted, for Matches
    const char* Why;
};

// Every file of the BMP suite and what loading it gives. A tolerance of 1 is where the colours come from bit-fields
// of other than 8 bits, or are composited over white: the renders round their scaling and blending their own way.
const SuiteFile SuiteFiles[] = {
    {"g/pal1.bmp", Outcome::Matches, "pal1", 0, "1-bit palette"},
    {"g/pal1bg.bmp", Outcome::Matches, "pal1bg", 0, "1-bit coloured palette"},
    {"g/pal1wb.bmp", Outcome::Matches, "pal1", 0, "1-bit palette, white first"},
    {"g/pal4.bmp", Outcome::Matches, "pal4", 0, "4-bit palette"},
    {"g/pal4gs.bmp", Outcome::Matches, "pal4gs", 0, "4-bit grey palette"},
    {"g/pal4rle.bmp", Outcome::Matches, "pal4", 0, "RLE4"},
    {"g/pal8-0.bmp", Outcome::Matches, "pal8", 0, "palette size 0 means 256"},
    {"g/pal8.bmp", Outcome::Matches, "pal8", 0, "8-bit palette"},
    {"g/pal8gs.bmp", Outcome::Matches, "pal8gs", 0, "8-bit grey palette"},
    {"g/pal8nonsquare.bmp", Outcome::Matches, "pal8nonsquare-e", 0, "pixel density ignored"},
    {"g/pal8os2.bmp", Outcome::Matches, "pal8", 0, "OS/2 1.x header"},
    {"g/pal8rle.bmp", Outcome::Matches, "pal8", 0, "RLE8"},
    {"g/pal8topdown.bmp", Outcome::Matches, "pal8", 0, "top-down rows"},
    {"g/pal8v4.bmp", Outcome::Matches, "pal8", 0, "version 4 header"},
    {"g/pal8v5.bmp", Outcome::Matches, "pal8", 0, "version 5 header"},
    {"g/pal8w124.bmp", Outcome::Matches, "pal8w124", 0, "row padding"},
    {"g/pal8w125.bmp", Outcome::Matches, "pal8w125", 0, "row padding"},
    {"g/pal8w126.bmp", Outcome::Matches, "pal8w126", 0, "row padding"},
    {"g/rgb16-565.bmp", Outcome::Matches, "rgb16-565", 1, "5-6-5 bit-fields"},
    {"g/rgb16-565pal.bmp", Outcome::Matches, "rgb16-565", 1, "5-6-5 with an unused palette"},
    {"g/rgb16.bmp", Outcome::Matches, "rgb16", 1, "5-5-5 by default"},
    {"g/rgb16bfdef.bmp", Outcome::Matches, "rgb16", 1, "5-5-5 bit-fields"},
    {"g/rgb24.bmp", Outcome::Matches, "rgb24", 0, "24-bit"},
    {"g/rgb24pal.bmp", Outcome::Matches, "rgb24", 0, "24-bit with an unused palette"},
    {"g/rgb32.bmp", Outcome::Matches, "rgb24", 0, "32-bit"},
    {"g/rgb32bf.bmp", Outcome::Matches, "rgb24", 0, "32-bit bit-fields"},
    {"g/rgb32bfdef.bmp", Outcome::Matches, "rgb24", 0, "32-bit default bit-fields"},

    {"q/pal1huffmsb.bmp", Outcome::Fails, nullptr, 0, "OS/2 Huffman compression is not supported"},
    {"q/pal1p1.bmp", Outcome::Matches, "pal1p1", 0, "one-colour palette"},
    {"q/pal2.bmp", Outcome::Matches, "pal2", 0, "2-bit palette"},
    {"q/pal2color.bmp", Outcome::Matches, "pal2color", 0, "2-bit coloured palette"},
    {"q/pal4rlecut.bmp", Outcome::Matches, "pal4rlecut", 1, "early end of bitmap: the rest is paper"},
    {"q/pal4rletrns.bmp", Outcome::Matches, "pal4rletrns", 1, "skipped pixels are paper"},
    {"q/pal8offs.bmp", Outcome::Matches, "pal8", 0, "gap before the pixels"},
    {"q/pal8os2-hs.bmp", Outcome::Matches, "pal8", 0, "OS/2 1.x, wrong file size"},
    {"q/pal8os2-sz.bmp", Outcome::Matches, "pal8", 0, "OS/2 1.x, wrong file size"},
    {"q/pal8os2sp.bmp", Outcome::Matches, "pal8", 0, "OS/2 1.x, short palette"},
    {"q/pal8os2v2-16.bmp", Outcome::Matches, "pal8", 0, "OS/2 2.x, 16-byte header"},
    {"q/pal8os2v2-40sz.bmp", Outcome::Matches, "pal8", 0, "OS/2 2.x, 40-byte header"},
    {"q/pal8os2v2-sz.bmp", Outcome::Matches, "pal8", 0, "OS/2 2.x, wrong file size"},
    {"q/pal8os2v2.bmp", Outcome::Matches, "pal8", 0, "OS/2 2.x, 64-byte header"},
    {"q/pal8oversizepal.bmp", Outcome::Matches, "pal8", 0, "300 palette entries"},
    {"q/pal8rlecut.bmp", Outcome::Matches, "pal8rlecut", 1, "early end of bitmap: the rest is paper"},
    {"q/pal8rletrns.bmp", Outcome::Matches, "pal8rletrns", 1, "skipped pixels are paper"},
    {"q/rgb16-231.bmp", Outcome::Matches, "rgb16-231", 1, "2-3-1 bit-fields"},
    {"q/rgb16-3103.bmp", Outcome::Matches, "rgb16-3103", 1, "3-10-3 bit-fields"},
    {"q/rgb16faketrns.bmp", Outcome::Matches, "rgb16", 1, "the unused top bit is not alpha"},
    {"q/rgb24jpeg.bmp", Outcome::Fails, nullptr, 0, "embedded JPEG is not supported"},
    {"q/rgb24largepal.bmp", Outcome::Matches, "rgb24", 0, "24-bit with a 300-entry palette"},
    {"q/rgb24lprof.bmp", Outcome::Matches, "rgb24", 0, "colour profile ignored"},
    {"q/rgb24png.bmp", Outcome::Fails, nullptr, 0, "embedded PNG is not supported"},
    {"q/rgb24prof.bmp", Outcome::Matches, "rgb24", 0, "colour profile ignored"},
    {"q/rgb24prof2.bmp", Outcome::Loads, nullptr, 0, "its profile swaps red and green; profiles are not applied"},
    {"q/rgb24rle24.bmp", Outcome::Fails, nullptr, 0, "OS/2 RLE24 is not supported"},
    {"q/rgb32-111110.bmp", Outcome::Matches, "rgb24", 1, "11-11-10 bit-fields"},
    {"q/rgb32-7187.bmp", Outcome::Matches, "rgb32-7187", 1, "7-18-7 bit-fields"},
    {"q/rgb32-xbgr.bmp", Outcome::Matches, "rgb24", 0, "colour in the top three bytes"},
    {"q/rgb32fakealpha.bmp", Outcome::Matches, "rgb24", 0, "the fourth byte of plain 32-bit is not alpha"},
    {"q/rgb32h52.bmp", Outcome::Matches, "rgb24", 0, "52-byte header"},
    {"q/rgba16-1924.bmp", Outcome::Matches, "rgba16-1924", 1, "alpha bit-fields"},
    {"q/rgba16-4444.bmp", Outcome::Matches, "rgba16-4444", 1, "alpha bit-fields"},
    {"q/rgba16-5551.bmp", Outcome::Matches, "rgba16-5551", 1, "alpha bit-fields"},
    {"q/rgba32-1.bmp", Outcome::Matches, "rgba32", 1, "alpha bit-fields"},
    {"q/rgba32-1010102.bmp", Outcome::Matches, "rgba32-1010102", 1, "alpha bit-fields"},
    {"q/rgba32-2.bmp", Outcome::Matches, "rgba32", 1, "alpha bit-fields"},
    {"q/rgba32-61754.bmp", Outcome::Matches, "rgba32-61754", 1, "alpha bit-fields"},
    {"q/rgba32-81284.bmp", Outcome::Matches, "rgba32-81284", 1, "alpha bit-fields"},
    {"q/rgba32abf.bmp", Outcome::Matches, "rgba32", 1, "alpha bit-fields compression"},
    {"q/rgba32h56.bmp", Outcome::Matches, "rgba32", 1, "56-byte header"},
    {"q/rgba64.bmp", Outcome::Fails, nullptr, 0, "64 bits per pixel is not supported"},

    {"b/badbitcount.bmp", Outcome::Fails, nullptr, 0, "30000 bits per pixel"},
    {"b/badbitssize.bmp", Outcome::Matches, "pal1", 0, "image size field ignored for plain pixels"},
    {"b/baddens1.bmp", Outcome::Matches, "pal1", 0, "density ignored"},
    {"b/baddens2.bmp", Outcome::Matches, "pal1", 0, "density ignored"},
    {"b/badfilesize.bmp", Outcome::Matches, "pal1", 0, "file size field ignored"},
    {"b/badheadersize.bmp", Outcome::Fails, nullptr, 0, "unknown header size"},
    {"b/badpalettesize.bmp", Outcome::Fails, nullptr, 0, "palette past the end of the file"},
    {"b/badplanes.bmp", Outcome::Fails, nullptr, 0, "30000 planes"},
    {"b/badrle.bmp", Outcome::Loads, nullptr, 0, "runs past the row are clipped"},
    {"b/badrle4.bmp", Outcome::Loads, nullptr, 0, "runs past the row are clipped"},
    {"b/badrle4bis.bmp", Outcome::Loads, nullptr, 0, "moves past the row are clipped"},
    {"b/badrle4ter.bmp", Outcome::Loads, nullptr, 0, "moves past the row are clipped"},
    {"b/badrlebis.bmp", Outcome::Loads, nullptr, 0, "moves past the row are clipped"},
    {"b/badrleter.bmp", Outcome::Loads, nullptr, 0, "moves past the row are clipped"},
    {"b/badwidth.bmp", Outcome::Fails, nullptr, 0, "negative width"},
    {"b/hopper_rle8_row_overflow.bmp", Outcome::Loads, nullptr, 0, "rows past the top are dropped"},
    {"b/pal8badindex.bmp", Outcome::Loads, nullptr, 0, "indexes past the palette are black"},
    {"b/reallybig.bmp", Outcome::Fails, nullptr, 0, "3000000 x 2000000 with 24 KB of pixels"},
    {"b/rgb16-880.bmp", Outcome::Matches, "rgb16-880", 1, "8-8-0 bit-fields: no blue"},
    {"b/rletopdown.bmp", Outcome::Fails, nullptr, 0, "compressed and top-down"},
    {"b/shortfile.bmp", Outcome::Fails, nullptr, 0, "pixels cut off"},
};

// Loads bmp/reference/<name>.png and composites it over white, the same way loaded pictures are
// expected to come out. A missing file gives a null image, which callers assert against.
QImage Reference(const char* name) {
    return OverWhite(QImage(CorpusFile(QStringLiteral("bmp/reference/%1.png").arg(QLatin1String(name)))));
}

TEST(BmpSuite, EveryFileLoadsOrFailsAsListed) {
    for (const SuiteFile& entry : SuiteFiles) {
        SCOPED_TRACE(std::string(entry.File) + ": " + entry.Why);
        const QString path = CorpusFile(QStringLiteral("bmp/") + QLatin1String(entry.File));
        if (entry.Expected == Outcome::Fails) {
            // A Fails entry only has to raise PictureError; nothing else is checked for it.
            EXPECT_THROW(LoadPictureFile(path, NoLimit), PictureError);
            continue;
        }
        const QImage image = LoadPictureFile(path, NoLimit).Image;
        // Every loaded picture must come out as RGB32, so no alpha channel survives loading.
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        if (entry.Expected == Outcome::Matches) {
            const QImage reference = Reference(entry.Reference);
            // Stops at a missing reference rather than comparing the picture against a null image.
            ASSERT_FALSE(reference.isNull());
            EXPECT_EQ(image.size(), reference.size());
            // The largest per-channel difference must stay within the row's tolerance, 0 or 1.
            EXPECT_LE(MaxChannelDifference(image, reference), entry.Tolerance);
        } else {
            EXPECT_FALSE(image.isNull());
        }
    }
}

// Every .bmp found in the g, q and b folders must have a row; listed is a set, so the count is 0
// or 1.
TEST(BmpSuite, TableListsEveryFileOfTheSuite) {
    std::set<std::string> listed;
    for (const SuiteFile& entry : SuiteFiles)
        listed.insert(entry.File);
    for (const QString folder : {"g", "q", "b"}) {
        const QDir dir(CorpusFile(QStringLiteral("bmp/") + folder));
        for (const QString& name : dir.entryList({"*.bmp"}, QDir::Files))
            EXPECT_EQ(listed.count((folder + "/" + name).toStdString()), 1u) << name.toStdString();
    }
}

// Loads pal8badindex and compares it with the pal8 reference. Every differing pixel must be black,
// and at least one must differ, so indexes past the palette were really met.
TEST(BmpSuite, UndefinedPaletteIndexesAreBlack) {
    const QImage image = LoadPictureFile(CorpusFile("bmp/b/pal8badindex.bmp"), NoLimit).Image;
    const QImage reference = Reference("pal8");
    int black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != reference.pixel(x, y)) {
                EXPECT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
                ++black;
            }
        }
    EXPECT_GT(black, 0);
}

// Groups the tests that build their own files with Write and MakeBmp.
class BmpFiles : public PictureFileFixture {};

// Four bytes per entry, with the top byte masked off so the reserved byte is zero; Red becomes
// 0x00FF0000.
QByteArray Palette(std::initializer_list<QRgb> colours) {
    QByteArray palette;
    for (QRgb colour : colours)
        AppendU32(palette, colour & 0xFFFFFF);
    return palette;
}

// Each value is cast to char, so 0xFF is stored as the byte 255.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// Values of the BMP header's compression field. The alpha tests pass 6, alpha bit-fields,
// directly.
constexpr std::uint32_t Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3;
const QRgb White = qRgb(255, 255, 255);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);

TEST_F(BmpFiles, RleRunsPastTheRowAreClippedNotWrapped) {
    // 4 x 2, palette red and blue: on the bottom row a run of 6 red (2 past the edge); on the top row a move to
    // x = 2, then 3 blue pixels stored one by one (the last past the edge).
    const QByteArray codes = Bytes({6, 0, 0, 0, 0, 2, 2, 0, 0, 3, 1, 1, 1, 0, 0, 1});
    const QImage image =
        LoadPictureFile(Write("run.bmp", MakeBmp(4, 2, 8, Rle8, Palette({Red, Blue}), codes)), NoLimit).Image;
    ASSERT_EQ(image.size(), QSize(4, 2));
    // BMP rows run bottom-up, so the first row coded is image row 1; the two extra red pixels must
    // not spill into row 0.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image.pixel(x, 1), Red) << x;
    // Pixels the move skips are white paper, not palette index 0.
    EXPECT_EQ(image.pixel(0, 0), White);
    EXPECT_EQ(image.pixel(1, 0), White);
    EXPECT_EQ(image.pixel(2, 0), Blue);
    // The third literal blue falls past x = 3 and is dropped, not wrapped.
    EXPECT_EQ(image.pixel(3, 0), Blue);
}

TEST_F(BmpFiles, Rle4DeltaSkipsPixelsToPaper) {
    // 4 x 2: move to x = 1 of the top row, then two pixels alternating red and blue, end of bitmap.
    const QByteArray codes = Bytes({0, 2, 1, 1, 2, 0x01, 0, 1});
    const QImage image =
        LoadPictureFile(Write("delta.bmp", MakeBmp(4, 2, 4, Rle4, Palette({Red, Blue}), codes)), NoLimit).Image;
    ASSERT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(image.pixel(0, 0), White);
    EXPECT_EQ(image.pixel(1, 0), Red);
    EXPECT_EQ(image.pixel(2, 0), Blue);
    EXPECT_EQ(image.pixel(3, 0), White);
    // The bottom row is skipped whole by the move, so it is all paper.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image.pixel(x, 1), White) << x;
}

TEST_F(BmpFiles, DamagedFilesFail) {
    struct Case {
        const char* Name;
        QByteArray File;
    };
    // Two 32-bit pixels with FF in the third byte, read as red.
    const QByteArray redPixels = Bytes({0, 0, 0xFF, 0, 0, 0, 0xFF, 0});
    // RLE cases: {4,0,0,0} fills the bottom row and ends the line, then the codes stop before the
    // top row. {0,4,0,0} announces four literal indexes but only two bytes follow.
    const Case cases[] = {
        {"RLE codes cut off before the picture ends", MakeBmp(4, 2, 8, Rle8, Palette({Red}), Bytes({4, 0, 0, 0}))},
        {"RLE literal cut off", MakeBmp(4, 2, 8, Rle8, Palette({Red}), Bytes({0, 4, 0, 0}))},
        {"bit-fields with zero masks", MakeBmp(2, 1, 32, BitFields, QByteArray(12, '\0'), redPixels)},
        {"zero height", MakeBmp(2, 0, 32, Rgb, {}, redPixels)},
        {"pixels missing", MakeBmp(2, 2, 32, Rgb, {}, redPixels)},
        {"header cut off", MakeBmp(2, 1, 32, Rgb, {}, redPixels).left(30)},
        {"RLE8 with 4 bits per pixel", MakeBmp(4, 2, 4, Rle8, Palette({Red}), Bytes({0, 1}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case is written to the same path, replacing the previous one.
        EXPECT_THROW(LoadPictureFile(Write("damaged.bmp", c.File), NoLimit), PictureError);
    }
}

TEST_F(BmpFiles, AlphaIsCompositedOverWhite) {
    // 2 x 1 with alpha bit-fields: half-transparent red, fully transparent blue.
    QByteArray masks;
    for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        AppendU32(masks, mask);
    // Little-endian words 0x80FF0000 (red, alpha 128) and 0x000000FF (blue, alpha 0). Over white,
    // red keeps 255 while green and blue become 255 - 128 = 127, and the transparent blue becomes
    // white.
    const QByteArray pixels = Bytes({0, 0, 0xFF, 0x80, 0xFF, 0, 0, 0});
    const QImage image = LoadPictureFile(Write("alpha.bmp", MakeBmp(2, 1, 32, 6, masks, pixels)), NoLimit).Image;
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 127, 127));
    EXPECT_EQ(image.pixel(1, 0), White);
}

TEST_F(BmpFiles, AlphaThatIsZeroEverywhereIsIgnored) {
    QByteArray masks;
    for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        AppendU32(masks, mask);
    // The same masks, but both alpha bytes are 0. The alpha mask is then ignored and the pixels
    // stay opaque red and blue, not white.
    const QByteArray pixels = Bytes({0, 0, 0xFF, 0, 0xFF, 0, 0, 0});
    const QImage image = LoadPictureFile(Write("noalpha.bmp", MakeBmp(2, 1, 32, 6, masks, pixels)), NoLimit).Image;
    EXPECT_EQ(image.pixel(0, 0), Red);
    EXPECT_EQ(image.pixel(1, 0), Blue);
}

} // namespace
