/*
 * Maps whole huge pages for large image buffers and builds RGB32 QImages on them. HugePageMapping
 * owns an over-sized anonymous mapping, and an optional thread that faults it in. The QImage's
 * cleanup function deletes the mapping when the last copy of the image goes away. Small images
 * take Qt's ordinary allocation instead.
 */
#include "HugePages.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <utility>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

// Below this an image costs few faults; the mapping's rounding would waste more.
constexpr std::size_t LargeImageBytes = std::size_t{16} << 20;

} // namespace

HugePageMapping::HugePageMapping(std::size_t bytes, bool prefault) {
    // Rounds up to whole huge pages: 5 MiB gives 6 MiB usable and 8 MiB mapped, so an aligned 6
    // MiB always fits whatever address mmap returns.
    UsableBytes = (bytes + HugePage - 1) / HugePage * HugePage;
    MappedBytes = UsableBytes + HugePage; // room to start on a huge page's boundary
    Mapped = mmap(nullptr, MappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Mapped == MAP_FAILED) throw std::bad_alloc();
    // Moves on to the next 2 MiB boundary: 4 KiB past one skips 2 MiB − 4 KiB; the outer % makes
    // an already aligned address skip nothing.
    Usable = static_cast<char*>(Mapped) + (HugePage - reinterpret_cast<std::uintptr_t>(Mapped) % HugePage) % HugePage;
    madvise(Usable, UsableBytes, MADV_HUGEPAGE);
    if (!prefault) return;
    try {
        // The thread gets copies of the range, not this, so a move of the mapping while it runs
        // leaves it valid.
        Prefault = std::thread([start = Usable, size = UsableBytes] { madvise(start, size, MADV_POPULATE_WRITE); });
    } catch (const std::system_error&) {
        // The writer's own writes fault the pages in.
    }
}

HugePageMapping::HugePageMapping(HugePageMapping&& other) noexcept {
    *this = std::move(other);
}

HugePageMapping& HugePageMapping::operator=(HugePageMapping&& other) noexcept {
    if (this == &other) return *this;
    Release();
    Mapped = std::exchange(other.Mapped, nullptr);
    MappedBytes = std::exchange(other.MappedBytes, 0);
    Usable = std::exchange(other.Usable, nullptr);
    UsableBytes = std::exchange(other.UsableBytes, 0);
    Prefault = std::move(other.Prefault);
    return *this;
}

HugePageMapping::~HugePageMapping() {
    Release();
}

void HugePageMapping::Release() {
    // The prefault thread may still be touching the pages, so it must finish before they are
    // unmapped.
    if (Prefault.joinable()) Prefault.join();
    if (Mapped != nullptr) munmap(Mapped, MappedBytes);
    Mapped = nullptr;
}

QImage NewLargeImage(int width, int height) {
    const std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (bytes < LargeImageBytes) return QImage(width, height, QImage::Format_RGB32);
    HugePageMapping* mapping = nullptr;
    try {
        mapping = new HugePageMapping(bytes, true);
    } catch (const std::bad_alloc&) {
        return {};
    }
    QImage image(
        reinterpret_cast<uchar*>(mapping->Start()), width, height, qsizetype{width} * 4, QImage::Format_RGB32,
        [](void* info) { delete static_cast<HugePageMapping*>(info); }, mapping);
    // A null image never took the mapping, so it is freed here rather than by the cleanup
    // function.
    if (image.isNull()) delete mapping;
    return image;
}

void AdviseHugePages(char* start, std::size_t bytes) {
    const std::size_t skip = (HugePage - reinterpret_cast<std::uintptr_t>(start) % HugePage) % HugePage;
    // Advises only whole aligned huge pages, and nothing unless more than one fits: start 1 MiB
    // past a boundary with 10 MiB skips 1 MiB and advises 8 MiB.
    if (bytes > skip + HugePage) madvise(start + skip, (bytes - skip) / HugePage * HugePage, MADV_HUGEPAGE);
}
