/*
 * Turns an SVG file in memory into a bitmap and a one-page PDF of the same drawing, using librsvg
 * and cairo. RenderSvg parses once into an RsvgHandle and works out the pixel size from the
 * document's width, height and viewBox. It checks that size against the memory limit, draws the
 * handle into a white image tile by tile, then draws the same handle again onto a PDF surface. The
 * unique_ptr aliases tie each GLib, librsvg and cairo object to its release function, so every
 * exit, including a thrown PictureError, frees them.
 */
#include "SvgDecoder.h"

#include "PictureImages.h"

#include <QFile>
#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <gio/gio.h>
#include <librsvg/rsvg.h>
#include <memory>
#include <optional>

namespace {

// CSS pixels and PDF points per inch, so one pixel is 0.75 point.
constexpr double PixelsPerInch = 96;
constexpr double PointsPerInch = 72;
// Cairo draws on image surfaces up to this many pixels a side; larger pictures are drawn in tiles.
constexpr int LargestTile = 32767;

// Turns a free function into a unique_ptr deleter, so each alias below releases its object with
// the matching library call.
template <typename T, auto Free> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Handle = std::unique_ptr<RsvgHandle, Deleter<RsvgHandle, g_object_unref>>;
using Stream = std::unique_ptr<GInputStream, Deleter<GInputStream, g_object_unref>>;
using File = std::unique_ptr<GFile, Deleter<GFile, g_object_unref>>;
using Error = std::unique_ptr<GError, Deleter<GError, g_error_free>>;
using CairoSurface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;

// The default flags keep libxml2's limits on entity expansion and nesting; the base file makes librsvg draw only the
// files that lie in the SVG's folder or below it.
Handle ParseSvg(const QByteArray& file, const QString& path) {
    // No destroy function is given, so the stream reads the QByteArray's bytes without owning
    // them, and file must stay alive while the handle parses.
    const Stream stream(g_memory_input_stream_new_from_data(file.constData(), file.size(), nullptr));
    const File base(path.isEmpty() ? nullptr : g_file_new_for_path(QFile::encodeName(path).constData()));
    GError* error = nullptr;
    Handle handle(rsvg_handle_new_from_stream_sync(stream.get(), base.get(), RSVG_HANDLE_FLAGS_NONE, nullptr, &error));
    // Owning the error frees it on both the success and the throw path.
    const Error owner(error);
    if (!handle) throw PictureError("librsvg cannot read the document");
    // This is the resolution librsvg uses for physical units inside the document.
    rsvg_handle_set_dpi(handle.get(), PixelsPerInch);
    return handle;
}

// A length in pixels; nothing when it is relative (%, em, ex) or not positive.
std::optional<double> AbsoluteLength(gboolean given, const RsvgLength& length) {
    if (!given || !std::isfinite(length.length)) return std::nullopt;
    double perUnit = 0;
    // Examples: 2in gives 192 pixels, 10mm gives about 37.8, and 12pt gives 16.
    switch (length.unit) {
    case RSVG_UNIT_PX:
        perUnit = 1;
        break;
    case RSVG_UNIT_IN:
        perUnit = PixelsPerInch;
        break;
    case RSVG_UNIT_CM:
        perUnit = PixelsPerInch / 2.54;
        break;
    case RSVG_UNIT_MM:
        perUnit = PixelsPerInch / 25.4;
        break;
    case RSVG_UNIT_PT:
        perUnit = PixelsPerInch / 72;
        break;
    case RSVG_UNIT_PC:
        perUnit = PixelsPerInch / 6;
        break;
    default:
        return std::nullopt;
    }
    const double pixels = length.length * perUnit;
    // This also rejects a product that overflowed to infinity.
    if (!std::isfinite(pixels) || pixels <= 0) return std::nullopt;
    return pixels;
}

// Missing sides follow the viewBox's proportions, as a browser draws it.
QSizeF PixelSize(RsvgHandle* handle) {
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength widthLength{}, heightLength{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &widthLength, &hasHeight, &heightLength, &hasViewBox,
                                         &viewBox);
    const std::optional<double> width = AbsoluteLength(hasWidth, widthLength);
    const std::optional<double> height = AbsoluteLength(hasHeight, heightLength);
    std::optional<QSizeF> box;
    if (hasViewBox && std::isfinite(viewBox.width) && std::isfinite(viewBox.height) && viewBox.width > 0 &&
        viewBox.height > 0)
        box = QSizeF(viewBox.width, viewBox.height);
    // For example, a width of 200px with a viewBox of 100 by 50 gives 200 by 100.
    if (width && height) return {*width, *height};
    if (width && box) return {*width, *width * box->height() / box->width()};
    if (height && box) return {*height * box->width() / box->height(), *height};
    // With no absolute side, the viewBox's own units are taken as pixels.
    if (box) return *box;
    throw PictureError("the SVG document gives no size");
}

std::int64_t WholePixels(double pixels) {
    // Beyond any memory limit either way; keeps the conversion defined.
    return static_cast<std::int64_t>(std::round(std::min(pixels, 1e12)));
}

// Draws the document stretched over one tile of the image.
void DrawTile(RsvgHandle* handle, QImage& image, QRect tile) {
    // Points cairo at the tile's first pixel inside the image's own memory, with the image's
    // stride, so cairo writes straight into the image and nothing is copied back.
    uchar* origin = image.scanLine(tile.y()) + std::size_t{4} * static_cast<std::size_t>(tile.x());
    const CairoSurface surface(cairo_image_surface_create_for_data(
        origin, CAIRO_FORMAT_ARGB32, tile.width(), tile.height(), static_cast<int>(image.bytesPerLine())));
    const Cairo cairo(cairo_create(surface.get()));
    // Shifting by the tile's origin while giving librsvg the whole image as viewport makes each
    // tile show its own part of one stretched drawing.
    cairo_translate(cairo.get(), -tile.x(), -tile.y());
    const RsvgRectangle viewport{0, 0, double(image.width()), double(image.height())};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(handle, cairo.get(), &viewport, &error);
    const Error owner(error);
    if (!drawn || cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS)
        throw PictureError("librsvg cannot draw the document");
    // Pushes cairo's pending drawing into the image's memory before the surface is destroyed and
    // the image is read.
    cairo_surface_flush(surface.get());
}

// The PDF document as cairo writes it, up to a length.
struct BoundedPdf {
    QByteArray Bytes;
    std::int64_t Limit;
    bool Exceeded = false;
};

// This is cairo's write callback. When a chunk would take the document past Limit, it marks
// Exceeded and returns a write error, which puts the surface into an error state, so later chunks
// are not appended either. The length is widened to 64 bits before the sum, so the comparison
// cannot overflow.
cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
    auto* pdf = static_cast<BoundedPdf*>(closure);
    if (pdf->Bytes.size() + std::int64_t{length} > pdf->Limit) {
        pdf->Exceeded = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    pdf->Bytes.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

void DrawSvgDocument(RsvgHandle* handle, QImage& image) {
    // For example, a 40000-pixel-wide image is drawn as a tile at x 0 that is 32767 wide, then one
    // at x 32767 that is 7233 wide.
    for (int y = 0; y < image.height(); y += LargestTile)
        for (int x = 0; x < image.width(); x += LargestTile)
            DrawTile(handle, image,
                     QRect(x, y, std::min(LargestTile, image.width() - x), std::min(LargestTile, image.height() - y)));
}

QByteArray SvgDocumentAsPdf(RsvgHandle* handle, QSize pixels, std::int64_t memoryLimit) {
    const QSizeF page = SvgPageSize(pixels);
    BoundedPdf pdf{{}, memoryLimit};
    {
        const CairoSurface surface(cairo_pdf_surface_create_for_stream(AppendTo, &pdf, page.width(), page.height()));
        const Cairo cairo(cairo_create(surface.get()));
        // Scales pixels to points, so an 800-pixel width fills a 600-point page.
        cairo_scale(cairo.get(), PointsPerInch / PixelsPerInch, PointsPerInch / PixelsPerInch);
        const RsvgRectangle viewport{0, 0, double(pixels.width()), double(pixels.height())};
        GError* error = nullptr;
        const bool drawn = rsvg_handle_render_document(handle, cairo.get(), &viewport, &error);
        const Error owner(error);
        // A cairo error caused by the limit is not reported as a drawing failure; it is reported
        // below as a memory one.
        if (!drawn || (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS && !pdf.Exceeded))
            throw PictureError("librsvg cannot draw the document");
        // Finishing writes the rest of the PDF through AppendTo, so the limit can also be passed
        // here, which is why Exceeded is checked only afterwards.
        cairo_surface_finish(surface.get());
        if (pdf.Exceeded) throw PictureError("the drawing is larger than the memory limit");
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            throw PictureError("cairo cannot write the document as PDF");
    }
    return pdf.Bytes;
}

QSizeF SvgPageSize(QSize pixels) {
    return QSizeF(pixels) * (PointsPerInch / PixelsPerInch);
}

LoadedPicture RenderSvg(const QByteArray& file, const QString& path, std::int64_t memoryLimit) {
    const Handle handle = ParseSvg(file, path);
    const QSizeF size = PixelSize(handle.get());
    const std::int64_t width = WholePixels(size.width()), height = WholePixels(size.height());
    // This runs before any allocation, so an oversized drawing raises without touching memory.
    CheckPictureSize(width, height, memoryLimit);

    // Drawn over the paper, every pixel stays opaque; cairo's ARGB32 is Qt's premultiplied ARGB32.
    QImage image = NewPictureImage(width, height, QImage::Format_ARGB32_Premultiplied, memoryLimit);
    image.fill(Qt::white);
    DrawSvgDocument(handle.get(), image);
    // Changes only the format tag and converts nothing; this works because every pixel already has
    // alpha 255.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    auto drawing = std::make_shared<VectorDrawing>();
    // The page is sized from the whole-pixel image size rather than the fractional one, so the
    // bitmap and the page cover the same area.
    drawing->Pdf = SvgDocumentAsPdf(handle.get(), image.size(), memoryLimit);
    drawing->PageSize = SvgPageSize(image.size());
    LoadedPicture picture;
    picture.Drawing = std::move(drawing);
    picture.Image = std::move(image);
    return picture;
}
