/*
 * Drives the field, search and number helpers with parameters read off the input and checks round
 * trips: a set field reads back, a cut splits at the first separator, a found text is really
 * there, integers read back in decimal and hexadecimal, and rounding stays within half a unit; the
 * calls without a check need only return.
 */
#include "FuzzSupport.h"
#include "ZtLib.h"

#include <bit>
#include <cmath>

namespace {

constexpr char16_t Separators[] = {u'\t', u' ', u',', u'\r', u'|'};

void CheckFields(FuzzReader& reader) {
    const QChar sep = Separators[reader.Int(0, std::size(Separators) - 1)];
    const int n = static_cast<int>(reader.Int(-1, 12));
    const bool trimIt = reader.Bool();
    const QString text = reader.ShortText();
    const QString value = reader.ShortText();

    GetField(text, n, sep, trimIt);
    const QString set = SetField(text, n, sep, value);
    // A space separator trims and collapses the text, so only other separators keep every field as it was set.
    const bool plainValue = !value.contains(sep) && value != QString(QChar(0));
    if (sep != u' ' && n >= 1 && plainValue)
        FuzzCheck(GetField(set, n, sep, false) == value, "a field reads back as it was set");

    if (sep != u' ') {
        QString rest = text;
        const QString field = CutField(rest, sep, false, false);
        // With the separator present, field, separator and rest rejoin to the text, as "a,b,c"
        // gives "a" and "b,c"; without it the whole text is the field and rest is emptied.
        FuzzCheck(text.contains(sep) ? field + sep + rest == text : field == text && rest.isEmpty(),
                  "cutting a field splits the text at its first separator");
    }

    const QString sub = reader.ShortText();
    const int position = FindNth(sub, text, static_cast<int>(reader.Int(-1, 20)), static_cast<int>(reader.Int(-1, 4)));
    // A position of 0 means not found; any other position counts from 1, hence position - 1.
    FuzzCheck(position == 0 || QStringView(text).mid(position - 1, sub.size()) == sub, "a found text is there");
    ReplaceAll(sub, value, text, static_cast<int>(reader.Int(-1, 20)));
}

void CheckIntegers(FuzzReader& reader) {
    const auto number = static_cast<std::int32_t>(reader.Bits());
    FuzzCheck(TryTrimToInt(QString::number(number)) == number, "a decimal integer reads back");
    // The hexadecimal form has a '$' prefix and the unsigned digits, so -1 is written $ffffffff
    // and must read back as -1.
    FuzzCheck(TryTrimToInt(u'$' + QString::number(static_cast<std::uint32_t>(number), 16)) == number,
              "a hexadecimal integer reads back");
    TryTrimToInt(reader.ShortText());
}

void CheckRounding(FuzzReader& reader) {
    // Any 64-bit pattern reaches the rounding helpers, including NaN, infinities and values beyond
    // the int32 range.
    const auto x = std::bit_cast<double>(reader.Bits());
    if (const std::optional<std::int32_t> rounded = TryRoundInt(x)) {
        FuzzCheck(std::abs(*rounded - x) <= 0.5, "TryRoundInt rounds to a nearest integer");
        FuzzCheck(RoundInt(x) == *rounded, "RoundInt agrees with TryRoundInt");
    }
    if (const std::optional<std::int64_t> even = RoundHalfEven(x))
        FuzzCheck(std::abs(static_cast<long double>(*even) - x) <= 0.5L, "RoundHalfEven rounds to a nearest integer");
    try {
        RoundInt(x);
    } catch (const InvalidOperation&) {
    }
    try {
        FormatHundredths(reader.Bool(), x);
    } catch (const InvalidOperation&) {
    }
    FormatFixed4(static_cast<Fixed4>(reader.Bits()), static_cast<int>(reader.Int(-1, 6)));
}

} // namespace

// The text and number helpers that the tables and the printer information are read and written with.
void FuzzFields(FuzzInput input) {
    FuzzReader reader(input);
    CheckFields(reader);
    CheckIntegers(reader);
    CheckRounding(reader);
}
