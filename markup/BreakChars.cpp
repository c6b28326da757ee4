/*
 * Maps characters to their Windows-1251 codes and builds the two word-wrap break sets over those
 * codes. Windows1251Code takes ASCII as it is, computes the Cyrillic letter block, and looks
 * everything else up in a 64-entry table. CharSet1251 keeps a 256-bit set of codes, so membership
 * first converts the character and then tests one bit.
 */
#include "BreakChars.h"

#include <algorithm>
#include <array>

namespace {

constexpr char16_t FirstCyrillicLetter = u'А'; // code 192; the 64 letters А..я follow in order
constexpr int FirstCyrillicCode = 192;
constexpr char16_t LastCyrillicLetter = u'я';

// The characters of codes 128 to 191; code 152 is unassigned (0 here never matches, since 0 is ASCII).
constexpr std::array<char16_t, 64> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 128
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 136
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 144
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 152
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 160
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 168
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 176
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 184
};

} // namespace

std::optional<std::uint8_t> Windows1251Code(QChar c) {
    const char16_t u = c.unicode();
    if (u < 128) return static_cast<std::uint8_t>(u);
    // The letters are consecutive in both encodings, so the offset carries over: 'Б' is one past
    // 'А' and gets 193, and 'я' gets 255.
    if (u >= FirstCyrillicLetter && u <= LastCyrillicLetter)
        return static_cast<std::uint8_t>(FirstCyrillicCode + (u - FirstCyrillicLetter));
    // The table is searched linearly; an entry at index i gives code 128 + i, so index 8 yields
    // 136.
    const auto found = std::find(UpperHalf.begin(), UpperHalf.end(), u);
    if (found == UpperHalf.end()) return std::nullopt;
    return static_cast<std::uint8_t>(128 + (found - UpperHalf.begin()));
}

// Each pair sets codes first to last inclusive; a pair with first greater than last adds nothing,
// and std::bitset::set throws std::out_of_range for any code outside 0 to 255.
CharSet1251::CharSet1251(std::initializer_list<std::pair<int, int>> codeRanges) {
    for (const auto& [first, last] : codeRanges)
        for (int code = first; code <= last; ++code)
            Codes.set(static_cast<std::size_t>(code));
}

bool CharSet1251::Contains(QChar c) const {
    const auto code = Windows1251Code(c);
    return code && Codes.test(*code);
}

const CharSet1251 BreakAfterChars = {{' ', '!'}, {')', '/'}, {':', '?'}, {'\\', ']'}, {'}', '}'}};

// The range 128 to 191 puts every character of the table into this set, while the letters from 192
// up belong to neither set.
const CharSet1251 BreakBeforeChars = {{'#', '#'}, {'%', '&'}, {'(', '('}, {'[', '['},
                                      {'^', '_'}, {'{', '{'}, {'~', '~'}, {128, 191}};
