#include "JpegBlocks.h"

#include "HugePages.h"
#include "JpegLib.h"
#include "JpegRestarts.h"
#include "PictureFile.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <utility>

// libjpeg-turbo's internal interfaces: the IDCT that the coefficient controller calls for every block it decodes.
#include <jpegint.h>

namespace {

// The most bytes of rows held together for parts of the same rows, whatever the memory limit: parts that need more
// stream, so that a row of sheets of a gigapixel panorama does not take gigabytes, while a band of 400 MP still prints
// at once.
constexpr std::int64_t HeldRowsBudget = std::int64_t{768} << 20;
// The most bytes of rows that parts streaming through their rows hold: enough that their compressors seldom wait for
// the decoder or the decoder for them.
constexpr std::int64_t StreamedRowsBudget = std::int64_t{64} << 20;
// The most bytes of rows that the last parts of their rows hold while streaming through them, but at least
// PassedRowsLeast rows: nothing reads those rows again, and the fewer fresh pages a print faults in and clears, the
// sooner it ends (a tenth of a 100 MP poster's time on a virtual machine).
constexpr std::int64_t PassedRowsBudget = std::int64_t{16} << 20;
constexpr int PassedRowsLeast = 8;
// The most parts of the same rows written in one pass over them, each by a thread of its own; more take another pass.
constexpr std::size_t PartsPerPass = 32;

int RoundUp(int value, int unit) {
    return (value + unit - 1) / unit * unit;
}

// Where the blocks of one iMCU row (a row of MCUs, all components) lie in its row of memory.
struct RowLayout {
    int Components = 0;
    int Columns[MAX_COMPONENTS] = {};   // blocks per block row, whole MCUs
    int BlockRows[MAX_COMPONENTS] = {}; // block rows per iMCU row: the vertical sampling factor
    std::size_t Offset[MAX_COMPONENTS] = {};
    std::size_t Bytes = 0;

    explicit RowLayout(const jpeg_decompress_struct& info) : Components(info.num_components) {
        for (int c = 0; c < Components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            Columns[c] = RoundUp(static_cast<int>(component.width_in_blocks), component.h_samp_factor);
            BlockRows[c] = component.v_samp_factor;
            Offset[c] = Bytes;
            Bytes += static_cast<std::size_t>(Columns[c]) * BlockRows[c] * sizeof(JBLOCK);
        }
    }

    JBLOCKROW BlockRow(char* row, int component, int blockRow) const {
        return reinterpret_cast<JBLOCKROW>(row + Offset[component]) +
               static_cast<std::size_t>(blockRow) * Columns[component];
    }
};

// The iMCU row being decoded, where the copying IDCT puts each block. The raw-data rows handed to libjpeg are never
// written: they only tell which block row of the iMCU row a block belongs to.
struct RowTarget {
    const RowLayout* Layout = nullptr;
    char* Row = nullptr;
    JSAMPROW Names[MAX_COMPONENTS][MAX_SAMP_FACTOR * DCTSIZE] = {};
    JSAMPARRAY Components[MAX_COMPONENTS] = {};
};

// Stands in for the inverse DCT: keeps the block's quantized coefficients, exactly as stored, instead of pixels.
// libjpeg calls it for every block inside the picture; blocks of the last MCU beyond its edges never reach it and
// are never read back, since a part's file fills them itself.
void KeepBlock(j_decompress_ptr info, jpeg_component_info* component, JCOEFPTR block, JSAMPARRAY rows,
               JDIMENSION column) {
    auto* target = static_cast<RowTarget*>(info->client_data);
    const int c = component->component_index;
    const auto blockRow = static_cast<int>((rows - target->Names[c]) / DCTSIZE);
    std::copy_n(block, DCTSIZE2, target->Layout->BlockRow(target->Row, c, blockRow)[column / DCTSIZE]);
}

bool StartDecoding(JpegDecompressor* jpeg, RowTarget* target) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg->Info.raw_data_out = TRUE;        // no upsampling or colour conversion
    jpeg->Info.do_block_smoothing = FALSE; // a progressive file's blocks as stored, not smoothed
    jpeg->Info.client_data = target;
    jpeg_start_decompress(&jpeg->Info);
    for (int c = 0; c < jpeg->Info.num_components; ++c)
        jpeg->Info.idct->inverse_DCT[c] = KeepBlock;
    return true;
}

bool DecodeRow(JpegDecompressor* jpeg, RowTarget* target) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_read_raw_data(&jpeg->Info, target->Components, static_cast<JDIMENSION>(JpegMcuSize(jpeg->Info).height()));
    return true;
}

// A part's file, written into a buffer that grows in place and is freed with it, whether the part is written or
// fails half-way.
struct PartOutput {
    jpeg_destination_mgr Manager;   // first: libjpeg hands back a pointer to it
    unsigned char* Bytes = nullptr; // malloc'ed
    std::size_t Capacity = 0;
    std::size_t Written = 0;

    PartOutput() {
        Manager.init_destination = Start;
        Manager.empty_output_buffer = Grow;
        Manager.term_destination = Finish;
    }
    PartOutput(const PartOutput&) = delete;
    PartOutput& operator=(const PartOutput&) = delete;
    ~PartOutput() { std::free(Bytes); }

    static PartOutput& Of(j_compress_ptr info) { return *reinterpret_cast<PartOutput*>(info->dest); }
    static void Start(j_compress_ptr info) {
        PartOutput& output = Of(info);
        if (output.Capacity == 0) output.Enlarge(info, 1 << 16);
        output.Manager.next_output_byte = output.Bytes;
        output.Manager.free_in_buffer = output.Capacity;
    }
    static boolean Grow(j_compress_ptr info) {
        PartOutput& output = Of(info);
        const std::size_t used = output.Capacity;
        output.Enlarge(info, output.Capacity * 2);
        output.Manager.next_output_byte = output.Bytes + used;
        output.Manager.free_in_buffer = output.Capacity - used;
        return TRUE;
    }
    static void Finish(j_compress_ptr info) {
        PartOutput& output = Of(info);
        output.Written = output.Capacity - output.Manager.free_in_buffer;
    }
    void Enlarge(j_compress_ptr info, std::size_t capacity) {
        auto* larger = static_cast<unsigned char*>(std::realloc(Bytes, capacity));
        if (larger == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        Bytes = larger;
        Capacity = capacity;
    }
};

// Sets out up to write the blocks of part as a file into output, up to its header. The compressor reads the blocks
// through access, from arrays that only access knows. The standard Huffman tables hold a code for every value, so
// one pass over the blocks does, and the blocks can stream through: tables made for the part would make it a few per
// cent smaller, for a second pass that costs three times the first.
bool StartPart(JpegCompressor* out, jpeg_decompress_struct* source, jvirt_barray_ptr* arrays,
               decltype(jpeg_memory_mgr::access_virt_barray) access, const QRect* part, PartOutput* output) {
    if (setjmp(out->Errors.Jump)) return false;
    jpeg_create_compress(&out->Info);
    out->Info.mem->access_virt_barray = access;
    out->Info.dest = &output->Manager;
    jpeg_copy_critical_parameters(source, &out->Info);
    out->Info.image_width = static_cast<JDIMENSION>(part->width());
    out->Info.image_height = static_cast<JDIMENSION>(part->height());
    out->Info.optimize_coding = FALSE;
    jpeg_write_coefficients(&out->Info, arrays);
    return true;
}

// Writes the blocks of the part that out was set up for.
bool FinishPart(JpegCompressor* out) {
    if (setjmp(out->Errors.Jump)) return false;
    jpeg_finish_compress(&out->Info);
    return true;
}

} // namespace

QRect JpegPartAroundShare(const QRect& share, const QSize& mcu, const QSize& picture) {
    // Back to the block boundary before the pixel left of share, on to the one after the pixel right of it.
    auto start = [](int first, int unit) { return first == 0 ? 0 : (first - 1) / unit * unit; };
    auto end = [](int last, int unit, int size) { return std::min(size, (last + 1) / unit * unit + unit); };
    return QRect(QPoint(start(share.left(), mcu.width()), start(share.top(), mcu.height())),
                 QPoint(end(share.right(), mcu.width(), picture.width()) - 1,
                        end(share.bottom(), mcu.height(), picture.height()) - 1));
}

bool CanCopyJpegBlocks(const jpeg_decompress_struct& header, int exifOrientation) {
    const bool colour = header.jpeg_color_space == JCS_YCbCr && header.num_components == 3;
    const bool grey = header.jpeg_color_space == JCS_GRAYSCALE && header.num_components == 1;
    return exifOrientation == 1 && header.data_precision == 8 && (colour || grey);
}

void JpegRowMemory::UseRowsOf(std::size_t bytes) {
    if (bytes <= RowBytes) return;
    Slabs.clear();
    Spare.clear();
    SlabUsed = 0;
    RowBytes = bytes;
}

std::size_t JpegRowMemory::RowStep() const {
    return (RowBytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

void JpegRowMemory::Reserve(std::size_t count, std::size_t bytes) {
    UseRowsOf(bytes);
    const std::size_t room = Slabs.empty() ? 0 : (Slabs.back().Bytes() - SlabUsed) / RowStep();
    if (Spare.size() + room < count) NewSlab((count - Spare.size()) * RowStep(), true);
}

char* JpegRowMemory::Take(std::size_t bytes) {
    UseRowsOf(bytes);
    if (!Spare.empty()) {
        char* row = Spare.back();
        Spare.pop_back();
        return row;
    }
    if (Slabs.empty() || SlabUsed + RowStep() > Slabs.back().Bytes())
        NewSlab(std::max(bytes, std::size_t{32} << 20), false);
    char* row = Slabs.back().Start() + SlabUsed;
    SlabUsed += RowStep();
    return row;
}

void JpegRowMemory::NewSlab(std::size_t bytes, bool prefault) {
    Slabs.emplace_back(bytes, prefault);
    SlabUsed = 0;
}

void JpegRowMemory::Give(char* row) {
    Spare.push_back(row);
}

std::int64_t JpegRowMemory::SpareBytes() const {
    return static_cast<std::int64_t>(Spare.size() * RowBytes);
}

struct JpegBlocks::Reader {
    QByteArray File; // libjpeg reads from it
    std::int64_t MemoryLimit = 0;
    std::shared_ptr<JpegRowMemory> Keeper; // gets Memory back when the reader ends
    JpegRowMemory Memory;
    int Width = 0;
    int Height = 0;
    // Where a file with restart markers can be entered part-way down; found when first needed.
    std::optional<JpegRestartPoints> Restarts;
    std::unique_ptr<JpegRestartEntry> Entry; // what Jpeg reads when it started at a restart point
    std::unique_ptr<JpegDecompressor> Jpeg;
    bool Started = false;  // jpeg_start_decompress was called on Jpeg
    bool Decoding = false; // and the rows since then decoded well
    std::unique_ptr<RowLayout> Layout;
    RowTarget Target;
    std::int64_t WholeCoefficientBytes = 0; // what libjpeg itself holds: every block of a progressive file

    // The window: the iMCU rows First to Decoded - 1, Decoded being the next row that the decoder gives.
    std::deque<char*> Rows;
    int First = 0;
    int Decoded = 0;
    std::int64_t PeakBytes = 0;

    // The parts of the same rows written in one pass over them, each by its own compressor on a thread of its own,
    // while this thread decodes the rows. The compressors read the rows in order, each waiting until the decoder has
    // read the row it asks for; rows none of them needs any more are let go when the rows do not fit together.
    struct PartWriter;
    // One component of a part, handed to the compressor in place of a virtual array.
    struct PartComponent {
        PartWriter* Writer;
        int Component;
        std::vector<JBLOCKROW> Rows;
    };
    struct PartWriter {
        Reader* Owner = nullptr;
        QRect Area;
        int Next = 0; // the first iMCU row it may still ask for
        PartComponent Components[MAX_COMPONENTS];
        jvirt_barray_ptr Arrays[MAX_COMPONENTS] = {}; // the compressor keeps a pointer to them
        PartOutput Output;
        JpegCompressor Out;
        bool Written = false;
    };
    std::mutex PassLock; // guards Rows, First, Decoded and the writers' Next while a pass runs
    // Apart, so that a writer passing a row wakes only the decoder, and a row decoded only the writers: each wake
    // costs a switch of threads, and a pass makes thousands.
    std::condition_variable RowsDecoded;
    std::condition_variable WritersMoved;
    bool PassFailed = false; // no more rows come

    Reader(const QByteArray& file, std::int64_t memoryLimit, std::shared_ptr<JpegRowMemory> memory)
        : File(file), MemoryLimit(memoryLimit), Keeper(std::move(memory)), Memory(std::move(*Keeper)) {
        ReadHeader({});
        const jpeg_decompress_struct& info = Jpeg->Info;
        Width = static_cast<int>(info.image_width);
        Height = static_cast<int>(info.image_height);
        Layout = std::make_unique<RowLayout>(info);
        Target.Layout = Layout.get();
        for (int c = 0; c < Layout->Components; ++c)
            Target.Components[c] = Target.Names[c];
        if (jpeg_has_multiple_scans(&Jpeg->Info)) WholeCoefficientBytes = BytesOf(ImcuRows());
    }

    ~Reader() {
        while (!Rows.empty())
            Drop();
        *Keeper = std::move(Memory);
    }

    [[noreturn]] void Fail() {
        Decoding = false;
        throw PictureError(Jpeg->Errors.Message);
    }

    // Reads the header of the file, or of its rows from entry on when that is not the top.
    void ReadHeader(const JpegRestartPoints::Point& entry) {
        Jpeg.reset();
        Entry.reset();
        Jpeg = std::make_unique<JpegDecompressor>();
        Started = Decoding = false;
        if (entry.Row != 0) Entry = std::make_unique<JpegRestartEntry>(File, *Restarts, entry);
        if (!(Entry ? Entry->ReadHeader(Jpeg.get(), MemoryLimit) : ReadJpegHeader(Jpeg.get(), &File, MemoryLimit)))
            Fail();
    }

    int McuWidth() const { return JpegMcuSize(Jpeg->Info).width(); }
    int McuHeight() const { return JpegMcuSize(Jpeg->Info).height(); }
    int ImcuRows() const { return RoundUp(Height, McuHeight()) / McuHeight(); }

    // The last restart point at or above the iMCU row, at the start of an iMCU row; the top when there is none.
    JpegRestartPoints::Point EntryAbove(int row) {
        if (row == 0) return {};
        if (!Restarts) Restarts.emplace(File, Jpeg->Info); // Jpeg reads the whole file until there are points
        JpegRestartPoints::Point entry = Restarts->Before(row * McuHeight());
        // In a grey file a point may end any block row, inside an iMCU row where its blocks are sampled two high.
        while (entry.Row % McuHeight() != 0)
            entry = Restarts->Before(entry.Row - 1);
        return entry;
    }

    // Starts decoding at the restart point at or above the iMCU row first, with no rows held.
    void Restart(int first) {
        while (!Rows.empty())
            Drop();
        const JpegRestartPoints::Point entry = EntryAbove(first);
        First = Decoded = entry.Row / McuHeight();
        if (Started || Entry || entry.Row != 0) ReadHeader(entry);
        CheckMemory(0);
        Started = true;
        if (!StartDecoding(Jpeg.get(), &Target)) Fail();
        Decoding = true;
    }

    void Drop() {
        Memory.Give(Rows.front());
        Rows.pop_front();
        ++First;
    }

    std::int64_t BytesOf(int rows) const { return std::int64_t{rows} * static_cast<std::int64_t>(Layout->Bytes); }

    bool Fits(int rows) const { return BytesOf(rows) + WholeCoefficientBytes <= MemoryLimit; }

    void CheckMemory(int rows) const {
        if (!Fits(rows))
            throw PictureError("not enough memory to print the picture: its blocks need " +
                               std::to_string((BytesOf(rows) + WholeCoefficientBytes) >> 20) + " MB of the " +
                               std::to_string(MemoryLimit >> 20) + " MB allowed");
    }

    // Writes parts, which lie in the iMCU rows first to end - 1, reading on from the decoder's place, or again from
    // the restart point above first (the top when there is none) when first lies above the rows held or that point
    // below them. Unless more parts of these rows may follow, the rows stream through.
    std::vector<QByteArray> Pass(const std::vector<QRect>& parts, int first, int end, bool moreFollow) {
        if (!Decoding || first < First || (first > Decoded && EntryAbove(first).Row / McuHeight() > Decoded))
            Restart(first);
        while (!Rows.empty() && First < first)
            Drop();
        // Rows that fit together stay held for the next parts of the same rows; others stream through a few at a time.
        const int needed = std::max(end, Decoded) - first;
        const bool together = moreFollow && Fits(needed) && BytesOf(needed) <= HeldRowsBudget;
        int streamed = 0;
        if (!together) {
            CheckMemory(1);
            const std::int64_t budget =
                moreFollow ? StreamedRowsBudget : std::max(PassedRowsBudget, BytesOf(PassedRowsLeast));
            const std::int64_t room = std::min(MemoryLimit - WholeCoefficientBytes, budget);
            streamed = static_cast<int>(std::clamp<std::int64_t>(room / BytesOf(1), 1, needed));
        }
        const int held = together ? needed : streamed;
        Memory.Reserve(static_cast<std::size_t>(
                           std::clamp(std::min(end - Decoded, held - static_cast<int>(Rows.size())), 0, held)),
                       Layout->Bytes);

        std::vector<std::unique_ptr<PartWriter>> writers;
        for (const QRect& part : parts) {
            auto writer = std::make_unique<PartWriter>();
            writer->Owner = this;
            writer->Area = part;
            writer->Next = first;
            for (int c = 0; c < Layout->Components; ++c) {
                writer->Components[c] = {writer.get(), c, {}};
                writer->Components[c].Rows.reserve(MAX_SAMP_FACTOR);
                writer->Arrays[c] = reinterpret_cast<jvirt_barray_ptr>(&writer->Components[c]);
            }
            if (!StartPart(&writer->Out, &Jpeg->Info, writer->Arrays, AccessPart, &writer->Area, &writer->Output))
                throw PictureError(writer->Out.Errors.Message);
            writers.push_back(std::move(writer));
        }
        std::vector<std::thread> threads;
        auto join = [&threads] {
            for (std::thread& thread : threads)
                thread.join();
        };
        try {
            PassFailed = false;
            for (const std::unique_ptr<PartWriter>& writer : writers)
                threads.emplace_back([this, writer = writer.get()] { Write(*writer); });
            DecodeFor(writers, first, end, streamed);
        } catch (...) {
            {
                const std::lock_guard lock(PassLock);
                PassFailed = true;
            }
            RowsDecoded.notify_all();
            join();
            throw;
        }
        join();
        for (const std::unique_ptr<PartWriter>& writer : writers)
            if (!writer->Written) throw PictureError(writer->Out.Errors.Message);
        std::vector<QByteArray> files;
        for (std::unique_ptr<PartWriter>& writer : writers) {
            files.emplace_back(reinterpret_cast<const char*>(writer->Output.Bytes),
                               static_cast<qsizetype>(writer->Output.Written));
            writer.reset(); // a band's files are large: one copy at a time
        }
        return files;
    }

    // On a thread of its own.
    void Write(PartWriter& writer) {
        const bool written = FinishPart(&writer.Out);
        {
            const std::lock_guard lock(PassLock);
            writer.Written = written;
            writer.Next = INT_MAX;
        }
        WritersMoved.notify_one();
    }

    // Decodes the rows up to end for the writers. Rows above first are read past; when streamed is not 0, no more
    // than that many rows are held, those that every writer has passed let go.
    void DecodeFor(const std::vector<std::unique_ptr<PartWriter>>& writers, int first, int end, int streamed) {
        std::unique_lock lock(PassLock);
        auto mayDecode = [&] {
            int least = INT_MAX;
            for (const std::unique_ptr<PartWriter>& writer : writers)
                least = std::min(least, writer->Next);
            if (least == INT_MAX) return true; // every writer ended: they need no more rows
            if (streamed == 0) return true;
            while (!Rows.empty() && First < least)
                Drop();
            return static_cast<int>(Rows.size()) < streamed;
        };
        while (Decoded < end) {
            WritersMoved.wait(lock, mayDecode);
            if (std::all_of(writers.begin(), writers.end(), [](const auto& writer) { return writer->Next == INT_MAX; }))
                return;
            lock.unlock();
            char* row = Memory.Take(Layout->Bytes);
            Target.Row = row;
            const bool decoded = DecodeRow(Jpeg.get(), &Target);
            lock.lock();
            if (decoded && Decoded >= first) {
                Rows.push_back(row);
            } else {
                Memory.Give(row);
                if (!decoded) Fail();
                ++First; // a row above the parts, read past
            }
            ++Decoded;
            PeakBytes = std::max(PeakBytes, BytesOf(static_cast<int>(Rows.size())));
            lock.unlock();
            RowsDecoded.notify_all();
            lock.lock();
        }
    }

    // Points part.Rows at the block rows first to first + count - 1 of the part's component, once they are decoded;
    // false when they never will be. On the part's writer's thread.
    bool PointAt(PartComponent& part, int first, int count) noexcept {
        PartWriter& writer = *part.Writer;
        const int c = part.Component, blockRows = Layout->BlockRows[c], top = writer.Area.top() / McuHeight();
        const int firstRow = top + first / blockRows, endRow = top + (first + count - 1) / blockRows + 1;
        if (count <= 0 || endRow > ImcuRows()) return false;
        std::unique_lock lock(PassLock);
        if (firstRow > writer.Next) {
            writer.Next = firstRow; // the rows above are done with
            lock.unlock();
            WritersMoved.notify_one();
            lock.lock();
        }
        RowsDecoded.wait(lock, [&] { return Decoded >= endRow || PassFailed; });
        if (firstRow < First || endRow > Decoded) return false;
        const int firstColumn = writer.Area.left() / McuWidth() * Jpeg->Info.comp_info[c].h_samp_factor;
        part.Rows.clear();
        for (int row = first; row < first + count; ++row)
            part.Rows.push_back(
                Layout->BlockRow(Rows[static_cast<std::size_t>(top + row / blockRows - First)], c, row % blockRows) +
                firstColumn);
        return true;
    }

    static JBLOCKARRAY AccessPart(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION first, JDIMENSION count,
                                  boolean) {
        auto* part = reinterpret_cast<PartComponent*>(array);
        if (!part->Writer->Owner->PointAt(*part, static_cast<int>(first), static_cast<int>(count)))
            ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
        return part->Rows.data();
    }
};

JpegBlocks::JpegBlocks(const QByteArray& file, std::int64_t memoryLimit, std::shared_ptr<JpegRowMemory> rowMemory)
    : Source(std::make_unique<Reader>(file, memoryLimit,
                                      rowMemory ? std::move(rowMemory) : std::make_shared<JpegRowMemory>())) {}

JpegBlocks::~JpegBlocks() = default;

bool JpegBlocks::Grey() const {
    return Source->Jpeg->Info.num_components == 1;
}

QRect JpegBlocks::PartAround(const QRect& share) const {
    return JpegPartAroundShare(share, QSize(Source->McuWidth(), Source->McuHeight()),
                               QSize(Source->Width, Source->Height));
}

QByteArray JpegBlocks::Part(const QRect& part) {
    return Parts({part}).front();
}

std::vector<QByteArray> JpegBlocks::Parts(const std::vector<QRect>& parts, bool lastOfTheirRows) {
    const int mcuWidth = Source->McuWidth(), mcuHeight = Source->McuHeight();
    const QRect picture(0, 0, Source->Width, Source->Height);
    for (const QRect& part : parts)
        if (part.isEmpty() || !picture.contains(part) || part.left() % mcuWidth != 0 || part.top() % mcuHeight != 0)
            throw PictureError("the part to print does not start on a block of the picture");
    std::vector<QByteArray> files;
    for (auto pass = parts.begin(); pass != parts.end();) {
        auto end = pass + 1;
        auto sameRows = [&](auto other) { return other->top() == pass->top() && other->bottom() == pass->bottom(); };
        while (end != parts.end() && end - pass < static_cast<std::ptrdiff_t>(PartsPerPass) && sameRows(end))
            ++end;
        const bool moreFollow = !lastOfTheirRows || (end != parts.end() && sameRows(end));
        for (QByteArray& file : Source->Pass(std::vector<QRect>(pass, end), pass->top() / mcuHeight,
                                             (pass->bottom() + mcuHeight) / mcuHeight, moreFollow))
            files.push_back(std::move(file));
        pass = end;
    }
    return files;
}

std::int64_t JpegBlocks::PeakRowBytes() const {
    return Source->PeakBytes;
}
