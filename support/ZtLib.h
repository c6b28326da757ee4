#pragma once

#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

// A count of ten-thousandths: a fixed-point number with exactly four decimals.
using Fixed4 = std::int64_t;

// Raised by the rounding routines when a value does not fit a 64-bit integer or is not a number.
class InvalidOperation : public std::domain_error {
public:
    using std::domain_error::domain_error;
};

// Text routines. Positions are 1-based; a blank is any character with a code up to 32.
bool IsBlank(const QString& s);
QString TrimBlanks(const QString& s);
// Upper case for letters of the ASCII range only (a to z), as keywords and column letters are compared.
QChar AsciiUpper(QChar c);
QString AsciiUpper(const QString& s);
QString LeftPart(const QString& s, int n);
QString RestFrom(const QString& s, int n);
QString CutLeft(QString& s, int n);
int FindNth(const QString& sub, const QString& s, int from, int n);
QChar CharAtOr(const QString& s, int pos, QChar def);
QChar TakeCharIn(QString& s, const QString& chars, bool exact);
QString RepeatText(int n, const QString& s);
QString ReplaceAll(const QString& oldText, const QString& newText, const QString& s, int from = 1);
QString CutField(QString& s, QChar sep, bool keep, bool trimIt);
QString GetField(const QString& s, int n, QChar sep, bool trimIt);
QString SetField(const QString& s, int n, QChar sep, const QString& value);
std::int32_t TrimToInt(const QString& s);
// The same as TrimToInt, but nothing when the text is not a number.
std::optional<std::int32_t> TryTrimToInt(const QString& s);

// Number routines.
std::int32_t RoundInt(double x);
Fixed4 RoundCents(double x);
// RoundInt for results that must be used further: nothing when the rounded value leaves the 32-bit range.
std::optional<std::int32_t> TryRoundInt(double x);
// x to the nearest whole number, halves to the even neighbour; nothing when it does not fit 64 bits.
std::optional<std::int64_t> RoundHalfEven(long double x);
QString FormatHundredths(bool force, long double x);
// A Fixed4 written with exactly `decimals` decimals (0 to 4), halves rounded away from zero: "0.00", "0.0".
QString FormatFixed4(Fixed4 value, int decimals);
// n as upper-case hexadecimal of at least two digits: "0A", "FF", "100".
QString HexHeader(int n);
// The name of a sheet of the sheet grid by its 1-based column and row, "H01:V01" for the first.
QString SheetName(int column, int row);

void SwapInt(int& a, int& b);
int IntMax(int a, int b);
int IntMin(int a, int b);
int IntClamp(int v, int lo, int hi);
bool IntInRange(int v, int lo, int hi);

// Message routines.
void ShowError(const QString& caption, const QString& text, bool abandon);
void PumpMessages();
