#include "DecoderClient.h"

#include "DecoderCommand.h"
#include "PictureImages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The program's environment, with the decoder's own allocations (the file's bytes, the libraries' buffers) asked of
// the C library in huge pages where the system allows them: a new process would otherwise take a page fault for
// each 4 KiB it writes first.
std::vector<QByteArray> DecoderEnvironment() {
    constexpr char Tunables[] = "GLIBC_TUNABLES=";
    constexpr char HugePages[] = "glibc.malloc.hugetlb=1";
    std::vector<QByteArray> environment;
    bool tuned = false;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
        if (environment.back().startsWith(Tunables)) {
            environment.back().append(':').append(HugePages);
            tuned = true;
        }
    }
    if (!tuned) environment.push_back(QByteArray(Tunables) + HugePages);
    return environment;
}

// A decoder process started under limits of memory and processor time, with its memory file, waiting for its request.
// Started ahead of a load, it has loaded its libraries by the time the request comes.
class DecoderProcess {
public:
    DecoderProcess(const DecoderCommand& command, std::int64_t memoryLimit)
        : Command(command), MemoryLimit(memoryLimit) {
        const QByteArray program = QFile::encodeName(command.Program);
        if (::access(program.constData(), X_OK) != 0) throw PictureError("the decoder cannot be started");
        int sockets[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
            throw PictureError("the decoder cannot be started");
        Request = sockets[0];
        Pid = Spawn(program, sockets[1], Memory.Descriptor, command.CpuSeconds, memoryLimit);
        ::close(sockets[1]);
        // Called by number: the C library's declaration lacks C linkage in some versions.
        if (Pid > 0) ExitNotice = static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
        if (ExitNotice < 0) {
            End();
            throw PictureError("the decoder cannot be started");
        }
    }
    DecoderProcess(const DecoderProcess&) = delete;
    DecoderProcess& operator=(const DecoderProcess&) = delete;
    ~DecoderProcess() { End(); }

    bool Serves(const DecoderCommand& command, std::int64_t memoryLimit) const {
        return command.Program == Command.Program && command.Timeout == Command.Timeout &&
               command.CpuSeconds == Command.CpuSeconds && memoryLimit == MemoryLimit;
    }

    // Whether it still waits: one started ahead may have been ended meanwhile.
    bool Waiting() const { return Request >= 0 && !HasEnded(0); }

    // Sends the request; the deadline runs from here. A decoder that has ended meanwhile is seen by Finish.
    void Send(const QByteArray& request) {
        Deadline = QDeadlineTimer(Command.Timeout);
        [[maybe_unused]] const ssize_t sent = ::send(Request, request.constData(), request.size(), MSG_NOSIGNAL);
        ::close(Request);
        Request = -1;
    }

    // Waits for the decoder to end, looking at the stop token between short waits; raises unless it drew the
    // picture. On a stop request or at the deadline the decoder is killed as this process ends.
    void Finish(const std::stop_token& stop) {
        while (!HasEnded(std::min(RemainingMs(), StopPollMs))) {
            if (stop.stop_requested()) throw PictureError("cancelled");
            if (Deadline.hasExpired()) throw PictureError("the decoder took too long");
        }
        siginfo_t ending{};
        if (::waitid(P_PID, static_cast<id_t>(Pid), &ending, WEXITED) != 0) throw PictureError("the decoder failed");
        Reaped = true;
        if (ending.si_code != CLD_EXITED) throw PictureError("the decoder crashed");
        if (ending.si_status != DecoderProtocol::Success)
            throw PictureError(RefusalReason(ending.si_status, Memory.Descriptor));
    }

    int MemoryFile() const { return Memory.Descriptor; }

private:
    // Forks and runs the decoder with the request socket as its standard input, the memory file as descriptor 3,
    // no standard output and its limits; the child of the fork makes only async-signal-safe calls. 0 or less when no
    // process was made.
    static pid_t Spawn(const QByteArray& program, int request, int memory, int cpuSeconds, std::int64_t memoryLimit) {
        const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 1};
        const auto addressSpace = static_cast<rlim_t>(
            std::min(memoryLimit, std::numeric_limits<std::int64_t>::max() - DecoderBaseMemory) + DecoderBaseMemory);
        const rlimit memoryBound{addressSpace, addressSpace};
        const rlimit noCore{0, 0};
        char* const arguments[] = {const_cast<char*>(program.constData()), nullptr};
        std::vector<QByteArray> environment = DecoderEnvironment();
        std::vector<char*> variables;
        for (QByteArray& variable : environment)
            variables.push_back(variable.data());
        variables.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        // Every descriptor is first copied above the ones it goes to, so that placing one cannot close another.
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const int highRequest = ::fcntl(request, F_DUPFD_CLOEXEC, 10);
        const int highMemory = ::fcntl(memory, F_DUPFD_CLOEXEC, 10);
        const int highNull = ::fcntl(null, F_DUPFD_CLOEXEC, 10);
        if (highRequest < 0 || highMemory < 0 || highNull < 0 || ::dup2(highRequest, STDIN_FILENO) < 0 ||
            ::dup2(highNull, STDOUT_FILENO) < 0 ||
            ::dup2(highMemory, DecoderProtocol::PictureDescriptor) != DecoderProtocol::PictureDescriptor)
            ::_exit(DecoderProtocol::BadArguments);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (AddressSpaceLimited()) ::setrlimit(RLIMIT_AS, &memoryBound);
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execve(arguments[0], arguments, variables.data());
        ::_exit(DecoderProtocol::BadArguments);
    }

    // Kills the process unless it has been reaped, and lets go of it.
    void End() {
        if (Pid > 0 && !Reaped) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        if (ExitNotice >= 0) ::close(ExitNotice);
        if (Request >= 0) ::close(Request);
    }

    bool HasEnded(int waitMs) const {
        pollfd ending{ExitNotice, POLLIN, 0};
        return ::poll(&ending, 1, waitMs) > 0;
    }

    int RemainingMs() const {
        return static_cast<int>(std::min<qint64>(Deadline.remainingTime(), std::numeric_limits<int>::max()));
    }

    DecoderCommand Command;
    std::int64_t MemoryLimit;
    PictureMemory Memory;
    int Request = -1; // this end of the socket the request goes through
    pid_t Pid = -1;
    int ExitNotice = -1; // the process's descriptor, readable once it has ended
    bool Reaped = false;
    QDeadlineTimer Deadline;
};

// The decoder started as the last load ended, for the next one.
std::mutex StandbyLock;
std::unique_ptr<DecoderProcess> Standby;

// The decoder started ahead, when it was started for this command and limit and still waits; a new one otherwise.
std::unique_ptr<DecoderProcess> ReadyDecoder(const DecoderCommand& command, std::int64_t memoryLimit) {
    std::unique_ptr<DecoderProcess> ready;
    {
        const std::lock_guard lock(StandbyLock);
        ready.swap(Standby);
    }
    if (ready && ready->Serves(command, memoryLimit) && ready->Waiting()) return ready;
    ready.reset();
    return std::make_unique<DecoderProcess>(command, memoryLimit);
}

void StartAhead(const DecoderCommand& command, std::int64_t memoryLimit) {
    std::unique_ptr<DecoderProcess> next;
    try {
        next = std::make_unique<DecoderProcess>(command, memoryLimit);
    } catch (const PictureError&) {
        return; // the next load starts its own, and says why it cannot
    }
    const std::lock_guard lock(StandbyLock);
    next.swap(Standby);
}

// The request as the decoder reads it (see Protocol.h).
QByteArray Request(DecoderKind kind, const QString& path, std::int64_t memoryLimit) {
    QByteArray request(DecoderProtocol::KindNames[static_cast<int>(kind)]);
    request.append('\0').append(QFile::encodeName(QFileInfo(path).absoluteFilePath())).append('\0');
    return request.append(QByteArray::number(memoryLimit)).append('\0');
}

} // namespace

DecoderCommand DefaultDecoderCommand() {
    return {DecoderProgram(), std::chrono::seconds(60), 30};
}

LoadedPicture RunDecoder(const DecoderCommand& command, const QString& path, DecoderKind kind, std::int64_t memoryLimit,
                         std::stop_token stop) {
    if (stop.stop_requested()) throw PictureError("cancelled");
    LoadedPicture picture;
    {
        const std::unique_ptr<DecoderProcess> decoder = ReadyDecoder(command, memoryLimit);
        decoder->Send(Request(kind, path, memoryLimit));
        decoder->Finish(stop);
        picture = MapPicture(decoder->MemoryFile(), memoryLimit);
    }
    StartAhead(command, memoryLimit);
    return picture;
}

LoadedPicture DecodeInDecoder(const QString& path, DecoderKind kind, std::int64_t memoryLimit, std::stop_token stop) {
    return RunDecoder(DefaultDecoderCommand(), path, kind, memoryLimit, std::move(stop));
}
