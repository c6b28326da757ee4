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
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(MOZAIKON_INSTALLED_METAFILE_HELPER);
    if (QFileInfo(installed).isExecutable()) return installed;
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
    default:
        return "the metafile helper failed";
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

// The memory file that the helper draws the picture into (see Protocol.h), open in this process.
class PictureMemory {
public:
    PictureMemory() : Descriptor(::memfd_create("mozaikon-metafile-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {
        if (Descriptor < 0) throw PictureError("no memory file for the metafile's picture");
    }
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;
    ~PictureMemory() { ::close(Descriptor); }

    int Descriptor;
};

// The picture in the memory file, once the helper has exited: checked against its header and the memory limit,
// and mapped as the bitmap's own memory.
QImage MapPicture(int descriptor, std::int64_t memoryLimit) {
    using namespace MetafileProtocol;
    // Sealed first, so that no process left holding the file can cut pages from under the bitmap. Not against
    // writing: a reader of the helper's memory figures (in /proc) keeps its mapping alive for a moment after it ends.
    if (::fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        throw PictureError("the metafile helper's picture cannot be sealed");
    struct stat file {};
    if (::fstat(descriptor, &file) != 0) throw PictureError("the metafile helper's answer cannot be read");
    PictureHeader header{};
    if (file.st_size < static_cast<off_t>(PixelsOffset) ||
        ::pread(descriptor, &header, sizeof header, 0) != sizeof header)
        throw PictureError("the metafile helper's answer was cut short");
    if (header.Magic != Magic) throw PictureError("the metafile helper's answer is not a picture");
    CheckPictureSize(header.Width, header.Height, memoryLimit);
    const auto size = static_cast<off_t>(PixelsOffset + std::size_t{header.Width} * header.Height * 4);
    if (file.st_size < size) throw PictureError("the metafile helper's answer was cut short");
    if (file.st_size > size) throw PictureError("the metafile helper sent more than the picture");
    // Private: the program's own drawing on the bitmap copies just the pages it touches.
    void* start = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, 0);
    if (start == MAP_FAILED) throw PictureError("not enough memory for the picture");
    auto* mapping = new Mapping{start, static_cast<std::size_t>(size)};
    QImage picture(static_cast<uchar*>(start) + PixelsOffset, static_cast<int>(header.Width),
                   static_cast<int>(header.Height), qsizetype{header.Width} * 4, QImage::Format_RGB32, Unmap, mapping);
    if (picture.isNull()) {
        Unmap(mapping);
        throw PictureError("not enough memory for the picture");
    }
    return picture;
}

// One run of the helper, within a deadline, drawing into the memory file given.
class HelperRun {
public:
    HelperRun(const HelperCommand& command, const QStringList& arguments, std::int64_t memoryLimit, int pictureFile)
        : Deadline(command.Timeout) {
        const rlim_t cpuSeconds = static_cast<rlim_t>(command.CpuSeconds);
        const rlim_t addressSpace = static_cast<rlim_t>(
            std::min(memoryLimit, std::numeric_limits<std::int64_t>::max() - HelperBaseMemory) + HelperBaseMemory);
        // Runs in the child between fork and exec: only async-signal-safe calls.
        Process.setChildProcessModifier([cpuSeconds, addressSpace, pictureFile] {
            constexpr int target = MetafileProtocol::PictureDescriptor;
            // dup2 leaves the copy open across exec; a descriptor that is already there keeps its close-on-exec.
            if (pictureFile == target ? ::fcntl(target, F_SETFD, 0) != 0 : ::dup2(pictureFile, target) != target)
                ::_exit(MetafileProtocol::BadArguments);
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
        if (!Process.waitForStarted(RemainingMs())) throw PictureError("the metafile helper cannot be started");
    }
    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;
    ~HelperRun() {
        if (Process.state() == QProcess::NotRunning) return;
        Process.kill();
        Process.waitForFinished();
    }

    // Waits for the helper to end; raises unless it drew the picture.
    void Finish() {
        if (!Process.waitForFinished(RemainingMs())) throw PictureError("the metafile helper took too long");
        if (Process.exitStatus() != QProcess::NormalExit) throw PictureError("the metafile helper crashed");
        if (Process.exitCode() != MetafileProtocol::Success) throw PictureError(RefusalReason(Process.exitCode()));
    }

private:
    int RemainingMs() const {
        return static_cast<int>(std::min<qint64>(Deadline.remainingTime(), std::numeric_limits<int>::max()));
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
    // Made before the process's own pipes: the lowest free descriptors go first, so descriptor 3, which the child
    // replaces with this file, is never one of those pipes.
    const PictureMemory memory;
    {
        HelperRun run(
            command,
            {QString::fromLatin1(kindArgument), QFileInfo(path).absoluteFilePath(), QString::number(memoryLimit)},
            memoryLimit, memory.Descriptor);
        run.Finish();
    }
    return MapPicture(memory.Descriptor, memoryLimit);
}

QImage LoadMetafile(const QString& path, MetafileKind kind, std::int64_t memoryLimit) {
    return RunMetafileHelper(DefaultHelperCommand(), path, kind, memoryLimit);
}
