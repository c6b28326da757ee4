#include "UMain.h"

#include "PictureFile.h"
#include "Platform.h"
#include "Printer.h"

#include <QCheckBox>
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
                    "*.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.png *.tif *.tiff *.webp *.gif *.svg *.heic *.heif"),
             Filter(TFMain::tr("JPEG Image File"), "*.jpg"), Filter(TFMain::tr("JPEG Image File"), "*.jpeg"),
             Filter(TFMain::tr("Bitmaps"), "*.bmp"), Filter(TFMain::tr("Icons"), "*.ico"),
             Filter(TFMain::tr("Enhanced Metafiles"), "*.emf"), Filter(TFMain::tr("Metafiles"), "*.wmf"),
             Filter(QStringLiteral("PNG"), "*.png"), Filter(QStringLiteral("TIFF"), "*.tif;*.tiff"),
             Filter(QStringLiteral("WebP"), "*.webp"), Filter(QStringLiteral("GIF"), "*.gif"),
             Filter(QStringLiteral("SVG"), "*.svg"), Filter(QStringLiteral("HEIF"), "*.heic;*.heif"),
             Filter(TFMain::tr("Все файлы"), "*")}};
}

} // namespace

void TFMain::BPictClick() {
    const std::optional<QString> file = Application().ExecuteOpenDialog(this, PictureDialogOptions());
    if (file) LoadPicture(*file);
}

void TFMain::LoadPicture(const QString& fileName) {
    StartLoad(fileName, [fileName](std::stop_token stop) {
        return LoadPictureFile(fileName, PictureMemoryLimit(), std::move(stop));
    });
}

void TFMain::StartLoad(const QString& fileName, PictureLoader loader) {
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
        if (picture.Size().width() < 2 || picture.Size().height() < 2) throw PictureError("smaller than 2 x 2 pixels");
        AcceptPicture(std::move(picture), fileName);
    } catch (const std::exception&) {
        ShowError(windowTitle(), tr("Ошибка при загрузке картинки\rили неподдерживаемый формат"), false);
    }
}

void TFMain::AcceptPicture(LoadedPicture picture, const QString& fileName) {
    if (picture.Held)
        State.PictureBitmap->Hold(std::move(picture.Held), std::move(picture.JpegFile));
    else
        State.PictureBitmap->Assign(std::move(picture.Image), std::move(picture.JpegFile), std::move(picture.Drawing));
    State.Markers = {};
    State.PictureWidth() = State.PictureBitmap->Width();
    State.PictureHeight() = State.PictureBitmap->Height();
    LPict->SetPath(fileName);
    LPictSize->setText(tr("Размер: %1 x %2 пикс.").arg(State.PictureWidth()).arg(State.PictureHeight()));
    O->Font.Color = clWindowText;
    O->setEnabled(true);
    try {
        State.AspectWH() = static_cast<long double>(State.PictureWidth()) / State.PictureHeight();
        State.AspectHW() = static_cast<long double>(State.PictureHeight()) / State.PictureWidth();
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
    RefreshPrinterTables();
    O->setFocus();
}

void TFMain::BPrinterClick() {
    if (!Printer().ExecuteSetupDialog(this)) return;
    RefreshPrinterTables();
    if (O->isEnabled()) O->setFocus();
}
