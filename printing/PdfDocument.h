#pragma once

#include "Printer.h"

#include <QByteArray>
#include <QFile>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The paper of a document: its size in points and where the printable area begins, in printer dots.
struct PdfPageSetup {
    double PaperWidthPt = 0;
    double PaperHeightPt = 0;
    int DpiX = 0;
    int DpiY = 0;
    int OffsetX = 0; // printer dots from the paper's left edge to the printable area
    int OffsetY = 0;
};

// The paper of a document for a printer of these capabilities.
PdfPageSetup PdfPageSetupOf(const DeviceCaps& caps);

class DrawingForms;
class JpegPartWriter;
class JpegRowMemory;
class PngBands;
struct VectorDrawing;

// A print document written as PDF into a temporary file. Pictures go into the file at their own pixels, and the
// page scales them, so a page carries about as many bytes as its share of the picture: a picture decoded from a
// JPEG file as the JPEG's own blocks around the share, others losslessly compressed. A picture decoded from a PNG
// file whose rows are its pixels goes in as the file's own compressed rows, a band of the picture's width for each
// row of sheets, which the pages of that row share. A picture drawn from a
// drawing goes in as the drawing, once for the document, and every page places it clipped to its share. The file has no
// transparency anywhere: a spooler that turns it into PostScript keeps the pictures as pictures instead of rasterising
// whole pages. EndDoc hands the finished file to `deliver`; Abort, or destroying an unfinished document, deletes it.
class PdfDocument : public PrintDocument {
public:
    // Hands the finished file to the printer, telling the report how far it has come.
    using Delivery = std::function<void(const QString& pdfPath, const SendingReport& report)>;

    // rowMemory, when given, keeps the memory that a JPEG picture's blocks were read into for the next document. The
    // document is written into a new file beside besideFile when that is given, with the mode that new files get, so
    // that it is delivered there by a rename; otherwise into a temporary file.
    PdfDocument(const PdfPageSetup& setup, Delivery deliver, std::shared_ptr<JpegRowMemory> rowMemory = nullptr,
                const QString& besideFile = {});
    ~PdfDocument() override;

    Canvas& PageCanvas() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;

    // Used by the page canvas: page content in PDF operators, and pictures as image objects.
    void AppendContent(const QByteArray& operators);
    // The resource name of the standard Helvetica for the current page's texts.
    QByteArray TextFont();
    // Writes an image object and returns its resource name on the current page.
    QByteArray AddImage(const QByteArray& dictionary, const QByteArray& data);
    // The same for the JPEG file of part of the picture of BlocksOf, written later with the other parts of its block
    // rows that follow, so that those rows are read once for all of them.
    QByteArray AddJpegPart(const QRect& part, const QByteArray& dictionary);
    // Writes the drawing's form unless the document has it already, and returns its resource name on the current
    // page. The form fills the unit square, as an image does.
    QByteArray AddDrawing(const std::shared_ptr<const VectorDrawing>& drawing);
    // The writer of the parts of a picture's JPEG file, as its pages come; none for no file, or one whose header
    // cannot be read.
    JpegPartWriter* BlocksOf(const QByteArray& jpegFile);
    // The same for a band of rows, the picture's width, of the PNG file of BandsOf: written for the first page that
    // shows those rows and shared by the pages after it that show the same, the rest of a row of sheets.
    QByteArray AddPngBand(const QRect& band, const QByteArray& dictionary);
    // The compressed rows of a picture's PNG file; none for no file. Raises PrinterError when the file cannot be read.
    PngBands* BandsOf(const QByteArray& pngFile);

private:
    int WriteObject(const QByteArray& body, const QByteArray& stream = {}, bool hasStream = false);
    void WriteReservedObject(int number, const QByteArray& body, const QByteArray& stream, bool hasStream);
    QByteArray ImageName(int object);
    void WriteJpegParts();
    int ReserveObject();
    void WriteObjectAs(int number, const QByteArray& object, const QByteArray& stream, bool hasStream);
    void FinishPage();
    void Write(const QByteArray& bytes);
    void Discard();

    PdfPageSetup Setup;
    Delivery Deliver;
    QFile File;
    std::vector<qint64> Offsets; // of every object, by number - 1
    std::vector<int> PageObjects;
    int PagesObject = 0;
    int FontObject = 0;         // the standard Helvetica of the pages' texts, once one needs it
    bool PageShowsText = false; // the current page names it
    QByteArray Content;
    QByteArray PageImages; // "/Im1 5 0 R ..." of the current page, its forms among them
    int ImageCount = 0;
    bool Open = false;
    std::unique_ptr<Canvas> Page;
    std::shared_ptr<JpegRowMemory> RowMemory;
    QByteArray BlocksFile;
    std::unique_ptr<JpegPartWriter> Blocks;
    // Image objects reserved for parts of the JPEG's picture, not yet written.
    struct JpegPart {
        QRect Part;
        QByteArray Dictionary;
        int Object;
    };
    std::vector<JpegPart> JpegParts;
    QByteArray BandsFile;
    std::unique_ptr<PngBands> Bands;
    QRect LastBand; // and the image object written for it
    int LastBandObject = 0;
    std::unique_ptr<DrawingForms> Forms;
};
