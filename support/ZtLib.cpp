/*
 * Text and number helpers that count string positions from 1 and use 0 for "not found". The field
 * functions split a text at a separator character; a space separator first has the text trimmed
 * and its runs of spaces collapsed through ReplaceAll. Other functions parse integers in decimal
 * or hexadecimal, round doubles (most halves away from zero; RoundHalfEven to even), build Fixed4
 * values that FormatFixed4 reads as ten-thousandths, and show error boxes through the application.
 */
#include "ZtLib.h"

#include "Messages.h"
#include "Platform.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace {

// Every code unit up to 32 counts as blank, so control characters do as well as the space; U+00A0
// and other Unicode spaces do not.
bool IsBlankChar(QChar c) {
    return c.unicode() <= 32;
}

// Position (1-based) of the n-th separator at or after `from`, 0 when there are fewer.
int NthSeparator(const QString& s, QChar sep, int n) {
    // Scans from the start of the text: in "a,b,c" the second ',' gives 4.
    int found = 0;
    for (int i = 0; i < s.size(); ++i)
        if (s[i] == sep && ++found == n) return i + 1;
    return 0;
}

// A text with a space separator is trimmed and its runs of spaces collapsed before fields are counted.
QString NormaliseForSpaces(const QString& s, QChar sep) {
    if (sep != u' ') return s;
    // Because ReplaceAll rechecks each position after changing text to its right, a run of any
    // length ends as one space: "a    b" becomes "a b".
    return ReplaceAll(QStringLiteral("  "), QStringLiteral(" "), TrimBlanks(s), 1);
}

// Where field n starts (1-based); 0 when the text has too few separators or the last one ends it.
int FieldStart(const QString& s, int n, QChar sep) {
    // "a,b,c" with n = 3 gives 5. In "a,b," an empty third field counts as missing and gives 0.
    if (n == 1) return 1;
    const int p = NthSeparator(s, sep, n - 1);
    if (p == 0 || p == s.size()) return 0;
    return p + 1;
}

std::int64_t TruncateToInt64(long double x) {
    // 2^63 is exactly representable; anything at or beyond it (or NaN) does not fit.
    constexpr long double limit = 9223372036854775808.0L;
    if (!(x < limit && x >= -limit)) throw InvalidOperation("Invalid floating point operation");
    return static_cast<std::int64_t>(x);
}

} // namespace

// An empty text counts as blank.
bool IsBlank(const QString& s) {
    for (QChar c : s)
        if (!IsBlankChar(c)) return false;
    return true;
}

// Only a to z are changed; accented and other letters stay as they are.
QChar AsciiUpper(QChar c) {
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

QString AsciiUpper(const QString& s) {
    QString result = s;
    for (QChar& c : result)
        c = AsciiUpper(c);
    return result;
}

// A text made only of blanks gives an empty string.
QString TrimBlanks(const QString& s) {
    int start = 0, end = s.size();
    while (start < end && IsBlankChar(s[start]))
        ++start;
    while (end > start && IsBlankChar(s[end - 1]))
        --end;
    return s.mid(start, end - start);
}

QString LeftPart(const QString& s, int n) {
    if (n <= 0) return QString();
    return s.left(n);
}

// Counted from 1: RestFrom("abc", 2) gives "bc".
QString RestFrom(const QString& s, int n) {
    if (n <= 1) return s;
    if (n > s.size()) return QString();
    return s.mid(n - 1);
}

QString CutLeft(QString& s, int n) {
    const QString left = LeftPart(s, n);
    s.remove(0, left.size());
    return left;
}

// Moves one position at a time, so matches may overlap: "aa" in "aaa" with n = 2 gives 2. A from
// or n below 1 is taken as 1.
int FindNth(const QString& sub, const QString& s, int from, int n) {
    if (from < 1) from = 1;
    if (n < 1) n = 1;
    if (sub.isEmpty()) return 0;
    int found = 0;
    for (int i = from - 1; i + sub.size() <= s.size(); ++i)
        if (QStringView(s).mid(i, sub.size()) == sub && ++found == n) return i + 1;
    return 0;
}

QChar CharAtOr(const QString& s, int pos, QChar def) {
    return (pos >= 1 && pos <= s.size()) ? s[pos - 1] : def;
}

// Without exact, the first character is upper-cased before the test and returned that way, so
// chars must list upper-case letters. On no match it gives QChar(0) and leaves s as it was.
QChar TakeCharIn(QString& s, const QString& chars, bool exact) {
    if (s.isEmpty()) return QChar(0);
    const QChar c = exact ? s[0] : AsciiUpper(s[0]);
    if (!chars.contains(c)) return QChar(0);
    s.remove(0, 1);
    return c;
}

QString RepeatText(int n, const QString& s) {
    return n <= 0 ? QString() : s.repeated(n);
}

// Only matches starting at or after position from are replaced. The right-to-left order lets a
// replacement join text into a new match further left, which is how NormaliseForSpaces collapses
// runs.
QString ReplaceAll(const QString& oldText, const QString& newText, const QString& s, int from) {
    if (oldText.isEmpty()) return s;
    if (from < 1) from = 1;
    QString result = s;
    const int len = oldText.size();
    // Right to left over positions fixed from the original length; each test sees the text as changed so far.
    for (int p = s.size() - len + 1; p >= from; --p) {
        // The text may have shrunk below this position; such positions are skipped.
        if (p - 1 + len <= result.size() && QStringView(result).mid(p - 1, len) == oldText)
            result.replace(p - 1, len, newText);
    }
    return result;
}

QString CutField(QString& s, QChar sep, bool keep, bool trimIt) {
    if (sep == u' ') {
        int i = 0;
        while (i < s.size() && IsBlankChar(s[i]))
            ++i;
        s.remove(0, i);
    }
    // k is the separator's 1-based position, or one past the end when there is none. For "ab,cd"
    // it is 3: the field is "ab" and, without keep, s becomes "cd".
    int k = s.indexOf(sep) + 1;
    if (k == 0) k = s.size() + 1;
    QString field = LeftPart(s, k - 1);
    if (trimIt) field = TrimBlanks(field);
    if (!keep) s = RestFrom(s, k + 1);
    return field;
}

// "a,b,c" with n = 2 gives "b". With a space separator, "  a   b " is read as "a b".
QString GetField(const QString& text, int n, QChar sep, bool trimIt) {
    if (n < 1) return QString();
    const QString s = NormaliseForSpaces(text, sep);
    const int start = FieldStart(s, n, sep);
    if (start == 0) return QString();
    int end = s.indexOf(sep, start - 1);
    if (end < 0) end = s.size();
    const QString field = s.mid(start - 1, end - (start - 1));
    return trimIt ? TrimBlanks(field) : field;
}

QString SetField(const QString& text, int n, QChar sep, const QString& value) {
    QString s = NormaliseForSpaces(text, sep);
    // A single NUL character deletes field n together with the separator after it, and a single
    // separator inserts a new empty field before it.
    const bool deleting = value.size() == 1 && value[0].unicode() == 0;
    const bool inserting = value.size() == 1 && value[0] == sep;
    if (n < 1) return s;
    const int start = FieldStart(s, n, sep);
    if (start == 0) {
        if (deleting || inserting) return s;
        int separators = 0;
        for (QChar c : s)
            if (c == sep) ++separators;
        // The last separator ending the text counts as found: field n then starts right after it.
        return s + QString(std::max(0, n - 1 - separators), sep) + value;
    }
    int e = s.indexOf(sep, start - 1) + 1;
    if (e == 0) e = s.size() + 1;
    if (deleting) ++e;
    // "a,b,c" with n = 2 and "X": start 3 and e 4 remove "b", giving "a,X,c"; deleting makes e 5
    // and gives "a,c"; inserting a ',' gives "a,,b,c".
    if (!inserting) s.remove(start - 1, std::min<qsizetype>(e, s.size() + 1) - start);
    if (!deleting) s.insert(start - 1, value);
    return s;
}

// Accepts blanks around, a sign, then "$", "0x" or "x" for hexadecimal, and only ASCII digits;
// nothing after the prefix gives nullopt.
std::optional<std::int32_t> TryTrimToInt(const QString& text) {
    const QString s = TrimBlanks(text);
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < s.size() && (s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    }
    if (i >= s.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const int digit = QChar(s[i]).digitValue() >= 0 && s[i].unicode() < 128
                              ? s[i].unicode() - u'0'
                              : (base == 16 && AsciiUpper(s[i]) >= u'A' && AsciiUpper(s[i]) <= u'F'
                                     ? AsciiUpper(s[i]).unicode() - u'A' + 10
                                     : -1);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
        // Checking at each digit keeps the 64-bit accumulator from overflowing.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal takes all 32 bits, as a colour like $80000008 needs.
        const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        // The sign negates the 32 bits: "$FFFFFFFF" gives -1 and "-$1" gives -1 too.
        return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(bits)) : bits;
    }
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    // Decimal keeps to the int32 range: "-2147483648" is accepted, "2147483648" gives nullopt.
    if (signedValue < std::numeric_limits<std::int32_t>::min() ||
        signedValue > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(signedValue);
}

std::int32_t TrimToInt(const QString& s) {
    // A text that does not parse gives 0, the same as "0".
    return TryTrimToInt(s).value_or(0);
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Throws beyond int64; between that
// and int32 only the low 32 bits are kept, so 4294967301.0 gives 5.
std::int32_t RoundInt(double x) {
    const long double shifted = x >= 0 ? static_cast<long double>(x) + 0.5L : static_cast<long double>(x) - 0.5L;
    const std::int64_t whole = TruncateToInt64(shifted);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

// The same rounding, but NaN, infinities and anything outside int32 give nullopt.
std::optional<std::int32_t> TryRoundInt(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    const long double rounded =
        std::trunc(x >= 0 ? static_cast<long double>(x) + 0.5L : static_cast<long double>(x) - 0.5L);
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

// Rounds to hundredths, halves away from zero, and scales to ten-thousandths: 0.125 gives 13 and
// then 1300. Throws when the result overflows int64.
Fixed4 RoundCents(double x) {
    const long double scaled = static_cast<long double>(x) * 100.0L;
    const std::int64_t n = TruncateToInt64(x >= 0 ? scaled + 0.5L : scaled - 0.5L);
    if (n > std::numeric_limits<std::int64_t>::max() / 100 || n < std::numeric_limits<std::int64_t>::min() / 100)
        throw InvalidOperation("Invalid floating point operation");
    return n * 100;
}

std::optional<std::int64_t> RoundHalfEven(long double x) {
    if (!std::isfinite(x)) return std::nullopt;
    // So 2.5 gives 2 and 3.5 gives 4; NaN, infinities and values outside int64 give nullopt.
    const long double rounded = std::nearbyintl(x); // the default rounding mode sends halves to even
    constexpr long double limit = 9223372036854775808.0L;
    if (!(rounded < limit && rounded >= -limit)) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

QString FormatFixed4(Fixed4 value, int decimals) {
    decimals = std::clamp(decimals, 0, 4);
    const bool negative = value < 0;
    // Work on the magnitude as unsigned so that the most negative value has one too.
    std::uint64_t magnitude = negative ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::uint64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    // 12345 with 2 decimals: unit 100 gives (12345 + 50) / 100 = 123, printed as "1.23".
    magnitude = (magnitude + unit / 2) / unit; // halves away from zero
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    QString text = QString::number(magnitude / scale);
    if (decimals > 0) text += u'.' + QStringLiteral("%1").arg(magnitude % scale, decimals, 10, QChar(u'0'));
    // A negative value that rounds to zero prints without a sign: -40 with 2 decimals gives
    // "0.00".
    return (negative && magnitude != 0) ? u'-' + text : text;
}

// 0.004 rounds to 0 and gives an empty text unless force is set, which gives "0.00". RoundCents
// throws on values out of range.
QString FormatHundredths(bool force, long double x) {
    const Fixed4 v = RoundCents(static_cast<double>(x));
    if (!force && v == 0) return QString();
    return FormatFixed4(v, 2);
}

QString HexHeader(int n) {
    // At least two upper-case hex digits, read as unsigned: 10 gives "0A" and 300 gives "12C".
    return QStringLiteral("%1").arg(static_cast<unsigned>(n), 2, 16, QChar(u'0')).toUpper();
}

// Column 10, row 1 gives "H0A:V01".
QString SheetName(int column, int row) {
    return u'H' + HexHeader(column) + QStringLiteral(":V") + HexHeader(row);
}

void SwapInt(int& a, int& b) {
    std::swap(a, b);
}
int IntMax(int a, int b) {
    return a > b ? a : b;
}
int IntMin(int a, int b) {
    return a < b ? a : b;
}

// When lo is above hi, lo wins: IntClamp(5, 8, 3) gives 8.
int IntClamp(int v, int lo, int hi) {
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

// Both ends included; false whenever lo is above hi.
bool IntInRange(int v, int lo, int hi) {
    return lo <= v && v <= hi;
}

// An empty caption falls back to the application name. With abandon, an exception with an empty
// message is thrown once ShowErrorBox returns.
void ShowError(const QString& caption, const QString& text, bool abandon) {
    Application().ShowErrorBox(caption.isEmpty() ? QCoreApplication::applicationName() : caption, text);
    if (abandon) throw std::runtime_error("");
}

void PumpMessages() {
    ProcessPendingMessages();
}
