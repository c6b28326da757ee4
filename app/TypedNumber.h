#pragma once

#include "ZtLib.h"

#include <QString>
#include <optional>

// A number as the user types it: optional spaces and sign, digits with an optional "." and fraction digits, an
// optional exponent, optional spaces. The value is rounded exactly to the nearest ten-thousandth, halves to even;
// nothing when the text is not such a number or does not fit.
std::optional<Fixed4> ParseTypedNumber(const QString& text);

// The shortest decimal form: no exponent, no trailing zeros, "." as the decimal point.
QString ShortNumberText(Fixed4 value);
