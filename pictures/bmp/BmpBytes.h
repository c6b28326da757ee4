#pragma once

#include "PictureImages.h"

#include <QByteArrayView>
#include <algorithm>
#include <cstdint>

// Little-endian fields of a file held in memory. Every read is checked against the end of the bytes and
// raises PictureError past it, so a lying header can never make a decoder read out of bounds.
class LittleEndianBytes {
public:
    explicit LittleEndianBytes(QByteArrayView bytes) : Bytes(bytes) {}

    std::int64_t Size() const { return Bytes.size(); }

    // True when length bytes from offset lie inside the buffer (offset and length may be anything).
    bool Holds(std::int64_t offset, std::int64_t length) const {
        return offset >= 0 && length >= 0 && offset <= Size() && length <= Size() - offset;
    }

    // The length bytes from offset; raises PictureError unless they all lie inside the buffer.
    const std::uint8_t* At(std::int64_t offset, std::int64_t length) const {
        if (!Holds(offset, length)) throw PictureError("the file ends too early");
        return reinterpret_cast<const std::uint8_t*>(Bytes.data()) + offset;
    }

    // The bytes from offset to offset + length, cut at the end of the buffer.
    LittleEndianBytes Part(std::int64_t offset, std::int64_t length) const {
        if (!Holds(offset, 0)) return LittleEndianBytes({});
        return LittleEndianBytes(Bytes.sliced(offset, std::clamp<std::int64_t>(length, 0, Size() - offset)));
    }

    std::uint8_t U8(std::int64_t offset) const { return *At(offset, 1); }

    std::uint16_t U16(std::int64_t offset) const {
        const std::uint8_t* p = At(offset, 2);
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }

    std::uint32_t U32(std::int64_t offset) const {
        const std::uint8_t* p = At(offset, 4);
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    }

    std::int32_t I32(std::int64_t offset) const { return static_cast<std::int32_t>(U32(offset)); }

private:
    QByteArrayView Bytes;
};
