#include "DecoderClient.h"
#include "DrawingRenderer.h"
#include "MetafileTestSupport.h"
#include "PictureFile.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace {

struct CorpusCase {
    const char* File; // below the corpus folder
    int Width;        // 0: the file must be refused
    int Height;
    bool Draws = true; // whether the picture shows anything
};

void PrintTo(const CorpusCase& c, std::ostream* out) {
    *out << c.File;
}

std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info) {
    std::string name = QString::fromLatin1(info.param.File).section('/', -1).toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

QString CorpusPath(const char* file) {
    return QStringLiteral(CORPUS_DIR "/") + QString::fromLatin1(file);
}

DecoderKind KindOf(const char* file) {
    return QString::fromLatin1(file).endsWith(".wmf") ? DecoderKind::Wmf : DecoderKind::Emf;
}

// The mean difference of the grey levels of two images of the same size.
double MeanGreyDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (double(a.width()) * a.height());
}

class MetafileCorpus : public ::testing::TestWithParam<CorpusCase> {};

// The drawing comes beside the picture, covering the same area: drawn from its vectors at a screen's size, it shows
// what the picture shows.
TEST_P(MetafileCorpus, LoadsWithItsDeclaredSizeOrIsRefused) {
    const CorpusCase& c = GetParam();
    if (c.Width == 0) {
        EXPECT_THROW(DecodeInDecoder(CorpusPath(c.File), KindOf(c.File), MetafileMemoryLimit), PictureError);
        return;
    }
    const LoadedPicture loaded = DecodeInDecoder(CorpusPath(c.File), KindOf(c.File), MetafileMemoryLimit);
    const QImage& picture = loaded.Image;
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.size(), QSize(c.Width, c.Height));
    EXPECT_EQ(HasInk(picture), c.Draws);

    ASSERT_TRUE(loaded.Drawing);
    EXPECT_NEAR(loaded.Drawing->PageSize.width(), c.Width * 0.75, 0.5);
    EXPECT_NEAR(loaded.Drawing->PageSize.height(), c.Height * 0.75, 0.5);
    // Compared where fine lines and text no longer tell the two renderers' smoothing apart: at most 48 pixels a side;
    // a smaller picture is all such detail.
    if (std::max(c.Width, c.Height) < 48) return;
    const QSize coarse = picture.size().scaled(QSize(48, 48), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QImage drawn =
        DrawingRenderer(*loaded.Drawing, picture.size()).Render(picture.rect(), coarse * 8, std::chrono::seconds(30));
    ASSERT_FALSE(drawn.isNull());
    const double difference =
        MeanGreyDifference(drawn.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                           picture.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    EXPECT_LE(difference, 12);
    RecordProperty("grey_difference", std::to_string(difference));
}

// Sizes from the headers: the frame (rclFrame, inclusive, in hundredths of a millimetre) at the reference
// device's pixels per millimetre (szlDevice / szlMillimeters), rounded; for the EA files, whose frame lies
// beside their drawing, the bounds (rclBounds, inclusive).
INSTANTIATE_TEST_SUITE_P(
    GoodEmf, MetafileCorpus,
    ::testing::Values(
        CorpusCase{"emf/good/EA-test-file-001.emf", 473, 528}, CorpusCase{"emf/good/EA-test-file-002.emf", 680, 703},
        CorpusCase{"emf/good/EA-test-file-003.emf", 294, 418}, CorpusCase{"emf/good/EA-test-file-004.emf", 859, 593},
        CorpusCase{"emf/good/EA-test-file-005.emf", 584, 898}, CorpusCase{"emf/good/pil-drawing.emf", 1370, 1370},
        CorpusCase{"emf/good/test-000.emf", 491, 211}, CorpusCase{"emf/good/test-005.emf", 563, 422},
        CorpusCase{"emf/good/test-010.emf", 55, 54}, CorpusCase{"emf/good/test-015.emf", 586, 585},
        CorpusCase{"emf/good/test-020.emf", 563, 422}, CorpusCase{"emf/good/test-025.emf", 56, 38},
        // Has no drawing records at all.
        CorpusCase{"emf/good/test-030.emf", 672, 672, false}, CorpusCase{"emf/good/test-035.emf", 563, 422},
        CorpusCase{"emf/good/test-040.emf", 14032, 9921}, CorpusCase{"emf/good/test-045.emf", 14032, 9921},
        CorpusCase{"emf/good/test-050.emf", 563, 422}, CorpusCase{"emf/good/test-055.emf", 660, 413},
        CorpusCase{"emf/good/test-060.emf", 624, 471}, CorpusCase{"emf/good/test-065.emf", 102, 85},
        CorpusCase{"emf/good/test-070.emf", 660, 413}, CorpusCase{"emf/good/test-075.emf", 491, 211},
        CorpusCase{"emf/good/test-080.emf", 624, 471}, CorpusCase{"emf/good/test-085.emf", 660, 413},
        CorpusCase{"emf/good/test-090.emf", 563, 422}, CorpusCase{"emf/good/test-095.emf", 660, 413},
        CorpusCase{"emf/good/test-100.emf", 563, 422}, CorpusCase{"emf/good/test-105.emf", 624, 471},
        CorpusCase{"emf/good/test-110.emf", 563, 422}, CorpusCase{"emf/good/test-115.emf", 563, 422},
        CorpusCase{"emf/good/test-120.emf", 510, 211}, CorpusCase{"emf/good/test-125.emf", 1011, 607},
        CorpusCase{"emf/good/test-130.emf", 564, 423}, CorpusCase{"emf/good/test-135.emf", 563, 422},
        CorpusCase{"emf/good/test-140.emf", 563, 422}, CorpusCase{"emf/good/test-145.emf", 563, 422},
        CorpusCase{"emf/good/test-150.emf", 195, 52}, CorpusCase{"emf/good/test-157.emf", 10200, 13200},
        CorpusCase{"emf/good/test-162.emf", 1801, 2205}, CorpusCase{"emf/good/test-167.emf", 636, 659},
        CorpusCase{"emf/good/test-172.emf", 658, 659}, CorpusCase{"emf/good/test-177.emf", 658, 659},
        CorpusCase{"emf/good/test-182.emf", 33, 9},
        // EMF+ records only: not supported (checked by its message below).
        CorpusCase{"emf/good/test_libuemf_p_ref.emf", 0, 0}, CorpusCase{"emf/good/test_libuemf_ref.emf", 14032, 9921},
        CorpusCase{"emf/good/test_mm_text_ref.emf", 14032, 9921},
        CorpusCase{"emf/good/test_mm_twips_ref.emf", 14032, 9921}),
    CaseName);

// Each damaged file either fails cleanly or, where the damage leaves a drawable file, loads.
INSTANTIATE_TEST_SUITE_P(CorruptedEmf, MetafileCorpus,
                         ::testing::Values(CorpusCase{"emf/corrupted/bad_corrupted_2014-12-02-215338.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-02-215339.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-02-215358.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-02-215400.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-02-215425.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-02-215428.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-07-140817.emf", 660, 413},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-07-160856.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-07-163010.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-07-235709.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-09-002112.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-13-105759.emf", 14032, 9921},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-13-132605.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-13-133727.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2014-12-14-080539.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2016-02-02-210039.emf", 563, 422},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2016-02-02-220639.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2016-02-02-225639.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2017-02-11-230400.emf", 0, 0},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2017-02-12-010400.emf", 510, 211},
                                           CorpusCase{"emf/corrupted/bad_corrupted_2017-05-12-074000.emf", 586, 585}),
                         CaseName);

// Placeable files: the frame of the placeable header at 96 pixels per inch, rounded.
INSTANTIATE_TEST_SUITE_P(
    PlaceableWmf, MetafileCorpus,
    ::testing::Values(CorpusCase{"wmf/2doorvan.wmf", 318, 116}, CorpusCase{"wmf/Eg.wmf", 600, 300},
                      CorpusCase{"wmf/ant.wmf", 211, 137}, CorpusCase{"wmf/arrow01.wmf", 169, 158},
                      CorpusCase{"wmf/fjftest.wmf", 794, 1123}, CorpusCase{"wmf/formula1.wmf", 222, 41},
                      CorpusCase{"wmf/formula3.wmf", 656, 58}, CorpusCase{"wmf/formula4.wmf", 245, 70},
                      CorpusCase{"wmf/pil-drawing.wmf", 110, 110}, CorpusCase{"wmf/sample2.wmf", 300, 129},
                      // libwmf rejects its META_CREATEREGION record.
                      CorpusCase{"wmf/test_libuemf_ref.wmf", 0, 0}),
    CaseName);

TEST(MetafileCorpusMessages, FileWithOnlyEmfPlusDrawingIsReportedAsNotSupported) {
    try {
        DecodeInDecoder(CorpusPath("emf/good/test_libuemf_p_ref.emf"), DecoderKind::Emf, MetafileMemoryLimit);
        FAIL() << "loaded";
    } catch (const PictureError& e) {
        EXPECT_STREQ(e.what(), "the metafile draws only with records that are not supported");
    }
}

// Without a placeable header the picture is the drawing's extent as the player finds it, one unit per pixel.
// These files draw text, so the extent depends a little on the fonts at hand: the ranges hold the lines and
// shapes the files draw (p0000001 draws lines from x 58 to 5346).
TEST(MetafileCorpusNonPlaceable, TakesTheExtentOfTheDrawing) {
    struct Range {
        const char* File;
        QSize Least;
        QSize Most;
    };
    for (const Range& r :
         {Range{"wmf/p0000001.wmf", {5288, 1500}, {5600, 1800}}, Range{"wmf/p0000016.wmf", {8000, 500}, {8300, 620}},
          Range{"wmf/text.wmf", {230, 300}, {400, 450}}}) {
        SCOPED_TRACE(r.File);
        const QImage picture = DecodeInDecoder(CorpusPath(r.File), DecoderKind::Wmf, MetafileMemoryLimit).Image;
        EXPECT_GE(picture.width(), r.Least.width());
        EXPECT_LE(picture.width(), r.Most.width());
        EXPECT_GE(picture.height(), r.Least.height());
        EXPECT_LE(picture.height(), r.Most.height());
        EXPECT_TRUE(HasInk(picture));
    }
}

} // namespace
