/*
 * Finds where the entropy-coded data of a one-scan Huffman JPEG can be entered at the start of an
 * MCU row, and gives libjpeg the rows from there on as a file of their own. JpegRestartPoints
 * walks the segments up to the scan's header. It then lists restart markers that fall at row
 * starts, or, for a file without restart markers, wraps the decoder's decode_mcu so that a decode
 * from the top records the Huffman state at each row. JpegRestartEntry serves the header with the
 * height changed, then the data from a point, and restores a recorded state before the first MCU.
 * Both read libjpeg-turbo's private decoder layout, so HuffmanResumeWorks first checks that
 * resumed rows equal those decoded from the top.
 */
#include "JpegRestarts.h"

#include "JpegEncoder.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <functional>
#include <jpegint.h>

namespace {

// The start of libjpeg-turbo 2's own Huffman decoder (jdhuff.c), which libjpeg keeps behind info->entropy: its
// public part, then the bits read ahead and the last DC values, kept there between MCUs.
struct TurboBitBuffer {
    std::size_t Bits;
    int Count;
};
struct TurboHuffmanDecoder {
    jpeg_entropy_decoder Public;
    TurboBitBuffer Buffer;
    int LastDc[MAX_COMPS_IN_SCAN];
};

#if defined(LIBJPEG_TURBO_VERSION_NUMBER) && LIBJPEG_TURBO_VERSION_NUMBER >= 2000000 &&                                \
    LIBJPEG_TURBO_VERSION_NUMBER < 3000000
// Only a libjpeg-turbo 2.x build with an 8-byte size_t is taken to match the mirror above;
// anywhere else no state is recorded or read.
constexpr bool KnownHuffmanDecoder = sizeof(std::size_t) == 8;
#else
constexpr bool KnownHuffmanDecoder = false;
#endif

// Reads the byte as unsigned, so that comparisons with 0xFF hold where char is signed.
int Byte(const QByteArray& file, qsizetype at) {
    return static_cast<unsigned char>(file[at]);
}

} // namespace

JpegRestartPoints::JpegRestartPoints(const QByteArray& file, const jpeg_decompress_struct& info)
    : JpegRestartPoints(file, info, HuffmanResumeWorks()) {}

JpegRestartPoints::JpegRestartPoints(const QByteArray& file, const jpeg_decompress_struct& info, bool recordStates) {
    // Progressive, arithmetic-coded and non-interleaved scans get no points, and Header stays
    // empty.
    if (info.progressive_mode || info.arith_code || info.comps_in_scan != info.num_components) return;
    // The segments up to the scan's header; a file with stray bytes between them gets no points.
    qsizetype at = 2, scan = 0;
    while (scan == 0 && at + 4 <= file.size()) {
        if (Byte(file, at) != 0xFF) return;
        const int marker = Byte(file, at + 1);
        // A fill byte 0xFF before a marker is skipped one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // The length counts its own two bytes, so the next segment starts at at + 2 + length.
        const qsizetype length = Byte(file, at + 2) << 8 | Byte(file, at + 3);
        // In SOF0 or SOF1 the height follows the marker (2 bytes), the length (2) and the
        // precision (1); for example, an SOF at offset 20 has its height at 25 and 26.
        if (marker == 0xC0 || marker == 0xC1) HeightAt = at + 5;
        if (marker == 0xDA) scan = at + 2 + length;
        at += 2 + length;
    }
    // No scan header, no SOF0 or SOF1, or a header longer than the file: no points.
    if (scan == 0 || HeightAt == 0 || scan > file.size()) return;
    Header = file.left(scan);
    PictureHeight = static_cast<int>(info.image_height);
    if (info.restart_interval == 0) {
        Recording = KnownHuffmanDecoder && recordStates;
        return;
    }

    const QSize mcu = JpegScanMcuSize(info);
    const int mcuWidth = mcu.width(), mcuHeight = mcu.height();
    // Rounded up: a width of 100 with 16-pixel MCUs gives 7 MCUs per row.
    const std::int64_t mcusPerRow = (info.image_width + mcuWidth - 1) / mcuWidth;
    const char* data = file.constData();
    std::int64_t markers = 0;
    for (qsizetype i = scan; i + 1 < file.size();) {
        const auto* found =
            static_cast<const char*>(std::memchr(data + i, 0xFF, static_cast<std::size_t>(file.size() - i)));
        if (found == nullptr || found + 1 >= data + file.size()) break;
        i = found - data;
        const int next = Byte(file, i + 1);
        // 0xFF 0x00 is a stuffed data byte; for 0xFF 0xFF only one byte is skipped, so that the
        // second 0xFF is examined as a marker's start.
        if (next == 0x00 || next == 0xFF) {
            i += next == 0x00 ? 2 : 1;
            continue;
        }
        // Another marker than the next restart one ends the data, or it is damaged.
        if (next != 0xD0 + markers % 8) break;
        ++markers;
        i += 2;
        const std::int64_t firstMcu = markers * info.restart_interval;
        // Only after every eighth marker (RST7), where an entered decoder expects RST0 next, and
        // only where the next MCU begins a row. For example, interval 7 and 7 MCUs per row: marker
        // 8 gives MCU 56, the start of MCU row 8; i is already past the marker.
        if (markers % 8 == 0 && firstMcu % mcusPerRow == 0)
            Points.push_back({static_cast<int>(firstMcu / mcusPerRow * mcuHeight), i, std::nullopt});
    }
}

// Called once the decode has started, so that its entropy decoder exists; client_data lets the
// static hook find this object.
void JpegRestartPoints::RecordWhileDecoding(jpeg_decompress_struct* jpeg, const QByteArray& file) {
    if (!Recording) return;
    DecodeMcu = jpeg->entropy->decode_mcu;
    RecordedFile = file;
    McusDecoded = 0;
    McuRowHeight = JpegScanMcuSize(*jpeg).height();
    EntryHeight = JpegMcuSize(*jpeg).height();
    jpeg->client_data = this;
    jpeg->entropy->decode_mcu = RecordingDecodeMcu;
}

boolean JpegRestartPoints::RecordingDecodeMcu(j_decompress_ptr info, JBLOCKROW* blocks) {
    auto* points = static_cast<JpegRestartPoints*>(info->client_data);
    // Records before the first MCU of each row is decoded, so the state is the one between rows.
    if (points->McusDecoded % info->MCUs_per_row == 0) points->RecordRow(*info);
    ++points->McusDecoded;
    return points->DecodeMcu(info, blocks);
}

void JpegRestartPoints::RecordRow(const jpeg_decompress_struct& info) {
    // The pixel row the next MCU starts: after 3 rows of 16-pixel MCU rows, 48.
    const std::int64_t row = McusDecoded / info.MCUs_per_row * McuRowHeight;
    // Row 0 is the whole file already; rows off libjpeg's iMCU height, or past the picture, cannot
    // be entered.
    if (row == 0 || row % EntryHeight != 0 || row >= PictureHeight) return;
    // Keeps Points ascending and without duplicates, which Before's binary search needs.
    if (!Points.empty() && Points.back().Row >= row) return;
    // At the end of the data the decoder has met a marker or run out; nothing after that is worth entering.
    if (info.unread_marker != 0 || info.entropy->insufficient_data) return;
    // Together with the bits the decoder holds, the first unread byte is where decoding goes on.
    const qsizetype offset = reinterpret_cast<const char*>(info.src->next_input_byte) - RecordedFile.data();
    if (offset < 0 || offset > RecordedFile.size()) return;
    Points.push_back({static_cast<int>(row), offset, EntropyStateOf(info)});
}

JpegEntropyState EntropyStateOf(const jpeg_decompress_struct& info) {
    // Reads libjpeg-turbo's private decoder through the mirror; meaningful only where
    // HuffmanStateReadable().
    const auto* decoder = reinterpret_cast<const TurboHuffmanDecoder*>(info.entropy);
    JpegEntropyState state{decoder->Buffer.Bits, decoder->Buffer.Count, {}};
    std::copy_n(decoder->LastDc, MAX_COMPS_IN_SCAN, state.LastDc.begin());
    return state;
}

JpegRestartPoints::Point JpegRestartPoints::Before(int row) const {
    const auto after =
        std::upper_bound(Points.begin(), Points.end(), row, [](int r, const Point& point) { return r < point.Row; });
    return after == Points.begin() ? Point{} : *(after - 1);
}

QByteArray JpegRestartPoints::HeaderWithHeight(int height) const {
    QByteArray header = Header;
    // Big-endian: 300 rows becomes 0x01 then 0x2C.
    header[HeightAt] = static_cast<char>(height >> 8);
    header[HeightAt + 1] = static_cast<char>(height);
    return header;
}

JpegRestartEntry::JpegRestartEntry(const QByteArray& file, const JpegRestartPoints& restarts,
                                   const JpegRestartPoints::Point& point)
    : JpegRestartEntry(restarts.HeaderWithHeight(restarts.RowsFrom(point)), QByteArrayView(file).sliced(point.Offset)) {
    Resume = point.Resume;
}

JpegRestartEntry::JpegRestartEntry(const QByteArray& header, QByteArrayView data) : Header(header), Data(data) {
    // The header is served first; FillInput hands over Data, a view without a copy, on the first
    // refill.
    Manager.next_input_byte = reinterpret_cast<const JOCTET*>(Header.constData());
    Manager.bytes_in_buffer = static_cast<std::size_t>(Header.size());
    Manager.init_source = [](j_decompress_ptr) {};
    Manager.fill_input_buffer = FillInput;
    Manager.skip_input_data = SkipJpegInput;
    Manager.resync_to_restart = jpeg_resync_to_restart;
    Manager.term_source = [](j_decompress_ptr) {};
}

bool JpegRestartEntry::ReadHeader(JpegDecompressor* jpeg, std::int64_t memoryLimit) {
    return ReadJpegHeader(jpeg, &Manager, memoryLimit);
}

void JpegRestartEntry::ResumeAfterStart(jpeg_decompress_struct* jpeg) {
    // Runs after jpeg_start_decompress, so the state it sets is not reset by the decoder's start.
    if (!Resume) return;
    DecodeMcu = jpeg->entropy->decode_mcu;
    jpeg->entropy->decode_mcu = ResumingDecodeMcu;
}

boolean JpegRestartEntry::ResumingDecodeMcu(j_decompress_ptr info, JBLOCKROW* blocks) {
    // The cast works because Manager is the first member.
    auto* entry = reinterpret_cast<JpegRestartEntry*>(info->src);
    // Puts the original decoder back first, so that the state is restored just once, before the
    // first MCU.
    info->entropy->decode_mcu = entry->DecodeMcu;
    auto* decoder = reinterpret_cast<TurboHuffmanDecoder*>(info->entropy);
    decoder->Buffer = {static_cast<std::size_t>(entry->Resume->Bits), entry->Resume->BitCount};
    std::copy(entry->Resume->LastDc.begin(), entry->Resume->LastDc.end(), decoder->LastDc);
    return entry->DecodeMcu(info, blocks);
}

boolean JpegRestartEntry::FillInput(j_decompress_ptr info) {
    auto* entry = reinterpret_cast<JpegRestartEntry*>(info->src);
    static const JOCTET end[] = {0xFF, JPEG_EOI};
    // Any refill after Data yields an EOI marker.
    if (entry->DataGiven) {
        // As libjpeg's own memory source does past the end: a warning, and the end of the picture.
        WARNMS(info, JWRN_JPEG_EOF);
        entry->Manager.next_input_byte = end;
        entry->Manager.bytes_in_buffer = 2;
        return TRUE;
    }
    entry->DataGiven = true;
    entry->Manager.next_input_byte = reinterpret_cast<const JOCTET*>(entry->Data.data());
    entry->Manager.bytes_in_buffer = static_cast<std::size_t>(entry->Data.size());
    return TRUE;
}

namespace {

constexpr int CheckWidth = 48;
constexpr int CheckHeight = 64;
// RGB output, 3 bytes a pixel; 64 rows of 4:2:0 give entry points at rows 16, 32 and 48.
constexpr int CheckRowBytes = CheckWidth * 3;
constexpr std::int64_t CheckMemoryLimit = std::int64_t{16} << 20;

// Dark red 4:2:0 pixels that vary from block to block, so that the bits read ahead and the last DC value of every
// component are seldom 0 where a decode is entered; at libjpeg's default quality.
QByteArray CheckPicture() {
    QImage image(CheckWidth, CheckHeight, QImage::Format_RGB32);
    for (int y = 0; y < CheckHeight; ++y)
        for (int x = 0; x < CheckWidth; ++x)
            image.setPixel(x, y, qRgb(140 + (x * 7 + y * 13) % 50, 10 + (x * y) % 40, 10 + (x ^ y) * 5 % 40));
    return EncodedJpeg(image, 75);
}

// Decodes every row of jpeg, its header read, into rows of CheckRowBytes at pixels. Without smoothing across the
// edges of MCU rows, the rows entered part-way down are the same pixels as those decoded from the top.
// started: what to do to the decoder once it has started, before it decodes anything.
bool DecodeCheckRows(JpegDecompressor* jpeg, JSAMPLE* pixels,
                     const std::function<void(jpeg_decompress_struct*)>& started) {
    // libjpeg failures in this function jump back here and return false.
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg->Info.out_color_space = JCS_RGB;
    jpeg->Info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&jpeg->Info);
    started(&jpeg->Info);
    while (jpeg->Info.output_scanline < jpeg->Info.output_height) {
        JSAMPROW row = pixels + std::ptrdiff_t{CheckRowBytes} * jpeg->Info.output_scanline;
        jpeg_read_scanlines(&jpeg->Info, &row, 1);
    }
    jpeg_finish_decompress(&jpeg->Info);
    return true;
}

} // namespace

bool ResumedDecodeMatches(void (*tamper)(JpegEntropyState&)) {
    const QByteArray file = CheckPicture();
    JpegRestartPoints points; // outlives the decode that records them
    JpegDecompressor top;
    if (file.isEmpty() || !ReadJpegHeader(&top, &file, CheckMemoryLimit)) return false;
    // recordStates is passed as true: the default constructor calls HuffmanResumeWorks, which runs
    // this check.
    points = JpegRestartPoints(file, top.Info, true);
    std::vector<JSAMPLE> whole(std::size_t{CheckRowBytes} * CheckHeight);
    if (!DecodeCheckRows(&top, whole.data(),
                         [&](jpeg_decompress_struct* started) { points.RecordWhileDecoding(started, file); }))
        return false;
    bool resumed = false;
    for (int row = 1; row < CheckHeight; ++row) {
        JpegRestartPoints::Point point = points.Before(row);
        // Only rows where a recorded point with a state lies exactly are tried.
        if (point.Row != row || !point.Resume) continue;
        // Changes only this copy of the state, not the stored points.
        if (tamper) tamper(*point.Resume);
        JpegRestartEntry entry(file, points, point);
        JpegDecompressor rest;
        std::vector<JSAMPLE> rows(std::size_t{CheckRowBytes} * static_cast<std::size_t>(CheckHeight - row));
        if (!entry.ReadHeader(&rest, CheckMemoryLimit) ||
            !DecodeCheckRows(&rest, rows.data(),
                             [&](jpeg_decompress_struct* started) { entry.ResumeAfterStart(started); }) ||
            !std::equal(rows.begin(), rows.end(), whole.begin() + std::ptrdiff_t{CheckRowBytes} * row))
            return false;
        resumed = true;
    }
    // False when no point was tried.
    return resumed;
}

bool HuffmanResumeWorks() {
    // A function-local static: the check runs once, and C++ makes its first run thread-safe.
    static const bool works = ResumedDecodeMatches();
    return works;
}

bool HuffmanStateReadable() {
    // With an unknown layout the check is not run at all.
    return KnownHuffmanDecoder && HuffmanResumeWorks();
}
