/*
 * Workers of the global functions isNaN, isFinite, parseInt and parseFloat, plus the result and
 * argument helpers other built-ins share. Each worker reads argument 0 through JS_Arg, converts it
 * with the JS_Convert functions and writes its answer through a JS_SetResult helper, which first
 * frees what the result held. parseInt scans its own digits; parseFloat only finds where the
 * literal ends and leaves the conversion to Number_ParseReal.
 */
#include "javascript/JS_Global.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Code/Code_Number.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Object.h"

void JS_SetResultText(RValue& result, const char* text) {
    // The old content is freed and the value reset to unset before a string is created in it; a
    // null text becomes the empty string.
    RValue_Free(&result);
    result = RValue_MakeUnset();
    RValue_CreateString(&result, text ? text : "");
}

void JS_SetResultNumber(RValue& result, double number) {
    RValue_Free(&result);
    result = RValue_MakeReal(number);
}

void JS_SetResultBool(RValue& result, bool value) {
    RValue_Free(&result);
    result = RValue_MakeBool(value);
}

const RValue* JS_Arg(int argc, RValue* args, int i) {
    // One static undefined answers every missing argument, so the pointer outlives the call and
    // callers must not write through it.
    static const RValue undefined = RValue_MakeUndefined();
    return i < argc ? &args[i] : &undefined;
}

void JS_AddMethod(ZKObjectBase* object, const char* name,
                  void (*function)(RValue&, CInstance*, CInstance*, int, RValue*), int length, unsigned flags) {
    object->AddObjectProperty(name, JS_CreateNativeFunction(function, length, false), flags);
}

void JS_Unimplemented(RValue&, CInstance*, CInstance*, int, RValue*) { JS_ThrowReferenceError("unimplemented function"); }

namespace {
// The number of argument 0 (undefined without one): 0 done, else the conversion's status.
int NumberArgument(int argc, RValue* args, double* out) {
    RValue n = RValue_MakeUnset();
    // Any nonzero status or a result that is not a real leaves NaN, so isNaN answers true and
    // isFinite false for a value that failed to convert.
    int status = F_JS_ToNumber(&n, JS_Arg(argc, args, 0));
    *out = status == 0 && RValue_Kind(&n) == VALUE_REAL ? n.val : NAN;
    return status;
}

bool IsLeadingSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The text of argument 0 for the parsers: false after the TypeError of a failed conversion or with
// an exception pending.
bool TextArgument(int argc, RValue* args, RValue* text, const char* message) {
    *text = RValue_MakeUnset();
    int status = F_JS_ToString(text, JS_Arg(argc, args, 0));
    // Only status 1 raises the TypeError here; any other nonzero status returns false without
    // raising one.
    if (status == 1) JS_ThrowTypeError("%s", message);
    return status == 0;
}
}  // namespace

void JS_IsNaN(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double x;
    NumberArgument(argc, args, &x);
    JS_SetResultBool(result, std::isnan(x));
}

void JS_IsFinite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double x;
    NumberArgument(argc, args, &x);
    JS_SetResultBool(result, std::isfinite(x));
}

void JS_ParseInt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return JS_SetResultNumber(result, NAN);
    RValue text;
    if (!TextArgument(argc, args, &text, "parseInt expects a string as the first argument")) return;
    const char* s = RValue_GetCString(&text);
    if (!s) s = "";
    while (IsLeadingSpace(*s)) ++s;
    int sign = 1;
    if (*s == '-') sign = -1;
    // The sign is read before any 0x prefix, so "-0x1A" gives -26; a second sign is no digit, so
    // "--5" gives NaN.
    if (*s == '+' || *s == '-') ++s;
    RValue radixValue = RValue_MakeUndefined();
    // A missing radix stays undefined and a failed conversion becomes 0; both end as radix 0, the
    // automatic choice, while radix 1 or above 36 gives NaN.
    if (argc > 1 && F_JS_ToInt32(&radixValue, &args[1]) != 0) radixValue = RValue_MakeReal(0);
    int32_t radix = RValue_Kind(&radixValue) == VALUE_REAL ? static_cast<int32_t>(radixValue.val) : 0;
    bool prefixed = s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    double answer = NAN;
    if (radix == 0 || (radix >= 2 && radix <= 36)) {
        // Without a radix, "010" reads as 10 and "0x10" as 16.
        if (radix == 0) radix = prefixed ? 16 : 10;
        // An explicit radix 16 also skips the prefix; with radix 10, "0x5" reads only the 0 and
        // gives 0.
        if (radix == 16 && prefixed) s += 2;
        if (JS_IsRadixDigit(static_cast<unsigned char>(*s), radix)) {
            // The 32-bit accumulator wraps: 4294967297 reads as 1.
            uint32_t value = 0;
            for (int d; (d = JS_DigitValue(static_cast<unsigned char>(*s), radix)) >= 0; ++s)
                value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
            // The bits are read as signed before the sign applies: "3000000000" gives -1294967296.
            answer = sign * static_cast<double>(static_cast<int32_t>(value));
        }
    }
    RValue_Free(&text);
    JS_SetResultNumber(result, answer);
}

void JS_ParseFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return JS_SetResultNumber(result, NAN);
    RValue text;
    if (!TextArgument(argc, args, &text, "parseFloat expects a string as the first argument")) return;
    const char* s = RValue_GetCString(&text);
    if (!s) s = "";
    while (IsLeadingSpace(*s)) ++s;
    // The longest literal: sign, digits, fraction, exponent (the exponent only with digits after it).
    const char* p = s;
    if (*p == '+' || *p == '-') ++p;
    // The count spans both sides of the point, so ".5" and "5." parse while "." alone gives NaN.
    size_t digits = 0;
    while (*p >= '0' && *p <= '9') ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') ++p, ++digits;
    }
    double answer = NAN;
    if (digits > 0) {
        // An exponent is kept only with a digit after it: "1e+" parses as 1, "2e3" as 2000.
        if (*p == 'e' || *p == 'E') {
            const char* e = p + 1;
            if (*e == '+' || *e == '-') ++e;
            if (*e >= '0' && *e <= '9') {
                while (*e >= '0' && *e <= '9') ++e;
                p = e;
            }
        }
        std::string literal(s, p);
        double value = Number_ParseReal(literal.c_str());
        // An overflowing literal such as "1e400" gives NaN, not Infinity.
        if (std::isfinite(value)) answer = value;
    }
    RValue_Free(&text);
    JS_SetResultNumber(result, answer);
}
