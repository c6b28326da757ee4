#pragma once

#include "PictureFile.h"
#include "VectorDrawing.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <chrono>
#include <memory>
#include <set>

namespace Poppler {
class Document;
}

// Raised when a PDF document is locked and the password given (perhaps none) does not open it.
class PdfPasswordError : public PictureError {
public:
    using PictureError::PictureError;
};

// True when the name's extension is "pdf" in any letter case.
bool IsPdfFileName(const QString& path);

// A PDF document read by Poppler, its pages drawn as a viewer prints them: the CropBox, turned by the page's
// /Rotate, annotations as printed, over white paper. Nothing in the document is run or followed: no JavaScript, no
// link, no other file. One thread at a time.
class PdfReader {
public:
    // How long drawing a page may take before it is given up: a page that takes longer is refused.
    static constexpr std::chrono::milliseconds PageTimeLimit{20000};

    // Raises PdfPasswordError when the document is locked and password does not open it, PictureError when it is
    // damaged beyond reading or has no pages.
    explicit PdfReader(QByteArray bytes, QByteArray password = {});
    ~PdfReader();
    PdfReader(const PdfReader&) = delete;
    PdfReader& operator=(const PdfReader&) = delete;

    int PageCount() const { return Pages; }
    // In points, as the page is shown. Raises PictureError for a page index outside the document or a page that
    // cannot be read or has no area.
    QSizeF PageSize(int index) const;
    // The pixels of area, a rectangle of the page drawn at xres x yres pixels per inch, in RGB32. A null image when
    // the page cannot be drawn or drawing it takes longer than timeLimit. The caller bounds area's size.
    QImage Render(int index, double xres, double yres, const QRect& area, std::chrono::milliseconds timeLimit) const;
    // The page as a drawing that screens and printers draw from its vectors.
    VectorDrawing Drawing(int index) const;

private:
    // Takes the annotations that a printout leaves out (hidden ones, those not marked for print) off the page once.
    void HideUnprintedAnnotations(int index) const;

    QByteArray Bytes;
    QByteArray Password;
    std::unique_ptr<Poppler::Document> Document;
    int Pages = 0;
    mutable std::set<int> AnnotationsChecked;
};

// A page of a PDF document as a picture: its pixels at 96 pixels per inch of its size, drawn when they are asked for
// (see PdfPagePixels), its drawing and its size. Raises PdfPasswordError or PictureError as PdfReader does, and
// PictureError for a page index outside the document, a page that cannot be drawn in PdfReader::PageTimeLimit, or
// one whose streams inflate beyond what memoryLimit allows Poppler to parse (see CheckInflatedStreams).
LoadedPicture LoadPdfPage(const QByteArray& bytes, const PageChoice& page, std::int64_t memoryLimit);
