/*
 * Rewrites a PDF in memory through qpdf: it parses the bytes, sets the first page's /Rotate and
 * /CropBox when asked, and writes the whole document back to a buffer, encrypting it when a
 * password is given.
 */
#include "AlteredPdf.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

QByteArray AlteredPdf(const QByteArray& pdf, const PdfAlteration& alteration) {
    QPDF document;
    document.processMemoryFile("drawing", pdf.constData(), static_cast<size_t>(pdf.size()));
    QPDFObjectHandle page = QPDFPageDocumentHelper(document).getAllPages().at(0).getObjectHandle();
    if (alteration.Rotate != 0) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(alteration.Rotate));
    // QRectF's top is its smaller y, which in bottom-up PDF points is the lower edge, so the four
    // values are qpdf's lower-left x and y, then upper-right x and y.
    if (const std::optional<QRectF>& crop = alteration.CropBox)
        page.replaceKey("/CropBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                        crop->left(), crop->top(), crop->right(), crop->bottom())));
    QPDFWriter writer(document);
    writer.setOutputMemory();
    if (!alteration.Password.empty())
        writer.setR6EncryptionParameters(alteration.Password.c_str(), "owner", true, true, true, true, true, true,
                                         qpdf_r3p_full, true);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}
