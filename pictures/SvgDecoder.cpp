#include "SvgDecoder.h"

#include "PictureFile.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double PixelsPerInch = 96;

// The root element's size attributes, in pixels at 96 per inch.
struct SvgGeometry {
    std::optional<double> Width;
    std::optional<double> Height;
    std::optional<QSizeF> ViewBox;
};

double PixelsPerUnit(QStringView unit) {
    if (unit == u"in") return PixelsPerInch;
    if (unit == u"cm") return PixelsPerInch / 2.54;
    if (unit == u"mm") return PixelsPerInch / 25.4;
    if (unit == u"pt") return PixelsPerInch / 72;
    if (unit == u"pc") return PixelsPerInch / 6;
    return 1; // px or no unit
}

// A length in pixels; nothing when it is missing, relative (%, em, ex), not a number or not positive.
std::optional<double> AbsoluteLength(QStringView text) {
    static const QRegularExpression length(
        QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*(px|in|cm|mm|pt|pc)?\s*$)"));
    const QRegularExpressionMatch match = length.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const double pixels = match.captured(1).toDouble() * PixelsPerUnit(match.capturedView(2));
    if (!std::isfinite(pixels) || pixels <= 0) return std::nullopt;
    return pixels;
}

// The width and height of a viewBox ("min-x min-y width height"); nothing unless both are positive.
std::optional<QSizeF> ViewBoxSize(QStringView text) {
    static const QRegularExpression separators(QStringLiteral(R"([\s,]+)"));
    const QStringList numbers = text.trimmed().toString().split(separators);
    if (numbers.size() != 4) return std::nullopt;
    bool widthOk = false, heightOk = false;
    const QSizeF size(numbers[2].toDouble(&widthOk), numbers[3].toDouble(&heightOk));
    if (!widthOk || !heightOk || !std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() <= 0 ||
        size.height() <= 0)
        return std::nullopt;
    return size;
}

SvgGeometry ReadGeometry(const QByteArray& file) {
    QXmlStreamReader xml(file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() != u"svg") break;
        const QXmlStreamAttributes attributes = xml.attributes();
        return {AbsoluteLength(attributes.value(QLatin1StringView("width"))),
                AbsoluteLength(attributes.value(QLatin1StringView("height"))),
                ViewBoxSize(attributes.value(QLatin1StringView("viewBox")))};
    }
    throw PictureError("not an SVG document");
}

// Missing sides follow the viewBox's proportions, as a browser draws it.
QSizeF PixelSize(const SvgGeometry& geometry) {
    const std::optional<QSizeF>& box = geometry.ViewBox;
    if (geometry.Width && geometry.Height) return {*geometry.Width, *geometry.Height};
    if (geometry.Width && box) return {*geometry.Width, *geometry.Width * box->height() / box->width()};
    if (geometry.Height && box) return {*geometry.Height * box->width() / box->height(), *geometry.Height};
    if (box) return *box;
    throw PictureError("the SVG document gives no size");
}

std::int64_t WholePixels(double pixels) {
    // Beyond any memory limit either way; keeps the conversion defined.
    return static_cast<std::int64_t>(std::round(std::min(pixels, 1e12)));
}

} // namespace

QImage RenderSvg(const QByteArray& file, std::int64_t memoryLimit) {
    const SvgGeometry geometry = ReadGeometry(file);
    const QSizeF size = PixelSize(geometry);
    CheckPictureSize(WholePixels(size.width()), WholePixels(size.height()), memoryLimit);

    QSvgRenderer renderer(file);
    if (!renderer.isValid()) throw PictureError("Qt SVG cannot read the document");
    // Without a viewBox one user unit is one pixel; Qt would stretch its own size, taken at 90 per inch, instead.
    if (!geometry.ViewBox) renderer.setViewBox(QRectF(QPointF(0, 0), size));

    QImage image =
        NewPictureImage(WholePixels(size.width()), WholePixels(size.height()), QImage::Format_RGB32, memoryLimit);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(image.rect()));
    return image;
}
