#include "JpegScanMap.h"

#include "JpegRestarts.h"
#include "PictureFile.h"

#include <QSize>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// libjpeg-turbo's internal interfaces: the MCU decoder that the map watches, and the IDCT it leaves out.
#include <jpegint.h>

namespace {

// Below this many MCUs a second decoder costs more than it saves.
constexpr std::int64_t SplitFrom = 1 << 14;
// The file's first bit, where no MCU starts: recorded where the decoder does not read from the file yet.
constexpr std::uint64_t Nowhere = 0;

// The file's first bit that the decoder has not used: it has read the bytes before `read` and holds `unread` bits of
// them. A data byte 0xFF is stored followed by a 0x00, which carries no bits.
std::uint64_t FirstUnreadBit(const unsigned char* file, std::size_t read, int unread) {
    std::size_t at = read;
    int bits = unread;
    while (bits > 0 && at > 0) {
        at -= at >= 2 && file[at - 1] == 0x00 && file[at - 2] == 0xFF ? 2 : 1;
        bits -= 8;
    }
    return std::uint64_t{at} * 8 + static_cast<std::uint64_t>(-bits);
}

// One libjpeg decode of the scan, from the top or from a guessed point part-way down, recording where each MCU it
// decodes starts. A decode from a guessed point is not told which MCU it starts at, nor the DC values there: it may
// start inside an MCU or a code. Huffman codes synchronise themselves, though: soon its MCUs start where the file's
// do, and from there on it decodes what a decode from the top decodes, but for a constant difference in each DC value.
// Where a decode from the top meets one of its starts, that difference and the MCU's number are known.
struct ScanDecoding {
    ScanDecoding(const QByteArray& file, JpegMcuStart* starts, std::size_t capacity)
        : File(reinterpret_cast<const unsigned char*>(file.constData())),
          FileSize(static_cast<std::size_t>(file.size())), Starts(starts), Capacity(capacity) {}

    const unsigned char* File = nullptr;
    std::size_t FileSize = 0;
    JpegMcuStart* Starts = nullptr;
    std::size_t Capacity = 0;
    std::atomic<std::size_t> Recorded = 0; // published to the decode from the top, which reads the guessed one's

    // For the decode from the top: the guessed decode it may meet, and where.
    ScanDecoding* Guessed = nullptr;
    std::size_t GuessedAt = 0; // the first of its starts not yet passed
    std::size_t MetAt = 0;     // the start of the guessed decode that this one met, and
    std::size_t MetFrom = 0;   // this one's start there; 0 before they meet
    // For the guessed decode: when to stop, where its data ran out, and which of its MCUs libjpeg found damaged.
    std::atomic<bool> Stop = false;
    std::size_t RanOut = std::numeric_limits<std::size_t>::max();
    std::vector<std::pair<std::size_t, std::string>> Damage;

    bool Paused() const { return MetFrom != 0 || RanOut != std::numeric_limits<std::size_t>::max() || Stop; }

    void Record(const jpeg_decompress_struct& info) {
        const std::size_t count = Recorded.load(std::memory_order_relaxed);
        // Past the end of its data a decoder fills MCUs with nothing: no start from there on is the file's.
        if (info.entropy->insufficient_data && RanOut == std::numeric_limits<std::size_t>::max()) RanOut = count;
        const JpegEntropyState state = EntropyStateOf(info);
        // A guessed decode reads the file's header from elsewhere before its data.
        const auto next = reinterpret_cast<std::uintptr_t>(info.src->next_input_byte);
        const auto first = reinterpret_cast<std::uintptr_t>(File);
        const std::uint64_t bit =
            next >= first && next - first <= FileSize ? FirstUnreadBit(File, next - first, state.BitCount) : Nowhere;
        Starts[count] = {bit, state.LastDc};
        Recorded.store(count + 1, std::memory_order_release);
        if (Guessed != nullptr && MetFrom == 0) Meet(bit, count);
    }

    // Whether the guessed decode started an MCU at bit, this decode's start `count`. It is given up when this decode
    // has passed all it has decoded: it runs late, and this one goes on alone.
    void Meet(std::uint64_t bit, std::size_t count) {
        const std::size_t published = Guessed->Recorded.load(std::memory_order_acquire);
        while (GuessedAt < published && Guessed->Starts[GuessedAt].Bit < bit)
            ++GuessedAt;
        if (GuessedAt < published && Guessed->Starts[GuessedAt].Bit == bit) {
            MetAt = GuessedAt;
            MetFrom = count;
        } else if (GuessedAt == published && published > 1) {
            Guessed->Stop = true;
            Guessed = nullptr;
        }
    }

    // For the decode from the top that met the guessed one: takes the guessed decode's starts from where they met up
    // to where the last MCU ends, with the DC values as the top tells them. False when the guessed decode did not get
    // that far; raises PictureError when libjpeg found damage in them.
    bool TakeOver(const ScanDecoding& guessed) {
        const std::size_t end = MetAt + (Capacity - MetFrom);
        if (guessed.RanOut < end || guessed.Recorded < end) return false;
        for (const auto& [mcu, message] : guessed.Damage)
            if (mcu >= MetAt && mcu < end - 1) throw PictureError(message);
        std::array<int, MAX_COMPS_IN_SCAN> difference = Starts[MetFrom].LastDc;
        for (std::size_t c = 0; c < difference.size(); ++c)
            difference[c] -= guessed.Starts[MetAt].LastDc[c];
        for (std::size_t i = MetAt; i < end; ++i) {
            JpegMcuStart& start = Starts[MetFrom + (i - MetAt)];
            start.Bit = guessed.Starts[i].Bit;
            for (std::size_t c = 0; c < difference.size(); ++c)
                start.LastDc[c] = guessed.Starts[i].LastDc[c] + difference[c];
        }
        Recorded = Capacity;
        return true;
    }

    // libjpeg's warnings about damaged data, for the guessed decode: most of them come from where it guessed wrong.
    // Each is noted with the MCU being decoded.
    static void NoteDamage(j_common_ptr info, int level) {
        auto& decoding = *static_cast<ScanDecoding*>(reinterpret_cast<j_decompress_ptr>(info)->client_data);
        const std::size_t recorded = decoding.Recorded.load(std::memory_order_relaxed);
        if (level >= 0 || !MeansDamagedPixels(info->err->msg_code) || recorded == 0) return;
        char message[JMSG_LENGTH_MAX];
        info->err->format_message(info, message);
        decoding.Damage.emplace_back(recorded - 1, message);
    }
};

// Decodes the MCUs of jpeg, its header read, with libjpeg-turbo's Huffman decoder alone, since their coefficients
// are not wanted, recording where each starts, until decoding pauses or ends; after the scan's last MCU it records
// where that ends. False when libjpeg fails.
bool DecodeScan(JpegDecompressor* jpeg, ScanDecoding* decoding) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_decompress_struct& info = jpeg->Info;
    info.client_data = decoding;
    if (info.global_state == DSTATE_READY) {
        info.raw_data_out = TRUE;
        jpeg_start_decompress(&info);
    }
    JBLOCK blocks[D_MAX_BLOCKS_IN_MCU];
    JBLOCKROW mcu[D_MAX_BLOCKS_IN_MCU];
    for (int i = 0; i < D_MAX_BLOCKS_IN_MCU; ++i)
        mcu[i] = &blocks[i];
    const std::size_t mcus = decoding->Capacity - 1;
    while (decoding->Recorded.load(std::memory_order_relaxed) < mcus && !decoding->Paused()) {
        decoding->Record(info);
        info.entropy->decode_mcu(&info, mcu);
    }
    if (decoding->Recorded.load(std::memory_order_relaxed) == mcus) decoding->Record(info);
    return true;
}

} // namespace

bool CanMapJpegScan(const jpeg_decompress_struct& header) {
    return !header.progressive_mode && !header.arith_code && header.restart_interval == 0 &&
           header.comps_in_scan == header.num_components && header.data_precision == 8 && HuffmanStateReadable();
}

QSize JpegScanMap::McusOf(const jpeg_decompress_struct& header) {
    const QSize mcu = JpegScanMcuSize(header);
    return {static_cast<int>((header.image_width + static_cast<JDIMENSION>(mcu.width()) - 1) / mcu.width()),
            static_cast<int>((header.image_height + static_cast<JDIMENSION>(mcu.height()) - 1) / mcu.height())};
}

std::int64_t JpegScanMap::BytesFor(std::int64_t mcus) {
    // The map, and what the decode from a guessed point records.
    return 2 * (mcus + 1) * static_cast<std::int64_t>(sizeof(JpegMcuStart));
}

JpegScanMap::JpegScanMap(const QByteArray& file, std::int64_t memoryLimit, bool inHalves) {
    JpegDecompressor jpeg;
    if (!ReadJpegHeader(&jpeg, &file, memoryLimit)) throw PictureError(jpeg.Errors.Message);
    const jpeg_decompress_struct& info = jpeg.Info;
    const QSize mcus = McusOf(info);
    PerRow = mcus.width();
    Rows = mcus.height();
    const std::int64_t count = std::int64_t{PerRow} * Rows;
    if (BytesFor(count) > memoryLimit)
        throw PictureError("not enough memory to print the picture: the map of its " + std::to_string(count) +
                           " MCUs exceeds the " + std::to_string(memoryLimit >> 20) + " MB allowed");
    const auto capacity = static_cast<std::size_t>(count + 1);
    Starts = std::make_unique_for_overwrite<JpegMcuStart[]>(capacity);
    ScanDecoding top(file, Starts.get(), capacity);

    // The second half of the data is decoded at the same time, from a guess at where an MCU starts in its middle.
    const qsizetype data = reinterpret_cast<const char*>(info.src->next_input_byte) - file.constData();
    std::unique_ptr<JpegMcuStart[]> guessedStarts;
    ScanDecoding guessed(file, nullptr, 0);
    std::jthread second;
    // Stops the guessed decode before the thread is joined, however this ends.
    const std::unique_ptr<ScanDecoding, void (*)(ScanDecoding*)> stopSecond(&guessed,
                                                                            [](ScanDecoding* d) { d->Stop = true; });
    if (inHalves && count >= SplitFrom) {
        guessedStarts = std::make_unique_for_overwrite<JpegMcuStart[]>(capacity);
        guessed.Starts = guessedStarts.get();
        guessed.Capacity = capacity;
        top.Guessed = &guessed;
        second = std::jthread([&] {
            qsizetype middle = (data + file.size()) / 2;
            if (file[middle - 1] == '\xFF') ++middle; // not the 0x00 after a data byte 0xFF
            JpegRestartEntry entry(file.left(data), QByteArrayView(file).sliced(middle));
            JpegDecompressor from;
            if (!entry.ReadHeader(&from, memoryLimit)) return;
            from.Errors.Manager.emit_message = ScanDecoding::NoteDamage;
            DecodeScan(&from, &guessed);
        });
    }
    if (!DecodeScan(&jpeg, &top)) throw PictureError(jpeg.Errors.Message);
    if (top.MetFrom == 0) guessed.Stop = true;
    if (second.joinable()) second.join();
    InHalves = top.MetFrom != 0 && top.TakeOver(guessed);
    if (top.MetFrom != 0 && !InHalves) {
        // The guessed decode did not get to the end: the decode from the top goes on alone.
        top.MetFrom = 0;
        top.Guessed = nullptr;
        if (!DecodeScan(&jpeg, &top)) throw PictureError(jpeg.Errors.Message);
    }
    if (top.Recorded != capacity)
        throw PictureError("the picture's data holds another number of MCUs than its size needs");
}
