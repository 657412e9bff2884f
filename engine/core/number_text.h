// Decimal text to number and fixed-point number to text, independent of the
// locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tph {

// The edit boxes' number syntax: leading spaces, an optional sign, digits
// with an optional point (which must not end the text), an optional
// exponent; the digit runs may be empty ("e5" is 0, ".5" is 0.5). Gives
// nullopt for anything else. A value beyond the extended range raises
// "Floating point overflow"; the caller rounds the result to a 6-byte real.
std::optional<long double> ParseNumber(std::string_view text);

// `value` in fixed-point with `decimals` decimals: "." as the point, at least
// one digit before it, "-" for a negative value. Rounded as the run-time
// library does: to 18 significant digits, then half away from zero at the
// last decimal shown (2.25 with one decimal is "2.3"). Every negative value
// keeps its sign, even when it rounds to zero (-0.0001 is "-0.00"); a
// negative zero is shown as "0".
std::string FormatFixed(long double value, int decimals);

} // namespace tph
