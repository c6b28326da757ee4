/*
 * Builds PDF files as byte arrays. Hand-made documents are put together from numbered objects and
 * a cross-reference table written by hand, while Qt's PDF writer, qpdf and pdftoppm make or read
 * others through files in a temporary folder. The helpers in the anonymous namespace write the
 * boxes, streams, page objects and document frame that HandMadePdf, DeflatedPdf and ManyPagesPdf
 * combine; external tools run under RunTool's deadline.
 */
#include "TestPdfs.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

namespace {

// Each tool run may take two minutes, and as long again to end after it is killed.
constexpr int ToolDeadlineMs = 120000;

QByteArray Box(const QRectF& box) {
    // Written as [left top right bottom] of the QRectF, that is x, y, x + width, y + height; the
    // default media box gives [0 0 200 150].
    return "[" + QByteArray::number(box.left()) + ' ' + QByteArray::number(box.top()) + ' ' +
           QByteArray::number(box.right()) + ' ' + QByteArray::number(box.bottom()) + "]";
}

QByteArray Stream(const QByteArray& data, const QByteArray& filter = {}) {
    // /Length counts the data bytes only, not the newline before endstream.
    return "<< /Length " + QByteArray::number(data.size()) + (filter.isEmpty() ? "" : " /Filter " + filter) +
           " >>\nstream\n" + data + "\nendstream";
}

QByteArray PageObject(const TestPdfPage& page, int contents) {
    QByteArray object = "<< /Type /Page /Parent 2 0 R /MediaBox " + Box(page.MediaBox);
    if (page.CropBox) object += " /CropBox " + Box(*page.CropBox);
    if (page.Rotate != 0) object += " /Rotate " + QByteArray::number(page.Rotate);
    // Every page uses object 3 as its /F1 font and object 2 as its parent, as Document lays them
    // out.
    return object + " /Contents " + QByteArray::number(contents) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>";
}

// Objects 1 (catalog), 2 (pages), 3 (font), then the given ones from 4, with a cross-reference table.
QByteArray Document(const QByteArray& kids, int count, const std::vector<QByteArray>& objects) {
    std::vector<QByteArray> all = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    all.insert(all.end(), objects.begin(), objects.end());
    QByteArray out = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    // Each object's byte offset is taken before the object is written, and that is the offset the
    // cross-reference table lists.
    for (std::size_t i = 0; i < all.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(static_cast<int>(i + 1)) + " 0 obj\n" + all[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 is the head of the free list, so the table and /Size count one more than the
    // objects: 3 fixed objects and 2 pages give 6.
    out += "xref\n0 " + QByteArray::number(static_cast<int>(all.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(static_cast<int>(all.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

bool RunTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(ToolDeadlineMs)) {
        tool.kill();
        // After a kill it waits again, so that the process has ended before the QProcess is
        // destroyed.
        tool.waitForFinished(ToolDeadlineMs);
        return false;
    }
    // A crash or a non-zero exit code counts as a failure, just as a timeout does.
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // Empty both for a missing file and for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QByteArray HandMadePdf(const std::vector<TestPdfPage>& pages) {
    std::vector<QByteArray> objects;
    QByteArray kids;
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        kids += QByteArray::number(4 + i) + " 0 R ";
        // Pages take objects 4 to 3 + count, and their contents follow: with two pages, pages 4
        // and 5 point at streams 6 and 7.
        objects.push_back(PageObject(pages[i], 4 + count + i));
    }
    for (const TestPdfPage& page : pages)
        objects.push_back(Stream(page.Content));
    return Document(kids, count, objects);
}

QByteArray DeflatedPdf(const TestPdfPage& page) {
    // Zlib's data, after Qt's own length, is what a Flate stream holds.
    return Document("4 0 R", 1, {PageObject(page, 5), Stream(qCompress(page.Content, 9).mid(4), "/FlateDecode")});
}

QByteArray ManyPagesPdf(int count, const TestPdfPage& page) {
    std::vector<QByteArray> objects;
    QByteArray kids;
    // About ten bytes for each reference such as "123 0 R ".
    kids.reserve(count * 10);
    for (int i = 0; i < count; ++i) {
        kids += QByteArray::number(4 + i) + " 0 R ";
        // Every page points at the one stream that follows all the pages, object 4 + count.
        objects.push_back(PageObject(page, 4 + count));
    }
    objects.push_back(Stream(page.Content));
    return Document(kids, count, objects);
}

QByteArray LinesAndText() {
    // The rectangle spans 20 to 120.4 points, so at 96 per inch its right edge lands at 160.53
    // pixels.
    return "0 g 20 20 100.4 60 re f 2 w 10 140 m 190 100 l S BT /F1 14 Tf 30 110 Td (Mozaikon 10 cm) Tj ET";
}

QByteArray QtWrittenPdf(const QSizeF& millimetres, int pages) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qt.pdf"));
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(millimetres, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF());
        // At 72 per inch one unit is a point, so the square's side of 72 / 2.54 * 2 is 2 cm.
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            // The writer opens the first page itself; each later page needs newPage.
            if (page > 0) writer.newPage();
            painter.setPen(QPen(Qt::black, 2));
            painter.drawLine(QPointF(10, 10), QPointF(150, 120));
            painter.fillRect(QRectF(20, 30, 72 / 2.54 * 2, 72 / 2.54 * 2), Qt::darkBlue);
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
            painter.drawText(QPointF(20, 150), QStringLiteral("Выкройка %1").arg(page + 1));
        }
    }
    return ReadAll(path);
}

bool WriteTestFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Fails when the file cannot be opened or when fewer bytes were written than given.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray EncryptedPdf(const QByteArray& pdf, const QString& password) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf")), out = dir.filePath(QStringLiteral("out.pdf"));
    // qpdf takes the user password, the owner password and the key length in bits; the same
    // password serves as both.
    if (!WriteTestFile(in, pdf) ||
        !RunTool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), password, password, QStringLiteral("256"),
                                          QStringLiteral("--"), in, out}))
        return {};
    return ReadAll(out);
}

QImage PdftoppmPage(const QByteArray& pdf, int page, double pixelsPerInch, std::optional<QRect> region) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf")), out = dir.filePath(QStringLiteral("page"));
    // As a viewer shows the page: its crop box.
    QStringList arguments{QStringLiteral("-png"), QStringLiteral("-singlefile"),  QStringLiteral("-cropbox"),
                          QStringLiteral("-r"),   QString::number(pixelsPerInch), QStringLiteral("-f"),
                          QString::number(page),  QStringLiteral("-l"),           QString::number(page)};
    // pdftoppm's -x and -y give the corner of the region in pixels at the chosen resolution, and
    // -W and -H give its size.
    if (region)
        arguments << QStringLiteral("-x") << QString::number(region->x()) << QStringLiteral("-y")
                  << QString::number(region->y()) << QStringLiteral("-W") << QString::number(region->width())
                  << QStringLiteral("-H") << QString::number(region->height());
    // Empty when the input cannot be written or the tool fails; if the output file is missing, it
    // loads as a null image.
    if (!WriteTestFile(in, pdf) || !RunTool(QStringLiteral("pdftoppm"), arguments << in << out)) return {};
    return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}
