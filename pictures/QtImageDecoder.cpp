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
    // Qt's reader of animated files allocates the canvas as it reads the header, whatever its allocation limit says,
    // and paints each frame on a premultiplied copy of it: two bitmaps at once.
    if (const std::optional<QSize> canvas = WebpAnimationCanvas(file))
        CheckPictureSize(canvas->width(), std::int64_t{canvas->height()} * 2, memoryLimit);
    // Flattened once the reader has let go of its canvas, so that the pixels are changed where they are, not copied.
    return OrientedByExif(ToRgb32OverWhite(ReadWithQt(file, memoryLimit)), WebpOrientation(file));
}
