/*
 * Implements the runtime's number conversions and its Number type. Strings become numbers in
 * JS_StringToNumber, and F_JS_ToNumber with its Int32, Uint32 and Integer variants converts any
 * value, returning 0 on success and a nonzero status otherwise. Text comes back out through
 * JS_ShortestDigits followed by JS_LayoutDigits, or through the printf-style and radix helpers. A
 * Number object is a plain object whose className is "Number", whose prototype is
 * g_JSNumberPrototype and whose "[[PrimitiveValue]]" property the prototype methods read through
 * ThisNumber. JS_Number_Init sets g_JSNumberPrototype; objects JS_NumberWrap makes before that get
 * a null prototype.
 */
#include "javascript/JS_Number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <utf8proc.h>

#include "Code/Code_Number.h"
#include "Code/Code_RValue.h"
#include "Code/Code_ObjectBase.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Global.h"
#include "javascript/JS_Object.h"

namespace {

// Indexed by digit value, 0 to 35, for radixes up to 36.
const char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool IsDecimal(unsigned char c) { return c >= '0' && c <= '9'; }

// The code point at p and its length in bytes; a byte that starts no valid sequence is taken alone
// (it is never white space, so it ends any run of it).
int CodePointAt(const unsigned char* p, const unsigned char* end, int32_t* cp) {
    // utf8proc_iterate returns a negative error for a malformed sequence; that byte is then
    // consumed alone with cp set to -1.
    utf8proc_ssize_t n = utf8proc_iterate(p, end - p, cp);
    if (n <= 0) {
        *cp = -1;
        return 1;
    }
    return static_cast<int>(n);
}

const unsigned char* SkipSpace(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        if (*p < 0x80) {   // the common case without the decoder
            if (!JS_IsWhiteSpace(*p)) break;
            ++p;
            continue;
        }
        int32_t cp;
        int n = CodePointAt(p, end, &cp);
        if (cp < 0 || !JS_IsWhiteSpace(cp)) break;
        p += n;
    }
    return p;
}

bool HasPrefix(const unsigned char* p, const unsigned char* end, const char* word, size_t length) {
    // The length check comes first so memcmp never reads past end.
    return static_cast<size_t>(end - p) >= length && std::memcmp(p, word, length) == 0;
}

// Truncation toward zero to 64 bits; magnitudes of 2^63 and more (and NaN, the infinities) give 0.
int64_t Truncate64(double d) {
    // The negated comparison also catches NaN, since every comparison with NaN is false.
    if (!(std::fabs(d) < 9223372036854775808.0)) return 0;
    return static_cast<int64_t>(d);
}

}  // namespace

double JS_StringToNumber(const char* text) {
    // A null pointer reads like an empty string: 0.
    if (!text) return 0.0;
    auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + std::strlen(text);
    p = SkipSpace(p, end);
    // An empty or all-white-space string gives 0, not NaN.
    if (p == end) return 0.0;

    double value = NAN;
    // p < end here, so p[1] exists; at worst it is the terminating zero.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        // "0x" with no hex digit after it is NaN.
        if (p == end || JS_DigitValue(*p, 16) < 0) return NAN;
        uint32_t n = 0;
        // n wraps modulo 2^32 digit by digit, so overlong hex keeps only its low 32 bits.
        for (int d; p < end && (d = JS_DigitValue(*p, 16)) >= 0; ++p) n = n * 16u + static_cast<uint32_t>(d);
        // The bits are read as a signed 32-bit value: "0xFFFFFFFF" gives -1 and "0x100000000"
        // gives 0.
        value = static_cast<int32_t>(n);
    } else if (HasPrefix(p, end, "Infinity", 8)) {
        value = HUGE_VAL;
        p += 8;
    } else if (HasPrefix(p, end, "+Infinity", 9)) {
        value = HUGE_VAL;
        p += 9;
    } else if (HasPrefix(p, end, "-Infinity", 9)) {
        value = -HUGE_VAL;
        p += 9;
    } else if (*p == '+' || *p == '-' || *p == '.' || IsDecimal(*p)) {
        // The longest prefix of the form [sign] digits [. digits] [e [sign] digits] with a digit in
        // the mantissa; the exponent counts only with digits of its own.
        const unsigned char* q = p;
        if (*q == '+' || *q == '-') ++q;
        int digits = 0;
        // Trace for " -.5e+3 ": the sign is skipped, there are no integer digits, one fraction
        // digit makes digits 1, and "e+3" has digits, so q ends after "3" and the result is -500.
        // "5e" stops q after "5", and the trailing "e" then makes the result NaN.
        while (q < end && IsDecimal(*q)) { ++q; ++digits; }
        if (q < end && *q == '.') {
            const unsigned char* afterPoint = q + 1;
            int fraction = 0;
            while (afterPoint + fraction < end && IsDecimal(afterPoint[fraction])) ++fraction;
            // A lone "." with no digit on either side is not a mantissa, so value stays NaN.
            if (digits + fraction > 0) {
                q = afterPoint + fraction;
                digits += fraction;
            }
        }
        if (digits > 0) {
            if (q < end && (*q == 'e' || *q == 'E')) {
                const unsigned char* e = q + 1;
                if (e < end && (*e == '+' || *e == '-')) ++e;
                if (e < end && IsDecimal(*e)) {
                    while (e < end && IsDecimal(*e)) ++e;
                    q = e;
                }
            }
            // The literal is one the reader takes whole: it converts exactly that prefix.
            value = Number_ParseReal(reinterpret_cast<const char*>(p));
            p = q;
        }
    }
    // Only white space may follow the number.
    return SkipSpace(p, end) == end ? value : NAN;
}

int F_JS_ToNumber(RValue* out, const RValue* value) {
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL: *out = RValue_MakeReal(value->val); return 0;
    case VALUE_INT32: *out = RValue_MakeReal(value->v32); return 0;
    case VALUE_INT64: *out = RValue_MakeReal(static_cast<double>(value->v64)); return 0;
    case VALUE_STRING: *out = RValue_MakeReal(JS_StringToNumber(RValue_GetCString(value))); return 0;
    case VALUE_UNDEFINED: *out = RValue_MakeReal(NAN); return 0;
    case VALUE_NULL: *out = RValue_MakeReal(0.0); return 0;
    // The primitive is freed whatever the status, and a nonzero status from F_JS_ToPrimitive
    // passes through unchanged.
    case VALUE_OBJECT: {
        RValue primitive = RValue_MakeUnset();
        int status = F_JS_ToPrimitive(&primitive, value, 0);
        if (status == 0) status = F_JS_ToNumber(out, &primitive);
        RValue_Free(&primitive);
        return status;
    }
    // An unset value is no value at all: the interpreter reports the operand it came from.
    case VALUE_UNSET: return 1;
    default: return 0;   // engine kinds: the caller's value stands
    }
}

int F_JS_ToInt32(RValue* out, const RValue* value) {
    RValue n = RValue_MakeUnset();
    if (int status = F_JS_ToNumber(&n, value)) return status;
    if (RValue_Kind(&n) != VALUE_REAL) return 0;   // a kind not converted: out stays as set
    *out = RValue_MakeReal(static_cast<int32_t>(static_cast<uint32_t>(Truncate64(n.val))));
    return 0;
}

int F_JS_ToUint32(RValue* out, const RValue* value) {
    RValue n = RValue_MakeUnset();
    if (int status = F_JS_ToNumber(&n, value)) return status;
    if (RValue_Kind(&n) != VALUE_REAL) return 0;   // a kind not converted: out stays as set
    *out = RValue_MakeReal(static_cast<uint32_t>(Truncate64(n.val)));
    return 0;
}

double F_JS_ToInteger(const RValue* value) {
    RValue n = RValue_MakeReal(0.0);
    // A failed conversion gives 0 without a throw; the caller never sees the status.
    if (F_JS_ToNumber(&n, value) != 0 || RValue_Kind(&n) != VALUE_REAL) return 0.0;
    double d = n.val;
    if (std::isnan(d)) return 0.0;
    // Infinities and both zeros come back unchanged, so -0 keeps its sign; otherwise -2.7 gives
    // -2.
    if (std::isinf(d) || d == 0.0) return d;
    return std::trunc(d);
}

// position counts the digits before the decimal point. Example: 1234.5 prints as "1.2345e+03",
// giving digits "12345", count 5, exponent 3 and position 4; 0.001 gives "1" with position -2.
// Only the magnitude is used, so the sign is left to the caller.
void JS_ShortestDigits(double value, JSDigits* out) {
    // The shortest scientific form gives exactly the shortest round-trip digits, nearest first:
    // "d.ddde±x".
    char text[40];
    auto r = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
    int count = 0;
    const char* p = text;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') out->digits[count++] = *p;
    while (count > 1 && out->digits[count - 1] == '0') --count;
    out->digits[count] = '\0';
    out->count = count;
    int exponent = 0;
    // from_chars does not accept a leading '+', so it is skipped; a '-' is parsed as part of the
    // number.
    if (p < r.ptr) std::from_chars(p[1] == '+' ? p + 2 : p + 1, r.ptr, exponent);
    out->position = exponent + 1;
}

// Lays the digits out in exponential form when position <= -6 or position > count + 20, as
// "0.000ddd" when position <= 0, and otherwise with the point inserted or zeros padded. Examples:
// "12345" at position 4 gives "1234.5" and at position 7 gives "1234500"; "1" at -2 gives "0.001"
// and at -6 gives "1e-7". It returns the terminator's address, or nullptr when the text does not
// fit.
char* JS_LayoutDigits(char* buffer, const char* digits, int count, int position, bool negative, int bufferSize) {
    if (bufferSize < count + 6) return nullptr;
    char* out = buffer;
    // put refuses to write at last, so the terminating zero always has room.
    char* const last = buffer + bufferSize - 1;   // room for the terminating zero
    auto put = [&](char c) {
        if (out >= last) return false;
        *out++ = c;
        return true;
    };
    if (negative && !put('-')) return nullptr;
    if (position <= -6 || position > count + 20) {
        put(digits[0]);
        if (count > 1) {
            put('.');
            for (int i = 1; i < count; ++i) put(digits[i]);
        }
        put('e');
        int e = position - 1;
        put(e < 0 ? '-' : '+');
        char exp[8];
        auto r = std::to_chars(exp, exp + sizeof exp, e < 0 ? -e : e);
        for (const char* c = exp; c < r.ptr; ++c)
            if (!put(*c)) return nullptr;
        if (out >= last) return nullptr;
    } else if (position <= 0) {
        if (!put('0') || !put('.')) return nullptr;
        for (int i = 0; i < -position; ++i)
            if (!put('0')) return nullptr;
        for (int i = 0; i < count; ++i)
            if (!put(digits[i])) return nullptr;
    } else {
        for (int i = 0; i < count; ++i) {
            if (i == position && !put('.')) return nullptr;
            if (!put(digits[i])) return nullptr;
        }
        for (int i = count; i < position; ++i)
            if (!put('0')) return nullptr;
    }
    *out = '\0';
    return out;
}

char* JS_FormatDouble(char* buffer, double value, int bufferSize) {
    // 10 bytes are the longest fixed word, "-Infinity", plus its terminator.
    if (bufferSize < 10) return nullptr;
    const char* word = nullptr;
    if (std::isnan(value)) word = "NaN";
    else if (std::isinf(value)) word = value > 0 ? "Infinity" : "-Infinity";
    else if (value == 0.0) word = std::signbit(value) ? "-0" : "0";
    if (word) {
        size_t n = std::strlen(word);
        std::memcpy(buffer, word, n + 1);
        return buffer + n;
    }
    JSDigits d;
    JS_ShortestDigits(value, &d);
    return JS_LayoutDigits(buffer, d.digits, d.count, d.position, std::signbit(value), bufferSize);
}

int JS_DigitValue(int c, int radix) {
    // A linear search over both cases, bounded by radix and 36: 'Z' in radix 36 gives 35, 'g' in
    // radix 16 gives -1, and any radix of 0 or less gives -1 for every character.
    for (int d = 0; d < radix && d < 36; ++d)
        if (c == kLowerDigits[d] || c == kUpperDigits[d]) return d;
    return -1;
}

bool JS_IsRadixDigit(int c, int radix) { return JS_DigitValue(c, radix) >= 0; }

// Stays null until JS_Number_Init runs.
ZKObjectBase* g_JSNumberPrototype = nullptr;

ZKObjectBase* JS_NumberWrap(RValue* out, double value) {
    ZKObjectBase* object = JS_NewPlainObject(out);
    object->prototype = g_JSNumberPrototype;
    object->className = "Number";
    // ThisNumber later reads this property back.
    object->AddRealProperty("[[PrimitiveValue]]", value, 0);
    return object;
}

// --- The Number constructor and Number.prototype ----------------------------------------------------

namespace {
constexpr uint32_t kMethodFlags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;

// The number of this object's "[[PrimitiveValue]]": false when it has none.
bool ThisNumber(CInstance* self, double* out) {
    auto* object = reinterpret_cast<ZKObjectBase*>(self);
    // A null self has no number; the caller decides whether that throws or reads as NaN.
    if (!object) return false;
    RValue own;
    JS_GetOwnProperty(object, &own, "[[PrimitiveValue]]");
    // Only numeric kinds count, so a string or a missing property gives false.
    switch (RValue_Kind(&own)) {
    case VALUE_REAL: *out = own.val; return true;
    case VALUE_INT32: *out = own.v32; return true;
    case VALUE_INT64: *out = static_cast<double>(own.v64); return true;
    default: return false;
    }
}

bool IsNumberObject(CInstance* self) {
    auto* object = reinterpret_cast<ZKObjectBase*>(self);
    // Only className is tested, so Number.prototype itself, with its primitive value 0, also
    // passes.
    return object && object->className && std::strcmp(object->className, "Number") == 0;
}

// The integer of argument 0 for the digit counts; an undefined or absent argument gives fallback.
int DigitsArgument(int argc, RValue* args, int fallback) {
    if (argc < 1 || RValue_Kind(&args[0]) == VALUE_UNDEFINED) return fallback;
    double d = F_JS_ToInteger(&args[0]);
    // Clamping keeps the int cast defined; both clamped values lie outside every caller's range,
    // so a huge argument or Infinity ends in a RangeError. NaN arrives here as 0 through
    // F_JS_ToInteger.
    if (d < -1e9) return -1;
    if (d > 1e9) return 1000;
    return static_cast<int>(d);
}

void ResultToString(RValue& result, double value) {
    RValue number = RValue_MakeReal(value);
    RValue text = RValue_MakeUnset();
    // The text comes from the runtime's own ToString; its status is not checked.
    F_JS_ToString(&text, &number);
    RValue_Free(&result);
    result = text;
}
}  // namespace

std::string JS_NumberPrintf(char format, int precision, double value) {
    // 512 bytes hold "%.20f" of the largest double (331 characters) and every %e and %g text.
    char buffer[512];
    std::chars_format f = format == 'f' ? std::chars_format::fixed
                        : format == 'e' ? std::chars_format::scientific
                                        : std::chars_format::general;
    // With a precision, to_chars behaves like printf: ('f', 2, 1.005) gives "1.00", because the
    // stored double lies just below 1.005. A failed conversion gives an empty string.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, f, precision);
    if (r.ec != std::errc()) return std::string();
    return std::string(buffer, r.ptr);
}

int JS_IntegerToRadixText(double x, int radix, char* buffer, int maxDigits) {
    // Least significant digit first, then reversed.
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    int n = 0;
    // A do-while loop, so 0 still yields "0". Example: 10 in radix 2 gives the digits 0,1,0,1,
    // reversed to "1010". The buffer needs maxDigits + 1 bytes, and a cut-off result keeps only
    // the low digits.
    do {
        buffer[n++] = kDigits[static_cast<int>(std::fmod(x, radix))];
        x = std::floor(x / radix);
    } while (x > 0 && n < maxDigits);
    for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(buffer[i], buffer[j]);
    buffer[n] = '\0';
    return n;
}

int JS_FractionToRadixText(double f, int radix, char* buffer, int maxDigits) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    int n = 0;
    // Each multiply moves the next digit above the point. Example: 0.5 in radix 2 becomes 1.0,
    // giving digit 1 and leaving 0, so the text is "1". The loop stops when nothing is left or at
    // maxDigits.
    while (f > 0 && n < maxDigits) {
        f *= radix;
        double digit = std::floor(f);
        buffer[n++] = kDigits[static_cast<int>(digit)];
        f -= digit;
    }
    buffer[n] = '\0';
    return n;
}

void JS_NumberToRadixText(double value, int radix, char* buffer) {
    // Infinities are not handled here; the caller sends them to the decimal path.
    if (std::isnan(value)) {
        std::strcpy(buffer, "NaN");
        return;
    }
    int at = 0;
    if (value < 0) buffer[at++] = '-';
    double magnitude = std::fabs(value);
    double integer = std::floor(magnitude);
    double fraction = magnitude - integer;
    // 1,024 binary digits at most for the integer part: it always fits.
    at += JS_IntegerToRadixText(integer, radix, buffer + at, JS_RADIX_TEXT_SIZE - 1 - at);
    // The point is written only when there is room for it and at least one fraction digit.
    // Example: -2.5 in radix 2 gives "-10.1".
    if (fraction > 0 && at + 2 < JS_RADIX_TEXT_SIZE) {
        buffer[at++] = '.';
        at += JS_FractionToRadixText(fraction, radix, buffer + at, JS_RADIX_TEXT_SIZE - 1 - at);
    }
    buffer[at] = '\0';
}

void JS_Number_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Number() with no argument gives 0.
    if (argc < 1) return JS_SetResultNumber(result, 0);
    RValue n = RValue_MakeReal(NAN);
    int status = F_JS_ToNumber(&n, &args[0]);
    if (status == 1) return JS_ThrowTypeError("Could not convert to a number");
    // Status 2 leaves result untouched; for other statuses result is replaced by the converted
    // number.
    if (status == 2) return;
    RValue_Free(&result);
    result = n;
}

void JS_Number_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue n = RValue_MakeReal(0);
    if (argc > 0) {
        // n starts at NaN, so a conversion that leaves it unset wraps NaN; the status is not
        // checked.
        n = RValue_MakeReal(NAN);
        F_JS_ToNumber(&n, &args[0]);
    }
    RValue_Free(&result);
    JS_NumberWrap(&result, RValue_Kind(&n) == VALUE_REAL ? n.val : NAN);
}

void JS_Number_ToString(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    double value;
    if (!IsNumberObject(self) || !ThisNumber(self, &value))
        return JS_ThrowTypeError("Cannot use Number.prototype.toString on an object which is not of type Number.");
    // The radix is read only when exactly one argument is given; with two arguments the radix is
    // ignored.
    if (argc == 1 && RValue_Kind(&args[0]) != VALUE_UNDEFINED) {
        double r = F_JS_ToInteger(&args[0]);
        // Example: 16 gives 16 and 16.9 truncates to 16; 1 or 37 gives -1 and throws.
        int radix = r >= 2 && r <= 36 ? static_cast<int>(r) : r == 10 ? 10 : -1;
        if (radix < 0)
            return JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        // Infinite values and radix 10 fall through to the runtime's ToString; NaN in another
        // radix prints "NaN".
        if (radix != 10 && !std::isinf(value)) {
            char buffer[JS_RADIX_TEXT_SIZE];
            JS_NumberToRadixText(value, radix, buffer);
            return JS_SetResultText(result, buffer);
        }
    }
    ResultToString(result, value);
}

void JS_Number_ToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    double value;
    if (!IsNumberObject(self) || !ThisNumber(self, &value)) return JS_ThrowTypeError("NoMessage");
    ResultToString(result, value);
}

void JS_Number_ValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    double value;
    if (!IsNumberObject(self) || !ThisNumber(self, &value)) return JS_ThrowTypeError("NoMessage");
    JS_SetResultNumber(result, value);
}

// toFixed, toExponential and toPrecision take any object with a primitive number; one without it
// reads as NaN.
void JS_Number_ToFixed(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    double value = NAN;
    ThisNumber(self, &value);
    // An absent or undefined argument gives 0 fraction digits; the range allowed is 0 to 20.
    int digits = argc > 0 ? DigitsArgument(argc, args, 0) : 0;
    if (digits < 0 || digits > 20)
        return JS_ThrowRangeError("Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
    if (std::isnan(value)) return JS_SetResultText(result, "NaN");
    // Example: 1e21 goes through ToString and gives "1e+21"; negative values of any size take the
    // fixed path.
    if (value >= 1e21) return ResultToString(result, value);
    JS_SetResultText(result, JS_NumberPrintf('f', digits, value).c_str());
}

void JS_Number_ToExponential(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    double value = NAN;
    ThisNumber(self, &value);
    // The fallback is 5 digits, so (123456).toExponential() gives "1.23456e+05"; to_chars writes
    // at least two exponent digits.
    int digits = DigitsArgument(argc, args, 5);
    if (digits < 0 || digits > 20)
        return JS_ThrowRangeError("Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
    if (std::isnan(value)) return JS_SetResultText(result, "NaN");
    JS_SetResultText(result, JS_NumberPrintf('e', digits, value).c_str());
}

void JS_Number_ToPrecision(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    double value = NAN;
    ThisNumber(self, &value);
    // Without a precision the value goes through the runtime's ToString.
    if (argc < 1 || RValue_Kind(&args[0]) == VALUE_UNDEFINED) return ResultToString(result, value);
    int precision = DigitsArgument(argc, args, 0);
    if (precision < 1 || precision > 20)
        return JS_ThrowRangeError("Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
    if (std::isnan(value)) return JS_SetResultText(result, "NaN");
    std::string text = JS_NumberPrintf('g', precision, value);
    // %g strips trailing zeros, so they are put back as fixed digits. Example: 100 with precision
    // 5 gives "100" from 'g', which is shorter than 5 and has no point, so 'f' with 2 digits gives
    // "100.00". 123.456 with precision 4 gives "123.5", which has a point and is kept.
    if (precision > static_cast<int>(text.size()) && text.find('.') == std::string::npos)
        text = JS_NumberPrintf('f', precision - static_cast<int>(text.size()), value);
    JS_SetResultText(result, text.c_str());
}

void JS_Number_Init() {
    RValue prototypeValue;
    ZKObjectBase* prototype = JS_NewPlainObject(&prototypeValue);
    prototype->className = "Number";
    // The prototype is itself a Number object with primitive value 0.
    prototype->AddRealProperty("[[PrimitiveValue]]", 0, 0);
    // It is stored before any other step so that JS_NumberWrap links new objects to it.
    g_JSNumberPrototype = prototype;
    JS_AddMethod(prototype, "toString", JS_Number_ToString, 0, kMethodFlags);
    JS_AddMethod(prototype, "toLocaleString", JS_Number_ToLocaleString, 0, kMethodFlags);
    JS_AddMethod(prototype, "valueOf", JS_Number_ValueOf, 0, kMethodFlags);
    JS_AddMethod(prototype, "toFixed", JS_Number_ToFixed, 1, kMethodFlags);
    JS_AddMethod(prototype, "toExponential", JS_Number_ToExponential, 1, kMethodFlags);
    JS_AddMethod(prototype, "toPrecision", JS_Number_ToPrecision, 1, kMethodFlags);

    // Calling Number converts its argument; constructing it wraps the result in a Number object
    // through JS_Number_Construct.
    CScriptRef* constructor = JS_CreateNativeFunction(JS_Number_Call, 0, false);
    constructor->construct = JS_Number_Construct;
    constructor->prototype = g_JSObjectPrototype;
    // The link slot, when the function has one, holds this prototype object with the method flags;
    // the "constructor" property points back the other way.
    if (RValue* link = constructor->GetSlot(JS_SLOT_LINK)) {
        *link = RValue_MakeObject(prototype);
        link->flags = kMethodFlags;
    }
    prototype->AddObjectProperty("constructor", constructor, 0);
    constructor->AddRealProperty("MAX_VALUE", std::numeric_limits<double>::max(), 0);
    // denorm_min is the smallest positive subnormal double, about 5e-324.
    constructor->AddRealProperty("MIN_VALUE", std::numeric_limits<double>::denorm_min(), 0);
    constructor->AddRealProperty("NaN", NAN, 0);
    constructor->AddRealProperty("NEGATIVE_INFINITY", -INFINITY, 0);
    constructor->AddRealProperty("POSITIVE_INFINITY", INFINITY, 0);
    // As with Math, Number is added by name only when a global object exists.
    if (g_pGlobal) g_pGlobal->AddObjectProperty("Number", constructor, 0);
}
