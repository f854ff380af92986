#pragma once
// Shared pieces of the interpreter's operators: reading typed operands as numbers and pushing typed
// results. The number paths live here; the string, array and other kinds of each operator are
// added beside them.
#include <bit>
#include <cmath>
#include <cstring>

#include "Code/VM_Handlers.h"
#include "Code/Code_Number.h"

// Remainder of whole numbers through integers, exact and far cheaper than fmod.
inline double VM_Remainder(double l, double r) {
    // Whole numbers in 32 bits divide through the far cheaper 32-bit instruction.
    if (std::fabs(l) <= 2147483647.0 && std::fabs(r) <= 2147483647.0) {
        auto li = static_cast<int32_t>(l), ri = static_cast<int32_t>(r);
        if (li == l && ri == r && ri != 0 && ri != -1) {
            double out = static_cast<double>(li % ri);
            return out == 0 && std::signbit(l) ? -0.0 : out;
        }
    }
    if (std::fabs(l) < 9.0e15 && std::fabs(r) < 9.0e15 && l == std::trunc(l) && r == std::trunc(r)) {
        double out = static_cast<double>(static_cast<int64_t>(l) % static_cast<int64_t>(r));
        return out == 0 && std::signbit(l) ? -0.0 : out;
    }
    return std::fmod(l, r);
}

// The remainder by a constant k through a multiply instead of a division, for whole numbers within
// int32: `magic` is VM_RemainderMagic(k), ceil(2^(31 + s) / |k|) with s = ceil(log2 |k|), which gives
// the quotient of every dividend below 2^31 as (n * magic) >> (31 + s). Other numbers take
// VM_Remainder; both give the same result.
inline uint32_t VM_RemainderMagic(int32_t k) {
    uint64_t d = k < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(k)) : static_cast<uint64_t>(k);
    if (d == 0) return 0;
    int s = std::bit_width(d - 1);
    return static_cast<uint32_t>(((uint64_t{1} << (31 + s)) + d - 1) / d);
}
inline double VM_RemainderByConstant(double l, int32_t k, uint32_t magic) {
    if (std::fabs(l) <= 2147483647.0 && k != 0) {
        auto li = static_cast<int32_t>(l);
        if (li == l) {
            uint32_t d = k < 0 ? 0u - static_cast<uint32_t>(k) : static_cast<uint32_t>(k);
            uint32_t n = li < 0 ? 0u - static_cast<uint32_t>(li) : static_cast<uint32_t>(li);
            auto q = static_cast<uint32_t>((static_cast<uint64_t>(n) * magic) >> (31 + std::bit_width(d - 1)));
            // The remainder takes the dividend's sign, a negative zero included.
            return std::copysign(static_cast<double>(n - q * d), l);
        }
    }
    return VM_Remainder(l, k);
}

// Tests the difference d against the run-wide epsilon; a NaN difference makes every kind false.
inline bool VM_TestDifference(uint32_t mode, double d) {
    double e = g_MathEpsilon;
    // "Less than", the loops' and the recursions' usual test, goes first without a jump table.
    if (mode == 1) return d < -e;
    switch (mode) {
    case 1: return d < -e;
    case 2: return d <= e;
    case 3: return d >= -e && d <= e;
    case 4: return d < -e || d > e;
    case 5: return d >= -e;
    default: return d > e;
    }
}

// An operand read as a number: integer kinds keep their integer.
struct VMNumber {
    bool isInt;        // int32, int64 or boolean
    bool isInt64;      // a 64-bit integer (".l" or an int64 value)
    int64_t i;
    double d;
};

// VM_ReadNumber: reads the item of `type` at p as a number; false when it is a kind the number
// paths do not take.
// VM_NumberResultType: the result type of a number operator over the two operand types: ".v" when
// either is one, else ".d" when either is ".d" or ".f", else ".l" when either is ".l", else ".i".
// VM_PushNumber: pops both operands (right then left) and pushes the result of `type`; null when
// the run ended.
inline bool VM_ReadNumber(const uint8_t* p, uint32_t type, VMNumber* out) {
    *out = VMNumber{};
    switch (type) {
    case VM_TYPE_D: out->d = VM_Load<double>(p); return true;
    case VM_TYPE_F: out->d = VM_Load<float>(p); return true;
    case VM_TYPE_I:
    case VM_TYPE_B:
        out->isInt = true;
        out->i = VM_Load<int32_t>(p);
        out->d = static_cast<double>(out->i);
        return true;
    case VM_TYPE_L:
        out->isInt = out->isInt64 = true;
        out->i = VM_Load<int64_t>(p);
        out->d = static_cast<double>(out->i);
        return true;
    case VM_TYPE_V: {
        RValue v;
        std::memcpy(&v, p, 16);
        switch (RValue_Kind(&v)) {
        case VALUE_REAL:
        case VALUE_BOOL: out->d = v.val; return true;
        case VALUE_INT32:
            out->isInt = true;
            out->i = v.v32;
            out->d = static_cast<double>(out->i);
            return true;
        case VALUE_INT64:
            out->isInt = out->isInt64 = true;
            out->i = v.v64;
            out->d = static_cast<double>(out->i);
            return true;
        default: return false;
        }
    }
    default: return false;
    }
}

inline uint32_t VM_NumberResultType(uint32_t right, uint32_t left) {
    if (right == VM_TYPE_V || left == VM_TYPE_V) return VM_TYPE_V;
    if (right == VM_TYPE_D || left == VM_TYPE_D || right == VM_TYPE_F || left == VM_TYPE_F) return VM_TYPE_D;
    if (right == VM_TYPE_L || left == VM_TYPE_L) return VM_TYPE_L;
    return VM_TYPE_I;
}

inline uint8_t* VM_PushNumber(uint8_t* sp, VMFrame* frame, size_t popBytes, uint32_t type, const VMNumber& n) {
    sp += popBytes;
    int size = VM_ItemSize(type);
    if (!(sp = VM_Room(sp, frame, static_cast<size_t>(size)))) return nullptr;
    sp -= size;
    switch (type) {
    case VM_TYPE_D: VM_Store(sp, n.isInt ? static_cast<double>(n.i) : n.d); break;
    case VM_TYPE_L: VM_Store(sp, n.isInt ? n.i : static_cast<int64_t>(n.d)); break;
    case VM_TYPE_I:
    case VM_TYPE_B: VM_Store(sp, static_cast<int32_t>(n.isInt ? n.i : static_cast<int64_t>(n.d))); break;
    default:
        VM_Store(sp, n.isInt64 ? RValue_MakeInt64(n.i) : RValue_MakeReal(n.isInt ? static_cast<double>(n.i) : n.d));
        break;
    }
    return sp;
}

// Releases a ".v" or ".s" operand in place.
void VM_ReleaseOperand(uint8_t* p, uint32_t type);

// Script mode (the rules of the script-object runtime), shared by the operators, conv and set.
// VM_PopScriptValue: pops an operand of `type` into a value (unset for the types that take no space).
// VM_ScriptUnset: throws a ReferenceError with the left text when the left value is unset, else with
// the right text when the right one is; true after throwing (either text may be null: not checked).
// VM_ScriptConverted: true for the status 0 of a conversion; status 1 throws a TypeError with text.
// VM_PushValue / VM_PushBool: push a 16-byte value / a declared bool; null when the run ended.
uint8_t* VM_PopScriptValue(RValue* out, uint32_t type, uint8_t* sp);
bool VM_ScriptUnset(const RValue* left, const RValue* right, const char* leftText, const char* rightText);
bool VM_ScriptConverted(int status, const char* text);
// Runs a number conversion of an operand into out (made unset first). A kind the runtime does not
// convert leaves out unset: for an operator that is a failed conversion (1).
int VM_ScriptNumber(int (*convert)(RValue* out, const RValue* value), RValue* out, const RValue* value);
uint8_t* VM_PushValue(uint8_t* sp, VMFrame* frame, const RValue& v);
uint8_t* VM_PushBool(uint8_t* sp, VMFrame* frame, bool b);
// The script mode of an instruction: bits 8-11.
inline uint32_t VM_Mode(uint32_t word) { return (word >> 8) & 0xF; }

// What the typed operator of `slot` leaves for its declared left and right types (neither ".v"):
// a VM_TYPE_* of the result, -1 when the pair is refused. rem's item size by its type byte (16
// a value, 0 nothing).
int VM_TypedOperatorResult(uint32_t slot, uint32_t left, uint32_t right);
int VM_RemPlacement(uint32_t typeByte);

// The most frequent operand pair: a number value on the left and a number value or 32-bit integer
// on the right. True with both as doubles when the items are there and hold plain numbers.
inline bool VM_ReadRealPair(const uint8_t* sp, uint32_t word, VMFrame* frame, double* left, double* right, int* rs) {
    uint32_t rt = VM_Type1(word);
    if (VM_Type2(word) != VM_TYPE_V || (rt != VM_TYPE_V && rt != VM_TYPE_I)) return false;
    *rs = rt == VM_TYPE_V ? 16 : 4;
    if (frame->stackBase - sp < *rs + 16) return false;
    if ((VM_Load<uint32_t>(sp + *rs + 12) & KIND_MASK) != VALUE_REAL) return false;
    if (rt == VM_TYPE_V) {
        if ((VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL) return false;
        *right = VM_Load<double>(sp);
    } else {
        *right = VM_Load<int32_t>(sp);
    }
    *left = VM_Load<double>(sp + *rs);
    return true;
}
