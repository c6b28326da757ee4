#pragma once

#include <QByteArray>
#include <QSizeF>

// A picture that is a drawing: one page of a PDF document (a PDF file's own page, or an SVG or metafile turned into
// PDF). Screens and printers draw it from its vectors at their own resolution; the picture's bitmap, at 96 pixels
// per inch, serves everything that counts pixels.
struct VectorDrawing {
    QByteArray Pdf;      // the whole document
    int PageIndex = 0;   // from 0
    QByteArray Password; // empty unless the document is encrypted
    QSizeF PageSize;     // in points, as a viewer shows the page (its CropBox, turned by its /Rotate)
};
