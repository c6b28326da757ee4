/*
 * Unit tests for the ZtLib helpers: field access in tab- or space-separated text, one-based string
 * search and slicing, integer parsing, several rounding modes, fixed-point formatting and the
 * error-message box. Each test stands alone. Table-driven tests loop over an array of cases and
 * stream the input into the failure message, so a failing row can be identified.
 */
#include "ZtLib.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const QChar Tab = u'\t';

// One GetField row. N is the one-based field number, and Expected is the field after trimming.
struct FieldCase {
    QString Text;
    int N;
    QChar Sep;
    QString Expected;
};

// A field number of 0, or one past the last field, yields an empty string. With trimming on, runs
// of space separators collapse, so field 2 of " a   b " is "b".
TEST(Fields, GetFieldCountsTrimsAndCollapsesSpaces) {
    const FieldCase cases[] = {
        {"a\tb\tc", 2, Tab, "b"},   {"a\tb\tc", 4, Tab, ""},   {"a\tb\tc", 0, Tab, ""},
        {"a\tb\t", 3, Tab, ""}, // the separator ending the text starts no field
        {"a\t b \tc", 2, Tab, "b"}, {" a   b ", 2, u' ', "b"}, {"only", 1, Tab, "only"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetField(c.Text, c.N, c.Sep, true), c.Expected) << c.Text.toStdString();
    // With trimming off, the spaces around the field are kept.
    EXPECT_EQ(GetField("a\t b \tc", 2, Tab, false), " b ");
}

TEST(Fields, SetFieldReplacesInsertsAndDeletes) {
    // A value made of one NUL character tells SetField to delete field N rather than store text.
    const QString remove(QChar(0));
    const struct {
        QString Text;
        int N;
        QString Value;
        QString Expected;
    } cases[] = {
        {"a", 3, "x", "a\t\tx"},           {"a\tb\tc", 2, "x", "a\tx\tc"}, {"a\tb\tc", 2, remove, "a\tc"},
        {"a\tb\tc", 2, "\t", "a\t\tb\tc"}, {"a\tb\tc", 0, "x", "a\tb\tc"}, {"a\t", 2, "x", "a\tx"},
        {"a\tb", 2, remove, "a\t"},        {"a", 3, remove, "a"},          {"a", 3, "\t", "a"},
    };
    // Setting past the end pads with separators, so field 3 of "a" becomes "a\t\tx". A value of
    // "\t" inserts an empty field before field N. Field 0, or deleting or inserting past the end,
    // leaves the text unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(SetField(c.Text, c.N, Tab, c.Value), c.Expected) << c.Text.toStdString() << " " << c.N;
}

TEST(Fields, CutFieldTakesTheFirstFieldAndKeepsTheRest) {
    QString printer = "HP\rLPT1:";
    // Returns the text before the first separator and strips that text and the separator from the
    // variable.
    EXPECT_EQ(CutField(printer, u'\r', false, true), "HP");
    EXPECT_EQ(printer, "LPT1:");

    QString whole = "HP LaserJet";
    // With no separator, the whole text is returned and the variable is emptied.
    EXPECT_EQ(CutField(whole, u'\r', false, true), "HP LaserJet");
    EXPECT_EQ(whole, "");

    QString kept = "a\tb";
    // With the third argument true, the source variable is left untouched.
    EXPECT_EQ(CutField(kept, Tab, true, false), "a");
    EXPECT_EQ(kept, "a\tb");

    QString spaced = "   one two";
    // Leading spaces are skipped, and the separator is removed along with the field.
    EXPECT_EQ(CutField(spaced, u' ', false, false), "one");
    EXPECT_EQ(spaced, "two");
}

TEST(Text, ReplaceAllScansFromTheRight) {
    // The result is searched again after each replacement, so "aaa" shrinks to "aa" and then to
    // "a".
    EXPECT_EQ(ReplaceAll("aa", "a", "aaa", 1), "a");
    EXPECT_EQ(ReplaceAll("  ", " ", "a     b  c", 1), "a b c");
    EXPECT_EQ(ReplaceAll(" on ", "\r", "HP on LPT1:", 1), "HP\rLPT1:");
    // Characters before the one-based start position in the fourth argument are not replaced.
    EXPECT_EQ(ReplaceAll("x", "y", "xxx", 2), "xyy");
}

TEST(Text, AsciiUpperChangesOnlyTheLettersAToZ) {
    EXPECT_EQ(AsciiUpper(QStringLiteral("l;r;c-w")), QStringLiteral("L;R;C-W"));
    // Only ASCII a to z change. Accented and Cyrillic letters, '{' and '`' pass through unchanged.
    EXPECT_EQ(AsciiUpper(QString::fromUtf8("aäяz{`")), QString::fromUtf8("AäяZ{`"));
    EXPECT_EQ(AsciiUpper(QChar(u'q')), QChar(u'Q'));
}

TEST(Text, PositionsAndCounts) {
    EXPECT_EQ(FindNth("a", "banana", 1, 2), 4);
    // Matches may overlap: "ana" occurs at 2 and again at 4.
    EXPECT_EQ(FindNth("ana", "banana", 1, 2), 4);
    // A start and count of 0 still find the first match, at 2.
    EXPECT_EQ(FindNth("a", "banana", 0, 0), 2);
    // "banana" has only three matches, so asking for the fourth gives 0.
    EXPECT_EQ(FindNth("a", "banana", 1, 4), 0);
    EXPECT_EQ(LeftPart("abc", 5), "abc");
    EXPECT_EQ(LeftPart("abc", 0), "");
    EXPECT_EQ(RestFrom("abc", 0), "abc");
    EXPECT_EQ(RestFrom("abc", 3), "c");
    EXPECT_EQ(RestFrom("abc", 4), "");
    QString s = "abcdef";
    EXPECT_EQ(CutLeft(s, 2), "ab");
    EXPECT_EQ(s, "cdef");
    // Positions are one-based, so 4 is past the end of "abc" and the default is returned.
    EXPECT_EQ(CharAtOr("abc", 4, u'?'), u'?');
    EXPECT_EQ(CharAtOr("abc", 2, u'?'), u'b');
    EXPECT_EQ(RepeatText(3, "ab"), "ababab");
    EXPECT_EQ(RepeatText(-1, "ab"), "");
    EXPECT_TRUE(IsBlank(" \t\r"));
    EXPECT_TRUE(IsBlank(""));
    EXPECT_FALSE(IsBlank(" x "));

    QString letters = "abc";
    // The match ignores case and returns the character from the set. The taken character is
    // removed from the text.
    EXPECT_EQ(TakeCharIn(letters, "AB", false), u'A');
    EXPECT_EQ(letters, "bc");
    // With the third argument true the match is exact, so 'b' is not in "AB" and nothing is taken.
    EXPECT_EQ(TakeCharIn(letters, "AB", true), QChar(0));
    EXPECT_EQ(letters, "bc");
    QString empty;
    EXPECT_EQ(TakeCharIn(empty, "A", false), QChar(0));
}

TEST(Numbers, TrimToIntReadsDecimalAndHexadecimal) {
    // Spaces are trimmed. "$", "0x" and "X" mark hexadecimal. Anything unparsable or outside 32
    // bits gives 0, but "$FFFFFFFF" is read as the bit pattern -1.
    const std::pair<QString, int> cases[] = {
        {" 42 ", 42},      {"$1F", 31},
        {"0x1f", 31},      {"X10", 16},
        {"-7", -7},        {"+7", 7},
        {"21.00", 0},      {"?", 0},
        {"", 0},           {"2147483647", 2147483647},
        {"2147483648", 0}, {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1}, {"$100000000", 0},
        {"1e3", 0},        {"-", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(TrimToInt(text), value) << text.toStdString();
}

TEST(Numbers, RoundIntGoesHalfAwayFromZero) {
    EXPECT_EQ(RoundInt(2.5), 3);
    EXPECT_EQ(RoundInt(-2.5), -3);
    // The largest double below 0.5 must still give 0.
    EXPECT_EQ(RoundInt(std::nextafter(0.5, 0.0)), 0);
    EXPECT_EQ(RoundInt(1.4999), 1);
    EXPECT_EQ(RoundInt(-0.4), 0);
    // The low 32 bits of the 64-bit result.
    EXPECT_EQ(RoundInt(4294967296.0 + 5.0), 5);
    EXPECT_THROW(RoundInt(1e30), InvalidOperation);
    EXPECT_THROW(RoundInt(std::numeric_limits<double>::quiet_NaN()), InvalidOperation);
}

// 2147483647.5 rounds to 2^31, which no int holds, so nullopt is returned instead of a wrapped
// value.
TEST(Numbers, TryRoundIntRefusesWhatLeavesThe32BitRange) {
    EXPECT_EQ(TryRoundInt(2.5), 3);
    EXPECT_EQ(TryRoundInt(-2.5), -3);
    EXPECT_EQ(TryRoundInt(2147483647.4), 2147483647);
    EXPECT_EQ(TryRoundInt(2147483647.5), std::nullopt);
    EXPECT_EQ(TryRoundInt(-2147483648.5), std::nullopt);
    EXPECT_EQ(TryRoundInt(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(Numbers, RoundCentsAndFormatting) {
    // Fixed4 holds value times 10000. 1.005 and 2.675 are stored slightly below their decimal
    // value, so they give 1.00 and 2.67. 0.125 is exact and goes away from zero to 0.13.
    const std::pair<double, Fixed4> cases[] = {
        {0.125, 1300}, {-0.125, -1300}, {1.005, 10000}, {2.675, 26700}, {-0.005, -100}, {0.0, 0},
    };
    for (const auto& [x, v] : cases)
        EXPECT_EQ(RoundCents(x), v) << x;
    // With the first argument false, a value that rounds to 0.00 prints as empty.
    EXPECT_EQ(FormatHundredths(false, 0.004L), "");
    EXPECT_EQ(FormatHundredths(true, 0), "0.00");
    EXPECT_EQ(FormatHundredths(false, 1.5L), "1.50");
    EXPECT_EQ(FormatHundredths(false, -0.42L), "-0.42");
    EXPECT_EQ(FormatFixed4(25000, 1), "2.5");
    // 22500 is 2.25, which rounds away from zero to 2.3. -400 is -0.04, which prints with no minus
    // sign.
    EXPECT_EQ(FormatFixed4(22500, 1), "2.3");
    EXPECT_EQ(FormatFixed4(-22500, 1), "-2.3");
    EXPECT_EQ(FormatFixed4(-400, 1), "0.0");
    // Int64 minimum / 10000 is -922337203685477.5808, which rounds to ...478.
    EXPECT_EQ(FormatFixed4(std::numeric_limits<Fixed4>::min(), 0), "-922337203685478");
    EXPECT_EQ(HexHeader(10), "0A");
    EXPECT_EQ(HexHeader(255), "FF");
    EXPECT_EQ(HexHeader(256), "100");
}

TEST(Numbers, RoundHalfEvenSendsTiesToEven) {
    EXPECT_EQ(RoundHalfEven(2.5L), 2);
    EXPECT_EQ(RoundHalfEven(3.5L), 4);
    EXPECT_EQ(RoundHalfEven(-2.5L), -2);
    EXPECT_FALSE(RoundHalfEven(1e30L).has_value());
    EXPECT_FALSE(RoundHalfEven(std::numeric_limits<long double>::infinity()).has_value());
}

TEST(Numbers, IntegerHelpers) {
    // When the bounds cross, as with 10 and 3, the lower bound wins.
    EXPECT_EQ(IntClamp(5, 10, 3), 10);
    EXPECT_EQ(IntClamp(5, 0, 3), 3);
    EXPECT_TRUE(IntInRange(3, 3, 3));
    EXPECT_FALSE(IntInRange(4, 3, 3));
    EXPECT_EQ(IntMax(-1, 2), 2);
    EXPECT_EQ(IntMin(-1, 2), -1);
    int a = 1, b = 2;
    SwapInt(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST(Messages, ShowErrorUsesTheApplicationTitleWhenNoCaptionIsGiven) {
    // While this object exists, error boxes are recorded in platform.Desktop.ErrorBoxes instead of
    // being shown.
    TestPlatform platform;
    ShowError("", "text", false);
    ShowError("Caption", "other", false);
    ASSERT_EQ(platform.Desktop.ErrorBoxes.size(), 2u);
    EXPECT_EQ(platform.Desktop.ErrorBoxes[0].Caption, "Mozaikon");
    EXPECT_EQ(platform.Desktop.ErrorBoxes[1].Caption, "Caption");
    // With the third argument true, ShowError throws std::runtime_error.
    EXPECT_THROW(ShowError("c", "t", true), std::runtime_error);
}

} // namespace
