/*
 * Implements the fuzz helpers: a failed check prints its property and aborts, an input is wrapped
 * without a copy, and FuzzReader consumes bytes from the front of Rest, giving zeros and empty
 * texts once they run out.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void FuzzCheck(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", property);
    std::abort();
}

QByteArray Bytes(FuzzInput input) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(input.data()), static_cast<qsizetype>(input.size()));
}

FuzzInput FuzzReader::Take(std::size_t count) {
    // Takes at most what remains, so a short input gives fewer bytes and never a read past its
    // end.
    const FuzzInput taken = Rest.first(std::min(count, Rest.size()));
    Rest = Rest.subspan(taken.size());
    return taken;
}

std::int64_t FuzzReader::Int(std::int64_t lo, std::int64_t hi) {
    const auto range = static_cast<std::uint64_t>(hi - lo) + 1;
    std::uint64_t value = 0;
    // One byte is read per 256-fold step of reach: a range of 256 takes one byte, and a range of
    // 257 takes two.
    for (std::uint64_t reach = 1; reach < range; reach <<= 8)
        for (const std::uint8_t byte : Take(1))
            value = value << 8 | byte;
    return lo + static_cast<std::int64_t>(value % range);
}

std::uint64_t FuzzReader::Bits() {
    std::uint64_t value = 0;
    const FuzzInput bytes = Take(sizeof value);
    if (!bytes.empty()) std::memcpy(&value, bytes.data(), bytes.size());
    return value;
}

QString FuzzReader::ShortText() {
    const FuzzInput text = Take(static_cast<std::size_t>(Int(0, 255)));
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

QString FuzzReader::RestText() {
    const FuzzInput text = Take(Rest.size());
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}
