#pragma once

#include <QByteArray>
#include <QRectF>
#include <optional>
#include <string>

// How qpdf changes a one-page document.
struct PdfAlteration {
    int Rotate = 0;
    std::optional<QRectF> CropBox; // in points, from the page's bottom-left corner
    std::string Password;          // the user's; the document is encrypted when it is given
};

// The document with its page turned, cropped or encrypted.
QByteArray AlteredPdf(const QByteArray& pdf, const PdfAlteration& alteration);
