#include "QtImageDecoder.h"

#include "JpegExif.h"
#include "PictureImages.h"
#include "RasterContainers.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <webp/decode.h>

namespace {

QImage ToRgb32OverWhite(QImage image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    return FlattenOverWhite(image.convertToFormat(QImage::Format_ARGB32));
}

QImage ReadWithQt(const QByteArray& file, std::int64_t memoryLimit) {
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Set before the header is read: Qt's reader of animated WebP files allocates the canvas there.
    const ImageReaderAllocationLimit limit(memoryLimit);
    QImageReader reader(&buffer, "webp");
    // The name's extension chose the format; the orientation is applied by the caller, the same way for every format.
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);

    const QSize size = reader.size();
    if (!size.isValid()) throw PictureError("cannot read the picture's header");
    CheckPictureSize(size.width(), size.height(), memoryLimit);

    QImage decoded = reader.read();
    if (decoded.isNull()) throw PictureError("cannot decode the picture: " + reader.errorString().toStdString());
    CheckPictureSize(decoded.width(), decoded.height(), memoryLimit);
    return decoded;
}

// A still picture, decoded by libwebp straight into the bitmap (in the decoder program, the memory file it answers
// with), as Qt's reader would decode it into an image of its own.
QImage ReadStill(const QByteArray& file, const WebPBitstreamFeatures& features, std::int64_t memoryLimit) {
    QImage image = NewPictureImage(features.width, features.height,
                                   features.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, memoryLimit);
    // BGRA in memory is the 0xAARRGGBB word of a QImage on a little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    if (WebPDecodeBGRAInto(reinterpret_cast<const std::uint8_t*>(file.constData()),
                           static_cast<std::size_t>(file.size()), image.bits(),
                           static_cast<std::size_t>(image.sizeInBytes()),
                           static_cast<int>(image.bytesPerLine())) == nullptr)
        throw PictureError("cannot decode the picture: libwebp refused its data");
    return features.has_alpha ? FlattenOverWhite(std::move(image)) : image;
}

} // namespace

ImageReaderAllocationLimit::ImageReaderAllocationLimit(std::int64_t bytes) : Previous(QImageReader::allocationLimit()) {
    constexpr std::int64_t MiB = 1 << 20;
    // Qt refuses an image of the limit in whole megabytes or more.
    QImageReader::setAllocationLimit(
        static_cast<int>(std::min<std::int64_t>(bytes / MiB + 1, std::numeric_limits<int>::max())));
}

ImageReaderAllocationLimit::~ImageReaderAllocationLimit() {
    QImageReader::setAllocationLimit(Previous);
}

QImage DecodeWebp(const QByteArray& file, std::int64_t memoryLimit) {
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(file.constData()), static_cast<std::size_t>(file.size()),
                        &features) != VP8_STATUS_OK)
        throw PictureError("cannot read the picture's header");
    if (!features.has_animation) return OrientedByExif(ReadStill(file, features, memoryLimit), WebpOrientation(file));
    // Qt's reader of animated files allocates the canvas as it reads the header, whatever its allocation limit says,
    // and paints each frame on a premultiplied copy of it: two bitmaps at once.
    if (const std::optional<QSize> canvas = WebpAnimationCanvas(file))
        CheckPictureSize(canvas->width(), std::int64_t{canvas->height()} * 2, memoryLimit);
    // Flattened once the reader has let go of its canvas, so that the pixels are changed where they are, not copied.
    return OrientedByExif(ToRgb32OverWhite(ReadWithQt(file, memoryLimit)), WebpOrientation(file));
}
