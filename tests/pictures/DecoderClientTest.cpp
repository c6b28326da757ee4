#include "DecoderCommand.h"
#include "MetafileTestSupport.h"
#include "PictureFile.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <stop_token>
#include <thread>

// The client's side of the decoder protocol, against stand-in programs: small shell scripts that get the same
// request and memory file (descriptor 3) as the decoder, the request's fields as their arguments.
namespace {

using namespace std::chrono_literals;

// Reads the request from standard input into the arguments $1 (kind), $2 (path) and $3 (memory limit).
constexpr char RequestAsArguments[] =
    "{ IFS= read -r -d '' kind && IFS= read -r -d '' path && IFS= read -r -d '' limit; "
    "} || exit 2\nset -- \"$kind\" \"$path\" \"$limit\"\n";

// What a decoder puts in the memory file for a picture: the header, then from offset 64 the pixels as given, and
// after them, for a drawing, the drawing's header at offset 16 and its bytes.
QByteArray Answer(std::uint32_t width, std::uint32_t height, const QByteArray& pixels, std::uint64_t drawingBytes = 0,
                  const QByteArray& drawing = {}, QSizeF page = {}) {
    QByteArray bytes("MZMF");
    bytes.append(reinterpret_cast<const char*>(&width), sizeof width);
    bytes.append(reinterpret_cast<const char*>(&height), sizeof height);
    bytes.resize(16, '\0');
    const double pageSides[] = {page.width(), page.height()};
    bytes.append(reinterpret_cast<const char*>(&drawingBytes), sizeof drawingBytes);
    bytes.append(reinterpret_cast<const char*>(pageSides), sizeof pageSides);
    bytes.resize(64, '\0');
    return bytes + pixels + drawing;
}

QByteArray Pixels(const QList<QRgb>& pixels) {
    return QByteArray(reinterpret_cast<const char*>(pixels.data()), pixels.size() * qsizetype{sizeof(QRgb)});
}

class DecoderClient : public MetafileFixture {
protected:
    // A stand-in decoder running the given shell script.
    DecoderCommand StandIn(const QByteArray& script, std::chrono::milliseconds timeout = 10s, int cpuSeconds = 10) {
        const QString path = Write("decoder.sh", QByteArray("#!/bin/bash\n") + RequestAsArguments + script + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        return {path, timeout, cpuSeconds};
    }

    // The error that loading raises: the stand-in gets the file as its path argument.
    std::string ErrorOf(const DecoderCommand& command, const QByteArray& file = {}, std::stop_token stop = {},
                        DecoderKind kind = DecoderKind::Emf) {
        try {
            RunDecoder(command, Write("picture.emf", file), kind, MetafileMemoryLimit, std::move(stop));
        } catch (const PictureError& e) {
            return e.what();
        }
        return "loaded";
    }
};

TEST_F(DecoderClient, ReadsThePictureTheDecoderSends) {
    const QList<QRgb> pixels{0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xff000000, 0xff123456};
    const QImage picture = RunDecoder(StandIn(R"(cat "$2" >&3)"), Write("answer", Answer(3, 2, Pixels(pixels))),
                                      DecoderKind::Wmf, MetafileMemoryLimit)
                               .Image;
    ASSERT_EQ(picture.size(), QSize(3, 2));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(picture.pixel(i % 3, i / 3), pixels[i]) << i;
}

TEST_F(DecoderClient, ReadsTheDrawingBesideThePicture) {
    const QByteArray pdf = "%PDF-1.4 a drawing";
    const LoadedPicture picture =
        RunDecoder(StandIn(R"(cat "$2" >&3)"),
                   Write("answer", Answer(1, 1, Pixels({0xff000000}), pdf.size(), pdf, QSizeF(0.75, 0.75))),
                   DecoderKind::Svg, MetafileMemoryLimit);
    EXPECT_EQ(picture.Image.size(), QSize(1, 1));
    EXPECT_EQ(picture.Image.pixel(0, 0), 0xff000000);
    ASSERT_TRUE(picture.Drawing);
    EXPECT_EQ(picture.Drawing->Pdf, pdf);
    EXPECT_EQ(picture.Drawing->PageSize, QSizeF(0.75, 0.75));
    EXPECT_EQ(picture.Drawing->PageIndex, 0);
}

TEST_F(DecoderClient, MalformedAnswersAreErrors) {
    const QByteArray fourPixels = Pixels({0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff});
    const DecoderCommand echo = StandIn(R"(cat "$2" >&3)");
    const struct {
        const char* Case;
        QByteArray Answer;
        const char* Error;
    } cases[] = {
        {"nothing", {}, "the decoder's answer was cut short"},
        {"half a header", Answer(2, 2, {}).first(6), "the decoder's answer was cut short"},
        {"header only", Answer(2, 2, {}), "the decoder's answer was cut short"},
        {"pixels cut short", Answer(2, 2, fourPixels.first(15)), "the decoder's answer was cut short"},
        {"more than the picture", Answer(2, 2, fourPixels + "x"), "the decoder sent more than the picture"},
        {"not a picture", "PNG!" + Answer(2, 2, fourPixels).sliced(4), "the decoder's answer is not a picture"},
        {"no pixels", Answer(0, 2, {}), "the picture has no pixels"},
        // Refused from the header alone: taking it at its word would need 40 GB.
        {"over the limit", Answer(100000, 100000, fourPixels), "the picture is too large for the memory limit"},
        {"drawing cut short", Answer(2, 2, fourPixels, 10, "%PDF"), "the decoder's answer was cut short"},
        {"more than the drawing", Answer(2, 2, fourPixels, 4, "%PDF-1.4", {3, 3}),
         "the decoder sent more than the picture"},
        {"drawing without a page", Answer(2, 2, fourPixels, 4, "%PDF"), "the decoder's drawing has no size"},
        {"drawing on an endless page",
         Answer(2, 2, fourPixels, 4, "%PDF", {3, std::numeric_limits<double>::infinity()}),
         "the decoder's drawing has no size"},
        // Refused from the header alone, before reading or allocating it.
        {"drawing over the limit", Answer(2, 2, fourPixels, std::uint64_t{MetafileMemoryLimit} + 1, "%PDF", {3, 3}),
         "the decoder's drawing is larger than the memory limit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(echo, c.Answer), c.Error) << c.Case;
}

TEST_F(DecoderClient, RefusalsAndCrashesAreErrors) {
    const struct {
        QByteArray Script;
        const char* Error;
    } cases[] = {
        {"exit 3", "the metafile is damaged"},
        {"exit 4", "the metafile draws only with records that are not supported"},
        {"exit 5", "the metafile's picture is too large"},
        {"exit 2", "the decoder failed"},
        // Refused by its code, whatever it drew.
        {R"(cat "$2" >&3; exit 3)", "the metafile is damaged"},
        {"kill -SEGV $$", "the decoder crashed"},
        {"kill -ABRT $$", "the decoder crashed"},
        // A refusal's reason comes in the memory file, whatever was there before.
        {R"(printf 'the picture is odd' >&3; exit 6)", "the picture is odd"},
        {"exit 6", "the decoder refused the file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(StandIn(c.Script)), c.Error) << c.Script.constData();
    // An SVG goes to the decoder as its own kind: librsvg's fault there ends only the decoder.
    EXPECT_EQ(ErrorOf(StandIn(R"([ "$1" = svg ] && kill -SEGV $$; exit 2)"), {}, {}, DecoderKind::Svg),
              "the decoder crashed");
    const DecoderCommand missing{Dir.filePath("no-such-decoder"), 10s, 10};
    EXPECT_EQ(ErrorOf(missing), "the decoder cannot be started");
}

TEST_F(DecoderClient, DecoderThatTakesTooLongIsStopped) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ErrorOf(StandIn("exec sleep 30", 300ms)), "the decoder took too long");
    EXPECT_LT(clock.elapsed(), 10'000);
}

TEST_F(DecoderClient, DecoderThatKeepsTheProcessorBusyIsKilledByItsTimeLimit) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ErrorOf(StandIn("while :; do :; done", 60s, 1)), "the decoder crashed");
    EXPECT_LT(clock.elapsed(), 30'000);
}

TEST_F(DecoderClient, DecoderRunsWithoutCoreDumpsAndUnderAnAddressSpaceLimit) {
#ifdef MOZAIKON_ADDRESS_SANITIZER
    GTEST_SKIP() << "a sanitized decoder runs without an address-space limit";
#endif
    const QByteArray script = R"sh([ "$(ulimit -v)" != unlimited ] && [ "$(ulimit -c)" = 0 ] && cat "$2" >&3)sh";
    const QImage picture = RunDecoder(StandIn(script), Write("answer", Answer(1, 1, Pixels({0xff000000}))),
                                      DecoderKind::Emf, MetafileMemoryLimit)
                               .Image;
    EXPECT_EQ(picture.size(), QSize(1, 1));
}

TEST_F(DecoderClient, StopRequestKillsTheDecoderAtOnce) {
    // The stand-in says its process id once it runs, then would sleep far past the test's deadline.
    const DecoderCommand sleeper = StandIn(R"(echo $$ > "$2.pid"; exec sleep 60)", 30s);
    const QString pidFile = Dir.filePath("picture.emf.pid");
    std::stop_source stop;
    std::jthread requester([&] {
        QDeadlineTimer deadline(10s);
        while (!QFile::exists(pidFile) && !deadline.hasExpired())
            std::this_thread::sleep_for(10ms);
        stop.request_stop();
    });
    EXPECT_EQ(ErrorOf(sleeper, {}, stop.get_token()), "cancelled");
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the stand-in never ran";
    const pid_t pid = file.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), -1) << "the decoder still runs";
    EXPECT_EQ(errno, ESRCH);

    std::stop_source before;
    before.request_stop();
    EXPECT_EQ(ErrorOf(sleeper, {}, before.get_token()), "cancelled") << "a load asked to stop before it starts";
}

// The lines of a file, once it has that many, within a deadline.
QList<QByteArray> LinesOnceThere(const QString& path, qsizetype count) {
    QDeadlineTimer deadline(10s);
    QList<QByteArray> lines;
    do {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) lines = file.readAll().trimmed().split('\n');
        if (lines.size() >= count) break;
        std::this_thread::sleep_for(10ms);
    } while (!deadline.hasExpired());
    return lines;
}

bool HasEnded(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    return !status.open(QIODevice::ReadOnly) || status.readAll().split(' ').value(2) == "Z";
}

TEST_F(DecoderClient, EachLoadStartsTheNextDecoderAhead) {
    // The stand-in notes its process id as it starts, and with its address-space limit as it serves a request.
    const QString started = Dir.filePath("started"), served = Dir.filePath("served");
    const QString program =
        Write("ahead.sh", "#!/bin/bash\necho $$ >> " + QFile::encodeName(started) + "\n" + RequestAsArguments +
                              "echo $$ $(ulimit -v) >> " + QFile::encodeName(served) + "\ncat \"$2\" >&3\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    const DecoderCommand command{program, 10s, 10};
    const QString answer = Write("answer", Answer(1, 1, Pixels({0xff000000})));
    auto load = [&](std::int64_t limit) { return RunDecoder(command, answer, DecoderKind::Wmf, limit).Size(); };

    ASSERT_EQ(load(MetafileMemoryLimit), QSize(1, 1));
    const QList<QByteArray> ahead = LinesOnceThere(started, 2);
    ASSERT_EQ(ahead.size(), 2) << "no decoder waits for the next load";
    ASSERT_EQ(load(MetafileMemoryLimit), QSize(1, 1));
    EXPECT_EQ(LinesOnceThere(served, 2).value(1).split(' ').value(0), ahead[1]) << "not served by the one ahead";

    // One started for another memory limit is not used: its address space would be bounded for that one.
    ASSERT_EQ(load(2 * MetafileMemoryLimit), QSize(1, 1));
#ifndef MOZAIKON_ADDRESS_SANITIZER
    EXPECT_EQ(LinesOnceThere(served, 3).value(2).split(' ').value(1).toLongLong(),
              (2 * MetafileMemoryLimit + (std::int64_t{1} << 30)) / 1024);
#endif

    // One that has ended while it waited is replaced.
    pid_t waiting = 0;
    for (QDeadlineTimer deadline(10s); waiting == 0 && !deadline.hasExpired(); std::this_thread::sleep_for(10ms))
        for (const QByteArray& line : LinesOnceThere(started, 0))
            if (!HasEnded(line.toInt()) && !LinesOnceThere(served, 0).join(' ').split(' ').contains(line))
                waiting = line.toInt();
    ASSERT_GT(waiting, 0) << "no decoder waits for the next load";
    ::kill(waiting, SIGKILL);
    QDeadlineTimer deadline(10s);
    while (!HasEnded(waiting) && !deadline.hasExpired())
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(load(2 * MetafileMemoryLimit), QSize(1, 1));
}

// The real decoder needs seconds for this 14032 x 9921 picture.
TEST_F(DecoderClient, RealDecoderIsKilledByAStopRequest) {
    std::stop_source stop;
    std::jthread requester([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    try {
        DecodeInDecoder(QStringLiteral(CORPUS_DIR "/emf/good/test-040.emf"), DecoderKind::Emf, MetafileMemoryLimit,
                        stop.get_token());
        ADD_FAILURE() << "loaded";
    } catch (const PictureError& e) {
        EXPECT_STREQ(e.what(), "cancelled");
    }
}

// A HEIF file found by fuzzing that makes libheif fail an assertion and abort: only the decoder ends.
TEST_F(DecoderClient, ALibraryThatAbortsEndsOnlyTheDecoder) {
    try {
        LoadPictureFile(QStringLiteral(CORPUS_DIR "/formats/heif-crash/assert-imginfo.heic"));
        ADD_FAILURE() << "loaded";
    } catch (const PictureError& e) {
        EXPECT_STREQ(e.what(), "the decoder crashed");
    }
}

// The real decoder needs seconds for this 14032 x 9921 picture.
TEST_F(DecoderClient, RealDecoderIsStoppedAtTheTimeout) {
    DecoderCommand command = DefaultDecoderCommand();
    command.Timeout = 200ms;
    try {
        RunDecoder(command, QStringLiteral(CORPUS_DIR "/emf/good/test-040.emf"), DecoderKind::Emf, MetafileMemoryLimit);
        ADD_FAILURE() << "loaded";
    } catch (const PictureError& e) {
        EXPECT_STREQ(e.what(), "the decoder took too long");
    }
}

} // namespace
