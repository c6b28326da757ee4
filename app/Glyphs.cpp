/*
 * Builds the window's button icons by painting simple shapes into small transparent pixmaps. Each
 * public function hands Glyph a drawing routine that works in a 16 x 16 space. Glyph runs that
 * routine once at 1x and once at 2x and puts both pixmaps into one icon. The printer shape is
 * shared by two icons, and the outlines use one dark ink colour.
 */
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

// Draws a glyph in a 16 x 16 design space at 1x and 2x.
QIcon Glyph(const std::function<void(QPainter&)>& draw) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling the painter lets every routine keep the same 16-unit coordinates; at scale 2 a
        // rectangle from 1.5 to 14.5 covers 3 to 29 of the 32-pixel pixmap.
        painter.scale(scale, scale);
        draw(painter);
        // The painter has to be finished before the pixmap is given its ratio and copied into the
        // icon.
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

const QColor Ink(40, 40, 60);

void Printer(QPainter& p) {
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::white);
    // Coordinates end in .5 so that a 1-unit pen covers whole pixels at 1x rather than smearing
    // over two.
    p.drawRect(QRectF(4.5, 1.5, 7, 5)); // paper going in
    p.setBrush(QColor(190, 195, 210));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4)); // paper coming out
    p.setPen(QColor(40, 160, 60));
    p.drawPoint(QPointF(12.5, 8.5));
}

} // namespace

QIcon PictureGlyph() {
    return Glyph([](QPainter& p) {
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(150, 200, 255));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 0));
        p.drawEllipse(QPointF(10.5, 6), 1.8, 1.8);
        p.setBrush(QColor(60, 140, 60));
        QPainterPath hills;
        hills.moveTo(2, 13);
        hills.lineTo(6, 7);
        hills.lineTo(9, 11);
        hills.lineTo(11, 9);
        hills.lineTo(14, 13);
        p.drawPath(hills);
    });
}

QIcon PrinterGlyph() {
    return Glyph(Printer);
}

QIcon PrintGlyph() {
    return Glyph([](QPainter& p) {
        Printer(p);
        // Sheets of a poster beside the printer.
        p.setPen(QPen(QColor(200, 40, 40), 1));
        // These two red strokes cross at (13.5, 3.5) and are drawn over the printer painted first.
        p.drawLine(QPointF(13.5, 1.5), QPointF(13.5, 5.5));
        p.drawLine(QPointF(11.5, 3.5), QPointF(15.5, 3.5));
    });
}

QIcon SlideShowGlyph() {
    return Glyph([](QPainter& p) {
        p.setPen(QPen(Ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 120, 200));
        p.drawPolygon(QPolygonF({QPointF(6, 5), QPointF(11, 8), QPointF(6, 11)}));
    });
}

QIcon StopGlyph() {
    return Glyph([](QPainter& p) {
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(QColor(210, 30, 30));
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    });
}
