#include "EmfRenderer.h"

#include "EmfAnsiText.h"
#include "EmfFile.h"
#include "EmfSymbolText.h"
#include "Failure.h"
#include "Picture.h"
#include "SvgDecoder.h"

#include <QtEndian>
#include <cstdlib>
#include <emf2svg.h>
#include <gio/gio.h>
#include <iterator>
#include <librsvg/rsvg.h>
#include <memory>
#include <optional>

namespace {

template <typename T, auto Free> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Stream = std::unique_ptr<GInputStream, Deleter<GInputStream, g_object_unref>>;
using Handle = std::unique_ptr<RsvgHandle, Deleter<RsvgHandle, g_object_unref>>;
using Error = std::unique_ptr<GError, Deleter<GError, g_error_free>>;

// Where the source bitmap's header offset lies in the records that copy a bitmap with a raster operation; the
// header's size, the bits' offset and their size follow it. AlphaBlend records are left out: they use alpha.
std::optional<qsizetype> SourceBitmapField(std::uint32_t type) {
    switch (type) {
    case 76: // EMR_BITBLT
    case 77: // EMR_STRETCHBLT
    case 78: // EMR_MASKBLT
        return 84;
    case 79: // EMR_PLGBLT
        return 96;
    case 80: // EMR_SETDIBITSTODEVICE
    case 81: // EMR_STRETCHDIBITS
        return 48;
    default:
        return std::nullopt;
    }
}

// Windows ignores the fourth byte of a 32-bit BI_RGB bitmap, where the converter takes it for alpha: each such
// bitmap of a record, within the record, is made opaque.
void MakeBitmapsOpaque(QByteArray& records) {
    constexpr qsizetype InfoHeaderSize = 40;
    constexpr std::uint32_t RgbCompression = 0;
    qsizetype offset = 0;
    while (offset + 8 <= records.size()) {
        const std::uint32_t type = qFromLittleEndian<std::uint32_t>(records.constData() + offset);
        const qsizetype size = qFromLittleEndian<std::uint32_t>(records.constData() + offset + 4);
        if (size < 8 || size > records.size() - offset) return; // past the end record, which ReadEmf checked
        const std::optional<qsizetype> field = SourceBitmapField(type);
        if (field && *field + 16 <= size) {
            const auto at = [&](qsizetype i) {
                return qFromLittleEndian<std::uint32_t>(records.constData() + offset + i);
            };
            const qsizetype header = at(*field), headerSize = at(*field + 4);
            const qsizetype bits = at(*field + 8), bitsSize = at(*field + 12);
            if (headerSize >= InfoHeaderSize && header >= 8 && header <= size - headerSize && bits >= 8 &&
                bits <= size && bitsSize <= size - bits &&
                qFromLittleEndian<std::uint16_t>(records.constData() + offset + header + 14) == 32 &&
                at(header + 16) == RgbCompression)
                for (qsizetype alpha = offset + bits + 3; alpha < offset + bits + bitsSize; alpha += 4)
                    records[alpha] = static_cast<char>(0xff);
        }
        offset += size;
    }
}

// The file as the converter needs it. The converter places its output by the header's bounds, so they are
// pinned to the origin: the picture's own frame decides what shows. It also starts from window and viewport
// extents of zero where Windows starts from one by one, which would shrink any drawing in the scaled mapping
// modes to a point unless the file sets both; records that set Windows' defaults go right after the header. And
// its bitmaps are made opaque where Windows draws them so, its 8-bit text decoded as Windows reads it, and its
// dingbat fonts drawn as their symbols.
QByteArray ForConverter(const QByteArray& records) {
    constexpr qsizetype BoundsOffset = 8;
    constexpr qsizetype BytesOffset = 48;
    constexpr qsizetype RecordCountOffset = 52;
    constexpr std::int32_t UnitBounds[] = {0, 0, 1, 1};
    constexpr std::uint32_t SetWindowExtent = 9;
    constexpr std::uint32_t SetViewportExtent = 11;
    constexpr std::uint32_t Defaults[] = {SetWindowExtent, 16, 1, 1, SetViewportExtent, 16, 1, 1};

    const qsizetype headerSize = qFromLittleEndian<std::uint32_t>(records.constData() + 4);
    QByteArray prepared = records.first(headerSize);
    prepared.append(QByteArray(sizeof Defaults, '\0'));
    qToLittleEndian<std::uint32_t>(Defaults, std::size(Defaults), prepared.data() + headerSize);
    QByteArray drawing = WidenAnsiText(records.sliced(headerSize));
    MakeBitmapsOpaque(drawing);
    MapDingbatText(drawing);
    prepared.append(drawing);
    qToLittleEndian<std::int32_t>(UnitBounds, std::size(UnitBounds), prepared.data() + BoundsOffset);
    qToLittleEndian(static_cast<std::uint32_t>(prepared.size()), prepared.data() + BytesOffset);
    const auto recordCount = qFromLittleEndian<std::uint32_t>(records.constData() + RecordCountOffset);
    qToLittleEndian(recordCount + 2, prepared.data() + RecordCountOffset);
    return prepared;
}

// The drawing of the records as SVG elements in the reference device's pixels.
QByteArray ConvertRecords(QByteArray records) {
    generatorOptions options{};
    options.svgDelimiter = false;
    options.emfplus = false;
    char* svg = nullptr;
    std::size_t length = 0;
    const int converted = emf2svg(records.data(), static_cast<std::size_t>(records.size()), &svg, &length, &options);
    const std::unique_ptr<char, FreeDeleter> owner(svg);
    if (!converted || svg == nullptr) ThrowDamaged("the converter rejected a record");
    return QByteArray(svg, static_cast<qsizetype>(length));
}

// A document whose view box is the picture's frame, stretched over the whole picture.
QByteArray SvgDocument(const QByteArray& elements, const QRectF& frame, QSize size) {
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                          R"(width="%1" height="%2" viewBox="%3 %4 %5 %6" preserveAspectRatio="none">)")
               .arg(size.width())
               .arg(size.height())
               .arg(frame.x(), 0, 'f', 4)
               .arg(frame.y(), 0, 'f', 4)
               .arg(frame.width(), 0, 'f', 4)
               .arg(frame.height(), 0, 'f', 4)
               .toUtf8() +
           elements + "</svg>\n";
}

Handle ReadSvg(const QByteArray& svg) {
    // The converter embeds bitmaps as long data URLs, past the parser's default limits.
    const Stream stream(g_memory_input_stream_new_from_data(svg.constData(), svg.size(), nullptr));
    GError* error = nullptr;
    Handle handle(rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAG_UNLIMITED, nullptr, &error));
    const Error parseError(error);
    if (!handle) ThrowDamaged("the converted drawing is not valid SVG");
    return handle;
}

} // namespace

MetafileDrawing RenderEmf(const QByteArray& file, std::int64_t memoryLimit) {
    const EmfFile emf = ReadEmf(file, memoryLimit);
    const Handle svg = ReadSvg(SvgDocument(ConvertRecords(ForConverter(emf.Records)), emf.Frame, emf.Size));
    // Over opaque white every pixel stays opaque.
    MetafileDrawing drawing{WhitePicture(emf.Size, QImage::Format_ARGB32_Premultiplied), {}, SvgPageSize(emf.Size)};
    DrawSvgDocument(svg.get(), drawing.Picture);
    drawing.Pdf = SvgDocumentAsPdf(svg.get(), emf.Size, memoryLimit);
    return drawing;
}
