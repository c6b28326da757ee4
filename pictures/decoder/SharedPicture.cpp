#include "SharedPicture.h"

#include "Protocol.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The memory file's pixels, once mapped, and where they end in the file.
uchar* SharedPixels = nullptr;
off_t PixelsEnd = 0;

// Maps the memory file's pages in bulk beside the decoder that writes them, which would otherwise take a page fault
// for each 4 KiB; joined before the file changes and as the program ends.
std::jthread Prefault;

} // namespace

QImage SharedPictureImage(QSize size, QImage::Format format) {
    using namespace DecoderProtocol;
    const auto bytesPerLine = static_cast<qsizetype>(size.width()) * 4;
    const auto fileSize = static_cast<off_t>(PixelsOffset + static_cast<std::size_t>(bytesPerLine) * size.height());
    Prefault = {};
    // Reserved whole now: memory that runs out while drawing would stop the decoder with a bus error.
    if (::ftruncate(PictureDescriptor, fileSize) != 0 || ::fallocate(PictureDescriptor, 0, 0, fileSize) != 0)
        throw std::bad_alloc();
    void* file =
        ::mmap(nullptr, static_cast<std::size_t>(fileSize), PROT_READ | PROT_WRITE, MAP_SHARED, PictureDescriptor, 0);
    if (file == MAP_FAILED) throw std::bad_alloc();
    const PictureHeader header{Magic, static_cast<std::uint32_t>(size.width()),
                               static_cast<std::uint32_t>(size.height())};
    std::memcpy(file, &header, sizeof header);
    SharedPixels = static_cast<uchar*>(file) + PixelsOffset;
    PixelsEnd = fileSize;
    try {
        Prefault = std::jthread(
            [file, fileSize] { ::madvise(file, static_cast<std::size_t>(fileSize), MADV_POPULATE_WRITE); });
    } catch (const std::system_error&) {
        // Without a thread the decoder faults the pages in itself.
    }
    return QImage(SharedPixels, size.width(), size.height(), bytesPerLine, format);
}

QImage FirstImageShared(int width, int height, QImage::Format format) {
    if (SharedPixels != nullptr) return QImage(width, height, format);
    try {
        return SharedPictureImage(QSize(width, height), format);
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

bool IsSharedPicture(const QImage& picture) {
    return SharedPixels != nullptr && picture.constBits() == SharedPixels;
}

void HandOver(const QImage& picture) {
    if (IsSharedPicture(picture)) return;
    if (picture.format() != QImage::Format_RGB32) throw std::logic_error("a decoder's picture is not RGB32");
    QImage shared = SharedPictureImage(picture.size(), QImage::Format_RGB32);
    const auto rowBytes = static_cast<std::size_t>(shared.bytesPerLine());
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(shared.scanLine(y), picture.constScanLine(y), rowBytes);
}

void HandOverDrawing(const QByteArray& pdf, QSizeF pageSize) {
    using namespace DecoderProtocol;
    if (SharedPixels == nullptr) throw std::logic_error("a drawing without its picture");
    // A single write ends short of 2 GiB.
    for (qsizetype written = 0; written < pdf.size();) {
        const ssize_t part = ::pwrite(PictureDescriptor, pdf.constData() + written,
                                      static_cast<std::size_t>(pdf.size() - written), PixelsEnd + written);
        if (part <= 0) throw std::bad_alloc();
        written += part;
    }
    const DrawingHeader header{static_cast<std::uint64_t>(pdf.size()), pageSize.width(), pageSize.height()};
    if (::pwrite(PictureDescriptor, &header, sizeof header, DrawingHeaderOffset) != sizeof header)
        throw std::bad_alloc();
}

void WriteReason(const char* reason) {
    using namespace DecoderProtocol;
    const std::size_t length = std::min(std::strlen(reason), MaxReasonBytes);
    // A refusal after the picture was begun leaves only the reason.
    Prefault = {};
    if (::ftruncate(PictureDescriptor, 0) != 0) return;
    [[maybe_unused]] const ssize_t written = ::pwrite(PictureDescriptor, reason, length, 0);
}
