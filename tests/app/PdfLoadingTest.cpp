/*
 * Tests loading PDF pages, and the SVG and bitmap files that share the load path, into the main
 * window. A test platform answers the page and password dialogs and records error boxes. The
 * fixture starts the window and loads a small valid PDF first, and Snapshot then records path,
 * size label and table rows as Before. Load calls LoadPicture and then FinishLoad. Cancelled or
 * failed loads must leave Snapshot equal to Before.
 */
#include "MainWindowFixture.h"
#include "SlowLoader.h"
#include "TestPdfs.h"

#include <QLabel>
#include <QTemporaryDir>

namespace {

// A4 and A3 in points.
constexpr double A4Width = 595.28, A4Height = 841.89, A3Height = 1190.55;

class PdfLoading : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Start();
        Window->LoadPicture(Saved(QtWrittenPdf(QSizeF(60, 40)), QStringLiteral("before.pdf")));
        FinishLoad(*Window);
        // An error box here means the baseline load itself failed, so the test stops before
        // comparing anything with it.
        ASSERT_TRUE(Platform.Desktop.ErrorBoxes.empty());
        Before = Snapshot();
    }

    QString Saved(const QByteArray& pdf, const QString& name = QStringLiteral("page.pdf")) {
        const QString path = Files.filePath(name);
        EXPECT_TRUE(WriteTestFile(path, pdf));
        return path;
    }

    void Load(const QString& path) {
        Window->LoadPicture(path);
        FinishLoad(*Window);
    }

    // What a load changes.
    QStringList Snapshot() const {
        return {Window->LPict->Path(), Window->LPictSize->text(), Window->O->Rows().join(u'\n')};
    }

    QTemporaryDir Files;
    QStringList Before;
};

TEST_F(PdfLoading, SeveralPagesAskWhichOneWithItsSize) {
    const QString path = Saved(HandMadePdf(
        {{{0, 0, A4Width, A4Height}, {}, 0, LinesAndText()}, {{0, 0, A4Height, A3Height}, {}, 0, LinesAndText()}}));
    // Answers the page dialog with index 1, the second, A3-sized page.
    Platform.Desktop.PageAnswer = 1;
    Load(path);
    EXPECT_EQ(Platform.Desktop.PageDialogCalls, 1);
    EXPECT_EQ(Platform.Desktop.LastPageCount, 2);
    EXPECT_EQ(Platform.Desktop.PageSizesShown, QStringList({"21.00 × 29.70 см", "29.70 × 42.00 см"}));
    EXPECT_TRUE(Platform.Desktop.ErrorBoxes.empty());
    EXPECT_EQ(Window->LPict->Path(), path);
    // Pages are rendered at 96 pixels per inch: 841.89 pt / 72 × 96 ≈ 1122.5 → 1123, and 1190.55
    // pt → 1587.4 → 1587.
    EXPECT_EQ(Window->LPictSize->text(), "Размер: 1123 x 1587 пикс.");
    ASSERT_NE(Window->State.PictureBitmap->Drawing(), nullptr);
    EXPECT_EQ(Window->State.PictureBitmap->Drawing()->PageIndex, 1);

    Before = Snapshot();
    // With no page answer the dialog is cancelled, so the second file must leave the first page's
    // state in place.
    Platform.Desktop.PageAnswer.reset();
    Load(Saved(HandMadePdf({{{0, 0, 100, 100}, {}, 0, {}}, {{0, 0, 100, 100}, {}, 0, {}}}), "other.pdf"));
    EXPECT_EQ(Platform.Desktop.PageDialogCalls, 2);
    EXPECT_EQ(Snapshot(), Before) << "Cancel changes nothing";
    EXPECT_TRUE(Platform.Desktop.ErrorBoxes.empty());
}

TEST_F(PdfLoading, OnePageOpensWithoutAsking) {
    Load(Saved(HandMadePdf({{{0, 0, 144, 72}, {}, 0, LinesAndText()}})));
    EXPECT_EQ(Platform.Desktop.PageDialogCalls, 0);
    EXPECT_EQ(Window->LPictSize->text(), "Размер: 192 x 96 пикс.");
}

TEST_F(PdfLoading, APasswordIsAskedAgainUntilItOpensTheDocumentOrTheUserCancels) {
    const QString path = Saved(EncryptedPdf(HandMadePdf({{{0, 0, 144, 72}, {}, 0, LinesAndText()}}), "secret"));
    Platform.Desktop.PasswordAnswers = {QByteArray("wrong"), QByteArray("secret")};
    Load(path);
    // The first ask is plain; the ask after the wrong password is flagged as a repeat.
    EXPECT_EQ(Platform.Desktop.PasswordAsksAgain, (std::vector<bool>{false, true}));
    EXPECT_TRUE(Platform.Desktop.ErrorBoxes.empty());
    EXPECT_EQ(Window->LPict->Path(), path);
    EXPECT_EQ(Window->State.PictureBitmap->Drawing()->Password, "secret");

    Before = Snapshot();
    // With no answers queued, the single password ask is cancelled.
    Platform.Desktop.PasswordAnswers.clear();
    Platform.Desktop.PasswordAsksAgain.clear();
    Load(Saved(EncryptedPdf(HandMadePdf({{{0, 0, 300, 300}, {}, 0, {}}}), "other"), "locked.pdf"));
    EXPECT_EQ(Platform.Desktop.PasswordAsksAgain.size(), 1u);
    EXPECT_EQ(Snapshot(), Before) << "Cancel changes nothing";
    EXPECT_TRUE(Platform.Desktop.ErrorBoxes.empty());
}

TEST_F(PdfLoading, ADamagedDocumentShowsTheErrorBoxAndChangesNothing) {
    const QByteArray good = HandMadePdf({{{0, 0, 144, 72}, {}, 0, LinesAndText()}});
    // A valid header followed by junk, and a good file cut after 25 bytes, must both fail with the
    // same box.
    for (const QByteArray& damaged : {QByteArray("%PDF-1.7\ngarbage"), good.left(25)}) {
        Load(Saved(damaged, "damaged.pdf"));
        ASSERT_EQ(Platform.Desktop.ErrorBoxes.size(), 1u);
        EXPECT_EQ(Platform.Desktop.ErrorBoxes[0].Text, "Ошибка при загрузке картинки\rили неподдерживаемый формат");
        EXPECT_EQ(Snapshot(), Before);
        Platform.Desktop.ErrorBoxes.clear();
    }
}

// The output table opens at the size the author drew, with the rest of the window following as if typed.
TEST_F(PdfLoading, ADrawingOpensAtItsTrueSize) {
    // 841 × 1189 mm converted to points at 72 per inch, so the table's first cells show 84.10 and
    // 118.90 cm.
    Load(Saved(HandMadePdf({{{0, 0, 841 / 25.4 * 72, 1189 / 25.4 * 72}, {}, 0, {}}}), "a0.pdf"));
    EXPECT_EQ(Values(Window->O, 1).mid(0, 1), QStringList{"84.10"});
    EXPECT_EQ(Values(Window->O, 2).mid(0, 1), QStringList{"118.90"});
    // The per-inch resolution is recomputed from the width in dots read back from the table, as a
    // typed width would do.
    EXPECT_EQ(Window->O->GetCell(2, 3), QString::number(RoundInt(3178.0 * 600 / Window->ReadTableInt(11, 3))))
        << "the resolution follows the width";
    EXPECT_GT(Window->GSel->ColCount() - 1, 3) << "the sheets follow";

    QFile svg(Files.filePath("drawing.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4in" height="2in"><rect width="9" height="9"/></svg>)");
    svg.close();
    Load(svg.fileName());
    // Typed in centimetres, which the tables turn into dots at 25.40633 millimetres to the inch.
    EXPECT_EQ(Values(Window->O, 1), (QStringList{"10.16", "4.00", "2399"}));
    // 2 inches is 50.8 mm × 600 / 25.40633 ≈ 1199.7 → 1200 dots, so height and width are not exact
    // halves in dots.
    EXPECT_EQ(Values(Window->O, 2), (QStringList{"5.08", "2.00", "1200"}));

    QImage bitmap(400, 200, QImage::Format_RGB32);
    bitmap.fill(Qt::gray);
    ASSERT_TRUE(bitmap.save(Files.filePath("pixels.png")));
    Load(Files.filePath("pixels.png"));
    EXPECT_EQ(Values(Window->O, 1).value(2), "400") << "a picture of pixels keeps one dot per pixel";
}

// How many pixels of a row lie between 10 % and 90 % of the way from white to black: the width of an edge.
int EdgeRise(const QImage& image, int y) {
    int rising = 0;
    for (int x = 0; x < image.width(); ++x) {
        const int grey = qGray(image.pixel(x, y));
        // 25 and 230 are about 10 % and 90 % of the 0–255 grey range; a pure black or white pixel
        // is not counted.
        rising += grey > 25 && grey < 230 ? 1 : 0;
    }
    return rising;
}

// Enlarged 90 times, a bitmap's grey pixel at an edge fills a third of the magnifier; the drawing keeps it sharp.
TEST_F(PdfLoading, TheMagnifierShowsTheDrawingAtThePrintersDots) {
    // A black triangle below the diagonal from the top-left corner: at 96 pixels per inch the edge runs through pixel
    // corners, and each row has one pixel half covered.
    Load(Saved(HandMadePdf({{{0, 0, 200, 150}, {}, 0, "0 g 0 150 m 150 0 l 0 0 l f"}})));
    ASSERT_NE(Window->State.DrawingView, nullptr);
    Type(1, 1, "100");
    ASSERT_EQ(Window->O->GetCell(1, 3), "3") << "three pixels a centimetre";
    // Integer dots per picture pixel. The magnifier target below adds half a pixel so the point
    // falls inside picture pixel 12, not on its border.
    const int dotsPerPixel = Window->ReadTableInt(11, 3) / Window->State.PictureWidth();
    const int left = Window->ReadTableInt(17, 3), top = Window->ReadTableInt(18, 3);
    // Row 59 of the magnifier shows picture row 13, whose half-covered pixel is the window's second.
    Window->LupaUpdate(left + 12 * dotsPerPixel + dotsPerPixel / 2, top + 12 * dotsPerPixel + dotsPerPixel / 2);
    ASSERT_EQ(Window->State.LupaPicX, 12);
    ASSERT_EQ(Window->State.LupaPicY, 12);
    const QImage drawn = Window->ILupa->Picture().copy();
    // Dropping the drawing view makes the magnifier fall back to enlarging the bitmap, so the same
    // spot can be drawn both ways.
    Window->State.DrawingView.reset();
    Window->LupaUpdate(-1, -1);
    const QImage enlarged = Window->ILupa->Picture().copy();
    // The drawn edge crosses at most three magnifier pixels; the enlarged bitmap's edge spreads
    // over twenty or more.
    EXPECT_LE(EdgeRise(drawn, 59), 3);
    EXPECT_GE(EdgeRise(enlarged, 59), 20);
    EXPECT_EQ(qGray(drawn.pixel(2, 59)), 0) << "black left of the edge";
    EXPECT_EQ(qGray(drawn.pixel(115, 59)), 255) << "white right of it";
}

} // namespace
