#include "javascript/JS_Number.h"

#include <cmath>
#include <cstring>

#include "Code/Code_Number.h"
#include "Code/Code_RValue.h"

namespace {

// Length of the white space or line terminator at p (UTF-8), or 0.
int SpaceAt(const unsigned char* p) {
    if (*p == ' ' || (*p >= '\t' && *p <= '\r')) return 1;
    if (p[0] == 0xC2 && p[1] == 0xA0) return 2;                                  // no-break space
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return 3;                  // byte order mark
    if (p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) return 3;   // line/paragraph separator
    return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double JS_StringToNumber(const char* text) {
    if (!text) return 0.0;
    auto* p = reinterpret_cast<const unsigned char*>(text);
    for (int n; (n = SpaceAt(p)) > 0;) p += n;
    const char* start = reinterpret_cast<const char*>(p);
    const char* end = start + std::strlen(start);
    while (end > start) {
        // Trailing white space: find the last character that is not.
        const char* q = end - 1;
        while (q > start && (static_cast<unsigned char>(*q) & 0xC0) == 0x80) --q;
        if (SpaceAt(reinterpret_cast<const unsigned char*>(q)) != end - q) break;
        end = q;
    }
    if (start == end) return 0.0;

    const char* s = start;
    bool negative = false;
    if (*s == '+' || *s == '-') { negative = *s == '-'; ++s; }
    if (end - s == 8 && std::strncmp(s, "Infinity", 8) == 0) return negative ? -HUGE_VAL : HUGE_VAL;

    // StrDecimalLiteral: digits [. digits] | . digits, then an optional exponent.
    int digits = 0;
    while (s < end && IsDigit(*s)) { ++s; ++digits; }
    if (s < end && *s == '.') {
        ++s;
        while (s < end && IsDigit(*s)) { ++s; ++digits; }
    }
    if (digits == 0) return NAN;
    if (s < end && (*s == 'e' || *s == 'E')) {
        ++s;
        if (s < end && (*s == '+' || *s == '-')) ++s;
        int expDigits = 0;
        while (s < end && IsDigit(*s)) { ++s; ++expDigits; }
        if (expDigits == 0) return NAN;
    }
    if (s != end) return NAN;
    return Number_ParseReal(start);
}

int F_JS_ToNumber(RValue* result, const RValue* value) {
    double d;
    int status = 0;
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL: d = value->val; break;
    case VALUE_INT32: d = value->v32; break;
    case VALUE_INT64: d = static_cast<double>(value->v64); break;
    case VALUE_STRING: d = JS_StringToNumber(RValue_GetCString(value)); break;
    case VALUE_UNDEFINED: d = NAN; break;
    case VALUE_NULL: d = 0.0; break;
    case VALUE_OBJECT: d = NAN; break;
    default:
        d = NAN;
        status = 1;
        break;
    }
    *result = RValue_MakeReal(d);
    return status;
}
