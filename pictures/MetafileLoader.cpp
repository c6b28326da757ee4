#include "MetafileLoader.h"

#include "PictureFile.h"
#include "metafile/HelperCommand.h"
#include "metafile/Protocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <limits>
#include <sys/resource.h>

namespace {

constexpr char HelperName[] = "mozaikon-metafile";
// Room for the helper's code, libraries, fonts and the file's intermediate forms, besides the picture itself.
constexpr std::int64_t HelperBaseMemory = std::int64_t{1} << 30;

// AddressSanitizer reserves terabytes of address space: a sanitized helper cannot start under a limit of it.
constexpr bool AddressSpaceLimited() {
#ifdef MOZAIKON_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

QString HelperProgram() {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(HelperName));
    if (QFileInfo(beside).isExecutable()) return beside;
    return QStringLiteral(MOZAIKON_METAFILE_HELPER);
}

const char* RefusalReason(int exitCode) {
    switch (exitCode) {
    case MetafileProtocol::Damaged:
        return "the metafile is damaged";
    case MetafileProtocol::Unsupported:
        return "the metafile draws only with records that are not supported";
    case MetafileProtocol::TooLarge:
        return "the metafile's picture is too large";
    case MetafileProtocol::Success:
        return "the metafile helper's answer was cut short";
    default:
        return "the metafile helper failed";
    }
}

// One run of the helper: its output read as it comes, within a deadline and without buffering more than asked.
class HelperRun {
public:
    HelperRun(const HelperCommand& command, const QStringList& arguments, std::int64_t memoryLimit)
        : Deadline(command.Timeout) {
        const rlim_t cpuSeconds = static_cast<rlim_t>(command.CpuSeconds);
        const rlim_t addressSpace = static_cast<rlim_t>(
            std::min(memoryLimit, std::numeric_limits<std::int64_t>::max() - HelperBaseMemory) + HelperBaseMemory);
        // Runs in the child between fork and exec: only async-signal-safe calls.
        Process.setChildProcessModifier([cpuSeconds, addressSpace] {
            const rlimit cpu{cpuSeconds, cpuSeconds + 1};
            setrlimit(RLIMIT_CPU, &cpu);
            if (AddressSpaceLimited()) {
                const rlimit memory{addressSpace, addressSpace};
                setrlimit(RLIMIT_AS, &memory);
            }
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
        });
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Process.setStandardInputFile(QProcess::nullDevice());
        Process.start(command.Program, arguments, QIODevice::ReadOnly);
        if (!Process.waitForStarted(RemainingMs())) throw PictureError("the metafile helper cannot be started");
    }
    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;
    ~HelperRun() {
        if (Process.state() == QProcess::NotRunning) return;
        Process.kill();
        Process.waitForFinished();
    }

    // Reads exactly size bytes of the output; raises the helper's reason when the output ends before that.
    void Read(void* data, qint64 size) {
        auto* bytes = static_cast<char*>(data);
        while (size > 0) {
            if (!WaitForOutput()) ThrowWhyEnded();
            const qint64 read = Process.read(bytes, size);
            if (read <= 0) ThrowWhyEnded();
            bytes += read;
            size -= read;
        }
    }

    // Raises unless the output ends here and the helper exits cleanly.
    void Finish() {
        if (WaitForOutput()) throw PictureError("the metafile helper sent more than the picture");
        if (Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != MetafileProtocol::Success)
            ThrowWhyEnded();
    }

private:
    int RemainingMs() const {
        return static_cast<int>(std::min<qint64>(Deadline.remainingTime(), std::numeric_limits<int>::max()));
    }

    // Whether output is there to read; false once the helper has ended.
    bool WaitForOutput() {
        if (Process.bytesAvailable() > 0) return true;
        if (Process.waitForReadyRead(RemainingMs())) return true;
        if (Process.state() != QProcess::NotRunning) Process.waitForFinished(RemainingMs());
        if (Process.state() != QProcess::NotRunning) throw PictureError("the metafile helper took too long");
        return Process.bytesAvailable() > 0;
    }

    [[noreturn]] void ThrowWhyEnded() {
        if (Process.state() != QProcess::NotRunning && !Process.waitForFinished(RemainingMs()))
            throw PictureError("the metafile helper took too long");
        if (Process.exitStatus() != QProcess::NormalExit) throw PictureError("the metafile helper crashed");
        throw PictureError(RefusalReason(Process.exitCode()));
    }

    QDeadlineTimer Deadline;
    QProcess Process;
};

} // namespace

HelperCommand DefaultHelperCommand() {
    return {HelperProgram(), std::chrono::seconds(60), 30};
}

QImage RunMetafileHelper(const HelperCommand& command, const QString& path, MetafileKind kind,
                         std::int64_t memoryLimit) {
    const char* kindArgument = kind == MetafileKind::Emf ? MetafileProtocol::EmfKind : MetafileProtocol::WmfKind;
    HelperRun run(command,
                  {QString::fromLatin1(kindArgument), QFileInfo(path).absoluteFilePath(), QString::number(memoryLimit)},
                  memoryLimit);
    MetafileProtocol::PictureHeader header{};
    run.Read(&header, sizeof header);
    if (header.Magic != MetafileProtocol::Magic) throw PictureError("the metafile helper's answer is not a picture");
    QImage picture = NewPictureImage(header.Width, header.Height, QImage::Format_RGB32, memoryLimit);
    const qint64 rowBytes = qint64{picture.width()} * 4;
    for (int y = 0; y < picture.height(); ++y)
        run.Read(picture.scanLine(y), rowBytes);
    run.Finish();
    return picture;
}

QImage LoadMetafile(const QString& path, MetafileKind kind, std::int64_t memoryLimit) {
    return RunMetafileHelper(DefaultHelperCommand(), path, kind, memoryLimit);
}
