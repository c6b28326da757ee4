#include "JpegCopiedParts.h"

#include "PictureFile.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The largest DC difference of 8-bit samples, and its category: the length of its magnitude in bits.
constexpr int LargestDcDifference = 2047;
constexpr int DcCategories = 12;
// The most memory a scan's map takes (a 1.5 GP picture's): the parts of a larger picture are rewritten from its
// blocks, which holds one band of them, so that a print of the format's largest picture stays within 1 GiB.
constexpr std::int64_t MapBudget = std::int64_t{320} << 20;

} // namespace

// Entropy-coded bytes, most significant bit first: a byte 0xFF is followed by a 0x00, as JPEG stores it.
namespace {

std::uint64_t BigEndianWord(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return qFromBigEndian(word);
}

// Whether a byte of word is 0xFF: whether one of its inverse is 0.
bool HoldsFF(std::uint64_t word) {
    const std::uint64_t inverse = ~word;
    return ((inverse - 0x0101010101010101) & ~inverse & 0x8080808080808080) != 0;
}

} // namespace

class JpegEntropyWriter {
public:
    explicit JpegEntropyWriter(unsigned char* to) : To(to) {}

    void Put(std::uint32_t bits, int count) {
        Pending = Pending << count | (bits & ((std::uint64_t{1} << count) - 1));
        PendingCount += count;
        while (PendingCount >= 8) {
            PendingCount -= 8;
            Byte(static_cast<unsigned char>(Pending >> PendingCount));
        }
        Pending &= (std::uint64_t{1} << PendingCount) - 1;
    }

    // The bits of the file from bit `from` up to bit `to`, both as JpegMcuStart counts them.
    void Copy(const unsigned char* file, std::uint64_t from, std::uint64_t to) {
        std::size_t at = from / 8;
        const std::size_t end = to / 8;
        int skipped = static_cast<int>(from % 8);
        if (at < end && skipped != 0) {
            Put(file[at], 8 - skipped);
            at += file[at] == 0xFF ? 2 : 1;
            skipped = 0;
        }
        // Whole data bytes: what is pending keeps its length, so each byte in gives one byte out. Eight at a time
        // where neither they nor the bytes out hold an 0xFF, which needs its 0x00.
        const std::uint64_t mask = (std::uint64_t{1} << PendingCount) - 1;
        while (at < end) {
            if (end - at >= 8) {
                const std::uint64_t in = BigEndianWord(file + at);
                const std::uint64_t out = PendingCount == 0 ? in : Pending << (64 - PendingCount) | in >> PendingCount;
                if (!HoldsFF(in) && !HoldsFF(out)) {
                    const std::uint64_t stored = qToBigEndian(out);
                    std::memcpy(To, &stored, 8);
                    To += 8;
                    Pending = in & mask;
                    at += 8;
                    continue;
                }
            }
            const unsigned char in = file[at];
            at += in == 0xFF ? 2 : 1;
            Pending = Pending << 8 | in;
            Byte(static_cast<unsigned char>(Pending >> PendingCount));
            Pending &= mask;
        }
        const int last = static_cast<int>(to % 8) - skipped;
        if (last > 0) Put(static_cast<std::uint32_t>(file[end] >> (8 - static_cast<int>(to % 8))), last);
    }

    // Pads the last byte with 1 bits, as the standard asks; returns the end of what was written.
    unsigned char* Finish() {
        if (PendingCount > 0) Put(0xFF, 8 - PendingCount);
        return To;
    }

private:
    void Byte(unsigned char byte) {
        *To++ = byte;
        if (byte == 0xFF) *To++ = 0x00;
    }

    unsigned char* To;
    std::uint64_t Pending = 0;
    int PendingCount = 0; // fewer than 8 between calls
};

namespace {

int Byte(const QByteArray& file, qsizetype at) {
    return static_cast<unsigned char>(file[at]);
}

struct HuffmanCode {
    std::uint16_t Bits = 0;
    std::uint8_t Length = 0; // 0: the table has no code for the value
};

// The codes of a Huffman table as JPEG defines them: consecutive values of each length, shortest first.
std::array<HuffmanCode, 256> CodesOf(const JHUFF_TBL& table) {
    std::array<HuffmanCode, 256> codes{};
    unsigned code = 0;
    int value = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table.bits[length] && value < 256; ++i)
            codes[table.huffval[value++]] = {static_cast<std::uint16_t>(code++), static_cast<std::uint8_t>(length)};
        code <<= 1;
    }
    return codes;
}

// The table that a scan's header names, which libjpeg checks only when it starts decoding; none for a number that no
// table can have.
const JHUFF_TBL* TableOf(JHUFF_TBL* const (&tables)[NUM_HUFF_TBLS], int number) {
    return number >= 0 && number < NUM_HUFF_TBLS ? tables[number] : nullptr;
}

const JHUFF_TBL* DcTable(const jpeg_decompress_struct& header, int scanComponent) {
    return TableOf(header.dc_huff_tbl_ptrs, header.cur_comp_info[scanComponent]->dc_tbl_no);
}

const JHUFF_TBL* AcTable(const jpeg_decompress_struct& header, int scanComponent) {
    return TableOf(header.ac_huff_tbl_ptrs, header.cur_comp_info[scanComponent]->ac_tbl_no);
}

int DivideUp(int value, int unit) {
    return (value + unit - 1) / unit;
}

} // namespace

bool JpegCopiedParts::Accepts(const jpeg_decompress_struct& header) {
    if (!CanMapJpegScan(header)) return false;
    for (int c = 0; c < header.comps_in_scan; ++c) {
        const JHUFF_TBL* dc = DcTable(header, c);
        const JHUFF_TBL* ac = AcTable(header, c);
        if (dc == nullptr || ac == nullptr || CodesOf(*ac)[0].Length == 0) return false;
        const std::array<HuffmanCode, 256> dcCodes = CodesOf(*dc);
        if (std::any_of(dcCodes.begin(), dcCodes.begin() + DcCategories,
                        [](const HuffmanCode& code) { return code.Length == 0; }))
            return false;
    }
    return true;
}

JpegCopiedParts::JpegCopiedParts(const QByteArray& file, std::int64_t memoryLimit)
    : File(file), MemoryLimit(memoryLimit) {
    JpegDecompressor jpeg;
    if (!ReadJpegHeader(&jpeg, &File, memoryLimit)) throw PictureError(jpeg.Errors.Message);
    const jpeg_decompress_struct& header = jpeg.Info;
    Picture = QSize(static_cast<int>(header.image_width), static_cast<int>(header.image_height));
    Mcu = JpegScanMcuSize(header);
    IsGrey = header.num_components == 1;
    McusPerRow = JpegScanMap::McusOf(header).width();
    for (int c = 0; c < header.comps_in_scan; ++c) {
        const jpeg_component_info& info = *header.cur_comp_info[c];
        ScanComponent component;
        component.Blocks = header.comps_in_scan == 1 ? 1 : info.h_samp_factor * info.v_samp_factor;
        const std::array<HuffmanCode, 256> dc = CodesOf(*DcTable(header, c));
        for (int category = 0; category < DcCategories; ++category) {
            component.DcCode[category] = dc[category].Bits;
            component.DcLength[category] = dc[category].Length;
        }
        const HuffmanCode end = CodesOf(*AcTable(header, c))[0];
        component.EndCode = end.Bits;
        component.EndLength = end.Length;
        Components.push_back(component);
    }
    // The segments that a decoder needs, up to the scan's header, which must end where libjpeg found the data to
    // begin; a file with stray bytes or other segments between them is not copied.
    const qsizetype data = reinterpret_cast<const char*>(header.src->next_input_byte) - File.constData();
    bool scan = false;
    for (qsizetype at = 2; !scan && at + 4 <= data;) {
        if (Byte(File, at) != 0xFF) throw PictureError("the picture's header has stray bytes between its segments");
        const int marker = Byte(File, at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // Only the segments of a one-scan sequential file: libjpeg reads past others (0xFF 0x00, markers without a
        // length) as stray bytes, and finds segments inside what a walk by lengths would skip.
        const bool known = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDB || marker == 0xC4 ||
                           marker == 0xC0 || marker == 0xC1 || marker == 0xDD || marker == 0xDA;
        if (!known) throw PictureError("the picture's header has a segment that is not copied");
        const qsizetype length = Byte(File, at + 2) << 8 | Byte(File, at + 3);
        if (marker == 0xC0 || marker == 0xC1) FrameSizeAt = TablesAndScan.size() + 5;
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC4 || marker == 0xDB || marker == 0xDA)
            TablesAndScan += File.mid(at, 2 + length);
        scan = marker == 0xDA && at + 2 + length == data;
        at += 2 + length;
    }
    if (!scan || FrameSizeAt == 0 || FrameSizeAt + 4 > TablesAndScan.size())
        throw PictureError("the picture's header is not read as libjpeg reads it");
    // An 0xFF of the data followed by more 0xFF is fill, which libjpeg does not read alike wherever it meets it: such
    // data is not copied.
    const char* end = File.constData() + File.size();
    for (const char* at = File.constData() + data;;) {
        at = static_cast<const char*>(std::memchr(at, 0xFF, static_cast<std::size_t>(end - at)));
        if (at == nullptr || at + 1 == end) break;
        if (at[1] == '\xFF') throw PictureError("the picture's data holds fill bytes");
        if (at[1] != '\0') break; // a marker, where the data ends
        at += 2;
    }
}

bool JpegCopiedParts::Grey() const {
    return IsGrey;
}

QRect JpegCopiedParts::PartAround(const QRect& share) const {
    return JpegPartAroundShare(share, Mcu, Picture);
}

JpegCopiedParts::Leads JpegCopiedParts::LeadsOf(const QRect& part) const {
    const bool atLeftEdge = part.left() == 0, atRightEdge = DivideUp(part.right() + 1, Mcu.width()) == McusPerRow;
    return {!atLeftEdge, atLeftEdge && !atRightEdge, atLeftEdge && part.top() != 0};
}

QRect JpegCopiedParts::ShownArea(const QRect& part) const {
    const Leads leads = LeadsOf(part);
    return part.adjusted(leads.LeftColumn ? -Mcu.width() : 0, leads.TopRow ? -Mcu.height() : 0,
                         leads.RightColumn ? Mcu.width() : 0, 0);
}

std::vector<QByteArray> JpegCopiedParts::Parts(const std::vector<QRect>& parts, bool) {
    if (!Map) Map.emplace(File, MemoryLimit);
    // Each part on a core of its own, a few at a time.
    std::vector<QByteArray> files(parts.size());
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    std::vector<std::exception_ptr> failures(cores);
    {
        std::vector<std::jthread> threads;
        for (std::size_t core = 0; core < cores && core < parts.size(); ++core)
            threads.emplace_back([&, core] {
                try {
                    for (std::size_t i = core; i < parts.size(); i += cores)
                        files[i] = Part(parts[i]);
                } catch (...) {
                    failures[core] = std::current_exception();
                }
            });
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return files;
}

void JpegCopiedParts::Lead(JpegEntropyWriter& out, DcValues& dc, const DcValues& target, int mcus) const {
    for (int mcu = 0; mcu < mcus; ++mcu)
        for (std::size_t c = 0; c < Components.size(); ++c) {
            const ScanComponent& component = Components[c];
            for (int block = 0; block < component.Blocks; ++block) {
                const int difference = std::clamp(target[c] - dc[c], -LargestDcDifference, LargestDcDifference);
                const int category = std::bit_width(static_cast<unsigned>(std::abs(difference)));
                out.Put(component.DcCode[category], component.DcLength[category]);
                out.Put(static_cast<std::uint32_t>(difference < 0 ? difference - 1 : difference), category);
                out.Put(component.EndCode, component.EndLength);
                dc[c] += difference;
            }
        }
    if (!std::equal(dc.begin(), dc.begin() + static_cast<std::ptrdiff_t>(Components.size()), target.begin()))
        throw PictureError("the picture's data holds DC values beyond those of 8-bit samples");
}

QByteArray JpegCopiedParts::Part(const QRect& part) const {
    const int left = part.left() / Mcu.width(), right = DivideUp(part.right() + 1, Mcu.width());
    const int top = part.top() / Mcu.height(), bottom = DivideUp(part.bottom() + 1, Mcu.height());
    const Leads leads = LeadsOf(part);
    const QRect shown = ShownArea(part);
    const auto* file = reinterpret_cast<const unsigned char*>(File.constData());

    // At most two bytes for each byte copied, and for each bit of the flat MCUs, beside the headers.
    std::size_t copied = 0;
    for (int row = top; row < bottom; ++row)
        copied += (Map->Start(row, right).Bit - Map->Start(row, left).Bit) / 8 + 1;
    std::size_t mcuBits = 0;
    for (const ScanComponent& component : Components)
        mcuBits += static_cast<std::size_t>(component.Blocks) * (16 + 11 + 16);
    const std::size_t flatMcus =
        static_cast<std::size_t>(bottom - top) * 2 + static_cast<std::size_t>(right - left) + 1;
    const std::size_t bound = 2 * (copied + flatMcus * (mcuBits / 8 + 1)) + 16;

    QByteArray jpeg;
    jpeg.reserve(static_cast<qsizetype>(bound) + TablesAndScan.size() + 4);
    jpeg += "\xFF\xD8";
    QByteArray header = TablesAndScan;
    header[FrameSizeAt] = static_cast<char>(shown.height() >> 8);
    header[FrameSizeAt + 1] = static_cast<char>(shown.height());
    header[FrameSizeAt + 2] = static_cast<char>(shown.width() >> 8);
    header[FrameSizeAt + 3] = static_cast<char>(shown.width());
    jpeg += header;
    const qsizetype dataAt = jpeg.size();
    jpeg.resize(dataAt + static_cast<qsizetype>(bound));
    JpegEntropyWriter out(reinterpret_cast<unsigned char*>(jpeg.data() + dataAt));

    DcValues dc{};
    if (leads.TopRow) Lead(out, dc, Map->Start(top, left).LastDc, right - left + (leads.RightColumn ? 1 : 0));
    for (int row = top; row < bottom; ++row) {
        const JpegMcuStart& from = Map->Start(row, left);
        if (leads.LeftColumn) Lead(out, dc, from.LastDc, 1);
        const JpegMcuStart& to = Map->Start(row, right);
        out.Copy(file, from.Bit, to.Bit);
        dc = to.LastDc;
        if (leads.RightColumn) Lead(out, dc, row + 1 < bottom ? Map->Start(row + 1, left).LastDc : dc, 1);
    }
    const auto* end = reinterpret_cast<const char*>(out.Finish());
    jpeg.resize(end - jpeg.constData());
    jpeg += "\xFF\xD9";
    return jpeg;
}

std::unique_ptr<JpegPartWriter> JpegPartWriterFor(const QByteArray& file, std::int64_t memoryLimit,
                                                  std::shared_ptr<JpegRowMemory> rowMemory) {
    JpegDecompressor jpeg;
    if (!ReadJpegHeader(&jpeg, &file, memoryLimit)) throw PictureError(jpeg.Errors.Message);
    const QSize mcus = JpegScanMap::McusOf(jpeg.Info);
    if (JpegCopiedParts::Accepts(jpeg.Info) &&
        JpegScanMap::BytesFor(std::int64_t{mcus.width()} * mcus.height()) <= std::min(memoryLimit / 4, MapBudget)) {
        try {
            return std::make_unique<JpegCopiedParts>(file, memoryLimit);
        } catch (const PictureError&) {
            // A header that a decoder reads but that is not copied as it is: its blocks are rewritten instead.
        }
    }
    return std::make_unique<JpegBlocks>(file, memoryLimit, std::move(rowMemory));
}
