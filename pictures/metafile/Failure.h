#pragma once

#include "Protocol.h"

#include <stdexcept>

// Why the decoder refuses a metafile; the decoder's exit code carries the kind of refusal back to the program.
class MetafileFailure : public std::runtime_error {
public:
    MetafileFailure(DecoderProtocol::ExitCode code, const char* reason) : std::runtime_error(reason), Code(code) {}

    DecoderProtocol::ExitCode Code;
};

// Refuses a file that is not a metafile of its kind or whose structure is broken.
[[noreturn]] inline void ThrowDamaged(const char* reason) {
    throw MetafileFailure(DecoderProtocol::Damaged, reason);
}
