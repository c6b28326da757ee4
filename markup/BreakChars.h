#pragma once

// Where word wrap may break a row. The break sets are defined over Windows-1251 codes, the code page the markup
// texts were written in.

#include <QChar>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

// The Windows-1251 code of a character; nothing for a character that code page lacks.
std::optional<std::uint8_t> Windows1251Code(QChar c);

// A set of characters given by ranges of their Windows-1251 codes (both ends included).
class CharSet1251 {
public:
    CharSet1251(std::initializer_list<std::pair<int, int>> codeRanges);
    bool Contains(QChar c) const;

private:
    std::bitset<256> Codes;
};

// A break after one of these keeps it on the row.
extern const CharSet1251 BreakAfterChars;
// A break before one of these moves it to the next row.
extern const CharSet1251 BreakBeforeChars;
