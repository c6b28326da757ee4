#include "PngBands.h"

#include "Deflater.h"
#include "HugePages.h"
#include "PictureImages.h"
#include "PredictedFlate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <future>
#include <new>
#include <zlib.h>

namespace {

// How far back a deflate block may refer.
constexpr qsizetype Window = 32768;

// Writes bits into a buffer large enough for them, first bit lowest, as deflate packs them.
class BitWriter {
public:
    explicit BitWriter(char* out) : Out(out) {}

    // Up to 56 bits of value.
    void Put(std::uint64_t value, int bits) {
        static_assert(std::endian::native == std::endian::little);
        Pending |= value << Count;
        Count += bits;
        std::memcpy(Out, &Pending, sizeof Pending); // the whole bytes, and some that the next call writes again
        Out += Count / 8;
        Pending >>= Count / 8 * 8;
        Count %= 8;
    }

    void Align() {
        if (Count > 0) Put(0, 8 - Count);
    }

    // Bits [first, end) of source, which holds size bytes.
    void Copy(const unsigned char* source, qsizetype size, std::int64_t first, std::int64_t end) {
        constexpr int Run = 56;
        for (; end - first >= Run && (first >> 3) + 8 <= size; first += Run) {
            std::uint64_t word;
            std::memcpy(&word, source + (first >> 3), sizeof word);
            Put(word >> (first & 7) & ((std::uint64_t{1} << Run) - 1), Run);
        }
        for (; first < end; ++first)
            Put(source[first >> 3] >> (first & 7) & 1, 1);
    }

    char* End() const { return Out; }
    // The bits that do not yet make a byte, handed on to whatever continues the stream.
    int PendingCount() const { return Count; }
    int PendingBits() const { return static_cast<int>(Pending); }

private:
    char* Out;
    std::uint64_t Pending = 0;
    int Count = 0;
};

// The deflate block at bits [first, end) of stream.
void CopyBlock(BitWriter& bits, QByteArrayView stream, std::int64_t first, std::int64_t end) {
    const auto* source = reinterpret_cast<const unsigned char*>(stream.data());
    auto bitAt = [source](std::int64_t bit) { return source[bit >> 3] >> (bit & 7) & 1; };
    const bool stored = bitAt(first + 1) == 0 && bitAt(first + 2) == 0;
    if (!stored) return bits.Copy(source, stream.size(), first, end);
    // A stored block's bytes start on a byte boundary, which moves with the bits before it.
    bits.Put(0, 3);
    bits.Align();
    const std::int64_t lengthAt = (first + 3 + 7) / 8 * 8;
    bits.Copy(source, stream.size(), lengthAt, end);
}

template <RowFilter filter>
void UndoFilter(const unsigned char* filtered, const unsigned char* above, int bytes, int pixelBytes,
                unsigned char* out) {
    const int firstPixel = std::min(bytes, pixelBytes);
    for (int i = 0; i < firstPixel; ++i)
        out[i] = static_cast<unsigned char>(filtered[i] + Prediction<filter>(0, above[i], 0));
    for (int i = firstPixel; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(filtered[i] +
                                            Prediction<filter>(out[i - pixelBytes], above[i], above[i - pixelBytes]));
}

using FilterUndoing = void (*)(const unsigned char*, const unsigned char*, int, int, unsigned char*);

// By the filter type a row starts with.
constexpr FilterUndoing UndoFilters[] = {UndoFilter<RowFilter::None>, UndoFilter<RowFilter::Sub>,
                                         UndoFilter<RowFilter::Up>, UndoFilter<RowFilter::Average>,
                                         UndoFilter<RowFilter::Paeth>};

} // namespace

PngBands::PngBands(const QByteArray& file, std::int64_t memoryLimit) : File(file) {
    const std::optional<PngSamples> samples = CopyablePngSamples(file);
    if (!samples) throw PictureError("the PNG file's rows are not copied as they are stored");
    Samples = *samples;
    CheckPictureSize(Samples.Width, Samples.Height, memoryLimit);
    if (Samples.RowBytes() > (memoryLimit - file.size()) / Samples.Height)
        throw PictureError("the PNG file's rows exceed the memory limit");
    Stream = PngImageStream(File, Joined);
    // The zlib header is checked here, and the stream inflated raw: the Adler-32 of rows the print may not all need
    // costs as much as copying them.
    const auto* header = reinterpret_cast<const unsigned char*>(Stream.data());
    if (Stream.size() < 2 || (header[0] & 0x0F) != Z_DEFLATED || (header[0] >> 4) > 7 ||
        (header[0] << 8 | header[1]) % 31 != 0 || (header[1] & 0x20) != 0)
        throw PictureError("the image data's zlib header is damaged");
    try {
        Rows = HugePageMapping(static_cast<std::size_t>(Samples.RowBytes() * Samples.Height), true);
        Inflating = std::jthread([this](std::stop_token stop) { Inflate(std::move(stop)); });
    } catch (const std::exception&) {
        throw PictureError("not enough memory for the PNG file's rows");
    }
    // Beside the inflating.
    if (!PngCriticalChunksWhole(File)) throw PictureError("a critical chunk's CRC is wrong");
}

PngBands::~PngBands() = default;

void PngBands::Inflate(std::stop_token stop) {
    constexpr qsizetype Header = 2, Piece = qsizetype{1} << 30; // zlib counts in 32 bits
    const qsizetype total = Samples.RowBytes() * Samples.Height, deflated = Stream.size() - Header;
    const auto* in = reinterpret_cast<const unsigned char*>(Stream.data()) + Header;
    auto* out = reinterpret_cast<unsigned char*>(Rows.Start());
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        const std::lock_guard lock(Progress);
        Failure = "zlib: not enough memory";
        Advanced.notify_all();
        return;
    }
    int result = Z_OK, checked = 0;
    std::int64_t lastBegun = Header * 8;
    {
        const std::lock_guard lock(Progress);
        Boundaries.push_back({lastBegun, 0});
    }
    while (static_cast<qsizetype>(z.total_out) < total && !stop.stop_requested()) {
        if (z.avail_in == 0) {
            z.next_in = const_cast<unsigned char*>(in + z.total_in);
            z.avail_in = static_cast<uInt>(std::min<qsizetype>(deflated - z.total_in, Piece));
        }
        z.next_out = out + z.total_out;
        z.avail_out = static_cast<uInt>(std::min<qsizetype>(total - z.total_out, Piece));
        result = inflate(&z, Z_BLOCK);
        if (result != Z_OK) break;
        // Stopped where a block ends; after the final block, where no other begins, it tells the block was final.
        const std::int64_t bit = (Header + static_cast<std::int64_t>(z.total_in)) * 8 - (z.data_type & 7);
        const bool begins = (z.data_type & 128) != 0 && (z.data_type & 64) == 0 && bit != lastBegun;
        const int whole = static_cast<int>(static_cast<qsizetype>(z.total_out) / Samples.RowBytes());
        for (; checked < whole; ++checked)
            if (Row(checked)[0] > static_cast<unsigned char>(RowFilter::Paeth)) break;
        const std::lock_guard lock(Progress);
        if (begins) Boundaries.push_back({lastBegun = bit, static_cast<qsizetype>(z.total_out)});
        InflatedRows = checked;
        if (checked < whole) Failure = "a row has an unknown filter";
        Advanced.notify_all();
        if (!Failure.empty()) break;
    }
    inflateEnd(&z);
    const std::lock_guard lock(Progress);
    if (Failure.empty() && static_cast<qsizetype>(z.total_out) < total)
        Failure = result == Z_STREAM_END || result == Z_BUF_ERROR ? "the image data is cut short"
                                                                  : "the image data is damaged";
    Advanced.notify_all();
}

std::vector<PngBands::Boundary> PngBands::InflatedTo(int end) {
    std::unique_lock lock(Progress);
    Advanced.wait(lock, [&] { return InflatedRows >= end || !Failure.empty(); });
    if (InflatedRows < end) throw PictureError(Failure);
    return Boundaries;
}

QByteArray PngBands::Entries() const {
    return PredictedFlate::Entries(Samples.Width, Samples.Channels);
}

const unsigned char* PngBands::Row(int y) const {
    return reinterpret_cast<const unsigned char*>(Rows.Start()) + y * Samples.RowBytes();
}

const std::vector<unsigned char>& PngBands::Unfiltered(int y) {
    const int bytes = static_cast<int>(Samples.RowBytes() - 1);
    // A row filtered with no prediction, or from the pixel to its left only, needs no row above it.
    const int known = y >= CurrentRow ? CurrentRow : -1;
    int from = y;
    while (from > 0 && from > known && Row(from)[0] != static_cast<unsigned char>(RowFilter::None) &&
           Row(from)[0] != static_cast<unsigned char>(RowFilter::Sub))
        --from;
    if (from > known) {
        Current.assign(bytes, 0); // above the first row, and unused above one that needs no row above it
        Above.resize(bytes);
        CurrentRow = from - 1;
    }
    for (; CurrentRow < y; ++CurrentRow) {
        Current.swap(Above);
        const unsigned char* row = Row(CurrentRow + 1); // its filter type checked when it was inflated
        UndoFilters[row[0]](row + 1, Above.data(), bytes, Samples.Channels, Current.data());
    }
    return Current;
}

QByteArray PngBands::Band(int first, int count) {
    const std::vector<Boundary> boundaries = InflatedTo(first + count);
    const qsizetype rowBytes = Samples.RowBytes();
    const unsigned char* rows = Row(0);
    // The rows after the first, as the file has them.
    const qsizetype start = (qsizetype{first} + 1) * rowBytes, end = (qsizetype{first} + count) * rowBytes;
    std::future<uLong> rowsAdler = std::async(std::launch::async, [=] {
        return adler32_z(adler32(0, nullptr, 0), rows + start, static_cast<z_size_t>(end - start));
    });
    QByteArray firstRow(1, static_cast<char>(RowFilter::None));
    const std::vector<unsigned char>& samples = Unfiltered(first);
    firstRow.append(reinterpret_cast<const char*>(samples.data()), static_cast<qsizetype>(samples.size()));
    const auto* head = reinterpret_cast<const unsigned char*>(firstRow.constData());

    // The blocks copied: from the first that starts a window after the band's first row, to the last that ends
    // inside the band.
    auto copiedFirst = std::lower_bound(boundaries.begin(), boundaries.end(), start + Window,
                                        [](const Boundary& b, qsizetype out) { return b.Out < out; });
    auto copiedEnd = std::upper_bound(boundaries.begin(), boundaries.end(), end,
                                      [](qsizetype out, const Boundary& b) { return out < b.Out; });
    QByteArray stream = ZlibStreamStart();
    if (copiedEnd != boundaries.begin() && copiedFirst < --copiedEnd && copiedFirst->Out < copiedEnd->Out) {
        Deflater before(Window);
        before.Add(head, rowBytes, Z_NO_FLUSH);
        before.Add(rows + start, copiedFirst->Out - start, Z_SYNC_FLUSH); // ends on a byte, in an open stream
        stream += before.Take();
        // The copied bits, a byte more for each stored block's alignment, and room for the writer's last word.
        const qsizetype copied = stream.size();
        stream.resize(copied + (copiedEnd->Bit - copiedFirst->Bit) / 8 + (copiedEnd - copiedFirst) + 16);
        BitWriter bits(stream.data() + copied);
        for (auto block = copiedFirst; block != copiedEnd; ++block)
            CopyBlock(bits, Stream, block->Bit, std::next(block)->Bit);
        stream.truncate(bits.End() - stream.constData());
        Deflater after(Window);
        after.Prime(bits.PendingCount(), bits.PendingBits());
        after.SetDictionary(rows + copiedEnd->Out - Window, Window);
        after.Add(rows + copiedEnd->Out, end - copiedEnd->Out, Z_FINISH);
        stream += after.Take();
    } else {
        Deflater whole(end - start);
        whole.Add(head, rowBytes, Z_NO_FLUSH);
        whole.Add(rows + start, end - start, Z_FINISH);
        stream += whole.Take();
    }
    const uLong adler = adler32_combine(adler32_z(adler32(0, nullptr, 0), head, static_cast<z_size_t>(rowBytes)),
                                        rowsAdler.get(), end - start);
    EndZlibStream(stream, adler);
    return stream;
}
