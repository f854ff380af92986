/*
 * Applies the arithmetic that compiled code performs on tagged values, plus a growable text
 * builder used to word type errors. The in-place operators switch on the left value's kind and
 * read the right value either directly or through the RValue_Get* converters. The value-returning
 * forms run the same in-place operator on a copy made by OnCopy, and most constant forms wrap the
 * constant as a real value and call those. Integer results wrap in two's complement. A left kind
 * that an operator does not support is reported through ZKError and leaves the left value
 * untouched.
 */
#include "Code/Code_Operators.h"

#include <cstring>

#include "Code/Code_Array.h"
#include "Code/Code_Number.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"

// ---- StringBuilder ----

char* StringBuilder_Reserve(StringBuilder* sb, size_t n) {
    // Grows only when fewer than n + 1 bytes remain. The new size is half again the old capacity
    // (or n when empty), raised to half again length + n if that is still short. Worked: an empty
    // builder with n = 6 gets 9; later, with length 5 and n = 6, it needs more, and 9 * 3 / 2 = 13
    // covers it.
    if (sb->capacity < sb->length + 1 + n) {
        size_t grown = (sb->capacity == 0 ? n : sb->capacity) * 3 / 2;
        if (grown < sb->length + n) grown = (sb->length + n) * 3 / 2;
        auto* text = static_cast<char*>(Code_Alloc(grown));
        if (sb->text) {
            std::memcpy(text, sb->text, sb->capacity);
            Code_Free(sb->text);
        }
        sb->text = text;
        sb->capacity = grown;
    }
    return sb->text + sb->length;
}

// A null text is ignored. The terminator is copied but not counted in length, so the next append
// writes over it.
void StringBuilder_AppendString(StringBuilder* sb, const char* text) {
    if (!text) return;
    size_t len = std::strlen(text);
    char* at = StringBuilder_Reserve(sb, len + 1);
    std::memcpy(at, text, len + 1);
    sb->length += len;
}

void StringBuilder_AppendValue(StringBuilder* sb, const RValue* v) {
    size_t capacity = 256;
    char* start = static_cast<char*>(MM_Alloc(capacity));
    char* pos = start;
    // RValue_AppendText may reallocate the scratch block through its references, so start holds
    // the current block afterwards and is freed with MM_Free, the allocator it came from.
    RValue_AppendText(pos, start, capacity, v);
    StringBuilder_AppendString(sb, start);
    MM_Free(start);
}

void StringBuilder_AppendInt(StringBuilder* sb, int64_t n) {
    char buf[24];
    Number_FormatInt64(buf, sizeof buf, n);
    StringBuilder_AppendString(sb, buf);
}

void StringBuilder_Free(StringBuilder* sb) {
    Code_Free(sb->text);
    *sb = StringBuilder{};
}

// ---- operators ----

namespace {

// Integer arithmetic wraps around as two's complement; it is done in unsigned arithmetic so that no
// overflow is undefined.
int32_t Add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Mul32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int64_t Add64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t Sub64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t Mul64(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }

// Integer division truncates toward zero. It never traps: a division by zero gives 0, and the lowest
// value divided by -1 wraps around to itself (its negation does not fit).
int32_t Div32(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return Sub32(0, a);
    // Here b is neither 0 nor -1, so the division is defined and truncates toward zero: -7 / 2
    // gives -3.
    return a / b;
}
int64_t Div64(int64_t a, int64_t b) {
    if (b == 0) return 0;
    if (b == -1) return Sub64(0, a);
    return a / b;
}

// Right values that are not reals go through RValue_GetReal, so strings are parsed, and unset or
// unsupported kinds report an error and count as 0.
double RightReal(RValue* r) { return RValue_Kind(r) == VALUE_REAL ? r->val : RValue_GetReal(r); }

bool IsNumberKind(uint32_t kind) {
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// Retags a numeric left value as real; it owned nothing, so no free is needed first.
void SetNumber(RValue* v, double d) {
    v->val = d;
    v->kind = VALUE_REAL;
}

void SetInt64(RValue* v, int64_t n) {
    v->v64 = n;
    v->kind = VALUE_INT64;
}

// Joins two strings into the left value. Lengths add in 64 bits; a result longer than a string can
// hold is an error and leaves the left value as it was.
void Concatenate(RValue* left, const RValue* right) {
    const RefString* a = left->pRefString;
    const RefString* b = right->pRefString;
    const char* ta = a ? a->m_Thing : nullptr;
    const char* tb = b ? b->m_Thing : nullptr;
    if (!ta && !tb) {
        RValue_SetString(left, nullptr);
        return;
    }
    long long la = ta ? a->m_Size : 0, lb = tb ? b->m_Size : 0;
    long long total = la + lb;
    if (total > STRING_MAX_LENGTH) {
        ZKError("unable to add strings: result of %lld bytes is too long", total);
        return;
    }
    // The new record is filled before the left value is released, so s += s still reads its own
    // text.
    auto* rec = static_cast<RefString*>(MM_Alloc(sizeof(RefString)));
    RefString_Reserve(rec, static_cast<int32_t>(total));
    if (la) std::memcpy(rec->m_Thing, ta, static_cast<size_t>(la));
    if (lb) std::memcpy(rec->m_Thing + la, tb, static_cast<size_t>(lb));
    rec->m_Thing[total] = '\0';
    // RValue_Free leaves kind and flags as they were, so they are set by hand.
    RValue_Free(left);
    left->flags = 0;
    left->kind = VALUE_STRING;
    left->pRefString = rec;
}

// Subtraction has no string case. An int32 left stays int32 because the right goes through
// RValue_GetInt32, so an int64 right of 4294967297 subtracts 1.
void SubAssign(RValue* left, RValue* right) {
    switch (RValue_Kind(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        left->val -= RightReal(right);
        break;
    case VALUE_INT32:
        left->v32 = Sub32(left->v32, RValue_GetInt32(right));
        break;
    case VALUE_INT64:
        left->v64 = Sub64(left->v64, RValue_GetInt64(right));
        break;
    default:
        RValue_OperatorTypeError("-=", left, right);
        break;
    }
}

// Works on a copy of the left operand and hands the outcome to the caller; an array record must not
// keep the local copy as its owner.
template <typename Op>
RValue OnCopy(const RValue* a, Op op) {
    RValue t;
    RValue_Copy(&t, a);
    op(&t);
    // RValue_Copy made this local the owner of an array that had none. Its address dies with the
    // return, so ownership is cleared for the caller's assignment to claim.
    if (RValue_Kind(&t) == VALUE_ARRAY && t.pRefArray && t.pRefArray->pOwner == &t) t.pRefArray->pOwner = nullptr;
    return t;
}

}  // namespace

void RValue_OperatorTypeError(const char* op, const RValue* left, const RValue* right) {
    StringBuilder lt{}, rt{};
    StringBuilder_AppendValue(&lt, left);
    StringBuilder_AppendValue(&rt, right);
    ZKError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, StringBuilder_Text(&lt),
            static_cast<int>(RValue_Kind(left)), StringBuilder_Text(&rt), static_cast<int>(RValue_Kind(right)));
    StringBuilder_Free(&lt);
    StringBuilder_Free(&rt);
}

void RValue_AddAssign(RValue* left, RValue* right) {
    switch (RValue_Kind(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        left->val += RightReal(right);   // a bool stays a bool holding the sum
        break;
    case VALUE_STRING:
        // Only string + string joins; any other right kind gets an error, and the string is left
        // as it was.
        if (RValue_Kind(right) == VALUE_STRING) Concatenate(left, right);
        else if (IsNumberKind(RValue_Kind(right))) ZKError("unable to add a number to string");
        else RValue_OperatorTypeError("+=", left, right);
        break;
    case VALUE_INT32:
        left->v32 = Add32(left->v32, RValue_GetInt32(right));
        break;
    case VALUE_INT64:
        left->v64 = Add64(left->v64, RValue_GetInt64(right));
        break;
    default:
        RValue_OperatorTypeError("+=", left, right);
        break;
    }
}

// Unlike += and -=, mixed integer products widen. An int32 times an int64 becomes int64, and an
// integer times any non-integer kind becomes a real, so int32 3 * 2.5 gives 7.5.
void RValue_MulAssign(RValue* left, RValue* right) {
    switch (RValue_Kind(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        left->val *= RightReal(right);
        break;
    case VALUE_INT32:
        switch (RValue_Kind(right)) {
        case VALUE_INT32: left->v32 = Mul32(left->v32, right->v32); break;
        // Widening before the 64-bit multiply means int32 65536 * int64 65536 gives 4294967296,
        // where two int32 operands would wrap to 0.
        case VALUE_INT64: SetInt64(left, Mul64(left->v32, right->v64)); break;
        default: SetNumber(left, static_cast<double>(left->v32) * RValue_GetReal(right)); break;
        }
        break;
    case VALUE_INT64:
        switch (RValue_Kind(right)) {
        case VALUE_INT32: left->v64 = Mul64(left->v64, right->v32); break;
        case VALUE_INT64: left->v64 = Mul64(left->v64, right->v64); break;
        default: SetNumber(left, static_cast<double>(left->v64) * RValue_GetReal(right)); break;
        }
        break;
    default:
        RValue_OperatorTypeError("*=", left, right);
        break;
    }
}

void RValue_DivAssign(RValue* left, RValue* right) {
    switch (RValue_Kind(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        left->val /= RightReal(right);   // division by zero gives the IEEE result
        break;
    case VALUE_INT32:
        switch (RValue_Kind(right)) {
        // Integer pairs never trap: 7 / 2 gives 3 and 7 / 0 gives 0. Any other right kind gives a
        // real quotient, so 7 / 2.0 is 3.5.
        case VALUE_INT32: left->v32 = Div32(left->v32, right->v32); break;
        case VALUE_INT64: SetInt64(left, Div64(left->v32, right->v64)); break;
        default: SetNumber(left, static_cast<double>(left->v32) / RValue_GetReal(right)); break;
        }
        break;
    case VALUE_INT64:
        switch (RValue_Kind(right)) {
        case VALUE_INT32: left->v64 = Div64(left->v64, right->v32); break;
        case VALUE_INT64: left->v64 = Div64(left->v64, right->v64); break;
        default: SetNumber(left, static_cast<double>(left->v64) / RValue_GetReal(right)); break;
        }
        break;
    default:
        RValue_OperatorTypeError("/=", left, right);
        break;
    }
}

// The operand a is not changed; after a type error, the result is simply its copy.
RValue RValue_Add(const RValue* a, RValue* b) { return OnCopy(a, [b](RValue* t) { RValue_AddAssign(t, b); }); }
RValue RValue_Sub(const RValue* a, RValue* b) { return OnCopy(a, [b](RValue* t) { SubAssign(t, b); }); }
RValue RValue_Mul(const RValue* a, RValue* b) { return OnCopy(a, [b](RValue* t) { RValue_MulAssign(t, b); }); }
RValue RValue_Div(const RValue* a, RValue* b) { return OnCopy(a, [b](RValue* t) { RValue_DivAssign(t, b); }); }

RValue RValue_AddInt(const RValue* a, int32_t n) {
    return OnCopy(a, [n](RValue* t) {
        switch (RValue_Kind(t)) {
        case VALUE_REAL:
        case VALUE_BOOL: t->val += n; break;
        case VALUE_INT32: t->v32 = Add32(t->v32, n); break;
        case VALUE_INT64: t->v64 = Add64(t->v64, n); break;
        case VALUE_STRING: ZKError("unable to add a number to string"); break;
        default: break;   // other kinds stay as they are, without an error
        }
    });
}

RValue RValue_AddReal(const RValue* a, double x) {
    return OnCopy(a, [x](RValue* t) {
        switch (RValue_Kind(t)) {
        case VALUE_REAL:
        case VALUE_BOOL: t->val += x; break;
        // The constant is first brought to the left value's integer width, so an integer left
        // keeps its kind.
        case VALUE_INT32: t->v32 = Add32(t->v32, Number_TruncInt32(x)); break;
        case VALUE_INT64: t->v64 = Add64(t->v64, Number_TruncInt64(x)); break;
        case VALUE_STRING: ZKError("unable to add a number to string"); break;
        default: break;
        }
    });
}

// Constants on the other side enter as numbers.
RValue RValue_SubInt(const RValue* a, int32_t n) {
    // The result kind follows the left value under each operator's rules. RValue_SubInt on an
    // int32 stays int32, while RValue_MulInt on int32 3 with 2 gives a real 6.
    RValue num = RValue_MakeReal(n);
    return RValue_Sub(a, &num);
}
RValue RValue_SubReal(const RValue* a, double x) {
    RValue num = RValue_MakeReal(x);
    return RValue_Sub(a, &num);
}
RValue RValue_MulInt(const RValue* a, int32_t n) {
    RValue num = RValue_MakeReal(n);
    return RValue_Mul(a, &num);
}
RValue RValue_MulReal(const RValue* a, double x) {
    RValue num = RValue_MakeReal(x);
    return RValue_Mul(a, &num);
}
RValue RValue_DivReal(const RValue* a, double x) {
    RValue num = RValue_MakeReal(x);
    return RValue_Div(a, &num);
}
RValue RValue_IntAdd(int32_t n, RValue* b) {
    // With the constant on the left, the left value is real, and each real case only updates val,
    // so these forms always return a real. A string right is converted by RValue_GetReal rather
    // than joined or rejected.
    RValue num = RValue_MakeReal(n);
    return RValue_Add(&num, b);
}
RValue RValue_IntSub(int32_t n, RValue* b) {
    RValue num = RValue_MakeReal(n);
    return RValue_Sub(&num, b);
}
RValue RValue_RealSub(double x, RValue* b) {
    RValue num = RValue_MakeReal(x);
    return RValue_Sub(&num, b);
}
RValue RValue_IntMul(int32_t n, RValue* b) {
    RValue num = RValue_MakeReal(n);
    return RValue_Mul(&num, b);
}
RValue RValue_RealMul(double x, RValue* b) {
    RValue num = RValue_MakeReal(x);
    return RValue_Mul(&num, b);
}
RValue RValue_RealDiv(double x, RValue* b) {
    RValue num = RValue_MakeReal(x);
    return RValue_Div(&num, b);
}
