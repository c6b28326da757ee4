#include "HeldJpeg.h"
#include "Bitmap.h"
#include "ImageDifference.h"
#include "JpegDecoder.h"
#include "JpegRestarts.h"
#include "PictureFile.h"
#include "PictureTestSupport.h"

#include <QPainter>
#include <cmath>
#include <cstdio>
#include <jpeglib.h>
#include <random>

namespace {

constexpr std::int64_t NoLimit = std::int64_t{1} << 40;

// A photo: shading that varies like light on objects, hard-edged shapes and a little grain.
QImage Photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            const double light = 0.5 + 0.3 * std::sin(u * 9.1 + v * 2.3) * std::cos(v * 7.7 - u * 1.9);
            const bool shape = std::fmod(u * 7 + v * 3, 1.0) < 0.18 && std::fmod(v * 5, 1.0) > 0.4;
            const int grain = static_cast<int>(random() % 9) - 4;
            auto channel = [&](double level) { return std::clamp(static_cast<int>(255 * level) + grain, 0, 255); };
            line[x] = qRgb(channel(shape ? 0.9 - light / 2 : light), channel(0.6 * light + 0.25 * v),
                           channel(shape ? 0.2 : 0.8 - 0.5 * light));
        }
    }
    return image;
}

// A plain libjpeg decompressor of file, its header read.
struct JpegHeader {
    explicit JpegHeader(const QByteArray& file) {
        Info.err = jpeg_std_error(&Errors);
        jpeg_create_decompress(&Info);
        jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(file.constData()),
                     static_cast<unsigned long>(file.size()));
        jpeg_read_header(&Info, TRUE);
    }
    ~JpegHeader() { jpeg_destroy_decompress(&Info); }

    jpeg_decompress_struct Info{};
    jpeg_error_mgr Errors{};
};

// The file decoded whole by libjpeg at the scale 1 / denominator, as it decodes by default.
QImage WholeDecode(const QByteArray& file, int denominator = 1) {
    JpegHeader header(file);
    jpeg_decompress_struct& info = header.Info;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(denominator);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    QImage image(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return image;
}

JpegRecipe GreyRecipe(const QImage& image) {
    JpegRecipe recipe{.Width = image.width(), .Height = image.height(), .Space = JCS_GRAYSCALE};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            recipe.Samples.push_back(static_cast<std::uint8_t>(qGray(image.pixel(x, y))));
    return recipe;
}

// A grey JPEG of width x height pixels, all 128, written block by block without encoding any pixel: each block is
// a DC difference of 0 (code 00) and an end of block (code 1010) in libjpeg's standard tables.
QByteArray UniformGreyJpeg(int width, int height) {
    QByteArray file =
        EncodeJpeg({.Width = 8, .Height = 8, .Space = JCS_GRAYSCALE, .Samples = std::vector<std::uint8_t>(64, 128)});
    const qsizetype frame = file.indexOf("\xFF\xC0");
    file[frame + 5] = static_cast<char>(height >> 8), file[frame + 6] = static_cast<char>(height);
    file[frame + 7] = static_cast<char>(width >> 8), file[frame + 8] = static_cast<char>(width);
    const qsizetype scan = file.indexOf("\xFF\xDA");
    file.truncate(scan + 2 +
                  (static_cast<unsigned char>(file[scan + 2]) << 8 | static_cast<unsigned char>(file[scan + 3])));
    const std::int64_t blocks = std::int64_t{(width + 7) / 8} * ((height + 7) / 8);
    // Four blocks are 24 bits: 001010 001010 001010 001010.
    QByteArray data;
    data.reserve(static_cast<qsizetype>(blocks / 4 * 3 + 4));
    for (std::int64_t i = 0; i < blocks / 4; ++i)
        data.append("\x28\xA2\x8A", 3);
    const char* rest[] = {"", "\x2B", "\x28\xAF", "\x28\xA2\x8B"}; // the last blocks, padded with ones
    data.append(rest[blocks % 4]);
    return file + data + QByteArray("\xFF\xD9", 2);
}

std::shared_ptr<PixelSource> Held(const QByteArray& file, std::int64_t memoryLimit = NoLimit) {
    LoadedPicture picture = DecodeJpeg(file, memoryLimit);
    EXPECT_TRUE(picture.Held);
    EXPECT_EQ(picture.JpegFile, file);
    return picture.Held;
}

TEST(HeldJpeg, PixelsOfAnyPartEqualThoseOfAWholeDecode) {
    const QImage photo = Photo(1203, 907);
    JpegRecipe fine = RgbJpegRecipe(photo);
    fine.LumaSamplingX = 1;
    fine.LumaSamplingY = 1;
    JpegRecipe restarts = RgbJpegRecipe(photo);
    restarts.RestartRows = 1;
    JpegRecipe greyRestarts = GreyRecipe(photo);
    greyRestarts.RestartRows = 3;
    QByteArray greyInPairs = EncodeJpeg(GreyRecipe(photo));
    greyInPairs[greyInPairs.indexOf("\xFF\xC0") + 11] = 0x22; // one component's data reads the same in any sampling
    const struct {
        const char* Name;
        QByteArray File;
    } files[] = {
        {"4:2:0", EncodeJpeg(RgbJpegRecipe(photo))},
        {"4:4:4", EncodeJpeg(fine)},
        {"grey", EncodeJpeg(GreyRecipe(photo))},
        {"grey in blocks of 2 x 2", greyInPairs},
        {"4:2:0, a restart marker every MCU row", EncodeJpeg(restarts)},
        {"grey, a restart marker every 3 MCU rows", EncodeJpeg(greyRestarts)},
    };
    // In this order, some parts lie inside the part decoded for the one before, some do not.
    const QRect parts[] = {
        {300, 200, 118, 118},
        {310, 205, 118, 118},
        {17, 9, 5, 3},
        {0, 0, 1203, 907},
        {1203 - 50, 400, 50, 90},
        {100, 907 - 37, 77, 37},
        {1203 - 13, 907 - 11, 13, 11},
        {1100, 3, 103, 904},
        {601, 449, 1, 1},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.Name);
        const QImage whole = WholeDecode(file.File);
        const std::shared_ptr<PixelSource> held = Held(file.File);
        EXPECT_EQ(held->Size(), QSize(1203, 907));
        // The reduced copy is that of a whole decode at its scale.
        EXPECT_EQ(held->Reduced(QRect(0, 0, 1203, 907), QSize(1, 1)).Image, WholeDecode(file.File, 2));
        for (const QRect& part : parts) {
            const QImage pixels = held->Pixels(part);
            EXPECT_EQ(pixels.format(), QImage::Format_RGB32);
            EXPECT_EQ(pixels, whole.copy(part))
                << part.x() << ',' << part.y() << ' ' << part.width() << 'x' << part.height();
        }
    }
}

// Points after restart markers, and in a file without them the points that a decode from the top recorded, with the
// Huffman decoder's state there.
TEST(HeldJpeg, PartsFarDownAreDecodedFromThePointAboveThem) {
    JpegRecipe recipe = RgbJpegRecipe(Photo(640, 1024));
    const QByteArray plain = EncodeJpeg(recipe);
    recipe.RestartRows = 1;
    const QByteArray restarts = EncodeJpeg(recipe);
    const struct {
        const char* Name;
        QByteArray File;
        int Rows[3]; // the rows of the points above rows 127, 128 and 1000
    } files[] = {
        // A point every 8 markers (where RST0 comes next), 8 MCU rows of 16 pixels apart.
        {"a restart marker every MCU row", restarts, {0, 128, 896}},
        // A point every MCU row.
        {"no restart markers", plain, {112, 128, 992}},
    };
    for (const auto& [name, file, rows] : files) {
        SCOPED_TRACE(name);
        JpegRestartPoints points(file, JpegHeader(file).Info);
        const QImage whole = WholeDecode(file);
        // A decode from the top at the scale of the reduced copy records points where there are no markers.
        EXPECT_EQ(DecodeJpegPart(file, 8, QRect(0, 0, 80, 128), NoLimit, &points), WholeDecode(file, 8));
        EXPECT_EQ(points.Before(127).Row, rows[0]);
        EXPECT_EQ(points.Before(128).Row, rows[1]);
        EXPECT_EQ(points.Before(1000).Row, rows[2]);

        // The data above the point is not read: with it damaged, the rows below still decode as they did.
        const QRect part(100, 950, 118, 60);
        const JpegRestartPoints::Point entry = points.Before(part.top() - 16);
        QByteArray damaged = file;
        const qsizetype scan = file.indexOf("\xFF\xDA");
        damaged.replace(scan + 20, entry.Offset - scan - 40, QByteArray(entry.Offset - scan - 40, '\x55'));
        EXPECT_EQ(DecodeJpegPart(damaged, 1, part, NoLimit, &points), whole.copy(part));
        auto fromTheTop = [&] {
            try {
                return DecodeJpegPart(damaged, 1, part, NoLimit);
            } catch (const PictureError&) {
                return QImage();
            }
        };
        EXPECT_NE(fromTheTop(), whole.copy(part));
    }
}

// Resuming relies on a mirror of libjpeg-turbo's private decoder state; a library laid out otherwise must not put
// wrong pixels on paper.
TEST(HeldJpeg, HuffmanStatesAreRecordedOnlyWhereResumingThemWasTried) {
    // This machine's libjpeg-turbo resumes as mirrored (the test above needs it too).
    EXPECT_TRUE(HuffmanResumeWorks());
    EXPECT_TRUE(ResumedDecodeMatches());
    // States resumed wrongly: a DC value off by one, the bits read ahead lost.
    void (*const mismatches[])(JpegEntropyState&) = {
        [](JpegEntropyState& state) { ++state.LastDc[0]; },
        [](JpegEntropyState& state) { --state.LastDc[2]; },
        [](JpegEntropyState& state) { state.BitCount = 0; },
    };
    for (auto* mismatch : mismatches)
        EXPECT_FALSE(ResumedDecodeMatches(mismatch));

    // Then nothing is recorded, and a part far down is decoded from the top.
    const QByteArray file = EncodeJpeg(RgbJpegRecipe(Photo(640, 1024)));
    JpegRestartPoints points(file, JpegHeader(file).Info, ResumedDecodeMatches(mismatches[0]));
    EXPECT_EQ(DecodeJpegPart(file, 8, QRect(0, 0, 80, 128), NoLimit, &points), WholeDecode(file, 8));
    EXPECT_EQ(points.Before(1000).Row, 0);
    const QRect part(100, 950, 118, 60);
    EXPECT_EQ(DecodeJpegPart(file, 1, part, NoLimit, &points), WholeDecode(file).copy(part));
}

TEST(HeldJpeg, ReducedPixelsAreThoseOfAScaledDecodeOrFiner) {
    const QByteArray file = EncodeJpeg(RgbJpegRecipe(Photo(2400, 1600)));
    LoadedPicture picture = DecodeJpeg(file, NoLimit);
    auto* held = dynamic_cast<HeldJpeg*>(picture.Held.get());
    ASSERT_NE(held, nullptr);
    // 300 pixels wide and 200 high at 1/8: too low for the preview, so 1/4.
    EXPECT_EQ(held->ReducedDenominator(), 4);
    const QImage quarter = WholeDecode(file, 4);
    const std::int64_t heldAfterLoad = held->HeldBytes();
    EXPECT_EQ(heldAfterLoad, file.size() + quarter.sizeInBytes());

    // A share with enough pixels in the reduced copy is drawn from it, at its scale.
    const ScaledPixels share = held->Reduced({800, 400, 800, 800}, {190, 190});
    EXPECT_EQ(share.Area, QRectF(200, 100, 200, 200));
    EXPECT_EQ(share.Image, quarter);
    EXPECT_EQ(held->HeldBytes(), heldAfterLoad);

    // A smaller one needs the coarsest scale that still gives its target enough pixels, 1/2 here; the next sheet
    // will need it too, so the copy is made again at that scale, being small enough.
    const ScaledPixels small = held->Reduced({1001, 601, 400, 400}, {190, 190});
    const QImage half = WholeDecode(file, 2);
    EXPECT_EQ(small.Area, QRectF(500.5, 300.5, 200, 200));
    EXPECT_EQ(small.Image, half);
    EXPECT_EQ(held->ReducedDenominator(), 2);
    EXPECT_EQ(held->HeldBytes(), file.size() + half.sizeInBytes());

    // 500 x 375 pixels at 1/8 would do for one preview, but a copy at 1/4 as small as this one is made at once.
    const std::shared_ptr<PixelSource> grey = Held(UniformGreyJpeg(4000, 3000));
    EXPECT_EQ(dynamic_cast<HeldJpeg&>(*grey).ReducedDenominator(), 4);
}

TEST(HeldJpeg, LoadedForPrintingOnlyItDecodesNothingUntilPixelsAreAsked) {
    const QByteArray file = EncodeJpeg(RgbJpegRecipe(Photo(2400, 1600)));
    LoadedPicture picture = DecodeJpeg(file, NoLimit, LoadFor::PrintingOnly);
    auto* held = dynamic_cast<HeldJpeg*>(picture.Held.get());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Size(), QSize(2400, 1600));
    EXPECT_EQ(held->HeldBytes(), file.size());
    // The first request makes the copy a load for the window makes.
    const ScaledPixels share = held->Reduced({800, 400, 800, 800}, {190, 190});
    EXPECT_EQ(share.Image, WholeDecode(file, 4));
    EXPECT_EQ(share.Area, QRectF(200, 100, 200, 200));

    // A scan cut short loads with its size; its pixels are missing, not guessed.
    const QByteArray cut = file.left(file.size() / 2);
    EXPECT_THROW(DecodeJpeg(cut, NoLimit), PictureError);
    LoadedPicture cutPicture = DecodeJpeg(cut, NoLimit, LoadFor::PrintingOnly);
    ASSERT_TRUE(cutPicture.Held);
    EXPECT_EQ(cutPicture.Held->Size(), QSize(2400, 1600));
    EXPECT_TRUE(cutPicture.Held->Reduced({0, 0, 2400, 1600}, {300, 200}).Image.isNull());
}

TEST(HeldJpeg, PreviewIsCloseToOneDrawnFromTheWholeDecode) {
    const QByteArray file = EncodeJpeg(RgbJpegRecipe(Photo(3200, 2400)));
    Bitmap whole, held;
    whole.Assign(WholeDecode(file));
    LoadedPicture picture = DecodeJpeg(file, NoLimit);
    held.Hold(picture.Held, picture.JpegFile);
    EXPECT_EQ(held.Rect(), QRect(0, 0, 3200, 2400));
    // The whole picture on one sheet (drawn from the reduced copy), a sheet of 3 x 2 (decoded at 1/4) and one of a
    // poster of 16 sheets across (at full resolution).
    const TRect shares[] = {{0, 0, 3200, 2400}, {1067, 1200, 2134, 2400}, {3000, 2200, 3200, 2400}};
    for (const TRect& share : shares) {
        QImage fromWhole(190, 130, QImage::Format_RGB32), fromHeld(190, 130, QImage::Format_RGB32);
        fromWhole.fill(Qt::white), fromHeld.fill(Qt::white);
        QtCanvas(&fromWhole).CopyRect({0, 0, 190, 130}, whole, share, TScaleMode::smSmooth);
        QtCanvas(&fromHeld).CopyRect({0, 0, 190, 130}, held, share, TScaleMode::smSmooth);
        // A reduction by DCT scaling averages where a smooth reduction from all pixels samples: within 3 levels
        // of 255 on average.
        EXPECT_LT(MeanDifference(fromWhole, fromHeld), 3.0) << share.Left << ',' << share.Top;
    }
}

TEST(HeldJpeg, WhatIsHeldStaysWithinTheMemoryLimit) {
    // 16000 x 16000 grey needs 1 GB as a bitmap; held, the 2 MB file and a 2000 x 2000 reduced copy (16 MB).
    const QByteArray file = UniformGreyJpeg(16000, 16000);
    const std::int64_t limit = 24 << 20;
    LoadedPicture picture = DecodeJpeg(file, limit);
    auto* held = dynamic_cast<HeldJpeg*>(picture.Held.get());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(picture.Size(), QSize(16000, 16000));
    EXPECT_EQ(held->ReducedDenominator(), 8);
    QImage grey(118, 118, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    EXPECT_EQ(held->Pixels({16000 - 118, 16000 - 118, 118, 118}), grey);
    EXPECT_LE(held->HeldBytes(), limit);
    // A part that does not fit beside what is held is not decoded.
    EXPECT_TRUE(held->Pixels({0, 0, 4000, 4000}).isNull());
    EXPECT_LE(held->HeldBytes(), limit);
    // Nor does the reduced copy fit a smaller limit.
    EXPECT_THROW(DecodeJpeg(file, 12 << 20), PictureError);
}

TEST(HeldJpeg, ProgressiveFilesAreDecodedWholeAndKeepTheirFileForPrinting) {
    JpegRecipe recipe = RgbJpegRecipe(Photo(640, 480));
    recipe.Progressive = true;
    const QByteArray file = EncodeJpeg(recipe);
    const LoadedPicture picture = DecodeJpeg(file, NoLimit);
    EXPECT_FALSE(picture.Held);
    EXPECT_EQ(picture.JpegFile, file);
    EXPECT_EQ(picture.Image, WholeDecode(file));
}

} // namespace
