#include "WmfRenderer.h"

#include "Failure.h"
#include "Picture.h"
#include "WmfCanvas.h"
#include "WmfFile.h"
#include "WmfText.h"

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

    void Play(WmfCanvas& canvas, wmfD_Rect extent) {
        Api->device_data = &canvas;
        const wmf_error_t error = wmf_play(Api, 0, &extent);
        Api->device_data = nullptr;
        if (error != wmf_E_None) ThrowDamaged("the player rejected a record");
    }

private:
    wmfAPI* Api = nullptr;
};

} // namespace

QImage RenderWmf(const QByteArray& file, std::int64_t memoryLimit) {
    WmfFile wmf = ReadWmf(file);
    WmfPlayer player(wmf.Bytes);
    const wmfD_Rect extent = player.Scan();
    // A file without the placeable header has no physical size. Its picture is the extent that the player's
    // scan finds, one device unit per pixel: for the usual such file, in MM_TEXT mapping, one logical unit per
    // pixel, as that mapping means on a screen.
    const QSizeF size = wmf.FrameSize.value_or(QSizeF(extent.BR.x - extent.TL.x, extent.BR.y - extent.TL.y));
    QImage picture = WhitePicture(PictureSize(size.width(), size.height(), memoryLimit), QImage::Format_RGB32);
    const WmfMapping mapping = wmf.FrameSize ? WmfMapping::FillWindow(QSizeF(picture.size()), wmf.DefaultWindow)
                                             : WmfMapping::FromCorner(QPointF(extent.TL.x, extent.TL.y));
    WmfCanvas canvas(picture, mapping);
    player.Play(canvas, extent);
    return picture;
}
