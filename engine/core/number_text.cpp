#include "core/number_text.h"

#include "core/errors.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tph {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// v × 10^e in steps that the power itself cannot overflow before v does.
long double Scale(long double v, long e)
{
    constexpr long chunk = 4000;
    while (e > chunk && std::isfinite(v)) {
        v *= powl(10.0L, chunk);
        e -= chunk;
    }
    while (e < -chunk && v != 0) {
        v /= powl(10.0L, chunk);
        e += chunk;
    }
    return e >= 0 ? v * powl(10.0L, e) : v / powl(10.0L, -e);
}

} // namespace

std::optional<long double> ParseNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == n)
        return std::nullopt;

    long double v = 0;
    long exponent = 0;
    // A digit that would take the sum beyond the extended range is not
    // added: it lies far below the sum's precision, so only the point moves
    // (an integer digit scales by ten, a fraction digit changes nothing).
    // Thousands of digits then still give their value, "1" and 5000 zeros
    // with "e-5000" being 1.
    bool full = false;
    auto add = [&](char c) {
        if (!full) {
            const long double next = v * 10 + (c - '0');
            if (std::isfinite(next)) {
                v = next;
                return true;
            }
            full = true;
        }
        return false;
    };
    while (i < n && IsDigit(text[i]))
        if (!add(text[i++]))
            ++exponent;
    if (i < n && text[i] == '.') {
        if (++i == n)
            return std::nullopt;
        while (i < n && IsDigit(text[i]))
            if (add(text[i++]))
                --exponent;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            expNegative = text[i++] == '-';
        if (i == n || !IsDigit(text[i]))
            return std::nullopt;
        long e = 0;
        while (i < n && IsDigit(text[i])) {
            // Far past any representable power; keeps the count from wrapping.
            if (e < 1000000)
                e = e * 10 + (text[i] - '0');
            ++i;
        }
        exponent += expNegative ? -e : e;
    }
    if (i != n)
        return std::nullopt;

    if (v != 0)
        v = Scale(v, exponent);
    if (std::isinf(v))
        ThrowFp(FpFault::Overflow);
    return negative ? -v : v;
}

std::string FormatFixed(long double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (!std::isfinite(value)) {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        return std::string(buf, r.ptr);
    }
    // 18 significant digits, as d.ddddddddddddddddde±x.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, fabsl(value), std::chars_format::scientific, 17);
    std::string sci(buf, r.ptr);
    const std::size_t ePos = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
    long pointPos = std::strtol(sci.c_str() + ePos + 1, nullptr, 10) + 1; // digits before the point

    if (pointPos < 1) {
        digits.insert(0, static_cast<std::size_t>(1 - pointPos), '0');
        pointPos = 1;
    }
    const std::size_t keep = static_cast<std::size_t>(pointPos) + static_cast<std::size_t>(decimals);
    if (digits.size() < keep + 1)
        digits.resize(keep + 1, '0');
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        std::size_t k = keep;
        while (k > 0 && digits[k - 1] == '9')
            digits[--k] = '0';
        if (k == 0) {
            digits.insert(0, 1, '1');
            ++pointPos;
        } else {
            ++digits[k - 1];
        }
    }
    std::string intPart = digits.substr(0, static_cast<std::size_t>(pointPos));
    const std::size_t firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? "0" : intPart.substr(firstNonZero);
    const std::string fracPart = digits.substr(static_cast<std::size_t>(pointPos));

    std::string out;
    if (value < 0) // also when the digits shown are all zero: "-0.000"
        out = "-";
    out += intPart;
    if (decimals > 0)
        out += "." + fracPart;
    return out;
}

} // namespace tph
