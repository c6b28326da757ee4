/*
 * Loads a picture, chosen in the open dialog or given by path, and makes it the window's current
 * picture. LoadPicture first settles, with dialogs on the calling side, which page and password of
 * a PDF to read. StartLoad then hands a decoding closure to a BackgroundLoad, whose completion
 * callback passes the outcome to TakeLoadedPicture. Only a picture at least 2 x 2 pixels reaches
 * AcceptPicture. AcceptPicture replaces the bitmap, clears the markers, sets the proportions,
 * enables the controls and refreshes the printer tables.
 */
#include "UMain.h"

#include "PdfReader.h"
#include "PictureFile.h"
#include "Platform.h"
#include "Printer.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

// A filter of the open dialog: its description and its patterns.
QString Filter(const QString& description, const char* patterns) {
    return description + QStringLiteral(" (") + QLatin1String(patterns) + u')';
}

OpenDialogOptions PictureDialogOptions() {
    return {TFMain::tr("Открыть картинку"),
            QStringLiteral("jpg"),
            {Filter(TFMain::tr("Все поддерживаемые"),
                    "*.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.png *.tif *.tiff *.webp *.gif *.svg *.heic *.heif *.pdf"),
             Filter(TFMain::tr("JPEG Image File"), "*.jpg"), Filter(TFMain::tr("JPEG Image File"), "*.jpeg"),
             Filter(TFMain::tr("Bitmaps"), "*.bmp"), Filter(TFMain::tr("Icons"), "*.ico"),
             Filter(TFMain::tr("Enhanced Metafiles"), "*.emf"), Filter(TFMain::tr("Metafiles"), "*.wmf"),
             Filter(QStringLiteral("PNG"), "*.png"), Filter(QStringLiteral("TIFF"), "*.tif;*.tiff"),
             Filter(QStringLiteral("WebP"), "*.webp"), Filter(QStringLiteral("GIF"), "*.gif"),
             Filter(QStringLiteral("SVG"), "*.svg"), Filter(QStringLiteral("HEIF"), "*.heic;*.heif"),
             Filter(QStringLiteral("PDF"), "*.pdf"), Filter(TFMain::tr("Все файлы"), "*")}};
}

// There are 72 points and 2.54 centimetres to the inch, so 72 points are 2.54 cm.
constexpr double CentimetresPerPoint = 2.54 / 72;

// A length in points as centimetres with four decimals, as a user could type it.
QString CentimetresOf(double points) {
    return QString::number(points * CentimetresPerPoint, 'f', 4);
}

} // namespace

void TFMain::BPictClick() {
    const std::optional<QString> file = Application().ExecuteOpenDialog(this, PictureDialogOptions());
    if (file) LoadPicture(*file);
}

void TFMain::LoadPicture(const QString& fileName) {
    // The page is chosen before the load: its dialogs belong to the window, and reading a document's pages is quick.
    std::optional<PageChoice> page;
    try {
        page = ChoosePage(fileName);
    } catch (const std::exception&) {
        ShowLoadError();
        return;
    }
    if (!page) return;
    // A window that draws no previews, like the command-line run, asks for a load that is fit only
    // for printing.
    const LoadFor purpose = DrawsPreviews ? LoadFor::Showing : LoadFor::PrintingOnly;
    // The closure captures the name, page and purpose by value and receives its stop token from
    // the background load, so it refers to nothing of this call.
    StartLoad(fileName, [fileName, page = *page, purpose](std::stop_token stop) {
        return LoadPictureFile(fileName, page, PictureMemoryLimit(), std::move(stop), purpose);
    });
}

void TFMain::StartLoad(const QString& fileName, PictureLoader loader) {
    // Any earlier load is reset and its progress put away first, so Loading holds at most the
    // newest load.
    CancelLoad();
    Loading = std::make_unique<BackgroundLoad>(std::move(loader), this, [this, fileName](LoadOutcome outcome) {
        // Nothing is left to give up: this only puts the progress away.
        CancelLoad();
        TakeLoadedPicture(fileName, std::move(outcome));
    });
    // A quick load shows nothing; a slow one says so.
    LoadProgressDelay.start();
}

void TFMain::CancelLoad() {
    Loading.reset();
    LoadProgressDelay.stop();
    LoadShown = false;
    ShowActivity();
}

void TFMain::TakeLoadedPicture(const QString& fileName, LoadOutcome outcome) {
    try {
        // The picture is decoded apart and taken over only when it is whole: a failure changes nothing.
        LoadedPicture picture = outcome.Take();
        // Under 2 pixels on either side counts as a failed load and keeps the old picture.
        if (picture.Size().width() < 2 || picture.Size().height() < 2) throw PictureError("smaller than 2 x 2 pixels");
        AcceptPicture(std::move(picture), fileName);
    } catch (const std::exception&) {
        ShowLoadError();
    }
}

void TFMain::ShowLoadError() {
    ShowError(windowTitle(), tr("Ошибка при загрузке картинки\rили неподдерживаемый формат"), false);
}

std::optional<PageChoice> TFMain::ChoosePage(const QString& fileName) {
    // Other files need no password and no page, so the default choice goes straight to loading.
    if (!IsPdfFileName(fileName)) return PageChoice{};
    const QByteArray bytes = ReadPictureBytes(fileName, PictureMemoryLimit());
    PageChoice choice;
    std::unique_ptr<PdfReader> reader;
    // The first attempt uses the choice's default password. Each PdfPasswordError asks for one,
    // with again true once a password has been refused. Cancelling the dialog gives up the load.
    for (bool again = false; !reader; again = true) {
        try {
            reader = std::make_unique<PdfReader>(bytes, choice.Password);
        } catch (const PdfPasswordError&) {
            const std::optional<QByteArray> password =
                Application().ExecutePasswordDialog(this, QFileInfo(fileName).fileName(), again);
            if (!password) return std::nullopt;
            choice.Password = *password;
        }
    }
    // A one-page document keeps the default page and shows no dialog.
    if (reader->PageCount() == 1) return choice;
    // The modal page dialog calls this label function while reader is alive. A 595 x 842 point
    // page reads "20.99 × 29.70 см", and a page whose size cannot be read is listed as damaged.
    const std::optional<int> index = Application().ExecutePageDialog(this, reader->PageCount(), [&](int i) {
        try {
            const QSizeF size = reader->PageSize(i);
            return tr("%1 × %2 см")
                .arg(QString::number(size.width() * CentimetresPerPoint, 'f', 2),
                     QString::number(size.height() * CentimetresPerPoint, 'f', 2));
        } catch (const PictureError&) {
            return tr("страница повреждена");
        }
    });
    if (!index) return std::nullopt;
    choice.PageIndex = *index;
    return choice;
}

void TFMain::AcceptPicture(LoadedPicture picture, const QString& fileName) {
    // When Held is set the bitmap takes it through Hold, otherwise it takes Image through Assign.
    // Both calls also hand over the JPEG file, the drawing and the PNG file.
    if (picture.Held)
        State.PictureBitmap->Hold(std::move(picture.Held), std::move(picture.JpegFile), std::move(picture.Drawing),
                                  std::move(picture.PngFile));
    else
        State.PictureBitmap->Assign(std::move(picture.Image), std::move(picture.JpegFile), std::move(picture.Drawing),
                                    std::move(picture.PngFile));
    // The markers go back to pixel (0, 0), since they were placed on the previous picture.
    State.Markers = {};
    State.PictureWidth() = State.PictureBitmap->Width();
    State.PictureHeight() = State.PictureBitmap->Height();
    State.TrueSize = picture.TrueSize;
    State.DrawingView.reset();
    // A drawing that cannot be shown from its vectors is shown from its bitmap.
    if (const std::shared_ptr<const VectorDrawing>& drawing = State.PictureBitmap->Drawing()) {
        try {
            State.DrawingView = std::make_unique<DrawingRenderer>(*drawing, State.PictureBitmap->Rect().size());
        } catch (const PictureError&) {
        }
    }
    LPict->SetPath(fileName);
    LPictSize->setText(tr("Размер: %1 x %2 пикс.").arg(State.PictureWidth()).arg(State.PictureHeight()));
    O->Font.Color = clWindowText;
    O->setEnabled(true);
    try {
        // A drawing's proportions are those of its size, which its bitmap's whole pixels only come near.
        const long double width = State.TrueSize.isEmpty() ? State.PictureWidth() : State.TrueSize.width();
        const long double height = State.TrueSize.isEmpty() ? State.PictureHeight() : State.TrueSize.height();
        State.AspectWH() = width / height;
        State.AspectHW() = height / width;
        LPictRat->setText(
            tr("Соотношение сторон: %1 / %2")
                .arg(FormatHundredths(false, State.AspectWH()), FormatHundredths(false, State.AspectHW())));
        CBProp->setChecked(true);
        CBProp->setEnabled(true);
    } catch (const InvalidOperation&) {
        CBProp->setChecked(false);
        CBProp->setEnabled(false);
    }
    LRes->setEnabled(true);
    GSel->setEnabled(true);
    BPre->setEnabled(true);
    BPrint->setEnabled(true);
    // The tables are refreshed before a drawing's width is typed, so that width is converted for
    // the current printer.
    RefreshPrinterTables();
    // A drawing is printed at the size it was drawn, as if that width were typed.
    if (!State.TrueSize.isEmpty()) {
        QString width = CentimetresOf(State.TrueSize.width());
        // With the box ticked above, the height follows from AspectHW; a drawing 72 points wide
        // types 2.5400 cm into row 1.
        OSetValue(O, 1, 1, width);
    }
    O->setFocus();
}

void TFMain::BPrinterClick() {
    // A cancelled printer dialog changes nothing, and focus goes to the table only when a loaded
    // picture has enabled it.
    if (!Printer().ExecuteSetupDialog(this)) return;
    RefreshPrinterTables();
    if (O->isEnabled()) O->setFocus();
}
