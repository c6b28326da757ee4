#pragma once

#include <QImage>
#include <cstddef>
#include <thread>

// An anonymous mapping in huge pages where the system allows: a large buffer written for the first time would
// otherwise cost a page fault every 4 KiB, which on some machines takes longer than filling it. When asked, another
// thread faults its pages in ahead of the writer (the kernel clears each page first).
class HugePageMapping {
public:
    HugePageMapping() = default;
    HugePageMapping(std::size_t bytes, bool prefault);
    HugePageMapping(HugePageMapping&& other) noexcept;
    HugePageMapping& operator=(HugePageMapping&& other) noexcept;
    ~HugePageMapping();

    char* Start() const { return Usable; }
    std::size_t Bytes() const { return UsableBytes; }

private:
    void Release();

    void* Mapped = nullptr;
    std::size_t MappedBytes = 0;
    char* Usable = nullptr; // from a huge page's boundary on
    std::size_t UsableBytes = 0;
    std::thread Prefault;
};

// A new RGB32 image; a large one lies in a HugePageMapping faulted in ahead. Null when memory is short.
QImage NewLargeImage(int width, int height);

// Marks the huge-page-aligned pages inside a large buffer that is about to be written as wanting huge pages.
void AdviseHugePages(char* start, std::size_t bytes);
