#include "javascript/JS_Convert.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "Code/Code_Array.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Number.h"

namespace {
bool IsNumberKind(uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64; }

double NumberOf(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<double>(v->v64);
    default: return v->val;
    }
}

// The integer of a number modulo 2^32, as an unsigned pattern.
uint32_t Modulo32(double d) {
    if (!std::isfinite(d)) return 0;
    double t = std::trunc(d);
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<uint32_t>(m);
}

const char* TextOf(const RValue* v) {
    const char* t = RValue_GetCString(v);
    return t ? t : "";
}
}  // namespace

int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint) {
    (void)hint;   // objects have no default value yet
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL: RValue_Copy(result, value); return 0;
    case VALUE_OBJECT: *result = RValue_MakeUndefined(); return 1;
    default:
        *result = RValue_MakeUndefined();
        ZKError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(RValue_Kind(value)));
        return 1;
    }
}

int F_JS_ToString(RValue* result, const RValue* value) {
    char buf[32];
    const char* text = nullptr;
    switch (RValue_Kind(value)) {
    case VALUE_STRING: RValue_Copy(result, value); return 0;
    case VALUE_UNDEFINED: text = "undefined"; break;
    case VALUE_NULL: text = "null"; break;
    case VALUE_BOOL: text = value->val != 0.0 ? "true" : "false"; break;
    case VALUE_INT32:
    case VALUE_INT64: {
        int64_t n = RValue_Kind(value) == VALUE_INT32 ? value->v32 : value->v64;
        *std::to_chars(buf, buf + sizeof buf - 1, n).ptr = '\0';
        text = buf;
        break;
    }
    case VALUE_REAL: {
        double d = value->val;
        if (std::isnan(d)) text = "NaN";
        else if (std::isinf(d)) text = d > 0 ? "Infinity" : "-Infinity";
        else if (d == 0.0) text = "0";
        else {
            *std::to_chars(buf, buf + sizeof buf - 1, d).ptr = '\0';
            text = buf;
        }
        break;
    }
    default: *result = RValue_MakeUndefined(); return 1;
    }
    if (!RValue_CreateString(result, text)) {
        *result = RValue_MakeUndefined();
        return 1;
    }
    return 0;
}

int F_JS_ToInt32(RValue* result, const RValue* value) {
    RValue n;
    int status = F_JS_ToNumber(&n, value);
    *result = RValue_MakeReal(status == 0 ? static_cast<double>(static_cast<int32_t>(Modulo32(n.val))) : NAN);
    return status;
}

int F_JS_ToUint32(RValue* result, const RValue* value) {
    RValue n;
    int status = F_JS_ToNumber(&n, value);
    *result = RValue_MakeReal(status == 0 ? static_cast<double>(Modulo32(n.val)) : NAN);
    return status;
}

bool JS_ToBoolean(const RValue* value) {
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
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
    int status;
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
        return status == 1 ? 1 : status;
    }
    if (RValue_Kind(&px) == VALUE_STRING && RValue_Kind(&py) == VALUE_STRING) {
        // UTF-8 byte order is code-point order.
        *result = RValue_MakeBool(std::strcmp(TextOf(&px), TextOf(&py)) < 0);
    } else {
        RValue nx, ny;
        F_JS_ToNumber(&nx, &px);
        F_JS_ToNumber(&ny, &py);
        if (std::isnan(nx.val) || std::isnan(ny.val)) *result = RValue_MakeUndefined();
        else *result = RValue_MakeBool(nx.val < ny.val);
    }
    RValue_Free(&px);
    RValue_Free(&py);
    return 0;
}

bool JS_StrictEquals(const RValue* x, const RValue* y) {
    uint32_t kx = RValue_Kind(x), ky = RValue_Kind(y);
    if (IsNumberKind(kx) && IsNumberKind(ky)) return NumberOf(x) == NumberOf(y);
    if (kx != ky) return false;
    switch (kx) {
    case VALUE_UNDEFINED:
    case VALUE_NULL: return true;
    case VALUE_BOOL: return (x->val != 0.0) == (y->val != 0.0);
    case VALUE_STRING: return std::strcmp(TextOf(x), TextOf(y)) == 0;
    default: return x->ptr == y->ptr;
    }
}

int JS_AbstractEquals(RValue* result, const RValue* x, const RValue* y) {
    uint32_t kx = RValue_Kind(x), ky = RValue_Kind(y);
    bool equal;
    bool xNullish = kx == VALUE_UNDEFINED || kx == VALUE_NULL;
    bool yNullish = ky == VALUE_UNDEFINED || ky == VALUE_NULL;
    bool xObject = kx == VALUE_OBJECT, yObject = ky == VALUE_OBJECT;
    if (kx == ky || (IsNumberKind(kx) && IsNumberKind(ky))) {
        equal = JS_StrictEquals(x, y);
    } else if (xNullish || yNullish) {
        equal = xNullish && yNullish;
    } else if (xObject || yObject) {
        // An object against a primitive needs the object's default value, which objects lack yet.
        equal = false;
    } else {
        // Strings and bools meet numbers as numbers.
        RValue nx, ny;
        F_JS_ToNumber(&nx, x);
        F_JS_ToNumber(&ny, y);
        equal = nx.val == ny.val;
    }
    *result = RValue_MakeBool(equal);
    return 0;
}
