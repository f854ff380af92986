/*
 * Converts one script argument into the int, unsigned, 64-bit, real, float, bool, pointer-sized or
 * string form a built-in needs. Each reader switches on the argument's kind. Reals and bools are
 * read from the stored double, strings and objects go through the script-object number conversion,
 * and integer kinds are narrowed or widened. Any other kind reports a type error through ZKError
 * and gives the reader's fallback. String results come back in a ZKStringArg that either borrows
 * the argument's text or owns a newly formatted block.
 */
#include "Code/Code_ArgGetters.h"

#include <cmath>

#include "Code/Code_Function.h"
#include "Code/Code_Number.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Number.h"

// An owned block is freed along with the holder; a borrowed text is left alone.
ZKStringArg::~ZKStringArg() {
    if (m_owned) MM_Free(m_text);
}

// The holder frees its own block before taking the other's, and the other is left empty and not
// owning, so each block is freed once. Assigning a holder to itself changes nothing.
ZKStringArg& ZKStringArg::operator=(ZKStringArg&& other) noexcept {
    if (this != &other) {
        if (m_owned) MM_Free(m_text);
        m_text = other.m_text;
        m_owned = other.m_owned;
        other.m_text = nullptr;
        other.m_owned = false;
    }
    return *this;
}

namespace {

// The reported argument number counts from 1, so index 0 is shown as argument 1.
void TypeError(const RValue* args, int index, const char* expecting) {
    ZKError("%s argument %d incorrect type (%s) expecting a %s", Function_CurrentName(), index + 1,
            RValue_KindName(&args[index]), expecting);
}

// Strings and objects are read as numbers by the script-object runtime's rules.
double AsNumber(const RValue* v) {
    // Starts as NaN, so a conversion that fails or answers a non-real still yields NaN.
    RValue n = RValue_MakeReal(NAN);
    // An object without a primitive value reads as NaN.
    if (F_JS_ToNumber(&n, v) != 0 || RValue_Kind(&n) != VALUE_REAL) return NAN;
    return n.val;
}

bool IsTextOrObject(uint32_t kind) { return kind == VALUE_STRING || kind == VALUE_OBJECT; }

}  // namespace

int32_t ZKGetInt32Slow(const RValue* args, int index) {
    const RValue* v = &args[index];
    uint32_t kind = RValue_Kind(v);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_STRING:
    case VALUE_OBJECT: {
        // Non-finite values (NaN and the infinities) give 0 instead of a truncated value.
        double d = IsTextOrObject(kind) ? AsNumber(v) : v->val;
        return std::isfinite(d) ? Number_TruncInt32(d) : 0;
    }
    case VALUE_INT32: return v->v32;
    // Keeps only the low 32 bits, so 0x100000005 reads as 5.
    case VALUE_INT64: return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->v64)));
    default:
        TypeError(args, index, "Number (ZKGI32)");
        return 0;
    }
}

uint32_t ZKGetUint32(const RValue* args, int index) {
    const RValue* v = &args[index];
    uint32_t kind = RValue_Kind(v);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_STRING:
    case VALUE_OBJECT: {
        double d = IsTextOrObject(kind) ? AsNumber(v) : v->val;
        // Truncates to 64 bits first and then keeps the low 32 bits, so negatives wrap: -1.0 reads
        // as 4294967295.
        return std::isfinite(d) ? static_cast<uint32_t>(static_cast<uint64_t>(Number_TruncInt64(d))) : 0;
    }
    case VALUE_INT32: return static_cast<uint32_t>(v->v32);
    case VALUE_INT64: return static_cast<uint32_t>(static_cast<uint64_t>(v->v64));
    default:
        TypeError(args, index, "Number (ZKGU32)");
        return 0;
    }
}

int64_t ZKGetInt64(const RValue* args, int index) {
    const RValue* v = &args[index];
    uint32_t kind = RValue_Kind(v);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_STRING:
    case VALUE_OBJECT: {
        double d = IsTextOrObject(kind) ? AsNumber(v) : v->val;
        return std::isfinite(d) ? Number_TruncInt64(d) : 0;
    }
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return v->v64;
    default:
        TypeError(args, index, "Number");
        return 0;
    }
}

double ZKGetRealSlow(const RValue* args, int index) {
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    // A non-finite real or bool gives 0; the string and object branch below keeps NaN and the
    // infinities.
    case VALUE_BOOL: return std::isfinite(v->val) ? v->val : 0.0;
    case VALUE_STRING:
    case VALUE_OBJECT: return AsNumber(v);   // as it comes: infinities and NaN included
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<double>(v->v64);
    default:
        TypeError(args, index, "Number (ZKGR)");
        return 0.0;
    }
}

// Unlike the real reader, strings and objects are not converted here: they take the default
// branch, report a type error and give 0.
float ZKGetFloatSlow(const RValue* args, int index) {
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: return std::isfinite(v->val) ? static_cast<float>(v->val) : 0.0f;
    case VALUE_INT32: return static_cast<float>(v->v32);
    case VALUE_INT64: return static_cast<float>(v->v64);
    default:
        TypeError(args, index, "Number (ZKGF)");
        return 0.0f;
    }
}

bool ZKGetBoolSlow(const RValue* args, int index) {
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    // A real counts as true only above 0.5: 0.5 is false, 0.6 is true, and any negative is false.
    case VALUE_REAL: return v->val > 0.5;
    case VALUE_BOOL: return v->val != 0.0;   // NaN is true
    case VALUE_INT32: return v->v32 > 0;
    case VALUE_INT64: return v->v64 > 0;
    default:
        TypeError(args, index, "Number (ZKGB)");
        return false;
    }
}

intptr_t ZKGetNumberOrPtr(const RValue* args, int index) {
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    // The real is truncated directly, with no zero substitute for non-finite values.
    case VALUE_REAL: return Number_TruncInt32(v->val);
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->v64)));
    // A pointer comes back as its address in integer form.
    case VALUE_PTR: return reinterpret_cast<intptr_t>(v->ptr);
    default:
        TypeError(args, index, "Number or Pointer");
        return -1;
    }
}

ZKStringArg ZKGetString(const RValue* args, int index) {
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_STRING:
        // Borrowed text is valid only while the argument's string is.
        return ZKStringArg::Borrowed(RValue_GetCString(v));
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_OBJECT: {
        // Numbers, bools and objects are formatted into a new block that starts at 16 bytes and is
        // handed to the append routine with its cursor and capacity; the holder then owns the
        // block.
        size_t capacity = 16;
        char* start = static_cast<char*>(MM_Alloc(capacity));
        char* pos = start;
        RValue_AppendText(pos, start, capacity, v);
        return ZKStringArg::Owned(start);
    }
    default:
        TypeError(args, index, "String (ZKGS)");
        // The error result is an empty holder whose text is null.
        return ZKStringArg();
    }
}
