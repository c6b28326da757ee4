#include "DecoderClient.h"

#include "DecoderCommand.h"
#include "PictureImages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char DecoderName[] = "mozaikon-decoder";
// Room for the decoder's code, libraries, fonts and the file's intermediate forms, besides the picture itself.
constexpr std::int64_t DecoderBaseMemory = std::int64_t{1} << 30;
// How soon a stop request ends the decoder.
constexpr int StopPollMs = 20;

// AddressSanitizer reserves terabytes of address space: a sanitized decoder cannot start under a limit of it.
constexpr bool AddressSpaceLimited() {
#ifdef MOZAIKON_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

QString DecoderProgram() {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(DecoderName));
    if (QFileInfo(beside).isExecutable()) return beside;
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(MOZAIKON_INSTALLED_DECODER);
    if (QFileInfo(installed).isExecutable()) return installed;
    return QStringLiteral(MOZAIKON_DECODER);
}

// Why the decoder refused the file, from its exit code, or with Refused from the text it left in the memory file.
std::string RefusalReason(int exitCode, int descriptor) {
    switch (exitCode) {
    case DecoderProtocol::Damaged:
        return "the metafile is damaged";
    case DecoderProtocol::Unsupported:
        return "the metafile draws only with records that are not supported";
    case DecoderProtocol::TooLarge:
        return "the metafile's picture is too large";
    case DecoderProtocol::Refused: {
        std::string reason(DecoderProtocol::MaxReasonBytes, '\0');
        const ssize_t read = ::pread(descriptor, reason.data(), reason.size(), 0);
        if (read > 0) return reason.substr(0, static_cast<std::size_t>(read));
        return "the decoder refused the file";
    }
    default:
        return "the decoder failed";
    }
}

// A mapping of the memory file that a bitmap's pixels lie in, unmapped with the bitmap.
struct Mapping {
    void* Start;
    std::size_t Size;
};

void Unmap(void* mapping) {
    const auto* m = static_cast<Mapping*>(mapping);
    ::munmap(m->Start, m->Size);
    delete m;
}

// The memory file that the decoder puts the picture into (see Protocol.h), open in this process.
class PictureMemory {
public:
    PictureMemory() : Descriptor(::memfd_create("mozaikon-decoded-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {
        if (Descriptor < 0) throw PictureError("no memory file for the decoded picture");
    }
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;
    ~PictureMemory() { ::close(Descriptor); }

    int Descriptor;
};

// The picture in the memory file, once the decoder has exited: checked against its header and the memory limit,
// and mapped as the bitmap's own memory; a drawing beside it is read into memory of its own.
LoadedPicture MapPicture(int descriptor, std::int64_t memoryLimit) {
    using namespace DecoderProtocol;
    // Sealed first, so that no process left holding the file can cut pages from under the bitmap. Not against
    // writing: a reader of the decoder's memory figures (in /proc) keeps its mapping alive for a moment after it ends.
    if (::fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        throw PictureError("the decoder's picture cannot be sealed");
    struct stat file {};
    if (::fstat(descriptor, &file) != 0) throw PictureError("the decoder's answer cannot be read");
    PictureHeader header{};
    DrawingHeader drawingHeader{};
    if (file.st_size < static_cast<off_t>(PixelsOffset) ||
        ::pread(descriptor, &header, sizeof header, 0) != sizeof header ||
        ::pread(descriptor, &drawingHeader, sizeof drawingHeader, DrawingHeaderOffset) != sizeof drawingHeader)
        throw PictureError("the decoder's answer was cut short");
    if (header.Magic != Magic) throw PictureError("the decoder's answer is not a picture");
    CheckPictureSize(header.Width, header.Height, memoryLimit);
    if (drawingHeader.Bytes > static_cast<std::uint64_t>(memoryLimit))
        throw PictureError("the decoder's drawing is larger than the memory limit");
    const auto size = static_cast<off_t>(PixelsOffset + std::size_t{header.Width} * header.Height * 4);
    const auto drawingBytes = static_cast<off_t>(drawingHeader.Bytes);
    if (file.st_size < size + drawingBytes) throw PictureError("the decoder's answer was cut short");
    if (file.st_size > size + drawingBytes) throw PictureError("the decoder sent more than the picture");
    LoadedPicture picture;
    if (drawingBytes > 0) {
        const QSizeF page(drawingHeader.PageWidth, drawingHeader.PageHeight);
        if (!std::isfinite(page.width()) || !std::isfinite(page.height()) || page.isEmpty())
            throw PictureError("the decoder's drawing has no size");
        auto drawing = std::make_shared<VectorDrawing>();
        drawing->Pdf = QByteArray(static_cast<qsizetype>(drawingBytes), Qt::Uninitialized);
        // A single read ends short of 2 GiB.
        for (off_t read = 0; read < drawingBytes;) {
            const ssize_t part = ::pread(descriptor, drawing->Pdf.data() + read,
                                         static_cast<std::size_t>(drawingBytes - read), size + read);
            if (part <= 0) throw PictureError("the decoder's answer cannot be read");
            read += part;
        }
        drawing->PageSize = page;
        picture.Drawing = std::move(drawing);
    }
    // Private: the program's own drawing on the bitmap copies just the pages it touches.
    void* start = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, 0);
    if (start == MAP_FAILED) throw PictureError("not enough memory for the picture");
    auto* mapping = new Mapping{start, static_cast<std::size_t>(size)};
    picture.Image =
        QImage(static_cast<uchar*>(start) + PixelsOffset, static_cast<int>(header.Width),
               static_cast<int>(header.Height), qsizetype{header.Width} * 4, QImage::Format_RGB32, Unmap, mapping);
    if (picture.Image.isNull()) {
        Unmap(mapping);
        throw PictureError("not enough memory for the picture");
    }
    return picture;
}

// One run of the decoder, within a deadline, drawing into the memory file given.
class DecoderRun {
public:
    DecoderRun(const DecoderCommand& command, const QStringList& arguments, std::int64_t memoryLimit, int pictureFile)
        : Deadline(command.Timeout), PictureFile(pictureFile) {
        const rlim_t cpuSeconds = static_cast<rlim_t>(command.CpuSeconds);
        const rlim_t addressSpace = static_cast<rlim_t>(
            std::min(memoryLimit, std::numeric_limits<std::int64_t>::max() - DecoderBaseMemory) + DecoderBaseMemory);
        // Runs in the child between fork and exec: only async-signal-safe calls.
        Process.setChildProcessModifier([cpuSeconds, addressSpace, pictureFile] {
            constexpr int target = DecoderProtocol::PictureDescriptor;
            // dup2 leaves the copy open across exec; a descriptor that is already there keeps its close-on-exec.
            if (pictureFile == target ? ::fcntl(target, F_SETFD, 0) != 0 : ::dup2(pictureFile, target) != target)
                ::_exit(DecoderProtocol::BadArguments);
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
        Process.setStandardOutputFile(QProcess::nullDevice());
        Process.start(command.Program, arguments, QIODevice::ReadOnly);
        if (!Process.waitForStarted(RemainingMs())) throw PictureError("the decoder cannot be started");
    }
    DecoderRun(const DecoderRun&) = delete;
    DecoderRun& operator=(const DecoderRun&) = delete;
    ~DecoderRun() {
        if (Process.state() == QProcess::NotRunning) return;
        Process.kill();
        Process.waitForFinished();
    }

    // Waits for the decoder to end, looking at the stop token between short waits; raises unless it drew the
    // picture. On a stop request or at the deadline the decoder is killed as this run ends.
    void Finish(const std::stop_token& stop) {
        while (Process.state() != QProcess::NotRunning &&
               !Process.waitForFinished(std::min(RemainingMs(), StopPollMs))) {
            if (stop.stop_requested()) throw PictureError("cancelled");
            if (Deadline.hasExpired()) throw PictureError("the decoder took too long");
        }
        if (Process.exitStatus() != QProcess::NormalExit) throw PictureError("the decoder crashed");
        if (Process.exitCode() != DecoderProtocol::Success)
            throw PictureError(RefusalReason(Process.exitCode(), PictureFile));
    }

private:
    int RemainingMs() const {
        return static_cast<int>(std::min<qint64>(Deadline.remainingTime(), std::numeric_limits<int>::max()));
    }

    QDeadlineTimer Deadline;
    int PictureFile;
    QProcess Process;
};

} // namespace

DecoderCommand DefaultDecoderCommand() {
    return {DecoderProgram(), std::chrono::seconds(60), 30};
}

LoadedPicture RunDecoder(const DecoderCommand& command, const QString& path, DecoderKind kind, std::int64_t memoryLimit,
                         std::stop_token stop) {
    if (stop.stop_requested()) throw PictureError("cancelled");
    const char* kindName = DecoderProtocol::KindNames[static_cast<int>(kind)];
    // Made before the process's own pipes: the lowest free descriptors go first, so descriptor 3, which the child
    // replaces with this file, is never one of those pipes.
    const PictureMemory memory;
    {
        DecoderRun run(
            command, {QString::fromLatin1(kindName), QFileInfo(path).absoluteFilePath(), QString::number(memoryLimit)},
            memoryLimit, memory.Descriptor);
        run.Finish(stop);
    }
    return MapPicture(memory.Descriptor, memoryLimit);
}

LoadedPicture DecodeInDecoder(const QString& path, DecoderKind kind, std::int64_t memoryLimit, std::stop_token stop) {
    return RunDecoder(DefaultDecoderCommand(), path, kind, memoryLimit, std::move(stop));
}
