#include "AlteredPdf.h"
#include "Bitmap.h"
#include "MetafileTestSupport.h"
#include "PdfDocument.h"
#include "PictureFile.h"
#include "SpoolerOutput.h"
#include "TestPdfs.h"
#include "VectorDrawing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

constexpr double PointsPerCm = 72 / 2.54;

cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// An 8 x 6 inch drawing: thin lines in three directions, a line of text in an embedded font, and a filled
// 10 x 10 cm test square whose corner is half an inch from the page's top-left corner.
QByteArray TestDrawing() {
    QByteArray pdf;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendTo, &pdf, 576, 432);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 0.5);
    for (int i = 0; i < 12; ++i) {
        cairo_move_to(cr, 10 + 47 * i, 5);
        cairo_line_to(cr, 30 + 45 * i, 427);
        cairo_move_to(cr, 5, 12 + 35 * i);
        cairo_line_to(cr, 571, 20 + 34 * i);
    }
    cairo_stroke(cr);
    cairo_rectangle(cr, 36, 36, 10 * PointsPerCm, 10 * PointsPerCm);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 28);
    cairo_move_to(cr, 340, 380);
    cairo_show_text(cr, "Pattern 1:1");
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pdf;
}

struct Alteration {
    const char* Name;
    int Dpi;
    PdfAlteration Change;
};

// A sheet of a poster: the share of the picture and where it lands on the page, in printer dots.
struct Sheet {
    TRect Source;
    TRect Target;
};

// The picture in tiles of `tile` pixels, each on a 3 x 3 inch page, enlarged `scale` times its size at 96 pixels
// per inch, 100 dots from the page's corner; tiles at the right and bottom reach beyond the picture.
std::vector<Sheet> Tiles(QSize picture, int tile, double dotsPerPixel) {
    std::vector<Sheet> sheets;
    const int side = static_cast<int>(std::lround(tile * dotsPerPixel));
    for (int top = 0; top < picture.height(); top += tile)
        for (int left = 0; left < picture.width(); left += tile)
            sheets.push_back({{left, top, left + tile, top + tile}, {100, 100, 100 + side, 100 + side}});
    return sheets;
}

// Prints the sheets of the picture into a PDF file in folder and returns its path.
QString Print(const Bitmap& picture, const std::vector<Sheet>& sheets, int dpi, const QTemporaryDir& folder) {
    const QString path = folder.filePath("poster.pdf");
    PdfDocument document({216, 216, dpi, dpi, 0, 0}, [&path](const QString& pdf, const SendingReport&) {
        QFile::remove(path);
        if (!QFile::copy(pdf, path)) throw PrinterError(QStringLiteral("cannot keep the PDF"));
    });
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (i > 0) document.NewPage();
        document.PageCanvas().CopyRect(sheets[i].Target, picture, sheets[i].Source, TScaleMode::smSmooth);
    }
    document.EndDoc();
    return path;
}

QRect Scaled(const TRect& r, double factor) {
    return QRect(static_cast<int>(std::lround(r.Left * factor)), static_cast<int>(std::lround(r.Top * factor)),
                 static_cast<int>(std::lround(r.Width() * factor)), static_cast<int>(std::lround(r.Height() * factor)));
}

// The printed pages put together at their Target positions, as one picture at the printer's resolution; what a
// page shows beyond the picture must be paper, but for the dot at its edge, which renderers smooth.
QImage Assembled(const QString& poster, const std::vector<Sheet>& sheets, QSize size, int dpi, double dotsPerPixel) {
    QImage whole(size, QImage::Format_RGB32);
    whole.fill(Qt::white);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const QImage page = SpoolerOutput::RenderedPage(poster, static_cast<int>(i) + 1, dpi);
        const QRect target(sheets[i].Target.Left, sheets[i].Target.Top, sheets[i].Target.Width(),
                           sheets[i].Target.Height());
        const QRect share = Scaled(sheets[i].Source, dotsPerPixel);
        const QRect inside = share.intersected(whole.rect());
        const QRect edge = whole.rect().adjusted(-1, -1, 1, 1);
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                const QPoint at = share.topLeft() + QPoint(x, y);
                const QRgb dot = page.pixel(target.topLeft() + QPoint(x, y));
                if (inside.contains(at))
                    whole.setPixel(at, dot);
                else if (!edge.contains(at) && qGray(dot) < 192)
                    ADD_FAILURE() << "page " << i + 1 << " prints beyond the picture at " << x << ", " << y;
            }
    }
    return whole;
}

// Dots of a whose grey differs by more than a quarter of the range from b's, b shifted by (dx, dy).
int Mismatches(const QImage& a, const QImage& b, int dx, int dy) {
    int count = 0;
    for (int y = 2; y < a.height() - 2; ++y)
        for (int x = 2; x < a.width() - 2; ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x + dx, y + dy))) > 64) ++count;
    return count;
}

// The dark runs across and down through a point of the test square, in millimetres at dpi.
std::pair<double, double> SquareSides(const QImage& whole, QPoint inside, int dpi) {
    auto run = [&](QPoint step) {
        int dots = 1;
        for (QPoint p = inside + step; whole.rect().contains(p) && qGray(whole.pixel(p)) < 128; p += step)
            ++dots;
        for (QPoint p = inside - step; whole.rect().contains(p) && qGray(whole.pixel(p)) < 128; p -= step)
            ++dots;
        return dots * 25.4 / dpi;
    };
    return {run({1, 0}), run({0, 1})};
}

class DrawingPrint : public ::testing::Test {
protected:
    QTemporaryDir Folder;

    // A picture of the drawing's page at 96 pixels per inch, as a loader would give it.
    static Bitmap& PictureOf(Bitmap& bitmap, const QByteArray& pdf, QSizeF pageSize, std::string password = {}) {
        auto drawing = std::make_shared<VectorDrawing>();
        drawing->Pdf = pdf;
        drawing->Password = QByteArray::fromStdString(password);
        drawing->PageSize = pageSize;
        QImage pixels((pageSize * 96 / 72).toSize(), QImage::Format_RGB32);
        pixels.fill(Qt::white);
        bitmap.Assign(pixels, {}, drawing);
        return bitmap;
    }
};

// Each sheet's share lands at its Target within a dot, for pages turned, cropped and encrypted: the pages put
// together match the source page drawn by poppler at the same scale, and no shift of one dot matches better.
TEST_F(DrawingPrint, SharesLandAtTheirTargets) {
    const QByteArray drawing = TestDrawing();
    const Alteration alterations[] = {
        {"as drawn", 600, {0, std::nullopt, {}}},
        {"turned right and cropped", 300, {90, QRectF(QPointF(72, 36), QPointF(504, 396)), {}}},
        {"turned left", 300, {270, std::nullopt, {}}},
        {"upside down and encrypted", 300, {180, std::nullopt, "secret"}},
    };
    for (const Alteration& alteration : alterations) {
        SCOPED_TRACE(alteration.Name);
        const QByteArray source = AlteredPdf(drawing, alteration.Change);
        QSizeF shown = alteration.Change.CropBox ? alteration.Change.CropBox->size() : QSizeF(576, 432);
        if (alteration.Change.Rotate % 180 != 0) shown.transpose();
        Bitmap bitmap;
        PictureOf(bitmap, source, shown, alteration.Change.Password);
        const double dotsPerPixel = alteration.Dpi / 96.0;
        const std::vector<Sheet> sheets = Tiles(QSize(bitmap.Width(), bitmap.Height()), 256, dotsPerPixel);
        const QString poster = Print(bitmap, sheets, alteration.Dpi, Folder);

        // The reference is the same page unencrypted, which poppler opens without a password.
        Alteration plain = alteration;
        plain.Change.Password.clear();
        QFile sourceFile(Folder.filePath("source.pdf"));
        ASSERT_TRUE(sourceFile.open(QIODevice::WriteOnly));
        sourceFile.write(AlteredPdf(drawing, plain.Change));
        sourceFile.close();
        const QImage reference = SpoolerOutput::RenderedPage(sourceFile.fileName(), 1, alteration.Dpi);
        ASSERT_FALSE(reference.isNull());
        const QImage whole = Assembled(poster, sheets, reference.size(), alteration.Dpi, dotsPerPixel);
        const int exact = Mismatches(whole, reference, 0, 0);
        for (const QPoint shift : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
            EXPECT_LT(exact * 4, Mismatches(whole, reference, shift.x(), shift.y())) << shift.x() << ", " << shift.y();
        EXPECT_LT(exact, whole.width() * whole.height() / 2000);

        if (alteration.Change.Rotate == 0 && !alteration.Change.CropBox) {
            const int middle = static_cast<int>(alteration.Dpi * (0.5 + 5 / 2.54));
            const auto [width, height] = SquareSides(whole, QPoint(middle, middle), alteration.Dpi);
            EXPECT_NEAR(width, 100.0, 0.2);
            EXPECT_NEAR(height, 100.0, 0.2);
        }
    }
}

// A poster carries the drawing once, as vectors: its font embedded, no image, and a file about the size of the
// drawing's own, however many pages place it.
TEST_F(DrawingPrint, PosterCarriesTheDrawingOnceAsVectors) {
    const QByteArray source = TestDrawing();
    Bitmap bitmap;
    PictureOf(bitmap, source, QSizeF(576, 432));
    const std::vector<Sheet> sheets = Tiles(QSize(bitmap.Width(), bitmap.Height()), 128, 2 * 300 / 96.0);
    ASSERT_EQ(sheets.size(), 30u);
    const QString poster = Print(bitmap, sheets, 300, Folder);

    EXPECT_EQ(SpoolerOutput::PageCount(poster), 30);
    EXPECT_TRUE(SpoolerOutput::Images(poster).empty());
    // The drawing's own font, embedded, and no other: a page without text of its own names no font.
    const QStringList fonts = SpoolerOutput::Run("pdffonts", {poster}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(fonts.size(), 1) << fonts.join(u'\n').toStdString();
    ASSERT_TRUE(fonts[0].contains(QStringLiteral("DejaVuSans"))) << fonts[0].toStdString();
    const QStringList fields = fonts[0].split(u' ', Qt::SkipEmptyParts);
    ASSERT_GE(fields.size(), 8);
    EXPECT_EQ(fields[fields.size() - 5], QStringLiteral("yes")) << fonts[0].toStdString(); // "emb"

    QFile file(poster);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("/Subtype /Form"), 1);
    EXPECT_EQ(bytes.count("/FontFile"), 1);
    EXPECT_LE(bytes.size(), 1.2 * source.size() + 10240 * 30);
}

// A PDF page 200 inches wide, whose bitmap at 96 pixels per inch would take 1.4 GB, loads within 64 MB and prints
// from its vectors: a sheet around the square an inch wide that lies 100 inches from its corner.
TEST_F(DrawingPrint, AHugePdfPagePrintsWithoutItsWholeBitmap) {
    const QString path = Folder.filePath("huge.pdf");
    ASSERT_TRUE(WriteTestFile(path, HandMadePdf({{{0, 0, 14400, 14400}, {}, 0, "0 g 7200 7128 72 72 re f"}})));
    LoadedPicture picture = LoadPictureFile(path, std::int64_t{64} << 20);
    ASSERT_EQ(picture.Size(), QSize(19200, 19200));
    Bitmap bitmap;
    bitmap.Hold(std::move(picture.Held), {}, std::move(picture.Drawing));
    ASSERT_TRUE(bitmap.Drawing());
    // 288 pixels from 9504 on 900 dots at 300 dpi: the square, pixels 9600 to 9696, on dots 400 to 700.
    const QString poster = Print(bitmap, {{{9504, 9504, 9792, 9792}, {100, 100, 1000, 1000}}}, 300, Folder);
    EXPECT_TRUE(SpoolerOutput::Images(poster).empty());
    const QImage page = SpoolerOutput::RenderedPage(poster, 1, 300);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(qGray(page.pixel(550, 550)), 0);
    EXPECT_EQ(qGray(page.pixel(390, 550)), 255);
    EXPECT_EQ(qGray(page.pixel(710, 550)), 255);
}

// A 20 x 15 cm drawing (756 x 567 pixels) with a black 5 cm square whose top-left corner lies 5 cm from the
// drawing's, as SVG, EMF and WMF; none of them outlines the square.
struct SquareDrawing {
    const char* Name;
    QByteArray File;
};

std::vector<SquareDrawing> SquareDrawings() {
    constexpr std::int32_t NullPen = static_cast<std::int32_t>(0x80000008);
    // One device pixel a millimetre: 756 x 567 pixels, the square from the 189th.
    const QByteArray emf = MakeEmf(QRect(0, 0, 75600, 56700), QRect(0, 0, 755, 566),
                                   {EmfRecord(EmrCreateBrushIndirect, {1, 0 /* BS_SOLID */, 0 /* black */, 0}),
                                    EmfRecord(EmrSelectObject, {1}), EmfRecord(EmrSelectObject, {NullPen}),
                                    EmfRecord(EmrRectangle, {189, 189, 378, 378})});
    // In tenths of a millimetre.
    const QByteArray wmf =
        MakeWmf(QRect(0, 0, 2000, 1500), 254,
                {WmfRecord(MetaSetMapMode, {MmAnisotropic}), WmfRecord(MetaSetWindowOrg, {0, 0}),
                 WmfRecord(MetaSetWindowExt, {1500, 2000}),
                 WmfRecord(MetaCreateBrushIndirect, {0 /* BS_SOLID */, 0, 0 /* black */, 0}),
                 WmfRecord(MetaSelectObject, {0}), WmfRecord(MetaCreatePenIndirect, {5 /* PS_NULL */, 0, 0, 0, 0}),
                 WmfRecord(MetaSelectObject, {1}), WmfRecord(MetaRectangle, {1000, 1000, 500, 500})});
    return {{"square.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='20cm' height='15cm'>"
                           "<rect x='5cm' y='5cm' width='5cm' height='5cm' fill='black'/></svg>"},
            {"square.emf", emf},
            {"square.wmf", wmf}};
}

// Where a black edge of a drawing rises from 10 % to 90 % darkness on a sheet of a poster a metre wide, in dots at
// 600 dpi: drawn from the vectors it is as sharp as the printer, and it lies where the picture's pixels have it;
// from the bitmap at 96 pixels per inch it is not sharp.
TEST_F(DrawingPrint, DrawingEdgeIsSharpOnALargePoster) {
    // 20 cm printed 1 m wide: five times its size, 31.25 dots a pixel; the sheet shows the square's left edge.
    const std::vector<Sheet> sheets{{{180, 200, 200, 220}, {100, 100, 725, 725}}};
    const double dotsPerPixel = 31.25;
    for (const SquareDrawing& file : SquareDrawings()) {
        SCOPED_TRACE(file.Name);
        QFile written(Folder.filePath(file.Name));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(file.File);
        written.close();
        LoadedPicture picture = LoadPictureFile(written.fileName());
        ASSERT_TRUE(picture.Drawing);
        ASSERT_EQ(picture.Size(), QSize(756, 567));
        EXPECT_NEAR(picture.Drawing->PageSize.width(), 567, 0.01);
        EXPECT_NEAR(picture.Drawing->PageSize.height(), 425.25, 0.75); // Qt's PDF pages measure whole points
        // The edge in the picture's pixels, to a fraction of a pixel by their darkness, about 189 (5 cm).
        double edge = sheets[0].Source.Right;
        for (int x = sheets[0].Source.Left; x < sheets[0].Source.Right; ++x)
            edge -= (255 - qGray(picture.Image.pixel(x, 210))) / 255.0;
        EXPECT_NEAR(edge, 189, 1);

        struct Route {
            const char* Name;
            bool FromVectors;
        };
        for (const Route route : {Route{"vectors", true}, Route{"bitmap", false}}) {
            SCOPED_TRACE(route.Name);
            Bitmap bitmap;
            bitmap.Assign(picture.Image, {}, route.FromVectors ? picture.Drawing : nullptr);
            const QImage page = SpoolerOutput::RenderedPage(Print(bitmap, sheets, 600, Folder), 1, 600);
            ASSERT_FALSE(page.isNull());
            int tenPercent = -1, half = -1, ninetyPercent = -1;
            for (int x = 100; x < 725 && ninetyPercent < 0; ++x) {
                const int darkness = 255 - qGray(page.pixel(x, 400));
                if (tenPercent < 0 && darkness >= 26) tenPercent = x;
                if (half < 0 && darkness >= 128) half = x;
                if (darkness >= 230) ninetyPercent = x;
            }
            ASSERT_GE(tenPercent, 0);
            ASSERT_GE(ninetyPercent, 0);
            const int rise = ninetyPercent - tenPercent;
            if (route.FromVectors) {
                EXPECT_LE(rise, 2);
                EXPECT_NEAR(half, 100 + (edge - sheets[0].Source.Left) * dotsPerPixel, 3);
            } else {
                EXPECT_GE(rise, 10);
            }
            RecordProperty(std::string(file.Name) + "_rise_" + route.Name, rise);
        }
    }
}

} // namespace
