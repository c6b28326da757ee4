#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

// PDF documents written at test time.

// One page of a hand-made document: its boxes in points, its /Rotate and its content stream (Helvetica is /F1).
struct TestPdfPage {
    QRectF MediaBox{0, 0, 200, 150};
    std::optional<QRectF> CropBox;
    int Rotate = 0;
    QByteArray Content;
};

// A document of these pages, every page with its own content stream.
QByteArray HandMadePdf(const std::vector<TestPdfPage>& pages);
// A document of this one page, its content stream deflated.
QByteArray DeflatedPdf(const TestPdfPage& page);
// A document of count pages of one size that share one content stream.
QByteArray ManyPagesPdf(int count, const TestPdfPage& page);
// Content: a black rectangle whose right edge falls between pixels at 96 per inch, a diagonal line and a text.
QByteArray LinesAndText();
// A page drawn by Qt's PDF writer: lines, a filled square and a text in an embedded font, size in millimetres.
QByteArray QtWrittenPdf(const QSizeF& millimetres, int pages = 1);

bool WriteTestFile(const QString& path, const QByteArray& bytes);
// The document encrypted by qpdf (AES-256) with password as its user and owner password; empty on failure.
QByteArray EncryptedPdf(const QByteArray& pdf, const QString& password);
// The page (its crop box) drawn by pdftoppm at pixelsPerInch, optionally only the region (x, y, w, h) of it; null on
// failure.
QImage PdftoppmPage(const QByteArray& pdf, int page, double pixelsPerInch, std::optional<QRect> region = std::nullopt);
