/*
 * Checks how DecodeInDecoder decodes hand-built metafiles. Each test builds EMF or WMF bytes with
 * the MetafileTestSupport builders and writes them into the fixture's temporary folder. It then
 * decodes them as a given DecoderKind under the 1 GiB MetafileMemoryLimit, and either inspects the
 * returned image or expects a PictureError. The picture size follows the EMF frame or the WMF
 * placeable header when these are usable, and the drawing's bounds otherwise. One test also
 * redraws the returned Drawing with DrawingRenderer and checks that the redraw matches the decoded
 * image.
 */
#include "DecoderClient.h"
#include "DrawingRenderer.h"
#include "MetafileTestSupport.h"
#include "PictureFile.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// These are colours as QImage::pixel returns them, opaque ARGB: the brushes below fill red, and
// the tests expect unpainted paper to stay white.
constexpr QRgb Red = 0xffff0000;
constexpr QRgb White = 0xffffffff;

// An EMF that fills device pixels (50, 0) to (100, 50) red: the right half of a 100 x 50 millimetre frame.
QList<QByteArray> RedRightHalfRecords() {
    // The brush goes to handle 1, which is the handle EmrSelectObject then picks. Its colour is a
    // COLORREF with red in the low byte, so 0x0000ff is pure red; the rectangle's corners are
    // device pixels.
    return {EmfRecord(EmrCreateBrushIndirect, {1, 0 /* BS_SOLID */, 0x0000ff /* red */, 0}),
            EmfRecord(EmrSelectObject, {1}), EmfRecord(EmrRectangle, {50, 0, 100, 50})};
}

// WMF objects for a red fill with no outline: brush 0, pen 1.
QList<QByteArray> RedBrushNoPen() {
    // The WMF colour is split into two 16-bit words, low word first, giving 0x000000ff, red.
    // Objects take table slots in creation order, so the brush gets 0 and the pen 1, the numbers
    // the select records use; the PS_NULL pen leaves rectangles without an outline.
    return {WmfRecord(MetaCreateBrushIndirect, {0 /* BS_SOLID */, 0x00ff, 0x0000, 0}), WmfRecord(MetaSelectObject, {0}),
            WmfRecord(MetaCreatePenIndirect, {5 /* PS_NULL */, 0, 0, 0, 0}), WmfRecord(MetaSelectObject, {1})};
}

using MetafileFiles = MetafileFixture;

TEST_F(MetafileFiles, EmfFrameSetsTheSizeAndPlacesTheDrawing) {
    // The frame runs 0..9999 by 0..4999 hundredths of a millimetre, that is 100 by 50 mm, which at
    // one pixel per millimetre gives 100 x 50 pixels. Bounds QRect(50, 0, 51, 51) cover pixels 50
    // to 100 inclusive, matching the rectangle record.
    const QString path =
        Write("half.emf", MakeEmf(QRect(0, 0, 10000, 5000), QRect(50, 0, 51, 51), RedRightHalfRecords()));
    const QImage picture = DecodeInDecoder(path, DecoderKind::Emf, MetafileMemoryLimit).Image;
    ASSERT_EQ(picture.size(), QSize(100, 50));
    // Pixel 25 lies left of the rectangle's edge at 50, and pixel 75 lies inside it.
    EXPECT_EQ(picture.pixel(25, 25), White);
    EXPECT_EQ(picture.pixel(75, 25), Red);
}

// A frame of less than a pixel, or one that leaves most of the drawing outside, gives way to the bounds.
TEST_F(MetafileFiles, EmfWithoutUsableFrameTakesTheBoundsOfItsDrawing) {
    // The cases are an empty QRect (right edge -1), a frame one hundredth of a millimetre wide,
    // and a 100 mm frame lying wholly above and left of the drawing. The trace prints their
    // widths, 0, 1 and 10000, to tell them apart.
    for (const QRect& frame : {QRect(0, 0, 0, 0), QRect(0, 0, 1, 1), QRect(-20000, -20000, 10000, 10000)}) {
        SCOPED_TRACE(frame.width());
        const QString path = Write("bounds.emf", MakeEmf(frame, QRect(50, 0, 51, 51), RedRightHalfRecords()));
        const QImage picture = DecodeInDecoder(path, DecoderKind::Emf, MetafileMemoryLimit).Image;
        // Bounds 50..100 inclusive are 51 pixels each way, and the red rectangle covers them all,
        // so even the middle pixel is red.
        ASSERT_EQ(picture.size(), QSize(51, 51));
        EXPECT_EQ(picture.pixel(25, 25), Red);
    }
}

TEST_F(MetafileFiles, EmfWithOnlyEmfPlusRecordsIsNotSupported) {
    // Apart from the end record, this comment is the file's only record: 16 bytes of data meant as
    // EMF+ content. No plain EMF record draws anything, and that is the case the decoder must
    // refuse.
    const QByteArray emfPlusComment = EmfRecord(EmrComment, {16, 0x2B464D45, 0x4001, 12, 0});
    const QString path = Write("plus.emf", MakeEmf(QRect(0, 0, 10000, 5000), QRect(0, 0, 99, 49), {emfPlusComment}));
    // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees the
    // PictureError; a decode that returns normally fails the outer expectation.
    EXPECT_THROW(
        {
            try {
                DecodeInDecoder(path, DecoderKind::Emf, MetafileMemoryLimit);
            } catch (const PictureError& e) {
                EXPECT_STREQ(e.what(), "the metafile draws only with records that are not supported");
                throw;
            }
        },
        PictureError);
}

// What the picture would need is checked against the limit before anything is drawn.
TEST_F(MetafileFiles, HugeFrameIsRefusedByTheMemoryLimit) {
    // An EMF frame of 3,000,000 hundredths of a millimetre is 30,000 pixels a side, 9 x 10^8
    // pixels or about 3.6 GB at four bytes each. A WMF frame of 30000 units at 120 per inch is 250
    // inches, 24,000 pixels a side at 96 per inch, about 2.3 GB. Both are far over the 1 GiB
    // limit, and neither file holds a drawing record.
    const QString emf = Write("huge.emf", MakeEmf(QRect(0, 0, 3'000'000, 3'000'000), QRect(0, 0, 99, 49), {}));
    const QString wmf = Write("huge.wmf", MakeWmf(QRect(0, 0, 30000, 30000), 120, {}));
    for (const auto& [path, kind] : {std::pair{emf, DecoderKind::Emf}, std::pair{wmf, DecoderKind::Wmf}}) {
        SCOPED_TRACE(path.toStdString());
        try {
            DecodeInDecoder(path, kind, MetafileMemoryLimit);
            // This line is reached only if decoding returned a picture.
            ADD_FAILURE() << "loaded";
        } catch (const PictureError& e) {
            EXPECT_STREQ(e.what(), "the metafile's picture is too large");
        }
    }
}

TEST_F(MetafileFiles, FilesThatAreNotMetafilesFailCleanly) {
    QByteArray noise(4096, '\0');
    // A fixed seed makes the noise the same on every run, so any failure repeats.
    QRandomGenerator generator(7);
    for (char& c : noise)
        c = static_cast<char>(generator.bounded(256));
    // These are well-formed files, which the cases below cut short at chosen points.
    const QByteArray emf = MakeEmf(QRect(0, 0, 10000, 5000), QRect(0, 0, 99, 49), RedRightHalfRecords());
    const QByteArray wmf = MakeWmf(QRect(0, 0, 96, 48), 96, RedBrushNoPen());
    // The EMF header alone is 88 bytes; cutting 30 bytes drops the 20-byte end record and 10 bytes
    // of the 24-byte rectangle record. The WMF placeable header is 22 bytes; cutting 9 bytes drops
    // the 6-byte end record and 3 bytes of the last 8-byte select record.
    const std::pair<const char*, QByteArray> files[] = {
        {"empty", QByteArray()},
        {"random bytes", noise},
        {"header only", emf.first(88)},
        {"cut in a record", emf.first(emf.size() - 30)},
        {"placeable header only", wmf.first(22)},
        {"WMF cut in a record", wmf.first(wmf.size() - 9)},
    };
    // Each case is tried as both kinds, so an EMF is also handed to the WMF decoder and the
    // reverse. All twelve runs reuse the file name "bad".
    for (const auto& [name, bytes] : files)
        for (const DecoderKind kind : {DecoderKind::Emf, DecoderKind::Wmf}) {
            SCOPED_TRACE(name);
            EXPECT_THROW(DecodeInDecoder(Write("bad", bytes), kind, MetafileMemoryLimit), PictureError);
        }
}

// A record whose size points outside the file, or is not a whole record, is refused before any library sees it.
TEST_F(MetafileFiles, RecordSizesThatLieFailCleanly) {
    const QByteArray good = MakeEmf(QRect(0, 0, 10000, 5000), QRect(0, 0, 99, 49), RedRightHalfRecords());
    // The 88-byte header is followed by the first record's 4-byte type, so that record's 32-bit
    // size field starts at byte 92.
    const qsizetype firstRecordSize = 88 + 4;
    // The sizes tried are: two below the 8-byte record head (0 and 4), one that is not a multiple
    // of four (22), one far past the end of the file, and one that wraps round when added to an
    // offset in 32 bits.
    for (const std::uint32_t size : {0u, 4u, 22u, 0x7ffffff0u, 0xfffffff8u}) {
        SCOPED_TRACE(size);
        QByteArray emf = good;
        qToLittleEndian(size, emf.data() + firstRecordSize);
        EXPECT_THROW(DecodeInDecoder(Write("lie.emf", emf), DecoderKind::Emf, MetafileMemoryLimit), PictureError);
    }
    const QByteArray wmf = MakeWmf(QRect(0, 0, 96, 48), 96, RedBrushNoPen());
    // The 22-byte placeable header and the 18-byte (9-word) standard header come first; the first
    // record's size field, counted in 16-bit words, is its first four bytes.
    const qsizetype firstWmfRecord = 22 + 18;
    // 0 and 2 words are less than the 3 words that size and function need. 0x40000000 words are 2
    // GiB, and 0xffffffff words doubled into bytes overflow 32 bits.
    for (const std::uint32_t words : {0u, 2u, 0x40000000u, 0xffffffffu}) {
        SCOPED_TRACE(words);
        QByteArray lie = wmf;
        qToLittleEndian(words, lie.data() + firstWmfRecord);
        EXPECT_THROW(DecodeInDecoder(Write("lie.wmf", lie), DecoderKind::Wmf, MetafileMemoryLimit), PictureError);
    }
}

// The file's window fills the placeable frame, which is sized at 96 pixels per inch.
TEST_F(MetafileFiles, PlaceableWmfWindowFillsItsFrame) {
    // Parameters are stored last argument first, so the window extent is 1000 units wide and 500
    // high, from origin 0, 0.
    QList<QByteArray> records{WmfRecord(MetaSetMapMode, {MmAnisotropic}), WmfRecord(MetaSetWindowOrg, {0, 0}),
                              WmfRecord(MetaSetWindowExt, {500, 1000})};
    records += RedBrushNoPen();
    // This rectangle spans x 500 to 1000 and y 0 to 500, the right half of the window.
    records += WmfRecord(MetaRectangle, {500, 1000, 0, 500}); // bottom, right, top, left
    // The 1440 x 720 frame at 1440 units per inch is 1 by 0.5 inch, which is 96 x 48 pixels. The
    // window is stretched onto it, so the rectangle covers x 48 to 96.
    const QImage picture = DecodeInDecoder(Write("window.wmf", MakeWmf(QRect(0, 0, 1440, 720), 1440, records)),
                                           DecoderKind::Wmf, MetafileMemoryLimit)
                               .Image;
    ASSERT_EQ(picture.size(), QSize(96, 48));
    EXPECT_EQ(picture.pixel(24, 24), White);
    EXPECT_EQ(picture.pixel(72, 24), Red);
}

// Without the placeable header, the picture is the drawing's extent, one logical unit per pixel (MM_TEXT).
TEST_F(MetafileFiles, WmfWithoutPlaceableHeaderTakesTheExtentOfItsDrawing) {
    QList<QByteArray> records = RedBrushNoPen();
    // Bottom 60, right 110, top 10, left 10: the drawing spans 100 x 50 units from (10, 10).
    records += WmfRecord(MetaRectangle, {60, 110, 10, 10});
    // With zero units per inch, MakeWmf writes no placeable header, so the empty frame is never
    // used.
    const QImage picture =
        DecodeInDecoder(Write("plain.wmf", MakeWmf(QRect(), 0, records)), DecoderKind::Wmf, MetafileMemoryLimit).Image;
    // Two pixels of slack allow the extent to include or exclude the rectangle's far edges.
    EXPECT_NEAR(picture.width(), 100, 2);
    EXPECT_NEAR(picture.height(), 50, 2);
    EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2), Red);
}

// A 2 x 2 bitmap stored bottom row first: blue, green / red, white on top.
QByteArray TwoByTwoDib() {
    // This is the 40-byte BITMAPINFOHEADER: its own size, width 2, a positive height of 2 (rows
    // stored bottom-up), one plane and 32 bits a pixel. The zero fields leave compression as
    // BI_RGB.
    QByteArray dib(40, '\0');
    qToLittleEndian<std::uint32_t>(40, dib.data());
    qToLittleEndian<std::int32_t>(2, dib.data() + 4);
    qToLittleEndian<std::int32_t>(2, dib.data() + 8);
    qToLittleEndian<std::uint16_t>(1, dib.data() + 12);
    qToLittleEndian<std::uint16_t>(32, dib.data() + 14);
    // Each pixel is laid out as blue, green, red and an unused byte, so as a little-endian value
    // 0x0000ff is blue and 0xff0000 is red; the first two pixels form the bottom row.
    for (const std::uint32_t pixel : {0x0000ffu, 0x00ff00u, 0xff0000u, 0xffffffu})
        dib.append(reinterpret_cast<const char*>(&pixel), 4);
    return dib;
}

TEST_F(MetafileFiles, WmfBitmapIsDrawnTopUpInItsPlace) {
    // SRCCOPY is the 32-bit code 0x00CC0020, stored low word first. After it come the colour
    // usage, then source height 2, width 2 and origin, then destination height 48, width 48 and
    // origin, all last argument first.
    QByteArray stretch = WmfRecord(MetaStretchDib, {0x0020, 0x00CC /* SRCCOPY */, 0 /* DIB_RGB_COLORS */, 2, 2, 0, 0,
                                                    /* source */ 48, 48, 0, 0 /* destination */});
    // WmfRecord sized the record from its eleven parameters only, so once the bitmap is appended
    // the size field is rewritten in words: 6 + 22 + 56 = 84 bytes, which is 42 words.
    stretch += TwoByTwoDib();
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(stretch.size() / 2), stretch.data());
    // The 48 x 48 destination fills the left half of the 96 x 48 picture, and each bitmap pixel
    // becomes a 24 x 24 block. The top row, red then white, lands on y 0 to 23, the bottom row,
    // blue then green, lands below it, and the right half stays white.
    const QImage picture = DecodeInDecoder(Write("bitmap.wmf", MakeWmf(QRect(0, 0, 96, 48), 96, {stretch})),
                                           DecoderKind::Wmf, MetafileMemoryLimit)
                               .Image;
    ASSERT_EQ(picture.size(), QSize(96, 48));
    EXPECT_EQ(picture.pixel(12, 12), Red);
    EXPECT_EQ(picture.pixel(36, 12), White);
    EXPECT_EQ(picture.pixel(12, 36), 0xff0000ffu);
    EXPECT_EQ(picture.pixel(36, 36), 0xff00ff00u);
    EXPECT_EQ(picture.pixel(72, 24), White);
}

// A border fill stops at the anti-aliased outline of a rectangle, on the picture and in its drawing.
TEST_F(MetafileFiles, WmfFloodFillStaysInsideItsBorder) {
    // A hollow brush in slot 0 draws only the outline of the rectangle from (20, 8) to (70, 40).
    // The red solid brush then created in slot 1 is the one the fill uses, starting at (45, 24)
    // inside the rectangle and stopping at black.
    const QList<QByteArray> records{WmfRecord(MetaCreateBrushIndirect, {1 /* BS_NULL */, 0, 0, 0}),
                                    WmfRecord(MetaSelectObject, {0}),
                                    WmfRecord(MetaRectangle, {40, 70, 8, 20}),
                                    WmfRecord(MetaCreateBrushIndirect, {0, 0x00ff, 0, 0}),
                                    WmfRecord(MetaSelectObject, {1}),
                                    WmfRecord(MetaExtFloodFill, {0 /* FLOODFILLBORDER */, 0, 0 /* black */, 24, 45})};
    const LoadedPicture loaded = DecodeInDecoder(Write("flood.wmf", MakeWmf(QRect(0, 0, 96, 48), 96, records)),
                                                 DecoderKind::Wmf, MetafileMemoryLimit);
    ASSERT_TRUE(loaded.Drawing);
    // The returned Drawing is redrawn at the picture's own 96 x 48 size within 30 seconds, so the
    // fill must hold both in the decoded image and in the redraw.
    const QImage drawn =
        DrawingRenderer(*loaded.Drawing, loaded.Image.size()).Render(loaded.Image.rect(), QSize(96, 48), 30s);
    for (const QImage& picture : {loaded.Image, drawn}) {
        EXPECT_EQ(picture.pixel(45, 24), Red);
        // (5, 5) lies above and left of the rectangle, and (90, 45) lies right of and below it; a
        // fill leaking through the outline would reach them.
        EXPECT_EQ(picture.pixel(5, 5), White);
        EXPECT_EQ(picture.pixel(90, 45), White);
    }
}

} // namespace
