#include "CodedSizes.h"

#include "PictureImages.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

using Bytes = std::span<const std::uint8_t>;

// Reads bits, the most significant first; running out raises std::out_of_range.
class BitReader {
public:
    explicit BitReader(std::vector<std::uint8_t> bytes) : Payload(std::move(bytes)) {}

    std::uint64_t Bits(int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i, ++Position) {
            if (Position >= Payload.size() * 8) throw std::out_of_range("parameter set cut short");
            value = value << 1 | (Payload[Position / 8] >> (7 - Position % 8) & 1);
        }
        return value;
    }
    bool Flag() { return Bits(1) != 0; }
    // An unsigned Exp-Golomb number (AV1's uvlc is the same).
    std::uint64_t Number() {
        int zeros = 0;
        while (Bits(1) == 0)
            if (++zeros > 32) throw std::out_of_range("Exp-Golomb number too long");
        return (std::uint64_t{1} << zeros) - 1 + Bits(zeros);
    }

private:
    std::vector<std::uint8_t> Payload;
    std::size_t Position = 0;
};

// An HEVC NAL unit's payload with its emulation prevention bytes taken out.
std::vector<std::uint8_t> WithoutEmulationPrevention(Bytes payload) {
    std::vector<std::uint8_t> bytes;
    int zeros = 0;
    for (const std::uint8_t byte : payload) {
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        bytes.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return bytes;
}

// The picture size of an HEVC sequence parameter set (NAL type 33).
std::optional<CodedSize> HevcSequenceSize(Bytes nal) {
    if (nal.size() < 2 || (nal[0] >> 1 & 0x3F) != 33) return std::nullopt;
    try {
        BitReader bits(WithoutEmulationPrevention(nal.subspan(2)));
        bits.Bits(4); // video parameter set
        const auto subLayers = static_cast<int>(bits.Bits(3));
        bits.Bits(1);
        bits.Bits(88 + 8); // general profile and level
        std::vector<std::pair<bool, bool>> present(static_cast<std::size_t>(subLayers));
        for (auto& [profile, level] : present) {
            profile = bits.Flag();
            level = bits.Flag();
        }
        if (subLayers > 0) bits.Bits(2 * (8 - subLayers));
        for (const auto& [profile, level] : present)
            bits.Bits((profile ? 88 : 0) + (level ? 8 : 0));
        bits.Number();                        // its own number
        if (bits.Number() == 3) bits.Bits(1); // chroma format 4:4:4, then whether its planes are coded apart
        const auto width = static_cast<std::int64_t>(bits.Number());
        return CodedSize{width, static_cast<std::int64_t>(bits.Number())};
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

// The largest frame of an AV1 sequence header OBU's payload.
std::optional<CodedSize> Av1SequenceSize(Bytes payload) {
    try {
        BitReader bits({payload.begin(), payload.end()});
        bits.Bits(3); // profile
        bits.Bits(1); // still picture
        if (bits.Flag()) {
            bits.Bits(5); // a reduced header: just the level
        } else {
            bool decoderModel = false;
            int bufferDelayBits = 0;
            if (bits.Flag()) { // timing info
                bits.Bits(64);
                if (bits.Flag()) bits.Number(); // ticks per picture
                decoderModel = bits.Flag();
                if (decoderModel) {
                    bufferDelayBits = static_cast<int>(bits.Bits(5)) + 1;
                    bits.Bits(32 + 5 + 5);
                }
            }
            const bool displayDelay = bits.Flag();
            const auto operatingPoints = static_cast<int>(bits.Bits(5)) + 1;
            for (int i = 0; i < operatingPoints; ++i) {
                bits.Bits(12);
                if (bits.Bits(5) > 7) bits.Bits(1); // level, then tier
                if (decoderModel && bits.Flag()) bits.Bits(2 * bufferDelayBits + 1);
                if (displayDelay && bits.Flag()) bits.Bits(4);
            }
        }
        const auto widthBits = static_cast<int>(bits.Bits(4)) + 1;
        const auto heightBits = static_cast<int>(bits.Bits(4)) + 1;
        const auto width = static_cast<std::int64_t>(bits.Bits(widthBits)) + 1;
        return CodedSize{width, static_cast<std::int64_t>(bits.Bits(heightBits)) + 1};
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

// Calls found with each OBU of a stream of OBUs that carry their sizes, and its type.
void ForEachObu(Bytes stream, const std::function<void(int type, Bytes payload)>& found) {
    while (!stream.empty()) {
        const std::uint8_t header = stream[0];
        std::size_t at = (header & 4) != 0 ? 2 : 1; // an extension byte
        std::uint64_t size = stream.size() - std::min(at, stream.size());
        if ((header & 2) != 0) { // the size follows, in LEB128
            size = 0;
            for (int shift = 0;; shift += 7) {
                if (at >= stream.size() || shift > 56) return;
                const std::uint8_t byte = stream[at++];
                size |= std::uint64_t{byte & 0x7Fu} << shift;
                if ((byte & 0x80) == 0) break;
            }
        }
        if (at > stream.size() || size > stream.size() - at) return;
        found(header >> 3 & 0xF, stream.subspan(at, size));
        stream = stream.subspan(at + size);
    }
}

} // namespace

std::vector<CodedSize> HevcCodedSizes(Bytes configuration, Bytes data) {
    std::vector<CodedSize> sizes;
    const auto add = [&sizes](Bytes nal) {
        if (const auto size = HevcSequenceSize(nal)) sizes.push_back(*size);
    };
    // 22 bytes of profile and format, then arrays of NAL units of one type each.
    const auto cutShort = [] { throw PictureError("the HEVC configuration of the HEIF file is damaged"); };
    if (configuration.size() < 23) cutShort();
    std::size_t at = 23;
    for (int array = 0; array < configuration[22]; ++array) {
        if (configuration.size() - at < 3) cutShort();
        const int units = configuration[at + 1] << 8 | configuration[at + 2];
        at += 3;
        for (int unit = 0; unit < units; ++unit) {
            if (configuration.size() - at < 2) cutShort();
            const std::size_t size = static_cast<std::size_t>(configuration[at] << 8 | configuration[at + 1]);
            if (configuration.size() - at - 2 < size) cutShort();
            add(configuration.subspan(at + 2, size));
            at += 2 + size;
        }
    }
    while (data.size() >= 4) {
        const std::uint64_t size =
            std::uint64_t{data[0]} << 24 | std::uint64_t{data[1]} << 16 | std::uint64_t{data[2]} << 8 | data[3];
        if (size > data.size() - 4) break;
        add(data.subspan(4, size));
        data = data.subspan(4 + size);
    }
    return sizes;
}

std::vector<CodedSize> Av1CodedSizes(Bytes configuration, Bytes data) {
    constexpr int SequenceHeader = 1;
    std::vector<CodedSize> sizes;
    const auto add = [&sizes](int type, Bytes payload) {
        if (type != SequenceHeader) return;
        if (const auto size = Av1SequenceSize(payload)) sizes.push_back(*size);
    };
    // 4 bytes of profile and format, then OBUs.
    if (configuration.size() > 4) ForEachObu(configuration.subspan(4), add);
    ForEachObu(data, add);
    return sizes;
}
