#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

// What the private scheduler of scripts/with-spooler wrote, read back with poppler's tools.
namespace SpoolerOutput {

// The folder cups-pdf writes to; empty when the tests do not run beside the private scheduler.
QString PdfDirectory();
// The run's cups-pdf printers: the default one without margins, and one whose driver declares margins.
QString PosterPrinter();
QString MarginPrinter();
// Runs with-spooler's control command: takes the scheduler or one of its printers away or brings it back, freezes
// or thaws the scheduler (--stop, --start, --remove PRINTER, --add PRINTER, --freeze, --thaw).
void Control(const QStringList& arguments);
// Waits until `count` PDF files have appeared in the folder and no job is pending; returns their paths, oldest
// first (fewer when the time runs out).
QStringList WaitForPdfs(int count, int timeoutMs = 60000);
// The jobs in the scheduler's queue once it has been seen empty for two seconds in a row (or after 15 s). Requests
// that reached a frozen scheduler are read in no set order after the thaw: a job given up then may enter the queue
// after a first look found it empty, and leaves it when the cancel sent for it is read.
QString QueueOnceSettled();
// Runs a command and returns its standard output.
QString Run(const QString& program, const QStringList& arguments);
int PageCount(const QString& pdf);

struct PdfImage {
    int Page = 0;
    int Width = 0;
    int Height = 0;
    QString Encoding; // as pdfimages names it: "jpeg" for DCT data, "image" for raw or Flate pixels
};
std::vector<PdfImage> Images(const QString& pdf);

// A page of the PDF (from 1) as a viewer shows it (its CropBox), drawn by pdftoppm at dpi dots per inch; a null
// image when it cannot.
QImage RenderedPage(const QString& pdf, int page, int dpi);

// The pictures of the PDF decoded, in the order of Images.
std::vector<QImage> DecodedImages(const QString& pdf);

// Whether a page's image holds the share of the picture pixel for pixel, starting at most maxOffset pixels right of
// and below its corner.
bool HoldsShare(const QImage& pageImage, const QImage& picture, const QRect& share, int maxOffset);

} // namespace SpoolerOutput
