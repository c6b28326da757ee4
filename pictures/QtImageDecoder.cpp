#include "QtImageDecoder.h"

#include "JpegExif.h"
#include "PictureFile.h"
#include "RasterContainers.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

const char* FormatName(QtImageFormat format) {
    switch (format) {
    case QtImageFormat::Png:
        return "png";
    case QtImageFormat::WebP:
        return "webp";
    }
    return "";
}

int OrientationOf(const QByteArray& file, QtImageFormat format) {
    return format == QtImageFormat::Png ? PngOrientation(file) : WebpOrientation(file);
}

// Composites 16-bit samples over white before they are rounded to 8 bits, so that no precision is lost early.
QImage FlattenDeepOverWhite(QImage image) {
    image.convertTo(QImage::Format_RGBA64);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t alpha = row[x].alpha();
            const std::uint32_t white = 65535 * (65535 - alpha);
            auto over = [&](std::uint32_t channel) {
                return static_cast<quint16>((channel * alpha + white + 32767) / 65535);
            };
            row[x] = qRgba64(over(row[x].red()), over(row[x].green()), over(row[x].blue()), 65535);
        }
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage ToRgb32OverWhite(QImage image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    if (image.depth() > 32) return FlattenDeepOverWhite(std::move(image));
    return FlattenOverWhite(image.convertToFormat(QImage::Format_ARGB32));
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

QImage DecodeWithQt(const QByteArray& file, QtImageFormat format, std::int64_t memoryLimit) {
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Set before the header is read: Qt's reader of animated WebP files allocates the canvas there.
    const ImageReaderAllocationLimit limit(memoryLimit);
    QImageReader reader(&buffer, FormatName(format));
    // The name's extension chose the format; the orientation is applied below, the same way for every format.
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);

    const QSize size = reader.size();
    if (!size.isValid()) throw PictureError("cannot read the picture's header");
    CheckPictureSize(size.width(), size.height(), memoryLimit);

    QImage decoded = reader.read();
    if (decoded.isNull()) throw PictureError("cannot decode the picture: " + reader.errorString().toStdString());
    CheckPictureSize(decoded.width(), decoded.height(), memoryLimit);
    return OrientedByExif(ToRgb32OverWhite(std::move(decoded)), OrientationOf(file, format));
}
