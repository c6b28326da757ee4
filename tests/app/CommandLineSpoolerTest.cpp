#include "LanguageChecks.h"
#include "SpoolerOutput.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The program, from a terminal, to a queue of the spooler: the sheets named arrive as one job, a page each, and a
// queue that is not there ends it with the printer's status and a line in the session's language.
TEST(CommandLineSpooler, PrintsTheChosenSheetsToAQueue) {
    if (SpoolerOutput::PdfDirectory().isEmpty()) GTEST_SKIP() << "needs the private scheduler of with-spooler";
    QTemporaryDir files;
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(QColor(30, 160, 30));
    const QString file = files.filePath("green.png");
    ASSERT_TRUE(picture.save(file));

    QProcess program;
    program.setProcessEnvironment(SessionEnvironment(QStringLiteral("C.UTF-8")));
    program.start(QStringLiteral(MOZAIKON_PROGRAM), {"--printer", SpoolerOutput::PosterPrinter(), "--width", "50cm",
                                                     "--sheets", "H02:V01-H03:V01", file});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput()).contains("3 в ширину x 2 в высоту, к печати 2"));
    const QStringList pdfs = SpoolerOutput::WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(SpoolerOutput::PageCount(pdfs[0]), 2);

    program.start(QStringLiteral(MOZAIKON_PROGRAM), {"--printer", "NoSuchQueue", "--width", "50cm", file});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 5);
    // Qt may warn on lines of its own.
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.split(u'\n').contains("mozaikon: нет очереди принтера с именем NoSuchQueue")) << err.toStdString();
}

} // namespace
