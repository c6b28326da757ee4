#include "WmfRenderer.h"

#include "Failure.h"
#include "Picture.h"
#include "WmfCanvas.h"
#include "WmfFile.h"
#include "WmfText.h"

#include <QIODevice>
#include <QPageSize>
#include <QPdfWriter>
#include <new>

namespace {

// Called by wmf_lite_create to set up the device layer; the player frees what it allocates itself.
void InstallDevice(wmfAPI* api) {
    auto* functions = static_cast<wmfFunctionReference*>(wmf_malloc(api, sizeof(wmfFunctionReference)));
    if (functions == nullptr) return;
    *functions = WmfCanvas::Functions;
    api->function_reference = functions;
}

void IgnoreFontMapping(wmfAPI*, wmfFont*) {}

// libwmf's lite player over a file in memory, which must outlive it.
class WmfPlayer {
public:
    explicit WmfPlayer(QByteArray& file) {
        wmfAPI_Options options{};
        options.function = InstallDevice;
        if (wmf_lite_create(&Api, WMF_OPT_FUNCTION, &options) != wmf_E_None || Api->function_reference == nullptr)
            throw std::bad_alloc();
        // The lite player measures text through font data that its user provides.
        auto* fonts = static_cast<wmfFontData*>(wmf_calloc(Api, 1, sizeof(wmfFontData)));
        if (fonts == nullptr) throw std::bad_alloc();
        fonts->map = IgnoreFontMapping;
        fonts->stringwidth = TextWidth;
        Api->font_data = fonts;
        if (wmf_mem_open(Api, reinterpret_cast<unsigned char*>(file.data()), file.size()) != wmf_E_None)
            ThrowDamaged("the player cannot open the file");
    }
    WmfPlayer(const WmfPlayer&) = delete;
    WmfPlayer& operator=(const WmfPlayer&) = delete;
    ~WmfPlayer() {
        if (Api != nullptr) wmf_lite_destroy(Api);
    }

    // The extent of the drawing in the player's device units.
    wmfD_Rect Scan() {
        wmfD_Rect extent{};
        if (wmf_scan(Api, 0, &extent) != wmf_E_None) ThrowDamaged("the player rejected a record");
        return extent;
    }

    void Play(const WmfCanvases& canvases, wmfD_Rect extent) {
        Api->device_data = const_cast<WmfCanvases*>(&canvases);
        const wmf_error_t error = wmf_play(Api, 0, &extent);
        Api->device_data = nullptr;
        if (error != wmf_E_None) ThrowDamaged("the player rejected a record");
    }

private:
    wmfAPI* Api = nullptr;
};

// Where a PDF document is written, up to a length.
class BoundedBuffer : public QIODevice {
public:
    explicit BoundedBuffer(std::int64_t limit) : Limit(limit) { open(QIODevice::WriteOnly); }

    bool isSequential() const override { return true; }

    QByteArray Bytes;
    bool Exceeded = false;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (Bytes.size() + length > Limit) {
            Exceeded = true;
            return -1;
        }
        Bytes.append(data, length);
        return length;
    }

private:
    std::int64_t Limit;
};

// A one-page PDF document that covers a picture at 96 pixels per inch. Qt gives pages whole points; the page's
// device stretches the picture over all of it, so the page still covers exactly the picture's area.
class PdfPage {
public:
    PdfPage(QSize picture, std::int64_t memoryLimit) : Buffer(memoryLimit), Writer(&Buffer) {
        // Device units of a hundredth of a point, so that the device's size is the page's exactly.
        Writer.setResolution(7200);
        Writer.setPageMargins({});
        Writer.setPageSize(QPageSize(QSizeF(picture) * 0.75, QPageSize::Point, {}, QPageSize::ExactMatch));
    }

    QPaintDevice& Device() { return Writer; }
    QSizeF Size() const { return Writer.pageLayout().fullRectPoints().size(); }

    // The document, once every painter on the page has ended.
    QByteArray Document() {
        if (Buffer.Exceeded) throw MetafileFailure(DecoderProtocol::TooLarge, "the drawing exceeds the memory limit");
        return Buffer.Bytes;
    }

private:
    BoundedBuffer Buffer;
    QPdfWriter Writer;
};

} // namespace

MetafileDrawing RenderWmf(const QByteArray& file, std::int64_t memoryLimit) {
    WmfFile wmf = ReadWmf(file);
    WmfPlayer player(wmf.Bytes);
    const wmfD_Rect extent = player.Scan();
    // A file without the placeable header has no physical size. Its picture is the extent that the player's
    // scan finds, one device unit per pixel: for the usual such file, in MM_TEXT mapping, one logical unit per
    // pixel, as that mapping means on a screen.
    const QSizeF size = wmf.FrameSize.value_or(QSizeF(extent.BR.x - extent.TL.x, extent.BR.y - extent.TL.y));
    MetafileDrawing drawing{
        WhitePicture(PictureSize(size.width(), size.height(), memoryLimit), QImage::Format_RGB32), {}, {}};
    const WmfMapping mapping = wmf.FrameSize ? WmfMapping::FillWindow(QSizeF(drawing.Picture.size()), wmf.DefaultWindow)
                                             : WmfMapping::FromCorner(QPointF(extent.TL.x, extent.TL.y));
    PdfPage page(drawing.Picture.size(), memoryLimit);
    {
        WmfCanvas onPage(page.Device(), drawing.Picture, mapping);
        WmfCanvas onPicture(drawing.Picture, mapping);
        player.Play({&onPage, &onPicture}, extent);
    }
    drawing.Pdf = page.Document();
    drawing.PageSize = page.Size();
    return drawing;
}
