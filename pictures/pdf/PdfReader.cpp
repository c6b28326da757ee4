/*
 * Opens a PDF held in memory with Poppler and serves its pages: their size in points, the pixels
 * of a rectangle at a given resolution within a time limit, and a vector drawing built from the
 * same bytes and password. PdfReader keeps the bytes and password beside the Poppler document so
 * that Drawing can pass them on. It also records which pages have had their unprinted annotations
 * removed, so each page is stripped only once, before its first render. LoadPdfPage ties these
 * together: it sizes the page at 96 pixels per inch, checks its inflated streams against a share
 * of the memory bound, and hands the reader over to PdfPagePixels.
 */
#include "PdfReader.h"

#include "PdfInflation.h"
#include "PdfPagePixels.h"

#include <poppler/qt6/poppler-annotation.h>
#include <poppler/qt6/poppler-qt6.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QVariant>
#include <cmath>
#include <limits>

namespace {

// A size in points becomes pixels by dividing by 72 and multiplying by 96, so a page of 612 by 792
// points is 816 by 1056 pixels.
constexpr double PointsPerInch = 72;
constexpr double PicturePixelsPerInch = 96;

// The index is checked against the count read at construction before Poppler is asked, so an
// out-of-range index is reported as such and not as an unreadable page. Each call makes a new Page
// object, which the caller owns.
std::unique_ptr<Poppler::Page> PageAt(const Poppler::Document& document, int index, int pages) {
    if (index < 0 || index >= pages) throw PictureError("the document has no such page");
    std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page) throw PictureError("the page cannot be read");
    return page;
}

// Asked by Poppler as it draws: true once the time allowed is over.
bool TimeIsUp(const QVariant& deadline) {
    // The QVariant carries a raw pointer to the QDeadlineTimer on Render's stack, and that timer
    // outlives the render call that asks here.
    return static_cast<const QDeadlineTimer*>(deadline.value<void*>())->hasExpired();
}

} // namespace

bool IsPdfFileName(const QString& path) {
    // suffix takes what follows the last dot, so "scan.PDF" matches and "scan.pdf.gz" does not.
    return QFileInfo(path).suffix().compare(u"pdf", Qt::CaseInsensitive) == 0;
}

PdfReader::PdfReader(QByteArray bytes, QByteArray password) : Bytes(std::move(bytes)), Password(std::move(password)) {
    // The same text opens a document as its owner or as its user.
    Document = Poppler::Document::loadFromData(Bytes, Password, Password);
    // A null document means Poppler could not parse the bytes at all.
    if (!Document) throw PictureError("not a readable PDF document");
    // The message tells apart a missing password from a wrong one by whether any password was
    // given.
    if (Document->isLocked()) {
        if (Password.isEmpty()) throw PdfPasswordError("the document needs a password");
        throw PdfPasswordError("the password does not open the document");
    }
    Pages = Document->numPages();
    if (Pages <= 0) throw PictureError("the document has no pages");
    // Paper colour and antialiasing are set once on the document and hold for every later render.
    Document->setPaperColor(Qt::white);
    Document->setRenderHint(Poppler::Document::Antialiasing);
    Document->setRenderHint(Poppler::Document::TextAntialiasing);
}

PdfReader::~PdfReader() = default;

QSizeF PdfReader::PageSize(int index) const {
    // A NaN or infinite side fails isfinite and a zero or negative side fails the area test, so
    // callers may divide by either side.
    const QSizeF size = PageAt(*Document, index, Pages)->pageSizeF();
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() <= 0 || size.height() <= 0)
        throw PictureError("the page has no area");
    return size;
}

void PdfReader::HideUnprintedAnnotations(int index) const {
    // insert returns false for an index already present, so a page is inspected only on its first
    // call; the set is mutable so that the const Render can record it.
    if (!AnnotationsChecked.insert(index).second) return;
    std::unique_ptr<Poppler::Page> page = PageAt(*Document, index, Pages);
    for (std::unique_ptr<Poppler::Annotation>& annotation : page->annotations())
        if (annotation->flags() & (Poppler::Annotation::Hidden | Poppler::Annotation::DenyPrint))
            page->removeAnnotation(annotation.release()); // which deletes it
}

QImage PdfReader::Render(int index, double xres, double yres, const QRect& area,
                         std::chrono::milliseconds timeLimit) const {
    // An empty area returns a null image before any page is loaded, the same result a failed
    // render gives.
    if (area.isEmpty()) return {};
    HideUnprintedAnnotations(index);
    const std::unique_ptr<Poppler::Page> page = PageAt(*Document, index, Pages);
    // The timer starts here, so the limit covers only the render call itself.
    QDeadlineTimer deadline(timeLimit.count());
    QImage image =
        page->renderToImage(xres, yres, area.x(), area.y(), area.width(), area.height(), Poppler::Page::Rotate0,
                            nullptr, nullptr, TimeIsUp, QVariant::fromValue(static_cast<void*>(&deadline)));
    // The deadline is checked again after the call, so an image that finished late is discarded
    // like a null one.
    if (image.isNull() || deadline.hasExpired()) return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

VectorDrawing PdfReader::Drawing(int index) const {
    return {Bytes, index, Password, PageSize(index)};
}

LoadedPicture LoadPdfPage(const QByteArray& bytes, const PageChoice& page, std::int64_t memoryLimit) {
    auto reader = std::make_unique<PdfReader>(bytes, page.Password);
    const QSizeF points = reader->PageSize(page.PageIndex);
    // The division comes first: a side of 595 points gives 595 / 72 * 96 = 793.33, rounded to 793
    // pixels.
    const double width = std::round(points.width() / PointsPerInch * PicturePixelsPerInch);
    const double height = std::round(points.height() / PointsPerInch * PicturePixelsPerInch);
    // Its pixels are drawn by the part, so only their count needs to fit.
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        throw PictureError("the page is too large");
    // A side under 0.375 points rounds to 0 pixels and is raised to 1, so the size is never empty.
    const QSize size(std::max(1, static_cast<int>(width)), std::max(1, static_cast<int>(height)));
    // Poppler holds a parsed array in about 16 bytes for each of its inflated bytes.
    CheckInflatedStreams(bytes, page.Password, page.PageIndex, memoryLimit / 16);
    LoadedPicture picture;
    // The drawing is taken from the reader before the reader is moved into PdfPagePixels below.
    picture.Drawing = std::make_shared<VectorDrawing>(reader->Drawing(page.PageIndex));
    picture.TrueSize = points;
    // The pixel store owns the reader from here and receives what remains of the bound once the
    // file's own bytes are counted.
    picture.Held = std::make_shared<PdfPagePixels>(std::move(reader), page.PageIndex, size, memoryLimit - bytes.size());
    return picture;
}
