#include "HeifDecoder.h"

#include "HeifCanvases.h"
#include "PictureImages.h"

#include <algorithm>
#include <libheif/heif.h>
#include <memory>

namespace {

struct HeifRelease {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(const heif_image* image) const { heif_image_release(image); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
template <class T> using HeifPointer = std::unique_ptr<T, HeifRelease>;

// How much larger than the picture a coded one may be a side without counting against the bound.
constexpr std::int64_t CodingBlockPadding = 63;

constexpr std::int64_t BitmapBytesPerPixel = 4;

// A grid or an overlay is built on a canvas of planes at the depth of its images; with the RGB image libheif converts
// it to (as large as the planes would be at full resolution), and then our bitmap, it is what the peak of a load is
// made of. Chroma is counted at full resolution: libheif does not tell whether it is subsampled.
void CheckDerivedCanvas(const HeifCanvas& canvas, const heif_image_handle* handle, std::int64_t memoryLimit) {
    const std::int64_t sampleBytes = heif_image_handle_get_luma_bits_per_pixel(handle) > 8 ? 2 : 1;
    const std::int64_t planes = 3 + (heif_image_handle_has_alpha_channel(handle) ? 1 : 0);
    const std::int64_t bytesPerPixel = planes * sampleBytes + BitmapBytesPerPixel;
    // Held to a fifth more than the bound, which a canvas counted as a bitmap alone is held to.
    CheckPictureSize(canvas.Width, canvas.Height * bytesPerPixel, memoryLimit * 6 / 5 * BitmapBytesPerPixel);
}

void Check(heif_error error) {
    if (error.code != heif_error_Ok) throw PictureError(std::string("libheif: ") + error.message);
}

HeifPointer<heif_image> DecodeRgb(const heif_image_handle* handle, bool alpha) {
    const HeifPointer<heif_decoding_options> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    heif_image* image = nullptr;
    Check(heif_decode_image(handle, &image, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
    return HeifPointer<heif_image>(image);
}

} // namespace

QImage DecodeHeif(const QByteArray& file, std::int64_t memoryLimit) {
    const HeifPointer<heif_context> context(heif_context_alloc());
    Check(heif_context_read_from_memory_without_copy(context.get(), file.constData(), file.size(), nullptr));
    heif_image_handle* primary = nullptr;
    Check(heif_context_get_primary_image_handle(context.get(), &primary));
    const HeifPointer<heif_image_handle> handle(primary);
    CheckPictureSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()),
                     memoryLimit);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.constData());
    for (const HeifCanvas& canvas : HeifCanvases({bytes, static_cast<std::size_t>(file.size())})) {
        const std::int64_t padding = canvas.Coded ? CodingBlockPadding : 0;
        CheckPictureSize(std::max<std::int64_t>(1, canvas.Width - padding),
                         std::max<std::int64_t>(1, canvas.Height - padding), memoryLimit);
        if (!canvas.Coded) CheckDerivedCanvas(canvas, handle.get(), memoryLimit);
    }

    // libheif applies the rotation, mirroring and cropping of the file; its Exif orientation repeats them for
    // readers that know only Exif, so it is not applied again.
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    const HeifPointer<heif_image> decoded = DecodeRgb(handle.get(), alpha);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    if (plane == nullptr) throw PictureError("libheif gave no pixels");

    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    QImage image = NewPictureImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, memoryLimit);
    const int bytesPerPixel = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += bytesPerPixel)
            out[x] = qRgba(in[0], in[1], in[2], alpha ? in[3] : 255);
    }
    return alpha ? FlattenOverWhite(std::move(image)) : image;
}
