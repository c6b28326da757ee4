/*
 * Runs the spooler's control command and poppler's command-line tools as child processes, reading
 * their standard output. It polls lpstat and the cups-pdf folder named by the environment until
 * the scheduler's work is done. Tools that write files write them into a temporary folder that is
 * removed when the call returns.
 */
#include "SpoolerOutput.h"

#include "AllPixels.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace SpoolerOutput {

QString PdfDirectory() {
    return qEnvironmentVariable("SPOOLER_PDF_DIR");
}

QString PosterPrinter() {
    return qEnvironmentVariable("SPOOLER_POSTER_PRINTER");
}

QString MarginPrinter() {
    return qEnvironmentVariable("SPOOLER_MARGIN_PRINTER");
}

void Control(const QStringList& arguments) {
    QProcess control;
    control.start(qEnvironmentVariable("SPOOLER_CONTROL"), arguments);
    // These assertions end only this function; a caller sees the failure but carries on unless it
    // checks for it.
    ASSERT_TRUE(control.waitForFinished(30000));
    ASSERT_EQ(control.exitCode(), 0) << control.readAllStandardError().toStdString();
}

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // The exit code is not looked at, and a run that overruns 60 s still yields whatever it
    // printed; a program that cannot start yields an empty text.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList WaitForPdfs(int count, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    QStringList found;
    do {
        const QFileInfoList files =
            QDir(PdfDirectory()).entryInfoList({"*.pdf"}, QDir::Files, QDir::Time | QDir::Reversed);
        // An empty lpstat -o means no job is pending.
        const bool idle = Run("lpstat", {"-o"}).trimmed().isEmpty();
        found.clear();
        for (const QFileInfo& file : files)
            found << file.absoluteFilePath();
        // More files than count are returned too, all of them oldest first; the do loop looks at
        // least once, even with a timeout of 0.
        if (found.size() >= count && idle) break;
        QThread::msleep(200);
    } while (timer.elapsed() < timeoutMs);
    return found;
}

QString QueueOnceSettled() {
    QElapsedTimer total, empty;
    total.start();
    QString queue;
    while (total.elapsed() < 15000) {
        queue = Run("lpstat", {"-o"}).trimmed();
        if (!queue.isEmpty()) {
            // Any job that is seen restarts the two-second count.
            empty.invalidate();
        } else if (!empty.isValid()) {
            empty.start();
        } else if (empty.elapsed() >= 2000) {
            break;
        }
        QThread::msleep(200);
    }
    // After 15 s the last reading is returned, and it may still list jobs.
    return queue;
}

int PageCount(const QString& pdf) {
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto match = pages.match(Run("pdfinfo", {pdf}));
    // The result is -1 when pdfinfo printed no Pages line, as for a file it cannot read.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

std::vector<PdfImage> Images(const QString& pdf) {
    std::vector<PdfImage> images;
    // pdfimages -list: a header of two lines, then "page num type width height ...".
    const QStringList lines = Run("pdfimages", {"-list", pdf}).split(u'\n', Qt::SkipEmptyParts);
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u' ', Qt::SkipEmptyParts);
        // Skips short lines and lines of any type other than image.
        if (fields.size() < 5 || fields[2] != QStringLiteral("image")) continue;
        // The encoding is the ninth field, and it is empty when the line has fewer.
        images.push_back({fields[0].toInt(), fields[3].toInt(), fields[4].toInt(), fields.value(8)});
    }
    return images;
}

QImage RenderedPage(const QString& pdf, int page, int dpi) {
    QTemporaryDir folder;
    const QString number = QString::number(page);
    // -singlefile names the output page.png with no page number; if pdftoppm fails, the missing
    // file loads as a null image and stays null.
    Run("pdftoppm", {"-r", QString::number(dpi), "-f", number, "-l", number, "-singlefile", "-cropbox", "-png", pdf,
                     folder.filePath("page")});
    return QImage(folder.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
}

std::vector<QImage> DecodedImages(const QString& pdf) {
    QTemporaryDir folder;
    // -j keeps DCT data as the JPEG files they are; others come out as PPM.
    Run("pdfimages", {"-j", pdf, folder.filePath("image")});
    std::vector<QImage> images;
    for (const QString& file : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(file);
        // JPEG files go through the program's own picture loader and are decoded whole; the others
        // are read by QImage.
        images.push_back(file.endsWith(".jpg") ? AllPixels(LoadPictureFile(path)) : QImage(path));
    }
    return images;
}

bool HoldsShare(const QImage& pageImage, const QImage& picture, const QRect& share, int maxOffset) {
    const QImage wanted = picture.copy(share).convertToFormat(QImage::Format_RGB32);
    // Tries (maxOffset + 1)² placements, each compared pixel for pixel after both images are made
    // RGB32, so a format difference alone does not fail the match; maxOffset 0 tries only the
    // corner.
    for (int dy = 0; dy <= maxOffset; ++dy)
        for (int dx = 0; dx <= maxOffset; ++dx)
            if (pageImage.copy(dx, dy, share.width(), share.height()).convertToFormat(QImage::Format_RGB32) == wanted)
                return true;
    return false;
}

} // namespace SpoolerOutput
