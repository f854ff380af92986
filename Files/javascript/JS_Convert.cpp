/*
 * Implements the conversions and comparisons declared in JS_Convert.h: to primitive, string,
 * 16-bit number, boolean and object, the relational and loose and strict equality tests, and
 * typeof. F_JS_ToPrimitive is the hub. It sends objects to JS_Object_DefaultValue, which looks up
 * and calls valueOf and toString. F_JS_ToString, JS_RelationalCompare and JS_AbstractEquals all
 * build on it, so each can run script code and come back with status 2 and an exception pending.
 * Numbers arrive as three kinds (real, int32, int64) and are read as one double through NumberOf.
 */
#include "javascript/JS_Text.h"
#include "javascript/JS_Convert.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <utf8proc.h>

#include "Code/Code_Array.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Number.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_Boolean.h"
#include "javascript/JS_String.h"
#include "Services/Console.h"

namespace {
// Bool is not a number kind here. Callers that treat bools as numbers add it themselves, as
// JS_KindsDiffer does.
bool IsNumberKind(uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64; }

// Every kind other than int32 and int64 is read from val. That is where reals keep their number,
// and where bools keep theirs, as JS_StrictEquals relies on.
double NumberOf(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<double>(v->v64);
    default: return v->val;
    }
}

// A string value with no text reads as empty, so strlen, strcmp and the truth test never receive a
// null pointer.
const char* TextOf(const RValue* v) {
    const char* t = RValue_GetCString(v);
    return t ? t : "";
}
}  // namespace

int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint) {
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL: {
        RValue copy;
        RValue_Copy(&copy, value);   // before releasing: the value may be result itself
        RValue_Free(result);
        *result = copy;
        return 0;
    }
    case VALUE_OBJECT:
        // An object kind with a null pointer has nothing to ask for a default value, so it answers
        // 1 without touching result.
        if (!value->pObj) return 1;
        return JS_Object_DefaultValue(value->pObj, result, hint);
    default:
        ZKError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(RValue_Kind(value)));
        return 1;
    }
}

int JS_Object_DefaultValue(ZKObjectBase* object, RValue* result, int hint) {
    bool stringFirst;
    if (hint == 1) stringFirst = true;
    else if (hint == 0 || hint == 7 || hint == 10) stringFirst = false;
    else stringFirst = object->className && std::strcmp(object->className, "Date") == 0;
    const char* order[2] = {"valueOf", "toString"};
    if (stringFirst) std::swap(order[0], order[1]);
    // A missing or non-callable property is skipped rather than failing. So an object whose
    // valueOf returns another object still falls back to toString.
    for (const char* name : order) {
        RValue method;
        JS_GetProperty(object, &method, name);
        if (RValue_Kind(&method) != VALUE_OBJECT || !JS_IsCallable(&method)) continue;
        RValue answer = RValue_MakeUndefined();
        // On a pending exception result is left untouched, and only the partial answer is
        // released.
        if (JS_CallValue(object, &answer, &method, 0, nullptr) == 2) {
            RValue_Free(&answer);
            return 2;
        }
        // A call that leaves answer unset, such as a native that wrote nothing, counts as
        // undefined and is then accepted as a primitive.
        if (RValue_Kind(&answer) == VALUE_UNSET) answer = RValue_MakeUndefined();
        if (JS_IsPrimitive(&answer)) {
            RValue_Free(result);
            *result = answer;
            return 0;
        }
        RValue_Free(&answer);
    }
    // Neither method gave a primitive. The callers turn this 1 into their own TypeError.
    return 1;
}

int F_JS_ToString(RValue* result, const RValue* value) {
    char buf[256];
    const char* text = nullptr;
    switch (RValue_Kind(value)) {
    // Strings go through RValue_Copy and skip the reset below, so the copy deals with result's old
    // content.
    case VALUE_STRING: RValue_Copy(result, value); return 0;
    case VALUE_UNDEFINED: text = "undefined"; break;
    case VALUE_NULL: text = "null"; break;
    case VALUE_BOOL: text = value->val != 0.0 ? "true" : "false"; break;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: {
        double d = NumberOf(value);
        if (std::isnan(d)) text = "NaN";
        else if (std::isinf(d)) text = d > 0 ? "Infinity" : "-Infinity";
        else if (d == 0.0) text = "0";
        else if (JS_FormatDouble(buf, d, sizeof buf)) text = buf;
        else text = "NaN";   // 256 bytes hold every double's text
        break;
    }
    case VALUE_OBJECT: {
        // An object is converted with hint 1 (toString first) and the primitive is then converted
        // in turn: a toString returning 42 gives "42". A status of 1 passes up with no TypeError
        // raised here.
        RValue primitive = RValue_MakeUnset();
        int status = F_JS_ToPrimitive(&primitive, value, 1);
        if (status == 0) status = F_JS_ToString(result, &primitive);
        RValue_Free(&primitive);
        return status;
    }
    default: text = "[[unknown]]"; break;
    }
    // result's fields are cleared, not freed, before the new string is made, so whatever result
    // held is not released and callers pass fresh storage.
    result->v64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNSET;
    RValue_CreateString(result, text);
    return 0;
}

void F_JS_ToUint16(RValue* result, const RValue* value) {
    RValue n = RValue_MakeReal(0.0);
    // The status of F_JS_ToNumber is ignored; any outcome that is not a real counts as 0.
    F_JS_ToNumber(&n, value);
    double d = RValue_Kind(&n) == VALUE_REAL ? n.val : 0.0;
    uint16_t bits = 0;
    // Only magnitudes that fit in int64 are truncated. NaN fails the test and the infinities
    // exceed it, so both give 0. Examples: 65537.9 becomes 65537 and then 1; -1 becomes 65535.
    if (std::fabs(d) < 9223372036854775808.0) bits = static_cast<uint16_t>(static_cast<int64_t>(d));
    *result = RValue_MakeReal(bits);
}

bool JS_IsNaNOrInfinite(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Only the exponent field is tested and the mantissa is ignored, so NaN and both infinities
    // match alike.
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

bool JS_IsSignPositive(double x) { return !std::signbit(x); }

bool JS_IsWhiteSpace(int32_t c) {
    // Up to U+00A0 the set is listed explicitly, so control characters such as U+0000 or U+007F
    // are not white space even though the category test below accepts Cc.
    if (c <= 0xA0) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0;
    if (c == 0x2028) return true;
    // Values past U+10FFFF are outside Unicode and are rejected before utf8proc_category is asked
    // about them.
    if (c > 0x10FFFF) return false;
    switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO: return true;
    default: return false;
    }
}

bool JS_ToBoolean(const RValue* value) {
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    // Reals and bools are read from val, and NaN counts as false.
    case VALUE_BOOL: return value->val != 0.0 && !std::isnan(value->val);
    // Integers by their value: their bits read as a double would make some negative int64 values NaN.
    case VALUE_INT32: return value->v32 != 0;
    case VALUE_INT64: return value->v64 != 0;
    case VALUE_STRING: return TextOf(value)[0] != '\0';
    case VALUE_OBJECT: return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return false;
    default:
        ZKError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(RValue_Kind(value)));
        return false;
    }
}

int JS_RelationalCompare(RValue* result, const RValue* x, const RValue* y, bool leftFirst) {
    RValue px = RValue_MakeUndefined(), py = RValue_MakeUndefined();
    *result = RValue_MakeReal(0);
    int status;
    // Each conversion can run script valueOf or toString with side effects. leftFirst decides
    // which side runs first, and which side is never converted when the first one fails.
    if (leftFirst) {
        status = F_JS_ToPrimitive(&px, x, 0);
        if (status == 0) status = F_JS_ToPrimitive(&py, y, 0);
    } else {
        status = F_JS_ToPrimitive(&py, y, 0);
        if (status == 0) status = F_JS_ToPrimitive(&px, x, 0);
    }
    if (status != 0) {
        RValue_Free(&px);
        RValue_Free(&py);
        if (status == 1) JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
        return status == 1 ? 1 : 2;
    }
    if (RValue_Kind(&px) == VALUE_STRING && RValue_Kind(&py) == VALUE_STRING) {
        const char* a = TextOf(&px);
        const char* b = TextOf(&py);
        size_t la = std::strlen(a), lb = std::strlen(b);
        bool less;
        // Byte prefix tests: "abc" < "ab" is false by this branch, "ab" < "abc" is true by the
        // next, and equal strings give false.
        if (lb <= la && std::memcmp(a, b, lb) == 0) {
            less = false;   // py is a prefix of px (or equal)
        } else if (la < lb && std::memcmp(a, b, la) == 0) {
            less = true;
        } else {
            // Otherwise decoded code points are compared until the first difference or until both
            // reach the terminating 0: "b" < "ab" compares 'b' with 'a' and gives false.
            UTF8Reader ra, rb;
            UTF8Reader_Init(&ra, a);
            UTF8Reader_Init(&rb, b);
            uint32_t ca, cb;
            do {
                ca = UTF8Reader_Next(&ra);
                cb = UTF8Reader_Next(&rb);
            } while (ca == cb && ca != 0);
            less = ca < cb;
        }
        *result = RValue_MakeReal(less ? 1 : 0);
    } else {
        // Any pair that is not two strings compares as numbers, and the statuses of F_JS_ToNumber
        // are ignored.
        RValue nx = RValue_MakeReal(0), ny = RValue_MakeReal(0);
        F_JS_ToNumber(&nx, &px);
        F_JS_ToNumber(&ny, &py);
        // Undefined instead of 0 lets callers tell "no answer" from false: 1 < NaN gives
        // undefined.
        if (std::isnan(nx.val) || std::isnan(ny.val)) *result = RValue_MakeUndefined();
        else *result = RValue_MakeReal(nx.val < ny.val ? 1 : 0);
    }
    RValue_Free(&px);
    RValue_Free(&py);
    return 0;
}

bool JS_KindsDiffer(uint32_t a, uint32_t b) {
    auto numeric = [](uint32_t k) { return IsNumberKind(k) || k == VALUE_BOOL; };
    // Example: int32 against bool gives false (both numeric); string against real gives true.
    return a != b && !(numeric(a) && numeric(b));
}

bool JS_StrictEquals(const RValue* x, const RValue* y) {
    uint32_t kx = RValue_Kind(x), ky = RValue_Kind(y);
    if (JS_KindsDiffer(kx, ky)) return false;
    switch (kx) {
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        // NaN is never equal; the two zeros are (true === 1 as well: bools take part as numbers).
        double a = kx == VALUE_BOOL ? x->val : NumberOf(x);
        double b = ky == VALUE_BOOL ? y->val : NumberOf(y);
        return a == b;
    }
    case VALUE_STRING: return std::strcmp(TextOf(x), TextOf(y)) == 0;
    case VALUE_OBJECT: return x->pObj == y->pObj;
    default: return false;
    }
}

namespace {
// One operand of == converted to a number (status 1 raises the TypeError of its side).
int EqualsOperandToNumber(RValue* out, const RValue* v, bool left) {
    *out = RValue_MakeReal(0);
    // A status of 1 raises the TypeError naming the operand's side; status 2 passes through as it
    // is.
    int status = F_JS_ToNumber(out, v);
    if (status == 1)
        JS_ThrowTypeError(left ? "Failed to convert left-hand-side of == to a number."
                               : "Failed to convert right-hand-side of == to a number.");
    return status == 0 ? 0 : status == 1 ? 1 : 2;
}

bool IsStringOrNumber(uint32_t k) { return k == VALUE_STRING || IsNumberKind(k); }
}  // namespace

int JS_AbstractEquals(RValue* result, const RValue* x, const RValue* y) {
    uint32_t kx = RValue_Kind(x), ky = RValue_Kind(y);
    // The same kind, or two number kinds, is settled by strict equality. Bool is left out here, so
    // true == 1 takes the bool branch below instead.
    bool sameKind = kx == ky || (IsNumberKind(kx) && IsNumberKind(ky));
    if (sameKind) {
        *result = RValue_MakeBool(JS_StrictEquals(x, y));
        return 0;
    }
    // Only null and undefined against each other are equal. Either one against any other kind
    // reaches the final false, so null == 0 is false.
    bool xNullish = kx == VALUE_UNDEFINED || kx == VALUE_NULL;
    bool yNullish = ky == VALUE_UNDEFINED || ky == VALUE_NULL;
    RValue converted = RValue_MakeUnset();
    int status;
    // Trace of "1" == true: the bool branch turns true into 1, the recursion "1" == 1 turns "1"
    // into 1 here, and 1 == 1 is settled by JS_StrictEquals as true.
    if (IsNumberKind(kx) && ky == VALUE_STRING) {
        if ((status = EqualsOperandToNumber(&converted, y, false)) != 0) return status;
        status = JS_AbstractEquals(result, x, &converted);
    } else if (kx == VALUE_STRING && IsNumberKind(ky)) {
        if ((status = EqualsOperandToNumber(&converted, x, true)) != 0) return status;
        status = JS_AbstractEquals(result, &converted, y);
    } else if (xNullish && yNullish) {
        *result = RValue_MakeBool(true);
        return 0;
    } else if (kx == VALUE_BOOL) {
        if ((status = EqualsOperandToNumber(&converted, x, true)) != 0) return status;
        status = JS_AbstractEquals(result, &converted, y);
    } else if (ky == VALUE_BOOL) {
        if ((status = EqualsOperandToNumber(&converted, y, false)) != 0) return status;
        status = JS_AbstractEquals(result, x, &converted);
    } else if (IsStringOrNumber(kx) && ky == VALUE_OBJECT) {
        // An object against a string or number is reduced with hint 0 (valueOf first) and the
        // comparison is retried on the primitive.
        status = F_JS_ToPrimitive(&converted, y, 0);
        if (status == 1) JS_ThrowTypeError("Failed to convert right-hand-side of == to a primitive.");
        if (status != 0) return status == 1 ? 1 : 2;
        status = JS_AbstractEquals(result, x, &converted);
    } else if (kx == VALUE_OBJECT && IsStringOrNumber(ky)) {
        status = F_JS_ToPrimitive(&converted, x, 0);
        if (status == 1) status = F_JS_ToPrimitive(&converted, x, 0);
        if (status == 1) JS_ThrowTypeError("Failed to convert left-hand-side of == to a primitive.");
        if (status != 0) return status == 1 ? 1 : 2;
        status = JS_AbstractEquals(result, &converted, y);
    } else {
        *result = RValue_MakeBool(false);
        return 0;
    }
    // converted is released only after the recursive call is done with it.
    RValue_Free(&converted);
    return status;
}

int F_JS_ToObject(RValue* out, const RValue* value) {
    switch (RValue_Kind(value)) {
    case VALUE_REAL: JS_NumberWrap(out, value->val); return 0;
    case VALUE_STRING: JS_StringWrap(out, value); return 0;
    case VALUE_OBJECT: {
        // The value is copied before out's old content is released, so value may be out itself.
        RValue copy = *value;
        RValue_Free(out);
        *out = copy;
        return 0;
    }
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: JS_BooleanWrap(out, JS_ToBoolean(value)); return 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return 1;
    default:
        ZKError("unhandled type (%d) for F_JS_ToObject", static_cast<int>(RValue_Kind(value)));
        return 1;
    }
}

void JS_ToObjectBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // With no argument, result is left as it was.
    if (argc < 1) return;
    const RValue* value = &args[0];
    switch (RValue_Kind(value)) {
    // Int32 is wrapped as a Number object here, where F_JS_ToObject would give a Boolean.
    case VALUE_INT32: JS_NumberWrap(&result, value->v32); return;
    case VALUE_INT64:
        ZKError("Calling ToObject on an unhandled type %d", static_cast<int>(VALUE_INT64));
        return;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return;
    default: F_JS_ToObject(&result, value); return;
    }
}

int JS_ToObjectNoWrap(RValue* out, const RValue* value) {
    switch (RValue_Kind(value)) {
    // The object value is copied as is, and out's old content is not released.
    case VALUE_OBJECT: *out = *value; return 0;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        dbg_csol->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
        return 1;
    case VALUE_STRING:
        dbg_csol->Output("should be converting this to a String but they don't exist yet\n");
        return 1;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return 1;
    default: ZKError("unhandled type for F_JS_ToObject"); return 1;
    }
}

void JS_TypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = "undefined";
    if (argc > 0) {
        switch (RValue_Kind(&args[0])) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: name = "number"; break;
        case VALUE_STRING: name = "string"; break;
        case VALUE_UNDEFINED:
        case VALUE_UNSET: name = "undefined"; break;
        // Object kinds are split by JS_IsFunction; the null kind still reports "object".
        case VALUE_OBJECT: name = JS_IsFunction(args[0].pObj) ? "function" : "object"; break;
        case VALUE_NULL: name = "object"; break;
        case VALUE_BOOL: name = "boolean"; break;
        default: name = "[[unknown]]"; break;
        }
    }
    // result is overwritten without releasing its old content.
    result = RValue_MakeUnset();
    RValue_CreateString(&result, name);
}
