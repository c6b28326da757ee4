/*
 * Small widgets for the main window. ImageView owns a 32-bit image and a canvas that draws on it;
 * it paints that image and passes mouse events to the callbacks its owner sets. ShapeView paints a
 * filled, outlined rectangle. RightAlignedLabel and PathLabel fit a text to their room, one by
 * condensing the font and the other by eliding the middle of a path.
 */
#include "Controls.h"

#include "QtCanvas.h"

#include <QMouseEvent>
#include <QPainter>

// Image is declared before Surface, so it already exists when the canvas is given its address.
// Mouse tracking makes moves arrive even when no button is held.
ImageView::ImageView(QWidget* parent) : QWidget(parent), Surface(std::make_unique<QtCanvas>(&Image)) {
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void ImageView::SetImageSize(int width, int height) {
    // On a high-density screen the image has as many pixels as the screen shows, so it stays sharp.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: 200 by 100 at a ratio of 1.5 gives 300 by 150, and never less than 1
    // by 1. The old image is drawn at the top left, so growing keeps it, shrinking crops it, and
    // new space is white.
    QImage resized(std::max(1, qRound(width * ratio)), std::max(1, qRound(height * ratio)), QImage::Format_RGB32);
    resized.setDevicePixelRatio(ratio);
    resized.fill(Qt::white);
    if (!Image.isNull()) QPainter(&resized).drawImage(0, 0, Image);
    Image = std::move(resized);
    resize(width, height);
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Image);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (OnMouseDown) OnMouseDown(event->button(), event->modifiers(), event->buttons(), p.x(), p.y());
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (OnMouseMove) OnMouseMove(event->buttons(), p.x(), p.y());
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click arrives only as this event, so it is passed on as a press
    // before OnDblClick runs.
    mousePressEvent(event);
    if (OnDblClick) OnDblClick();
}

ShapeView::ShapeView(QWidget* parent, TColor fill, TColor line) : QWidget(parent), Fill(fill), LineColor(line) {}

void ShapeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(Fill));
    painter.setPen(ToQColor(LineColor));
    // Shrunk by one pixel, because a one-pixel outline of rect() would reach past its right and
    // bottom edges.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

RightAlignedLabel::RightAlignedLabel(QWidget* parent, int right, int top, int minWidth, int height,
                                     const QWidget* leftNeighbour)
    : QLabel(parent), Right(right), MinWidth(minWidth), LeftNeighbour(leftNeighbour) {
    setAlignment(Qt::AlignRight | Qt::AlignTop);
    setGeometry(right - minWidth, top, minWidth, height);
}

void RightAlignedLabel::SetText(const QString& text) {
    // Kept from the first call, so each fit starts from the font as given and not from one
    // condensed for an earlier text.
    if (!NaturalFont) NaturalFont = font();
    // For example, Right 300 and a neighbour whose right edge is x 199 leave 300 - (200 + 4) = 96
    // pixels.
    const int room = Right - (LeftNeighbour->geometry().right() + 1 + Gap);
    QFont fitted = *NaturalFont;
    int advance = QFontMetrics(fitted).horizontalAdvance(text);
    // Narrower steps until the text fits; the font system stretches faces that have no condensed cut.
    for (int stretch = 95; advance > room && stretch >= 50; stretch -= 5) {
        fitted.setStretch(stretch);
        advance = QFontMetrics(fitted).horizontalAdvance(text);
    }
    setFont(fitted);
    setText(text);
    // If the text is still too wide at stretch 50, the label takes the text's width and grows past
    // the room.
    const int width = std::max(MinWidth, advance);
    setGeometry(Right - width, y(), width, height());
}

void PathLabel::SetPath(const QString& path) {
    WholePath = path;
    setToolTip(path);
    const QFontMetrics metrics(font());
    const int room = contentsRect().width();
    // The folders give way first; a file name wider than the label itself is cut in its own middle.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const QString folders =
        metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, room - metrics.horizontalAdvance(name));
    // The name is kept whole only when the path does not fit and some of its folders still do.
    // Otherwise the whole path is elided in the middle, and a path that fits comes back unchanged.
    const bool keepName = slash >= 0 && !folders.isEmpty() && metrics.horizontalAdvance(path) > room;
    setText(keepName ? folders + name : metrics.elidedText(path, Qt::ElideMiddle, room));
}
