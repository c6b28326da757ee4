/*
 * Writes a PDF 1.4 file as pages are drawn, object by object, recording each object's file offset
 * in Offsets under its number less one. The page canvas turns drawing calls into PDF operators
 * appended to Content, and NewPage or EndDoc deflates that content into a page object whose
 * resources list the pictures, forms and font the page named. Pictures reach the file by one of
 * four routes: a drawing's form, a JPEG's own blocks, a PNG's own rows, or freshly compressed
 * pixels. JPEG parts and the Pages object are reserved first and written later, so EndDoc must
 * write them all before the cross-reference table, which needs every offset.
 */
#include "PdfDocument.h"

#include "Bitmap.h"
#include "DrawingForms.h"
#include "JpegCopiedParts.h"
#include "PictureFile.h"
#include "PngBands.h"
#include "PredictedFlate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <zlib.h>

namespace {

// Fixed notation with four decimals, so no exponent form ever reaches the content streams, where
// PDF numbers cannot have one.
QByteArray Number(double value) {
    return QByteArray::number(value, 'f', 4);
}

PrinterError UnwritableDocument(const QFile& file) {
    return PrinterError(
        QCoreApplication::translate("PrinterError", "Не удалось записать временный файл документа в папку «%1».")
            .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath())),
        file.fileName().toStdString() + ": " + file.errorString().toStdString());
}

// Opens a new file beside the target, with the mode that new files get (0666 less the umask), never one that
// exists; false when none can be made there.
bool OpenNewFileBeside(QFile& file, const QString& target) {
    // At most 100 random names are tried; only a name already taken leads to another try, and any
    // other failure to open ends the search at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The suffix is the random 32-bit value in eight hex digits, so "a.pdf" becomes a name
        // such as "a.pdf.00c0ffee.part".
        file.setFileName(
            QStringLiteral("%1.%2.part").arg(target).arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
        // NewOnly refuses an existing file; checking for one tells a name collision apart from a
        // folder that cannot be written.
        if (file.exists()) continue;
        return false;
    }
    return false;
}

PrinterError UnreadablePicture(const PictureError& error) {
    return PrinterError(
        QCoreApplication::translate("PrinterError", "Не удалось прочитать картинку из её файла для печати."),
        error.what());
}

PrinterError DocumentClosed() {
    return PrinterError(QCoreApplication::translate("PrinterError", "Документ уже закрыт."));
}

QByteArray RgbOperands(TColor color) {
    const QColor c = ToQColor(color);
    // Each component runs from 0 to 1, so pure red gives "1.0000 0.0000 0.0000".
    return Number(c.redF()) + ' ' + Number(c.greenF()) + ' ' + Number(c.blueF());
}

QByteArray Deflate(const QByteArray& data) {
    // compressBound is the largest size the data can deflate to, so a single compress2 call always
    // has room; the buffer is cut to the real size after.
    QByteArray packed(static_cast<qsizetype>(compressBound(static_cast<uLong>(data.size()))), Qt::Uninitialized);
    uLongf size = static_cast<uLongf>(packed.size());
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw PrinterError(
            QCoreApplication::translate("PrinterError", "Не хватает памяти, чтобы сжать картинку для печати."));
    packed.truncate(static_cast<qsizetype>(size));
    return packed;
}

// A picture on a page: the part of the picture it shows, its colour and filter entries, its stream.
struct PageImage {
    QRect Area;
    QByteArray Format;
    QByteArray Data;
};

// share's pixels, given at full resolution, as PNG-filtered rows deflated on every core.
PageImage PixelsOf(const QImage& pixels, const QRect& share) {
    // A pixel block that does not match the share's size is reported as a lack of memory.
    if (pixels.size() != share.size())
        throw PrinterError(
            QCoreApplication::translate("PrinterError", "Не хватает памяти, чтобы подготовить картинку к печати."));
    return {share, PredictedFlate::Entries(share.width()),
            PredictedFlate::Stream(pixels, PredictedFlate::BandsFor(pixels))};
}

QByteArray JpegFormat(const JpegPartWriter& blocks) {
    return QByteArray(" /ColorSpace ") + (blocks.Grey() ? "/DeviceGray" : "/DeviceRGB") +
           " /BitsPerComponent 8 /Filter /DCTDecode";
}

// Advance widths of the standard Helvetica, in thousandths of the font size, for the characters from space to "~".
constexpr short HelveticaWidths[] = {278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
                                     556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
                                     1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
                                     667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
                                     333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
                                     556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};

int HelveticaWidth(QChar c) {
    // Printable ASCII indexes the table by code less 32: "A" (65) is entry 33, 667 thousandths.
    if (c.unicode() >= 32 && c.unicode() <= 126) return HelveticaWidths[c.unicode() - 32];
    if (c == QChar(0xB7)) return 278;    // middle dot
    return c == QChar(0xD7) ? 584 : 556; // the multiplication sign; others as a digit
}

// A page canvas in printer dots from the top-left corner of the printable area. The content stream's
// coordinates are set up by the document so that one unit is one dot and y grows downwards.
class PdfPageCanvas : public Canvas {
public:
    explicit PdfPageCanvas(PdfDocument& document) : Document(document) {}

    void FillRect(const TRect& rect) override {
        // A clear brush or a rectangle with no width or height paints nothing.
        if (Brush.Style == TBrushStyle::bsClear || rect.Width() <= 0 || rect.Height() <= 0) return;
        Document.AppendContent(RgbOperands(Brush.Color) + " rg " + Box(rect) + " re f\n");
    }

    void FillRects(const std::vector<TRect>& rects) override {
        if (Brush.Style == TBrushStyle::bsClear) return;
        QByteArray boxes;
        boxes.reserve(static_cast<qsizetype>(rects.size()) * 24);
        for (const TRect& rect : rects)
            if (rect.Width() > 0 && rect.Height() > 0) {
                AppendBox(boxes, rect);
                boxes += " re ";
            }
        // All boxes share one colour and one fill operator, e.g. "r g b rg 0 0 4 4 re 8 0 4 4 re
        // f".
        if (!boxes.isEmpty()) Document.AppendContent(RgbOperands(Brush.Color) + " rg " + boxes + "f\n");
    }

    void Line(int x1, int y1, int x2, int y2) override {
        // A dot x covers x to x+1, so adding 0.5 puts the one-dot line through the middle of its
        // dots.
        Document.AppendContent(Stroke() + Number(x1 + 0.5) + ' ' + Number(y1 + 0.5) + " m " + Number(x2 + 0.5) + ' ' +
                               Number(y2 + 0.5) + " l S\n");
    }

    void Rectangle(const TRect& rect) override {
        if (rect.Width() <= 0 || rect.Height() <= 0) return;
        FillRect(rect);
        // The outline runs half a dot inside the edges with one dot less of size, so its one-dot
        // line stays within the rectangle: 0,0,10,10 strokes 0.5 0.5 9 9, covering dots 0 to 9.
        Document.AppendContent(Stroke() + Number(rect.Left + 0.5) + ' ' + Number(rect.Top + 0.5) + ' ' +
                               Number(rect.Width() - 1) + ' ' + Number(rect.Height() - 1) + " re S\n");
    }

    void Ellipse(const TRect& box) override {
        if (box.Width() <= 0 || box.Height() <= 0) return;
        // Four Bezier quarters approximate the ellipse.
        const double k = 0.5522847498, cx = box.Left + box.Width() / 2.0, cy = box.Top + box.Height() / 2.0;
        const double rx = box.Width() / 2.0, ry = box.Height() / 2.0;
        auto point = [](double x, double y) { return Number(x) + ' ' + Number(y) + ' '; };
        QByteArray path = point(cx + rx, cy) + "m ";
        path += point(cx + rx, cy + k * ry) + point(cx + k * rx, cy + ry) + point(cx, cy + ry) + "c ";
        path += point(cx - k * rx, cy + ry) + point(cx - rx, cy + k * ry) + point(cx - rx, cy) + "c ";
        path += point(cx - rx, cy - k * ry) + point(cx - k * rx, cy - ry) + point(cx, cy - ry) + "c ";
        path += point(cx + k * rx, cy - ry) + point(cx + rx, cy - k * ry) + point(cx + rx, cy) + "c ";
        // Only a solid brush fills, using B to fill and stroke; any other brush style leaves just
        // the outline.
        const bool fill = Brush.Style == TBrushStyle::bsSolid;
        Document.AppendContent((fill ? RgbOperands(Brush.Color) + " rg " : QByteArray()) + Stroke() + path +
                               (fill ? "B\n" : "S\n"));
    }

    void Polygon(const std::vector<TPoint>& points) override {
        // Fewer than three points make no area and draw nothing; "h" closes the path back to the
        // first point.
        if (points.size() < 3) return;
        QByteArray path;
        for (std::size_t i = 0; i < points.size(); ++i)
            path += Number(points[i].X) + ' ' + Number(points[i].Y) + (i == 0 ? " m " : " l ");
        const bool fill = Brush.Style == TBrushStyle::bsSolid;
        Document.AppendContent((fill ? RgbOperands(Brush.Color) + " rg " : QByteArray()) + Stroke() + path +
                               (fill ? "h B\n" : "h S\n"));
    }

    void TextOut(int x, int y, const QString& text) override {
        // The clip is the text's own measured box, so nothing around it is painted.
        TextRect({x, y, x + TextWidth(text), y + TextHeight(text)}, x, y, text);
    }

    void TextRect(const TRect& clip, int x, int y, const QString& text) override {
        if (clip.Width() <= 0 || clip.Height() <= 0) return;
        // The clip box is first filled with the brush, unless the brush is clear.
        FillRect(clip);
        // The standard Helvetica of every PDF reader; characters it cannot show become "?".
        QByteArray latin = text.toLatin1();
        // The backslash is escaped first; escaping it after the brackets would double the
        // backslashes just added before them.
        latin.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        const int size = FontSize();
        // The clip is set and dropped within q and Q; the text matrix 1 0 0 -1 turns the text
        // upright again on the downward page, with the baseline 0.8 of the size below y, 8.8 dots
        // at size 11.
        Document.AppendContent("q " + Box(clip) + " re W n BT " + Document.TextFont() + ' ' + QByteArray::number(size) +
                               " Tf " + RgbOperands(Font.Color) + " rg 1 0 0 -1 " + Number(x) + ' ' +
                               Number(y + size * 0.8) + " Tm (" + latin + ") Tj ET Q\n");
    }

    int TextWidth(const QString& text) override {
        std::int64_t thousandths = 0;
        for (QChar c : text)
            thousandths += HelveticaWidth(c);
        // Rounded up: "Hi" at size 11 is (722 + 222) × 11 = 10384 thousandths, giving 11 dots.
        return static_cast<int>((thousandths * FontSize() + 999) / 1000);
    }

    int TextHeight(const QString&) override { return FontSize(); }

    void CopyRect(const TRect& target, const Bitmap& bitmap, const TRect& source, TScaleMode mode) override {
        // The share is the part of the source that lies on the bitmap; none means nothing is
        // drawn.
        const QRect share = QRect(source.Left, source.Top, source.Width(), source.Height()).intersected(bitmap.Rect());
        if (target.Width() <= 0 || target.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0 ||
            share.isEmpty())
            return;
        // A drawing goes in whole, and the page clips it to the share. Otherwise only the share of the picture goes
        // into the document, at its own pixels; a JPEG's share as its own blocks around it, and a PNG's as the band of
        // the file's rows across the picture, so that no pixel is decoded or compressed again and the printer gets
        // the pixels of the file exactly. The page scales either.
        auto dictionary = [mode](const QRect& area, const QByteArray& format) {
            return "/Type /XObject /Subtype /Image /Width " + QByteArray::number(area.width()) + " /Height " +
                   QByteArray::number(area.height()) + format +
                   (mode == TScaleMode::smSmooth ? " /Interpolate true" : "");
        };
        QRect area = bitmap.Rect();
        QByteArray name;
        if (bitmap.Drawing()) {
            name = Document.AddDrawing(bitmap.Drawing());
        } else if (JpegPartWriter* blocks = Document.BlocksOf(bitmap.JpegFile())) {
            // The JPEG part is widened to whole blocks around the share, and area becomes the
            // pixels that part shows.
            const QRect part = blocks->PartAround(share);
            area = blocks->ShownArea(part);
            name = Document.AddJpegPart(part, dictionary(area, JpegFormat(*blocks)));
        } else if (PngBands* bands = Document.BandsOf(bitmap.PngFile())) {
            // A PNG band spans the whole width and the share's rows, so the pages across one row
            // of sheets ask for the same band.
            area = QRect(0, share.top(), bitmap.Width(), share.height());
            name = Document.AddPngBand(area, dictionary(area, bands->Entries()));
        } else {
            const PageImage image = PixelsOf(bitmap.PixelsOf(share), share);
            area = image.Area;
            name = Document.AddImage(dictionary(area, image.Format), image.Data);
        }
        // Scales map source pixels to target dots; e.g. a 100-pixel source on a 200-dot target
        // gives 2, and a JPEG part starting at pixel 96 for a source at 100 starts 8 dots left of
        // the target.
        const double scaleX = static_cast<double>(target.Width()) / source.Width();
        const double scaleY = static_cast<double>(target.Height()) / source.Height();
        const double left = target.Left + (area.left() - source.Left) * scaleX;
        const double top = target.Top + (area.top() - source.Top) * scaleY;
        const QByteArray width = Number(area.width() * scaleX), height = Number(area.height() * scaleY);
        // The object may reach beyond the share (a JPEG part ends on block boundaries, a drawing is whole): the target
        // clips it. A drawing is clipped to its area too, which renderers keep to more closely than to its box.
        const QByteArray areaClip = bitmap.Drawing()
                                        ? Number(left) + ' ' + Number(top) + ' ' + width + ' ' + height + " re W n "
                                        : QByteArray();
        // It fills the unit square upwards; the page's y grows downwards, so it is drawn flipped.
        Document.AppendContent("q " + Box(target) + " re W n " + areaClip + width + " 0 0 -" + height + ' ' +
                               Number(left) + ' ' + Number(top + area.height() * scaleY) + " cm " + name + " Do Q\n");
    }

private:
    static QByteArray Box(const TRect& r) {
        QByteArray box;
        AppendBox(box, r);
        return box;
    }

    // Without a string for each number: a glue strip's hatching has a few hundred boxes on every page.
    static void AppendBox(QByteArray& to, const TRect& r) {
        // Four ints of at most 11 characters each plus three spaces fit in 48 characters.
        std::array<char, 4 * 12> text{};
        char* end = text.data();
        for (const int value : {r.Left, r.Top, r.Width(), r.Height()}) {
            if (end != text.data()) *end++ = ' ';
            end = std::to_chars(end, text.data() + text.size(), value).ptr;
        }
        to.append(text.data(), end - text.data());
    }

    QByteArray Stroke() const {
        // Pen lines are always one dot wide; a dotted pen alternates one dot drawn and one
        // skipped, any other style is solid.
        return RgbOperands(Pen.Color) + " RG 1 w " + (Pen.Style == TPenStyle::psDot ? "[1 1] 0 d " : "[] 0 d ");
    }

    // A font height of 0 means 11 dots; a negative height counts by its size.
    int FontSize() const { return Font.Height == 0 ? 11 : std::abs(Font.Height); }

    PdfDocument& Document;
};

} // namespace

PdfPageSetup PdfPageSetupOf(const DeviceCaps& caps) {
    PdfPageSetup setup;
    setup.DpiX = caps.LogPixelsX;
    setup.DpiY = caps.LogPixelsY;
    if (setup.DpiX <= 0 || setup.DpiY <= 0) return setup;
    // Dots become points at 72 per inch: 4960 dots at 600 dpi are 595.2 points.
    setup.PaperWidthPt = caps.PhysicalWidth * 72.0 / caps.LogPixelsX;
    setup.PaperHeightPt = caps.PhysicalHeight * 72.0 / caps.LogPixelsY;
    setup.OffsetX = caps.PhysicalOffsetX;
    setup.OffsetY = caps.PhysicalOffsetY;
    return setup;
}

PdfDocument::PdfDocument(const PdfPageSetup& setup, Delivery deliver, std::shared_ptr<JpegRowMemory> rowMemory,
                         const QString& besideFile)
    : Setup(setup), Deliver(std::move(deliver)), RowMemory(std::move(rowMemory)) {
    // A setup from PdfPageSetupOf with no resolution keeps zero paper sizes, so it is refused
    // here.
    if (setup.DpiX <= 0 || setup.DpiY <= 0 || setup.PaperWidthPt <= 0 || setup.PaperHeightPt <= 0)
        throw PrinterError(
            QCoreApplication::translate("PrinterError", "Принтер не сообщает размер бумаги или разрешение."));
    if (!besideFile.isEmpty()) {
        if (!OpenNewFileBeside(File, besideFile))
            throw PrinterError(QCoreApplication::translate("PrinterError", "Не удалось записать файл «%1».")
                                   .arg(QDir::toNativeSeparators(besideFile)),
                               File.errorString().toStdString());
    } else {
        // The temporary file only provides a unique name; it is kept, closed and reopened through
        // File, so Discard alone removes it.
        QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/mozaikon-XXXXXX.pdf"));
        temporary.setAutoRemove(false);
        if (!temporary.open())
            throw PrinterError(
                QCoreApplication::translate("PrinterError", "Не удалось создать временный файл документа в папке «%1».")
                    .arg(QDir::toNativeSeparators(QDir::tempPath())),
                temporary.errorString().toStdString());
        File.setFileName(temporary.fileName());
        temporary.close();
        if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw UnwritableDocument(File);
    }
    Open = true;
    // The second line is a comment of non-ASCII bytes, the usual sign to tools that the file holds
    // binary data.
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Reserved first, the Pages object is number 1, so every page can name its parent before it is
    // written at EndDoc.
    PagesObject = ReserveObject();
    Page = std::make_unique<PdfPageCanvas>(*this);
}

PdfDocument::~PdfDocument() {
    Discard();
}

Canvas& PdfDocument::PageCanvas() {
    return *Page;
}

void PdfDocument::Write(const QByteArray& bytes) {
    // A short write is a failure, raised as an unwritable document.
    if (File.write(bytes) != bytes.size()) throw UnwritableDocument(File);
}

int PdfDocument::ReserveObject() {
    // Object numbers start at 1 and index Offsets less one; -1 holds the place until the object is
    // written.
    Offsets.push_back(-1);
    return static_cast<int>(Offsets.size());
}

int PdfDocument::WriteObject(const QByteArray& body, const QByteArray& stream, bool hasStream) {
    const int number = ReserveObject();
    WriteReservedObject(number, body, stream, hasStream);
    return number;
}

void PdfDocument::WriteReservedObject(int number, const QByteArray& body, const QByteArray& stream, bool hasStream) {
    // The stream's Length is taken from its size as given, so the stream must already be in its
    // final, filtered form.
    WriteObjectAs(number,
                  "<< " + body + (hasStream ? " /Length " + QByteArray::number(stream.size()) : QByteArray()) + " >>",
                  stream, hasStream);
}

void PdfDocument::WriteObjectAs(int number, const QByteArray& object, const QByteArray& stream, bool hasStream) {
    // The offset is taken before the object header, where the cross-reference entry must point.
    Offsets[number - 1] = File.pos();
    QByteArray text = QByteArray::number(number) + " 0 obj\n" + object + '\n';
    if (hasStream) {
        // Written as it is: a picture's stream is too large to copy for nothing.
        Write(text + "stream\n");
        Write(stream);
        text = "\nendstream\n";
    }
    Write(text + "endobj\n");
}

QByteArray PdfDocument::TextFont() {
    // An object of its own, named by the pages that show text only: tools that list a document's fonts expect an
    // object, and a poster without text lists none.
    if (FontObject == 0)
        FontObject = WriteObject("/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding");
    PageShowsText = true;
    return "/F1";
}

void PdfDocument::AppendContent(const QByteArray& operators) {
    Content += operators;
}

QByteArray PdfDocument::AddImage(const QByteArray& dictionary, const QByteArray& data) {
    if (!Open) throw DocumentClosed();
    return ImageName(WriteObject(dictionary, data, true));
}

QByteArray PdfDocument::ImageName(int object) {
    // Every call gives a new name, even for an object listed already: a shared band placed twice
    // gets /Im3 and /Im4 for the same object.
    const QByteArray name = "/Im" + QByteArray::number(++ImageCount);
    PageImages += name + ' ' + QByteArray::number(object) + " 0 R ";
    return name;
}

QByteArray PdfDocument::AddJpegPart(const QRect& part, const QByteArray& dictionary) {
    if (!Open) throw DocumentClosed();
    // Parts queue while they have the same top and bottom rows as the first one queued; a part on
    // other rows writes the queue first.
    if (!JpegParts.empty() &&
        (JpegParts.front().Part.top() != part.top() || JpegParts.front().Part.bottom() != part.bottom()))
        WriteJpegParts();
    // The object number is reserved now, so the page can name the part before its bytes are
    // written.
    const int object = ReserveObject();
    JpegParts.push_back({part, dictionary, object});
    return ImageName(object);
}

void PdfDocument::WriteJpegParts() {
    // The queue is taken and emptied first, so a failure below leaves nothing queued to be written
    // again.
    const std::vector<JpegPart> parts = std::exchange(JpegParts, {});
    if (parts.empty()) return;
    std::vector<QRect> areas;
    for (const JpegPart& part : parts)
        areas.push_back(part.Part);
    std::vector<QByteArray> files;
    try {
        files = Blocks->Parts(areas, true); // the walk has left their row of sheets
    } catch (const PictureError& error) {
        throw UnreadablePicture(error);
    }
    for (std::size_t i = 0; i < parts.size(); ++i)
        WriteReservedObject(parts[i].Object, parts[i].Dictionary, files[i], true);
}

QByteArray PdfDocument::AddDrawing(const std::shared_ptr<const VectorDrawing>& drawing) {
    if (!Open) throw DocumentClosed();
    // The forms are made at the first drawing; their objects are written as given, not wrapped in
    // a dictionary here.
    if (!Forms)
        Forms = std::make_unique<DrawingForms>(
            [this] { return ReserveObject(); },
            [this](int number, const QByteArray& object, const QByteArray& stream, bool hasStream) {
                WriteObjectAs(number, object, stream, hasStream);
            });
    const QByteArray form = QByteArray::number(Forms->FormOf(drawing));
    // Named by its object, so a page that places it twice lists it once.
    const QByteArray name = "/Fm" + form;
    // The trailing space keeps /Fm1 from matching inside /Fm12.
    if (!PageImages.contains(name + ' ')) PageImages += name + ' ' + form + " 0 R ";
    return name;
}

QByteArray PdfDocument::AddPngBand(const QRect& band, const QByteArray& dictionary) {
    if (!Open) throw DocumentClosed();
    // Only the last band is kept, so a band is shared only by pages that ask for it one after
    // another; another band is written as a new object.
    if (band != LastBand) {
        QByteArray stream;
        try {
            stream = Bands->Band(band.top(), band.height());
        } catch (const PictureError& error) {
            throw UnreadablePicture(error);
        }
        LastBandObject = WriteObject(dictionary, stream, true);
        LastBand = band;
    }
    return ImageName(LastBandObject);
}

PngBands* PdfDocument::BandsOf(const QByteArray& pngFile) {
    if (pngFile.isEmpty()) return nullptr;
    // The file is told apart by its data pointer, not its content; holding BandsFile keeps those
    // bytes, so the pointer cannot be reused by another picture meanwhile.
    if (pngFile.constData() != BandsFile.constData()) {
        Bands.reset();
        // The last band belongs to the old file and must not be reused for the new one.
        LastBand = {};
        try {
            Bands = std::make_unique<PngBands>(pngFile, PictureMemoryLimit());
        } catch (const PictureError& error) {
            throw UnreadablePicture(error);
        }
        BandsFile = pngFile;
    }
    return Bands.get();
}

JpegPartWriter* PdfDocument::BlocksOf(const QByteArray& jpegFile) {
    if (jpegFile.isEmpty()) return nullptr;
    // Holding the file keeps its bytes, so the same bytes mean the same picture.
    if (jpegFile.constData() != BlocksFile.constData()) {
        // Queued parts of the previous JPEG are written with its writer before that writer is
        // replaced.
        WriteJpegParts();
        BlocksFile = jpegFile;
        Blocks.reset();
        try {
            Blocks = JpegPartWriterFor(jpegFile, PictureMemoryLimit(), RowMemory);
        } catch (const PictureError&) {
            // It decoded when it was loaded, so this is unexpected; its pixels still print.
        }
    }
    return Blocks.get();
}

void PdfDocument::FinishPage() {
    // Dots from the printable area's corner, y downwards, in the PDF's points from the paper's bottom-left.
    const QByteArray setup = Number(72.0 / Setup.DpiX) + " 0 0 " + Number(-72.0 / Setup.DpiY) + " 0 " +
                             Number(Setup.PaperHeightPt) + " cm 1 0 0 1 " + QByteArray::number(Setup.OffsetX) + ' ' +
                             QByteArray::number(Setup.OffsetY) + " cm\n";
    // q and Q around the content leave no graphics state set by the page behind it.
    const int contents = WriteObject("/Filter /FlateDecode", Deflate("q " + setup + Content + "Q\n"), true);
    const int page =
        WriteObject("/Type /Page /Parent " + QByteArray::number(PagesObject) + " 0 R /MediaBox [0 0 " +
                    Number(Setup.PaperWidthPt) + ' ' + Number(Setup.PaperHeightPt) + "] /Contents " +
                    QByteArray::number(contents) + " 0 R /Resources << /XObject << " + PageImages + ">>" +
                    (PageShowsText ? " /Font << /F1 " + QByteArray::number(FontObject) + " 0 R >>" : "") + " >>");
    PageObjects.push_back(page);
    // The per-page state is cleared, so the next page starts with no content and no resources.
    PageShowsText = false;
    Content.clear();
    PageImages.clear();
}

void PdfDocument::NewPage() {
    if (!Open) throw DocumentClosed();
    // EndDoc finishes the last page itself, so every document has at least one page, even an empty
    // one.
    FinishPage();
}

void PdfDocument::EndDoc() {
    if (!Open) throw DocumentClosed();
    try {
        // Queued JPEG parts are written before the table, since their reserved offsets would
        // otherwise stay -1.
        WriteJpegParts();
        FinishPage();
        QByteArray kids;
        for (int page : PageObjects)
            kids += QByteArray::number(page) + " 0 R ";
        Offsets[PagesObject - 1] = File.pos();
        Write(QByteArray::number(PagesObject) + " 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " +
              QByteArray::number(PageObjects.size()) + " >>\nendobj\n");
        const int catalog = WriteObject("/Type /Catalog /Pages " + QByteArray::number(PagesObject) + " 0 R");
        const qint64 xref = File.pos();
        // The count includes object 0, the free head of the list; each entry is a 10-digit offset,
        // generation and "n".
        QByteArray table = "xref\n0 " + QByteArray::number(Offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (qint64 offset : Offsets)
            table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        Write(table + "trailer\n<< /Size " + QByteArray::number(Offsets.size() + 1) + " /Root " +
              QByteArray::number(catalog) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
        if (!File.flush()) throw UnwritableDocument(File);
        File.close();
        // The document is marked closed before delivery, so a later call raises DocumentClosed.
        Open = false;
        Deliver(File.fileName(), Report);
    } catch (...) {
        Discard();
        throw;
    }
    // After delivery, whatever remains under the file's name is removed.
    Discard();
}

void PdfDocument::Abort() {
    Discard();
}

void PdfDocument::Discard() {
    Open = false;
    // Queued JPEG parts are dropped without being written, as the file is being discarded.
    JpegParts.clear();
    Forms.reset();
    Blocks.reset();
    BlocksFile.clear();
    Bands.reset();
    BandsFile.clear();
    LastBand = {};
    if (File.isOpen()) File.close();
    if (!File.fileName().isEmpty()) File.remove();
}
