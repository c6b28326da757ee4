#include "TypedNumber.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace {

constexpr std::uint64_t Largest = static_cast<std::uint64_t>(std::numeric_limits<Fixed4>::max());
// Far beyond any exponent that leaves a non-zero value in range, and far from overflowing the shift below.
constexpr long long ExponentBound = 1'000'000'000'000LL;

// The exponent, held to the bound: a longer one changes nothing about whether the value fits.
long long ClampedExponent(const QString& text) {
    long long magnitude = 0;
    for (const QChar c : text)
        if (c != u'+' && c != u'-') magnitude = std::min(magnitude * 10 + (c.unicode() - u'0'), ExponentBound);
    return text.startsWith(u'-') ? -magnitude : magnitude;
}

} // namespace

std::optional<Fixed4> ParseTypedNumber(const QString& text) {
    // Anchored at the true end: a "$" would also take a number followed by a line feed.
    static const QRegularExpression number(QRegularExpression::anchoredPattern(
        QStringLiteral(" *([+-]?)([0-9]+)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]+))? *")));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const bool negative = match.captured(1) == u"-";
    // The most negative ten-thousandths count has no positive twin.
    const std::uint64_t limit = Largest + (negative ? 1 : 0);
    const QString digits = match.captured(2) + match.captured(3);
    const QString exponentText = match.captured(4);
    const long long exponent = exponentText.isEmpty() ? 0 : ClampedExponent(exponentText);

    // value = digits * 10^shift ten-thousandths: the digits before `keep` are whole, the rest decide the rounding.
    const long long shift = exponent - match.captured(3).size() + 4;
    const long long keep = digits.size() + std::min(shift, 0LL);
    std::uint64_t whole = 0;
    for (long long i = 0; i < keep; ++i) {
        const auto digit = static_cast<std::uint64_t>(digits[static_cast<qsizetype>(i)].unicode() - u'0');
        if (whole > (limit - digit) / 10) return std::nullopt;
        whole = whole * 10 + digit;
    }
    // Zero stays zero however far it is shifted; anything else overflows within twenty steps.
    for (long long i = 0; i < shift && whole != 0; ++i) {
        if (whole > limit / 10) return std::nullopt;
        whole *= 10;
    }
    if (keep < digits.size()) {
        // Ties to even: above a half rounds up, a half exactly goes to the even neighbour.
        const long long first = std::max(keep, 0LL);
        const int firstDropped = keep >= 0 ? digits[static_cast<qsizetype>(first)].unicode() - u'0' : 0;
        bool restNonZero = false;
        for (long long i = first + (keep >= 0 ? 1 : 0); i < digits.size(); ++i)
            restNonZero = restNonZero || digits[static_cast<qsizetype>(i)] != u'0';
        const bool up = firstDropped > 5 || (firstDropped == 5 && (restNonZero || (whole % 2 == 1)));
        if (up && ++whole > limit) return std::nullopt;
    }
    // In unsigned arithmetic, so that the most negative count negates too.
    return static_cast<Fixed4>(negative ? 0u - whole : whole);
}

QString ShortNumberText(Fixed4 value) {
    QString text = FormatFixed4(value, 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text == u"-0" ? QStringLiteral("0") : text;
}
