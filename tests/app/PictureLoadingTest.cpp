/*
 * Tests loading raster pictures and metafiles through the window's picture button, with the test
 * platform answering the open dialog and recording error boxes. The tests check what a good load
 * shows, and that a JPEG kept as its file shows what its whole decode shows. They also check that
 * failed or cancelled loads leave the window unchanged, and that a printer change before any
 * picture keeps the unknown sizes. Load sets OpenDialogAnswer, clicks BPict and calls FinishLoad;
 * Generated writes a plain BMP of a given size into the temporary directory.
 */
#include "ImageDifference.h"
#include "MainWindowFixture.h"
#include "SlowLoader.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>

namespace {

class PictureLoading : public MainWindowTest {
protected:
    // Saves a generated picture and loads it through the window's open dialog.
    void Load(const QString& path) {
        Platform.Desktop.OpenDialogAnswer = path;
        Window->BPictClick();
        FinishLoad(*Window);
    }

    QString Generated(int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = Files.filePath(QStringLiteral("%1x%2.bmp").arg(width).arg(height));
        picture.save(path, "BMP");
        return path;
    }

    QTemporaryDir Files;
};

// Root of the sample picture files read by these tests.
const QString Corpus = QStringLiteral(CORPUS_DIR);

TEST_F(PictureLoading, EveryFormatLoadsIntoTheWindow) {
    Start();
    const struct {
        QString File;
        QString Size;
    } files[] = {
        {Corpus + "/jpeg/testorig.jpg", "Размер: 227 x 149 пикс."},
        {Corpus + "/bmp/g/rgb24.bmp", "Размер: 127 x 64 пикс."},
        {Corpus + "/ico/hopper_256x256.ico", "Размер: 256 x 256 пикс."},
        {Corpus + "/emf/good/pil-drawing.emf", ""},
        {Corpus + "/wmf/pil-drawing.wmf", ""},
    };
    for (const auto& f : files) {
        Load(f.File);
        EXPECT_TRUE(Platform.Desktop.ErrorBoxes.empty()) << f.File.toStdString();
        EXPECT_EQ(Window->LPict->Path(), f.File);
        // An empty Size skips only the label check; every file still has its widths compared.
        if (!f.Size.isEmpty()) {
            EXPECT_EQ(Window->LPictSize->text(), f.Size);
        }
        EXPECT_EQ(Window->State.PictureWidth(), Window->State.PictureBitmap->Width());
        EXPECT_GT(Window->State.PictureWidth(), 1) << f.File.toStdString();
    }
}

TEST_F(PictureLoading, ALoadShowsSizeAndRatiosAndResetsTheTables) {
    Start();
    Platform.Desktop.OpenDialogAnswer.reset();
    Load(Generated(1600, 1200));
    EXPECT_EQ(Platform.Desktop.LastOpenDialog.Title, "Открыть картинку");
    EXPECT_EQ(Platform.Desktop.LastOpenDialog.DefaultSuffix, "jpg");
    EXPECT_EQ(Platform.Desktop.LastOpenDialog.Filters,
              QStringList({"Все поддерживаемые (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.png *.tif *.tiff *.webp *.gif "
                           "*.svg *.heic *.heif *.pdf)",
                           "JPEG Image File (*.jpg)", "JPEG Image File (*.jpeg)", "Bitmaps (*.bmp)", "Icons (*.ico)",
                           "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)", "PNG (*.png)", "TIFF (*.tif;*.tiff)",
                           "WebP (*.webp)", "GIF (*.gif)", "SVG (*.svg)", "HEIF (*.heic;*.heif)", "PDF (*.pdf)",
                           "Все файлы (*)"}));
    EXPECT_EQ(Window->LPictSize->text(), "Размер: 1600 x 1200 пикс.");
    // 1600 / 1200 ≈ 1.33 and 1200 / 1600 = 0.75.
    EXPECT_EQ(Window->LPictRat->text(), "Соотношение сторон: 1.33 / 0.75");
    // One dot per pixel on the 600-dpi printer: 1600 dots are 2.67 inches, and 6.78 cm at 25.40633
    // mm per inch.
    EXPECT_EQ(Values(Window->O, 1), (QStringList{"6.78", "2.67", "1600"}));
    for (QWidget* control : std::initializer_list<QWidget*>{Window->O, Window->CBProp, Window->LRes, Window->GSel,
                                                            Window->BPre, Window->BPrint})
        EXPECT_TRUE(control->isEnabled());
    EXPECT_TRUE(Window->CBProp->isChecked());

    Load(Generated(4000, 10));
    // 4000 / 10 gives 400.00, and the second ratio is left blank.
    EXPECT_EQ(Window->LPictRat->text(), "Соотношение сторон: 400.00 / ");
}

TEST_F(PictureLoading, AJpegHeldAsItsFileShowsWhatItsWholeDecodeShows) {
    Start();
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x / 3 + y) % 256, (x * y / 97) % 256, (x + 2 * y) / 11 % 256));
    const QString path = Files.filePath("photo.jpg");
    ASSERT_TRUE(photo.save(path, "JPG", 90));
    const LoadedPicture loaded = LoadPictureFile(path);
    ASSERT_TRUE(loaded.Held);
    // The reference: every pixel of the held JPEG decoded at full size.
    const QImage whole = loaded.Held->Pixels(QRect(0, 0, 1600, 1200));

    // What the window shows: texts, tables, the preview and the magnifier at two places (at the paper's corner and
    // at the picture's bottom right).
    auto shown = [&] {
        QStringList texts{Window->LPictSize->text(), Window->LPictRat->text(), Window->LRes->text()};
        texts += Values(Window->O, 1) + Values(Window->O, 2);
        std::vector<QImage> images{Window->PreIm->Picture(), Window->ILupa->Picture()};
        Window->LupaUpdate(1500, 1100);
        images.push_back(Window->ILupa->Picture());
        return std::pair(texts, images);
    };
    Load(path);
    ASSERT_TRUE(Platform.Desktop.ErrorBoxes.empty());
    // An empty Image shows the window kept the JPEG as its file rather than as a full decode.
    EXPECT_TRUE(Window->State.PictureBitmap->Image().isNull());
    // The picture no longer needs its file on disk: cut there, it still shows whole.
    ASSERT_TRUE(QFile::resize(path, 100));
    EXPECT_EQ(Window->State.PictureWidth(), 1600);
    EXPECT_EQ(Window->State.PictureHeight(), 1200);
    const auto [heldTexts, heldImages] = shown();
    EXPECT_EQ(heldTexts[0], "Размер: 1600 x 1200 пикс.");

    // The same pixels given fully decoded, so the two ways of holding the picture can be compared
    // on identical screens.
    Window->AcceptPicture({whole, {}}, path);
    RunQueue();
    const auto [wholeTexts, wholeImages] = shown();
    EXPECT_EQ(heldTexts, wholeTexts);
    // The preview is drawn from a copy reduced by DCT scaling; the magnifier from the file's own pixels.
    EXPECT_LT(MeanDifference(heldImages[0], wholeImages[0]), 4.0);
    // Both magnifier positions must match exactly, since the magnifier reads the file's own
    // pixels.
    EXPECT_EQ(heldImages[1], wholeImages[1]);
    EXPECT_EQ(heldImages[2], wholeImages[2]);
}

TEST_F(PictureLoading, AFailedLoadShowsTheErrorAndChangesNothing) {
    Start();
    Load(Generated(1600, 1200));
    // Markers are set so that any failed load resetting them would be seen at the end.
    Window->State.Markers = {MarkerPoint{5, 6}, MarkerPoint{7, 8}};
    const QStringList rows = Window->O->Rows();
    const QString size = Window->LPictSize->text();
    // One file of every kind of damage the loaders refuse (the loader tests hold the full tables).
    auto copied = [&](const QString& corpusFile, const QString& name) {
        QFile::copy(Corpus + corpusFile, Files.filePath(name));
        return Files.filePath(name);
    };
    auto written = [&](const QString& name, const QByteArray& bytes) {
        QFile file(Files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // A directory named like a JPEG must fail like any unreadable file.
    QDir(Files.path()).mkdir("folder.jpg");
    // The list also holds a one-pixel-wide bitmap, files whose content does not match their
    // extension, an empty file, a bare header, and paths that do not exist.
    const QStringList badFiles{Generated(1, 500),
                               Corpus + "/jpeg/trunc.jpg",
                               Corpus + "/jpeg/truncated_jpeg.jpg",
                               Corpus + "/bmp/b/reallybig.bmp",
                               Corpus + "/bmp/b/shortfile.bmp",
                               Corpus + "/ico/decompression_bomb.ico",
                               Corpus + "/emf/corrupted/bad_corrupted_2014-12-02-215338.emf",
                               Corpus + "/wmf/test_libuemf_ref.wmf",
                               copied("/jpeg/testorig.jpg", "jpeg.bmp"),
                               copied("/bmp/g/rgb24.bmp", "bitmap.jpg"),
                               written("empty.jpg", {}),
                               written("header-only.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4)),
                               Files.filePath("folder.jpg"),
                               Files.filePath("missing.jpg"),
                               Files.filePath("picture.txt")};
    for (const QString& bad : badFiles) {
        Load(bad);
        // Exactly one error box per bad file, cleared after each, so one refusal cannot hide
        // behind another.
        ASSERT_EQ(Platform.Desktop.ErrorBoxes.size(), 1u) << bad.toStdString();
        EXPECT_EQ(Platform.Desktop.ErrorBoxes[0].Text, "Ошибка при загрузке картинки\rили неподдерживаемый формат");
        EXPECT_EQ(Platform.Desktop.ErrorBoxes[0].Caption, Window->windowTitle());
        Platform.Desktop.ErrorBoxes.clear();
    }
    // After every refusal, the earlier 1600-pixel picture, its markers, its size label and the
    // table rows are all still in place.
    EXPECT_EQ(Window->State.PictureWidth(), 1600);
    EXPECT_EQ(Window->State.PictureBitmap->Width(), 1600);
    EXPECT_EQ(Window->State.Markers[1].y, 8);
    EXPECT_EQ(Window->LPictSize->text(), size);
    EXPECT_EQ(Window->O->Rows(), rows);
}

TEST_F(PictureLoading, CancellingEitherDialogChangesNothing) {
    Start();
    const QStringList rows = Window->O->Rows();
    Platform.Desktop.OpenDialogAnswer.reset();
    // The open dialog is cancelled and the printer setup dialog is left at the platform's default
    // answer. The table, the "?" picture label and the disabled table must stay as Start left
    // them.
    Window->BPictClick();
    Window->BPrinterClick();
    RunQueue();
    EXPECT_EQ(Platform.Printer.SetupDialogCalls, 1);
    EXPECT_EQ(Window->O->Rows(), rows);
    EXPECT_EQ(Window->LPict->text(), "?");
    EXPECT_FALSE(Window->O->isEnabled());
}

TEST_F(PictureLoading, ANewPrinterBeforeAnyPictureKeepsTheUnknownSize) {
    Start();
    // Focus is placed elsewhere, so the last check shows that the printer change does not move
    // focus into the table.
    Window->BExit->setFocus();
    Platform.Printer.SetupDialog = [](TestPrinter& printer) {
        // The dialog reports a 300-dpi printer; the label is expected to show only "Other",
        // without the port text.
        printer.List = {"Other on USB1"};
        printer.Caps.LogPixelsX = printer.Caps.LogPixelsY = 300;
        return true;
    };
    Window->BPrinterClick();
    RunQueue();
    EXPECT_EQ(Window->LPrint->text(), "Other");
    // Without a picture the size cells stay "?", while the new printer's 300 shows up in G.
    EXPECT_EQ(Values(Window->O, 1), (QStringList{"?", "?", "?"}));
    EXPECT_EQ(Window->G->GetCell(2, 7), "300");
    EXPECT_FALSE(Window->O->hasFocus());
}

} // namespace
