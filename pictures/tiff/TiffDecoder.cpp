/*
 * Decodes a TIFF held in memory by giving libtiff read, seek and size callbacks over a byte view,
 * with writing refused and closing a no-op. Errors are collected per file in TiffSource, not
 * through the process-wide handlers. DecodeTiff opens the file with a single-allocation bound
 * derived from the memory limit and checks the picture size. It then reads the pixels either
 * through the full-precision reader or through libtiff's RGBA reader, and finally turns the
 * picture by its orientation tag. Any error libtiff recorded during the read fails the whole
 * decode, even when the read itself produced an image.
 */
#include "TiffDecoder.h"

#include "JpegExif.h"
#include "PictureImages.h"
#include "TiffSamples.h"

#include <QByteArrayView>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The file as libtiff reads it, and the first error libtiff reported on it.
struct TiffSource {
    QByteArrayView Bytes;
    // The offset of the next read; SeekSource keeps it within Bytes.
    std::uint64_t Position = 0;
    // Empty until libtiff reports an error; KeepError keeps only the first report.
    std::string Error;
};

TiffSource& SourceOf(thandle_t handle) {
    return *static_cast<TiffSource*>(handle);
}

tmsize_t ReadSource(thandle_t handle, void* buffer, tmsize_t size) {
    TiffSource& source = SourceOf(handle);
    // Position never passes the size, so available cannot wrap; a read past the end returns fewer
    // bytes, down to 0.
    const std::uint64_t available = static_cast<std::uint64_t>(source.Bytes.size()) - source.Position;
    const auto count = static_cast<tmsize_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size), available));
    std::memcpy(buffer, source.Bytes.data() + source.Position, static_cast<std::size_t>(count));
    source.Position += static_cast<std::uint64_t>(count);
    return count;
}

// Returning -1 reports every write as failed, since the file is opened only for reading.
tmsize_t WriteNothing(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t SeekSource(thandle_t handle, toff_t offset, int whence) {
    TiffSource& source = SourceOf(handle);
    const auto size = static_cast<std::uint64_t>(source.Bytes.size());
    // SEEK_SET, and any other whence value, counts from the start.
    const std::uint64_t base = whence == SEEK_CUR ? source.Position : whence == SEEK_END ? size : 0;
    // toff_t is unsigned, so a negative offset arrives as a huge value and fails. With offset and
    // base each at most size, the sum cannot overflow: for 1000 bytes, seeking 200 from position
    // 900 gives 1100 and fails, leaving Position unchanged.
    if (offset > size || base + offset > size) return static_cast<toff_t>(-1);
    source.Position = base + offset;
    return source.Position;
}

int CloseNothing(thandle_t) {
    return 0;
}

toff_t SizeOfSource(thandle_t handle) {
    return static_cast<toff_t>(SourceOf(handle).Bytes.size());
}

// The handler data is the TiffSource registered in OpenSource, so each open file collects its own
// message, cut to 511 characters.
int KeepError(TIFF*, void* handle, const char* module, const char* format, va_list arguments) {
    TiffSource& source = SourceOf(handle);
    if (source.Error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        source.Error = std::string(module ? module : "libtiff") + ": " + text;
    }
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// What libtiff reports without a file at hand would go to the standard error stream.
void SilenceProcessWideHandlers() {
    // call_once clears the handlers once per process, even when several threads decode at the same
    // time.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

struct CloseTiff {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using OpenTiff = std::unique_ptr<TIFF, CloseTiff>;

OpenTiff OpenSource(TiffSource& source, std::int64_t memoryLimit) {
    SilenceProcessWideHandlers();
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) throw PictureError("not enough memory");
    // The bound is set before the header is read, so it holds for every allocation libtiff makes
    // while reading this file.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(TiffBufferLimit(memoryLimit)));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, &source);
    // "m": no memory mapping, the bytes are read through ReadSource.
    OpenTiff tiff(TIFFClientOpenExt("picture", "rm", &source, ReadSource, WriteNothing, SeekSource, CloseNothing,
                                    SizeOfSource, nullptr, nullptr, options.get()));
    // KeepError's text is appended to say why the header was refused.
    if (!tiff) throw PictureError("cannot read the TIFF header: " + source.Error);
    return tiff;
}

// 8-bit RGBA as libtiff's RGBA reader makes it (alpha premultiplied) composited over white, in place.
QImage PremultipliedOverWhite(QImage rgba) {
    for (int y = 0; y < rgba.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(rgba.scanLine(y));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(line);
        for (int x = 0; x < rgba.width(); ++x, bytes += 4) {
            // With premultiplied alpha, compositing over white adds 255 - alpha to each channel:
            // red 100 at alpha 128 becomes 100 + 127 = 227. The minimum caps a channel that
            // exceeds its alpha at 255.
            const int white = 255 - bytes[3];
            auto over = [white](int channel) { return std::min(channel + white, 255); };
            line[x] = qRgb(over(bytes[0]), over(bytes[1]), over(bytes[2]));
        }
    }
    // qRgb has set every alpha to 255, so relabelling the same buffer as RGB32 needs no copy.
    rgba.reinterpretAsFormat(QImage::Format_RGB32);
    return rgba;
}

// Palette, YCbCr, CIE and other layouts of 8 bits or less, through libtiff's RGBA reader; rows as stored.
QImage ReadThroughRgba(TIFF* tiff, std::uint16_t orientation, std::int64_t memoryLimit) {
    char message[1024] = "";
    TIFFRGBAImage reader;
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&reader, tiff, 1, message))
        throw PictureError(std::string("unsupported TIFF layout: ") + message);
    // TIFFRGBAImageEnd runs on every exit once Begin has succeeded, including the throw below.
    const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> end(&reader, TIFFRGBAImageEnd);
    reader.req_orientation = orientation; // no flipping: the orientation is applied afterwards
    // The image is sized from the RGBA reader and allocated through NewPictureImage with the
    // memory bound.
    QImage rgba = NewPictureImage(reader.width, reader.height, QImage::Format_RGBA8888_Premultiplied, memoryLimit);
    // QImage rows of 32-bit pixels are contiguous, as libtiff's raster is.
    if (!TIFFRGBAImageGet(&reader, reinterpret_cast<std::uint32_t*>(rgba.bits()), reader.width, reader.height))
        throw PictureError("cannot decode the pixels");
    return PremultipliedOverWhite(std::move(rgba));
}

} // namespace

QImage DecodeTiff(const QByteArray& file, std::int64_t memoryLimit) {
    TiffSource source{file, 0, {}};
    const OpenTiff tiff = OpenSource(source, memoryLimit);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    // The size is checked against the bound before either reading path allocates pixels.
    CheckPictureSize(width, height, memoryLimit);
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    // An orientation outside 1 to 8 is treated as 1, upright.
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;

    QImage image;
    try {
        // HasFullPrecisionLayout picks the path: layouts the RGBA reader converts exactly go
        // through it, and every other layout goes through ReadFullPrecision.
        image = HasFullPrecisionLayout(tiff.get()) ? ReadFullPrecision(tiff.get(), memoryLimit)
                                                   : ReadThroughRgba(tiff.get(), orientation, memoryLimit);
    } catch (const PictureError& error) {
        // The failure is raised again with libtiff's first message appended in parentheses, when
        // there is one.
        throw PictureError(error.what() + (source.Error.empty() ? "" : " (" + source.Error + ")"));
    }
    // A damaged strip may still leave libtiff's reader with partial pixels: only a whole picture is shown.
    if (!source.Error.empty()) throw PictureError("damaged TIFF file: " + source.Error);
    // ReadThroughRgba asked for no flip, so both paths are turned here, in one place.
    return OrientedByExif(image, orientation);
}
