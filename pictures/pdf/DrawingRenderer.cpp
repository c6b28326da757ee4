/*
 * Draws parts of a picture from its PDF page through PdfReader and keeps the last RecentParts of
 * them. Render looks an area and size up in Recent before drawing, and stores only images that are
 * not null, dropping the oldest first. Draw turns picture pixels into page resolution and asks
 * Poppler only for the share of area that lies on the picture, leaving the rest white.
 */
#include "DrawingRenderer.h"

#include "PdfReader.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr double PointsPerInch = 72;

} // namespace

// PageSize is read through Reader, which works because Reader is declared, and so built, before
// it.
DrawingRenderer::DrawingRenderer(const VectorDrawing& drawing, QSize pictureSize)
    : Reader(std::make_unique<PdfReader>(drawing.Pdf, drawing.Password)), PageIndex(drawing.PageIndex),
      PageSize(Reader->PageSize(drawing.PageIndex)), PictureSize(pictureSize) {}

DrawingRenderer::~DrawingRenderer() = default;

QImage DrawingRenderer::Render(const QRect& area, const QSize& size, std::chrono::milliseconds timeLimit) const {
    for (const Drawn& drawn : Recent)
        if (drawn.Area == area && drawn.Size == size) return drawn.Image;
    QImage image = Draw(area, size, timeLimit);
    if (image.isNull()) return image;
    if (Recent.size() == RecentParts) Recent.pop_front();
    Recent.push_back({area, size, image});
    return image;
}

QImage DrawingRenderer::Draw(const QRect& area, const QSize& size, std::chrono::milliseconds timeLimit) const {
    if (area.isEmpty() || size.isEmpty() || PictureSize.isEmpty() ||
        std::int64_t{size.width()} * size.height() > MostPixels)
        return {};
    // Pixels per inch of the page that make area fill size.
    const double xres = size.width() * PointsPerInch * PictureSize.width() / (area.width() * PageSize.width());
    const double yres = size.height() * PointsPerInch * PictureSize.height() / (area.height() * PageSize.height());
    const double scaleX = static_cast<double>(size.width()) / area.width();
    const double scaleY = static_cast<double>(size.height()) / area.height();
    // Poppler draws parts inside the page only: the share of area on the picture, placed where it falls in size.
    const QRect share = area.intersected(QRect(QPoint(0, 0), PictureSize));
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return {};
    image.fill(Qt::white);
    if (share.isEmpty()) return image;
    // The share in the pixels of the whole picture scaled to size, which is the rectangle Poppler
    // renders at xres and yres.
    const QRect drawn(
        static_cast<int>(std::lround(share.left() * scaleX)), static_cast<int>(std::lround(share.top() * scaleY)),
        static_cast<int>(std::lround(share.width() * scaleX)), static_cast<int>(std::lround(share.height() * scaleY)));
    const QImage part = Reader->Render(PageIndex, xres, yres, drawn, timeLimit);
    // A timeout or failure gives a null image, not a white one, so Render keeps nothing for it.
    if (part.isNull()) return {};
    QPainter painter(&image);
    // The part goes at the share's offset from the area's corner, scaled to size.
    painter.drawImage(QPointF((share.left() - area.left()) * scaleX, (share.top() - area.top()) * scaleY), part);
    return image;
}
