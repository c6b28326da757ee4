/*
 * Checks how RunMetafileHelper turns a helper's output, exit status, death by signal and overrun
 * of time or resource limits into a picture or a PictureError message. Most scripts run cat "$2"
 * >&3, which copies the file given as second argument into the memory file. Through that, the test
 * chooses the answer's bytes with Answer. The last test runs the real helper from
 * DefaultHelperCommand on a corpus file, with a short timeout.
 */
#include "MetafileTestSupport.h"
#include "PictureFile.h"
#include "metafile/HelperCommand.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

// The client's side of the helper protocol, against stand-in programs: small shell scripts that get the same
// arguments and memory file (descriptor 3) as the helper.
namespace {

using namespace std::chrono_literals;

// What a helper puts in the memory file for a picture: the header, then from offset 64 the pixels as given.
QByteArray Answer(std::uint32_t width, std::uint32_t height, const QByteArray& pixels) {
    // The header is four bytes of magic, then width and height as 32-bit values in the machine's
    // byte order, zero-padded to 64 bytes. For example, Answer(3, 2, six pixels) is 64 + 24 = 88
    // bytes.
    QByteArray bytes("MZMF");
    bytes.append(reinterpret_cast<const char*>(&width), sizeof width);
    bytes.append(reinterpret_cast<const char*>(&height), sizeof height);
    bytes.resize(64, '\0');
    return bytes + pixels;
}

QByteArray Pixels(const QList<QRgb>& pixels) {
    // These are raw QRgb values, four bytes each, in the row-by-row order in which the helper's
    // pixels are read.
    return QByteArray(reinterpret_cast<const char*>(pixels.data()), pixels.size() * qsizetype{sizeof(QRgb)});
}

class MetafileHelper : public MetafileFixture {
protected:
    // A stand-in helper running the given shell script.
    HelperCommand StandIn(const QByteArray& script, std::chrono::milliseconds timeout = 10s, int cpuSeconds = 10) {
        // The script gets owner read and execute permission only, which is enough for it to run.
        const QString path = Write("helper.sh", "#!/bin/sh\n" + script + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        return {path, timeout, cpuSeconds};
    }

    // The error that loading raises: the stand-in gets the file as its path argument.
    std::string ErrorOf(const HelperCommand& command, const QByteArray& file = {}) {
        try {
            RunMetafileHelper(command, Write("picture.emf", file), MetafileKind::Emf, MetafileMemoryLimit);
        } catch (const PictureError& e) {
            return e.what();
        }
        // This is returned when nothing is thrown, so a comparison with an expected error text
        // fails with a readable message.
        return "loaded";
    }
};

TEST_F(MetafileHelper, ReadsThePictureTheHelperSends) {
    const QList<QRgb> pixels{0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xff000000, 0xff123456};
    // Here the answer file is the helper's second argument, so the script copies it unchanged into
    // the memory file.
    const QImage picture = RunMetafileHelper(StandIn(R"(cat "$2" >&3)"), Write("answer", Answer(3, 2, Pixels(pixels))),
                                             MetafileKind::Wmf, MetafileMemoryLimit);
    ASSERT_EQ(picture.size(), QSize(3, 2));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    // Pixel i sits at column i % 3 and row i / 3, since the pixels are read row by row, three to a
    // row.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(picture.pixel(i % 3, i / 3), pixels[i]) << i;
}

TEST_F(MetafileHelper, MalformedAnswersAreErrors) {
    const QByteArray fourPixels = Pixels({0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff});
    const HelperCommand echo = StandIn(R"(cat "$2" >&3)");
    // Each header says 2 x 2, so 64 + 16 bytes is a full answer. 6 bytes, the header alone and 15
    // pixel bytes are each short, 17 pixel bytes are too many, and a changed magic or a zero width
    // has its own message.
    const struct {
        const char* Case;
        QByteArray Answer;
        const char* Error;
    } cases[] = {
        {"nothing", {}, "the metafile helper's answer was cut short"},
        {"half a header", Answer(2, 2, {}).first(6), "the metafile helper's answer was cut short"},
        {"header only", Answer(2, 2, {}), "the metafile helper's answer was cut short"},
        {"pixels cut short", Answer(2, 2, fourPixels.first(15)), "the metafile helper's answer was cut short"},
        {"more than the picture", Answer(2, 2, fourPixels + "x"), "the metafile helper sent more than the picture"},
        {"not a picture", "PNG!" + Answer(2, 2, fourPixels).sliced(4), "the metafile helper's answer is not a picture"},
        {"no pixels", Answer(0, 2, {}), "the picture has no pixels"},
        // Refused from the header alone: taking it at its word would need 40 GB.
        {"over the limit", Answer(100000, 100000, fourPixels), "the picture is too large for the memory limit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(echo, c.Answer), c.Error) << c.Case;
}

TEST_F(MetafileHelper, RefusalsAndCrashesAreErrors) {
    // Exit codes 3, 4 and 5 each have their own message, and other non-zero codes get the general
    // one. The exit code wins over any answer already written, and a shell that kills itself with
    // SIGSEGV counts as a crash.
    const struct {
        QByteArray Script;
        const char* Error;
    } cases[] = {
        {"exit 3", "the metafile is damaged"},
        {"exit 4", "the metafile draws only with records that are not supported"},
        {"exit 5", "the metafile's picture is too large"},
        {"exit 2", "the metafile helper failed"},
        // Refused by its code, whatever it drew.
        {R"(cat "$2" >&3; exit 3)", "the metafile is damaged"},
        {"kill -SEGV $$", "the metafile helper crashed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(StandIn(c.Script)), c.Error) << c.Script.constData();
    // No program sits at this path, so the process cannot be started at all.
    const HelperCommand missing{Dir.filePath("no-such-helper"), 10s, 10};
    EXPECT_EQ(ErrorOf(missing), "the metafile helper cannot be started");
}

TEST_F(MetafileHelper, HelperThatTakesTooLongIsStopped) {
    QElapsedTimer clock;
    clock.start();
    // exec replaces the shell with sleep, so stopping the process ends the sleep. Finishing in
    // under 10 s shows it was stopped near the 300 ms timeout, not after 30 s.
    EXPECT_EQ(ErrorOf(StandIn("exec sleep 30", 300ms)), "the metafile helper took too long");
    EXPECT_LT(clock.elapsed(), 10'000);
}

TEST_F(MetafileHelper, HelperThatKeepsTheProcessorBusyIsKilledByItsTimeLimit) {
    QElapsedTimer clock;
    clock.start();
    // The script gets a 60 s timeout but only one second of processor time. Finishing within 30 s
    // shows that the processor limit, not the timeout, ended the loop, and that death is reported
    // as a crash.
    EXPECT_EQ(ErrorOf(StandIn("while :; do :; done", 60s, 1)), "the metafile helper crashed");
    EXPECT_LT(clock.elapsed(), 30'000);
}

TEST_F(MetafileHelper, HelperRunsWithoutCoreDumpsAndUnderAnAddressSpaceLimit) {
#ifdef MOZAIKON_ADDRESS_SANITIZER
    GTEST_SKIP() << "a sanitized helper runs without an address-space limit";
#endif
    // The script answers only when an address-space limit (ulimit -v) is set and core dumps
    // (ulimit -c) are 0. Otherwise the && chain stops, no answer is written, and loading throws.
    const QByteArray script = R"sh([ "$(ulimit -v)" != unlimited ] && [ "$(ulimit -c)" = 0 ] && cat "$2" >&3)sh";
    const QImage picture = RunMetafileHelper(StandIn(script), Write("answer", Answer(1, 1, Pixels({0xff000000}))),
                                             MetafileKind::Emf, MetafileMemoryLimit);
    EXPECT_EQ(picture.size(), QSize(1, 1));
}

// The real helper needs seconds for this 14032 x 9921 picture.
TEST_F(MetafileHelper, RealHelperIsStoppedAtTheTimeout) {
    HelperCommand command = DefaultHelperCommand();
    // 200 ms is far below the seconds the real helper needs, so the timeout must end it.
    command.Timeout = 200ms;
    try {
        RunMetafileHelper(command, QStringLiteral(CORPUS_DIR "/emf/good/test-040.emf"), MetafileKind::Emf,
                          MetafileMemoryLimit);
        ADD_FAILURE() << "loaded";
    } catch (const PictureError& e) {
        EXPECT_STREQ(e.what(), "the metafile helper took too long");
    }
}

} // namespace
