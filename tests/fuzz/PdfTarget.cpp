#include "DrawingRenderer.h"
#include "FuzzSupport.h"
#include "PdfReader.h"
#include "PictureChecks.h"

// A document's page as the window loads it (page sizes, the first page's reduced copy), then a part of it drawn on
// screen.
void FuzzPdf(FuzzInput input) {
    try {
        const PdfReader reader(Bytes(input));
        for (int page = 0; page < std::min(reader.PageCount(), 8); ++page)
            try {
                const QSizeF size = reader.PageSize(page);
                FuzzCheck(size.width() > 0 && size.height() > 0, "a page has an area");
            } catch (const PictureError&) {
            }
        const LoadedPicture picture = LoadPdfPage(Bytes(input), {}, FuzzMemoryLimit);
        CheckDecoded(picture.Held->Reduced(QRect(QPoint(0, 0), picture.Size()), QSize(1, 1)).Image);
        FuzzCheck(picture.Drawing != nullptr && !picture.TrueSize.isEmpty(), "a page has its drawing and its size");
        const DrawingRenderer view(*picture.Drawing, picture.Size());
        const QImage part = view.Render(QRect(-3, -3, 40, 30), QSize(120, 90), PdfReader::PageTimeLimit);
        FuzzCheck(part.isNull() || part.size() == QSize(120, 90), "a part is drawn at the size asked");
    } catch (const PictureError&) {
    }
}
