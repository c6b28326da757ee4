#include "TypedNumber.h"

#include <QRegularExpression>
#include <limits>

namespace {

constexpr std::uint64_t Limit = static_cast<std::uint64_t>(std::numeric_limits<Fixed4>::max());

} // namespace

std::optional<Fixed4> ParseTypedNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^ *([+-]?)([0-9]+)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]+))? *$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const bool negative = match.captured(1) == u"-";
    const QString digits = match.captured(2) + match.captured(3);
    bool exponentOk = true;
    const QString exponentText = match.captured(4);
    const long long exponent = exponentText.isEmpty() ? 0 : exponentText.toLongLong(&exponentOk);
    if (!exponentOk || exponent > 100000 || exponent < -100000) return std::nullopt;

    // value = digits * 10^shift ten-thousandths: the digits before `keep` are whole, the rest decide the rounding.
    const long long shift = exponent - match.captured(3).size() + 4;
    const long long keep = digits.size() + std::min(shift, 0LL);
    std::uint64_t whole = 0;
    for (long long i = 0; i < keep; ++i) {
        const auto digit = static_cast<std::uint64_t>(digits[static_cast<qsizetype>(i)].unicode() - u'0');
        if (whole > (Limit - digit) / 10) return std::nullopt;
        whole = whole * 10 + digit;
    }
    for (long long i = 0; i < shift; ++i) {
        if (whole > Limit / 10) return std::nullopt;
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
        if (up && ++whole > Limit) return std::nullopt;
    }
    return negative ? -static_cast<Fixed4>(whole) : static_cast<Fixed4>(whole);
}

QString ShortNumberText(Fixed4 value) {
    QString text = FormatFixed4(value, 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text == u"-0" ? QStringLiteral("0") : text;
}
