// Edit-box text -> ParseNumber -> the 6-byte real store -> FormatFixed.
//
// The acceptance of every text is checked against a separate automaton of the
// number syntax; short numbers are checked against the C library's own
// conversion; and every formatted value must read back as a number close to
// the one formatted.
#include "fuzz_support.h"
#include "core/number_text.h"
#include "dsp/real48.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace tph;

namespace {

// What Classify found in a text. A character that fits nowhere clears every field, but a text that
// merely stops too early, such as "1.", keeps its digits with number false, so the other fields
// count only when number is true.
struct Syntax {
    bool number = false;
    bool negative = false;
    std::string intDigits, fracDigits, expText; // expText with its sign
};

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Spaces, sign, at least one more character, digits, a point that is not
// last, digits, an exponent with at least one digit, the end.
Syntax Classify(std::string_view t)
{
    // Signed and Int take the same characters and differ only where the text ends: "-" stops in
    // Signed and is refused, "-5" stops in Int and is accepted. Point and Frac differ likewise for
    // "1." and "1.5". An exponent needs no digits before it, so "e5" and "1.e5" are numbers here.
    enum { Start, Signed, Int, Point, Frac, ExpLetter, ExpSign, Exp } state = Start;
    Syntax s;
    for (char c : t) {
        switch (state) {
        case Start:
            if (c == ' ')
                continue;
            if (c == '+' || c == '-') {
                s.negative = c == '-';
                state = Signed;
                continue;
            }
            // The first character past the spaces and sign already belongs to the number; a space
            // after the sign is therefore refused.
            [[fallthrough]];
        case Signed:
        case Int:
            if (Digit(c)) {
                s.intDigits += c;
                state = Int;
            } else if (c == '.') {
                state = Point;
            } else if (c == 'e' || c == 'E') {
                state = ExpLetter;
            } else {
                return {};
            }
            break;
        case Point:
        case Frac:
            if (Digit(c)) {
                s.fracDigits += c;
                state = Frac;
            } else if (c == 'e' || c == 'E') {
                state = ExpLetter;
            } else {
                return {};
            }
            break;
        case ExpLetter:
            if (c == '+' || c == '-') {
                s.expText += c;
                state = ExpSign;
                break;
            }
            // With no sign, this character must itself be the exponent's first digit.
            [[fallthrough]];
        case ExpSign:
        case Exp:
            if (!Digit(c))
                return {};
            s.expText += c;
            state = Exp;
            break;
        }
    }
    s.number = state == Int || state == Frac || state == Exp;
    return s;
}

// Leading zeros are dropped across the point, trailing ones count: "0.0012" joins to "00012" and
// gives 2, "100" gives 3, and a number of zeros alone gives 0.
std::size_t SignificantDigits(const Syntax& s)
{
    std::string all = s.intDigits + s.fracDigits;
    std::size_t first = all.find_first_not_of('0');
    return first == std::string::npos ? 0 : all.size() - first;
}

// Runs for overflowed texts too; got is empty then, so it may be read only after the has_value
// check.
void CheckAgainstLibrary(const Syntax& s, std::optional<long double> got, bool overflowed)
{
    // Beyond 19 digits the accumulation itself rounds; leave those to the
    // round trip below. Exponents are kept where the result stays normal.
    if (SignificantDigits(s) > 19 || s.expText.size() > 5)
        return;
    // Rebuilt from the parts, with a 0 for each missing one, so that strtold gets a plain decimal:
    // "e5" becomes "0.0e5", "-.5" becomes "-0.5e0".
    std::string text = (s.negative ? "-" : "") + (s.intDigits.empty() ? "0" : s.intDigits) + "." +
                       (s.fracDigits.empty() ? "0" : s.fracDigits) + "e" +
                       (s.expText.empty() ? "0" : s.expText);
    errno = 0;
    const long double want = std::strtold(text.c_str(), nullptr);
    if (std::isinf(want)) {
        fuzz::Check(overflowed, "a number beyond the extended range did not overflow");
        return;
    }
    // Zero goes on to the comparison, where the tolerance shrinks to 0 and the parsed value must
    // be exactly zero.
    if (want != 0 && std::fabs(want) < LDBL_MIN * 0x1p64L)
        return; // near the bottom of the range precision thins out
    fuzz::Check(!overflowed && got.has_value(), "a representable number raised an error");
    const long double diff = std::fabs(*got - want);
    fuzz::Check(diff <= std::fabs(want) * 0x1p-58L, "value differs from the decimal text");
}

void CheckFormat(long double v)
{
    for (int decimals : {0, 1, 2, 3, 5}) {
        const std::string out = FormatFixed(v, decimals);
        const Syntax s = Classify(out);
        fuzz::Check(s.number && s.expText.empty() && !s.intDigits.empty(), "formatted text is no plain number");
        // Classify lets leading spaces and a plus through, so they need their own check. out[0]
        // exists because an accepted text is never empty.
        fuzz::Check(out.find(' ') == std::string::npos && out[0] != '+', "formatted text has padding or a plus");
        fuzz::Check(s.fracDigits.size() == static_cast<std::size_t>(decimals) &&
                        (decimals == 0) == (out.find('.') == std::string::npos),
                    "formatted text has the wrong number of decimals");
        fuzz::Check(s.intDigits.size() == 1 || s.intDigits[0] != '0', "leading zero");
        std::optional<long double> back;
        try {
            back = ParseNumber(out);
        } catch (const FloatError&) {
            fuzz::Fail("a formatted value does not read back");
        }
        fuzz::Check(back.has_value(), "a formatted value is not a number");
        // Half a unit of the last decimal, 0.005 for two decimals. The small relative terms below
        // leave room for rounding in the conversions.
        const long double step = 0.5L * std::pow(10.0L, -decimals);
        fuzz::Check(std::fabs(*back - v) <= step * (1 + 0x1p-50L) + std::fabs(v) * 0x1p-55L,
                    "formatted value is not the value rounded");
        // The sign survives rounding to zero: -0.001 at two decimals must show as "-0.00", while
        // zero itself shows no minus.
        fuzz::Check(s.negative == (v < 0), "the sign shown is not the value's");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Syntax syntax = Classify(text);

    std::optional<long double> value;
    bool overflowed = false;
    try {
        value = ParseNumber(text);
    } catch (const FloatError& e) {
        fuzz::Check(e.fault() == FpFault::Overflow, "parsing raised other than an overflow");
        overflowed = true;
    }
    // An overflow counts as acceptance: the text was a number, only too large.
    fuzz::Check(syntax.number == (value.has_value() || overflowed), "acceptance differs from the syntax");
    if (!syntax.number)
        return 0;
    CheckAgainstLibrary(syntax, value, overflowed);
    if (overflowed)
        return 0;
    fuzz::Check(std::isfinite(*value), "a number that is not finite");

    Real48 stored;
    try {
        stored = ToReal48(*value);
    } catch (const FloatError& e) {
        // The largest 6-byte real, with its 40-bit mantissa, is 2^127 * (1 - 2^-40). Halfway from
        // there to 2^127 lies 2^127 * (1 - 2^-41), from which rounding to nearest leaves the
        // range.
        fuzz::Check(e.fault() == FpFault::Overflow && std::fabs(*value) >= 0x1p127L * (1 - 0x1p-41L),
                    "store raised for a value within range");
        return 0;
    }
    // Between that halfway point and 2^127 either outcome passes.
    fuzz::Check(std::fabs(*value) < 0x1p127L, "store took a value beyond 2^127");
    // Formats the stored value, not the parsed one, so the store's own rounding is not held
    // against FormatFixed.
    CheckFormat(ToExtended(stored));
    return 0;
}
