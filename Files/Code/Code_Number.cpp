/*
 * Locale-independent number parsing and printing, built on std::from_chars and std::to_chars, plus
 * the run-wide comparison epsilon. The parsers strip white space and a sign themselves and hand
 * only the unsigned body to from_chars. That keeps a second sign or a sign after "0x" from being
 * accepted. When from_chars reports a magnitude out of range, the text is re-scanned to choose
 * infinity or zero. The formatters reserve one byte of the buffer for the terminator and leave an
 * empty string when the text does not fit.
 */
#include "Code/Code_Number.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

// The same set the C locale's isspace accepts: space and '\t' through '\r'.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Gives -1 for a non-hex character; decimal callers also compare the value against the base, so
// 'a'-'f' are rejected there.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// from_chars leaves the value alone when the magnitude is out of range; decide from the text whether
// it overflowed (infinity) or underflowed (zero): its order of magnitude is the position of the first
// non-zero digit relative to the point, plus the exponent.
double OutOfRangeResult(const char* p, const char* e, bool hex) {
    // Example: "123.4e5" gives intDigits 3 and exp 5, so 8 > 0 and the result is infinity.
    // "0.0001e-400" gives zerosAfterPoint 3, so -3 - 400 < 0 and the result is zero.
    int64_t intDigits = 0, zerosAfterPoint = 0;
    bool seenNonZero = false, afterPoint = false;
    // In hex text 'e' is a digit, so the exponent break applies only to decimal.
    for (; p < e && (HexValue(*p) >= 0 || *p == '.'); ++p) {
        if (!hex && (*p == 'e' || *p == 'E')) break;
        if (*p == '.') { afterPoint = true; continue; }
        if (!afterPoint) {
            if (seenNonZero || *p != '0') { seenNonZero = true; ++intDigits; }
        } else if (!seenNonZero) {
            if (*p == '0') ++zerosAfterPoint; else seenNonZero = true;
        }
    }
    int64_t order = intDigits > 0 ? intDigits : -zerosAfterPoint;
    // A hex digit is four bits, matching the binary exponent that 'p' introduces.
    if (hex) order *= 4;
    int64_t exp = 0;
    if (p < e && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        ++p;
        bool negExp = false;
        if (p < e && (*p == '+' || *p == '-')) { negExp = *p == '-'; ++p; }
        for (; p < e && IsDigit(*p); ++p)
            if (exp < 1000000000000LL) exp = exp * 10 + (*p - '0');
        if (negExp) exp = -exp;
    }
    return order + exp > 0 ? HUGE_VAL : 0.0;
}

// Magnitude of an integer's digits; *overflow when it does not fit in 64 bits.
const char* ParseMagnitude(const char* p, int base, uint64_t* out, bool* overflow) {
    uint64_t v = 0;
    *overflow = false;
    // Digits go on being consumed after an overflow, so the returned end lies past the whole
    // number.
    for (int d; (d = HexValue(*p)) >= 0 && d < base; ++p) {
        // The test v * base + d > UINT64_MAX, rearranged so nothing overflows.
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) *overflow = true;
        else v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    *out = v;
    return p;
}

}  // namespace

double Number_ParseReal(const char* text, const char** end) {
    if (end) *end = text;
    if (!text) return 0.0;
    const char* p = text;
    while (IsSpace(*p)) ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') { neg = *p == '-'; ++p; }
    // A second sign, as in "+-1", is no number, so the result is 0 with *end left at text.
    if (*p == '+' || *p == '-') return 0.0;
    // The text must be NUL-terminated.
    const char* last = p + std::strlen(p);
    double v = 0.0;
    const char* stop;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        auto r = std::from_chars(p + 2, last, v, std::chars_format::hex);
        // When no hex number follows "0x", as in "0x" or "0x-1", only the "0" is consumed.
        if (p[2] == '+' || p[2] == '-' || r.ec == std::errc::invalid_argument) {
            v = 0.0;
            stop = p + 1;   // the "0" alone is the number
        } else {
            stop = r.ptr;
            if (r.ec == std::errc::result_out_of_range) v = OutOfRangeResult(p + 2, r.ptr, true);
        }
    } else {
        auto r = std::from_chars(p, last, v, std::chars_format::general);
        if (r.ec == std::errc::invalid_argument) return 0.0;
        stop = r.ptr;
        if (r.ec == std::errc::result_out_of_range) v = OutOfRangeResult(p, r.ptr, false);
    }
    if (end) *end = stop;
    // The sign is applied last, so "-1e999" gives -inf and "-1e-999" gives -0.0.
    return neg ? -v : v;
}

int64_t Number_ParseInt64(const char* text, int base, const char** end) {
    if (end) *end = text;
    if (!text) return 0;
    const char* p = text;
    while (IsSpace(*p)) ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') { neg = *p == '-'; ++p; }
    // The prefix is skipped only before a hex digit, so "0xg" reads as 0 and stops at the 'x'.
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexValue(p[2]) >= 0) p += 2;
    uint64_t mag;
    bool overflow;
    const char* stop = ParseMagnitude(p, base, &mag, &overflow);
    // When there are no digits, *end stays at text even if white space or a sign was skipped.
    if (stop == p) return 0;
    if (end) *end = stop;
    if (neg) {
        // A magnitude of 2^63 is INT64_MIN itself; anything larger saturates.
        if (overflow || mag > static_cast<uint64_t>(INT64_MAX) + 1) return INT64_MIN;
        return static_cast<int64_t>(0 - mag);   // two's complement, defined for mag == 2^63
    }
    if (overflow || mag > static_cast<uint64_t>(INT64_MAX)) return INT64_MAX;
    return static_cast<int64_t>(mag);
}

int32_t Number_ParseInt32(const char* text, int base, const char** end) {
    int64_t v = Number_ParseInt64(text, base, end);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Number_TruncInt32(double d) {
    // The negated test also sends NaN to INT32_MIN. The lower bound is exclusive, so -2147483648.9
    // truncates to INT32_MIN in range.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

int64_t Number_TruncInt64(double d) {
    // Both bounds are exactly 2^63 as doubles.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

size_t Number_FormatFixed2(char* buf, size_t size, double d) {
    if (size == 0) return 0;
    // When the output does not fit, to_chars returns value_too_large.
    auto r = std::to_chars(buf, buf + size - 1, d, std::chars_format::fixed, 2);
    if (r.ec != std::errc()) { buf[0] = '\0'; return 0; }
    *r.ptr = '\0';
    return static_cast<size_t>(r.ptr - buf);
}

size_t Number_FormatInt64(char* buf, size_t size, int64_t n) {
    if (size == 0) return 0;
    auto r = std::to_chars(buf, buf + size - 1, n);
    if (r.ec != std::errc()) { buf[0] = '\0'; return 0; }
    *r.ptr = '\0';
    return static_cast<size_t>(r.ptr - buf);
}

size_t Number_FormatG(char* buf, size_t size, double d) {
    if (size == 0) return 0;
    auto r = std::to_chars(buf, buf + size - 1, d, std::chars_format::general, 6);
    if (r.ec != std::errc()) { buf[0] = '\0'; return 0; }
    *r.ptr = '\0';
    return static_cast<size_t>(r.ptr - buf);
}

namespace {
constexpr double kDefaultEpsilon = 1e-10;
}  // namespace
double g_MathEpsilon = kDefaultEpsilon;

double Math_GetEpsilon() { return g_MathEpsilon; }

void Math_SetEpsilon(double e) {
    // The epsilon is kept in [0, 1), and zero is replaced so the stored epsilon is never zero.
    if (std::isnan(e) || e < 0.0 || e >= 1.0) return;
    g_MathEpsilon = e == 0.0 ? 1e-11 : e;
}

void Math_ResetEpsilon() { g_MathEpsilon = kDefaultEpsilon; }
