#include "FuzzSupport.h"
#include "TypedNumber.h"

#include <limits>

// The typed text as the number parser sees it, and the shortest text of a number read back as that number: what
// OSetValue shows must be what it takes.
void FuzzTypedNumber(FuzzInput input) {
    FuzzReader reader(input);
    const auto value = static_cast<Fixed4>(reader.Bits());
    // The parser takes magnitudes up to the largest Fixed4, so the smallest one has no text of its own.
    if (value != std::numeric_limits<Fixed4>::min())
        FuzzCheck(ParseTypedNumber(ShortNumberText(value)) == value, "the shortest text of a number reads back");

    if (const std::optional<Fixed4> typed = ParseTypedNumber(reader.RestText()))
        FuzzCheck(ParseTypedNumber(ShortNumberText(*typed)) == typed, "a typed number reads back from its text");
}
