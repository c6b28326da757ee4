#pragma once

#include "FuzzTargets.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// Small enough that a picture declaring a huge size is refused rather than exhausting the fuzzer's memory.
inline constexpr std::int64_t FuzzMemoryLimit = std::int64_t{64} << 20;

// Aborts with the property's description when it does not hold: libFuzzer keeps the input, a test run fails.
void FuzzCheck(bool holds, const char* property);

// The input's bytes without a copy, so that a read past their end reaches the sanitizers.
QByteArray Bytes(FuzzInput input);

// Reads small parameters off the front of an input; an exhausted input reads as zeros and empty texts.
class FuzzReader {
public:
    explicit FuzzReader(FuzzInput input) : Rest(input) {}

    // A number in lo..hi (hi - lo below 2^32).
    std::int64_t Int(std::int64_t lo, std::int64_t hi);
    bool Bool() { return Int(0, 1) == 1; }
    // The next eight bytes as they are.
    std::uint64_t Bits();
    // A UTF-8 text of up to 255 bytes, its length in the first byte.
    QString ShortText();
    // The remaining bytes as UTF-8.
    QString RestText();

private:
    FuzzInput Take(std::size_t count);

    FuzzInput Rest;
};
