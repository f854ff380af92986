// The interpreter's arithmetic and bitwise operators, rem, neg and not. Each reads its right operand
// (first type) at the top and its left operand (second type) under it. Typed mode works on the
// declared types and the kinds of variables; script mode (VM_Mode) on script values.
#include "Code/VM_Operators.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "Code/Code_Array.h"
#include "Code/Code_Number.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Number.h"

// Only a ".v" value and a string index hold references that must be dropped when the operand
// leaves the stack. Every other declared type is plain bytes and is left alone.
void VM_ReleaseOperand(uint8_t* p, uint32_t type) {
    if (type == VM_TYPE_V) VM_ReleaseValueAt(p);
    else if (type == VM_TYPE_S) VMString_Release(VM_Load<uint32_t>(p));
}

// The output is made unset before the pop, so anything VM_PopTypedValue does not fill reads as
// unset. VM_ScriptUnset then reports it.
uint8_t* VM_PopScriptValue(RValue* out, uint32_t type, uint8_t* sp) {
    *out = RValue_MakeUnset();
    return VM_PopTypedValue(out, type, sp);
}

// The left side is checked first, so when both sides are unset only the left text is thrown. A
// null text skips its side, which is how the unary handlers check a single value.
bool VM_ScriptUnset(const RValue* left, const RValue* right, const char* leftText, const char* rightText) {
    if (leftText && RValue_Kind(left) == VALUE_UNSET) {
        JS_ThrowReferenceError("%s", leftText);
        return true;
    }
    if (rightText && RValue_Kind(right) == VALUE_UNSET) {
        JS_ThrowReferenceError("%s", rightText);
        return true;
    }
    return false;
}

// Folds a conversion's outcome into three cases. 0 means a usable result. 1 means a refusal, which
// also covers a conversion that answered 0 but left its output unset. Any other status passes
// through unchanged.
int VM_ScriptNumber(int (*convert)(RValue* out, const RValue* value), RValue* out, const RValue* value) {
    *out = RValue_MakeUnset();
    int status = convert(out, value);
    return status == 0 && RValue_Kind(out) == VALUE_UNSET ? 1 : status;
}

// Only status 1 throws the type error here. Any other nonzero status answers false without a new
// throw, so the exception already under way stays the one reported.
bool VM_ScriptConverted(int status, const char* text) {
    if (status == 1) JS_ThrowTypeError("%s", text);
    return status == 0;
}

uint8_t* VM_PushValue(uint8_t* sp, VMFrame* frame, const RValue& v) {
    // VM_Room answers null when the frame cannot take 16 more bytes, and the caller then chooses
    // how to unwind. The stack grows downward, so a push lowers sp.
    if (!(sp = VM_Room(sp, frame, 16))) return nullptr;
    sp -= 16;
    VM_Store(sp, v);
    return sp;
}

uint8_t* VM_PushBool(uint8_t* sp, VMFrame* frame, bool b) {
    // A boolean travels as a 4-byte int32 of 0 or 1, not as a 16-byte value.
    if (!(sp = VM_Room(sp, frame, 4))) return nullptr;
    sp -= 4;
    VM_Store<int32_t>(sp, b ? 1 : 0);
    return sp;
}

namespace {

// A mod divisor below this magnitude divides by zero.
constexpr double kModZero = 1e-10;

// Effective operand types of the typed operators.
enum Eff : uint8_t { E_D, E_I, E_L, E_B, E_F, E_S };

// An operand, or a result. A string operand is a view of its record (null: the empty text); a
// string result owns its new record.
struct Operand {
    // The effective type decides which of the other fields is meaningful and how PushResult stores
    // the result.
    Eff eff;
    // Filled for every numeric kind, since integers are copied in as doubles too. Double
    // arithmetic can therefore read d without checking the kind.
    double d;
    // Holds int32, bool and int64 operands. An int32 result keeps its low 32 bits sign-extended
    // here.
    int64_t i;
    // Set only when eff is E_S.
    RefString* s;
};

// The texts of one operator: each side's prefix for a variable of the wrong kind (empty: the phrase
// alone), the prefix of a refused string by side and by whether it was a variable or a declared
// string, the execution error and the malformed phrase.
struct Texts {
    const char* name;
    const char* right;
    const char* left;
    // Used when a ".v" operand holds a string kind. The two fields below are used when the
    // declared type itself is a string.
    const char* stringVarRight;
    const char* stringVarLeft;
    const char* stringRight;
    const char* stringLeft;
    const char* error;
    const char* malformed = "Malformed variable";
    // Only add and mul let strings through to Compute; every other operator reports them in
    // Resolve.
    bool acceptsStrings = false;
    // Set only for mul. A left value holding an array then reports the malformed phrase instead of
    // "illegal array use".
    bool leftArrayMalformed = false;
};

// The fields are positional: name, right and left prefixes, the four string prefixes, then the
// error. Trailing fields override the defaults only where given, so kAdd accepts strings and kMul
// also changes its malformed phrase and sets the left-array flag.
constexpr Texts kAdd{"DoAdd", "DoAdd :1:", "DoAdd :2:", "", "", "", "", "DoAdd :: Execution Error", "Malformed variable", true};
constexpr Texts kSub{"DoSub", "DoSub :1:", "DoSub :2:", "DoSub ::", "DoSub ::", "DoSub ::", "DoSub ::", "DoSub:: Execution Error"};
constexpr Texts kMul{"DoMul", "", "", "", "", "", "", "DoMul :: Execution Error", "Variable is malformed", true, true};
constexpr Texts kDiv{"DoDiv", "DoDiv :1:", "DoDiv :2:", "DoDiv :1:", "DoDiv ::", "DoDiv ::", "DoDiv ::", "DoDiv :: Execution Error"};
constexpr Texts kMod{"DoMod", "DoMod :1:", "DoMod :2:", "DoMod :1:", "DoMod ::", "DoMod ::", "DoMod ::", "DoMod :: Execution Error"};
constexpr Texts kRem{"DoRem", "DoRem :1:", "DoRem :2:", "DoRem :1:", "DoRem ::", "DoRem ::", "DoRem ::", "DoRem :: Execution Error"};
constexpr Texts kAnd{"DoAnd", "DoAnd :1:", "DoAnd :2:", "DoAnd :1:", "DoAnd :2:", "DoAnd ::", "DoAnd ::", "DoAnd :: Execution Error"};
constexpr Texts kOr{"DoOr", "DoOr :1:", "DoOr :2:", "DoOr :1:", "DoOr :2:", "DoOr ::", "DoOr :2:", "DoOr :: Execution Error"};
constexpr Texts kXor{"DoXor", "DoXor :1:", "DoXor :2:", "DoXor :1:", "DoXor :2:", "DoXor :1:", "DoXor :2:", "DoXor :: Execution Error"};
constexpr Texts kShl{"DoShl", "DoShl ::", "DoShl :2:", "DoShl ::", "DoShl :2:", "DoShl ::", "DoShl :2:", "DoShl :: Execution Error"};
constexpr Texts kShr{"DoShr", "DoShr :1:", "DoShr :2:", "DoShr :1:", "DoShr :2:", "DoShr :1:", "DoShr :2:", "DoShr :: Execution Error"};
constexpr Texts kNeg{"DoNeg", "DoNeg :1:", "DoNeg :1:", "DoNeg :1:", "DoNeg :1:", "DoNeg ::", "DoNeg ::", "DoNeg :: Execution Error"};
constexpr Texts kNot{"DoNot", "DoNot ::", "DoNot ::", "DoNot ::", "DoNot ::", "DoNot ::", "DoNot ::", "DoNot :: Execution Error"};

constexpr const char* kStringPhrase = "Execution Engine - Cannot operate on string type";

// An empty prefix gives the phrase alone, so a "" entry in a table drops the leading space as
// well.
void SideError(VMFrame* frame, const char* prefix, const char* phrase) {
    if (*prefix) VMError(frame, "%s %s", prefix, phrase);
    else VMError(frame, "%s", phrase);
}

// Reads the item of declared `type` at p; reports with the side's texts and answers false when its
// kind has no effective type or strings are refused. The ".v" kind is compared as the whole word.
bool Resolve(const uint8_t* p, uint32_t type, bool rightSide, const Texts& t, VMFrame* frame, Operand* out) {
    *out = Operand{};
    // This prefix serves the non-string kinds of a value. Declared strings and string values take
    // their own prefixes below.
    const char* prefix = rightSide ? t.right : t.left;
    switch (type) {
    case VM_TYPE_D: out->eff = E_D; out->d = VM_Load<double>(p); return true;
    case VM_TYPE_F: out->eff = E_F; out->d = VM_Load<float>(p); return true;
    // Integer kinds fill both i and d, so mixed pairs can use either field. For example, int32 5
    // gives i = 5 and d = 5.0.
    case VM_TYPE_I: out->eff = E_I; out->i = VM_Load<int32_t>(p); out->d = static_cast<double>(out->i); return true;
    case VM_TYPE_B: out->eff = E_B; out->i = VM_Load<int32_t>(p); out->d = static_cast<double>(out->i); return true;
    case VM_TYPE_L: out->eff = E_L; out->i = VM_Load<int64_t>(p); out->d = static_cast<double>(out->i); return true;
    case VM_TYPE_S:
        if (t.acceptsStrings) {
            out->eff = E_S;
            // The record is looked up by its table index and only viewed here; this Operand does
            // not own it.
            out->s = VMString_Get(VM_Load<uint32_t>(p));
            return true;
        }
        SideError(frame, rightSide ? t.stringRight : t.stringLeft, kStringPhrase);
        return false;
    case VM_TYPE_V: {
        RValue v;
        std::memcpy(&v, p, 16);
        switch (v.kind) {
        case VALUE_REAL:
        // A value of bool kind takes the double path (E_D), unlike a declared bool, which becomes
        // E_B. A bool value therefore joins arithmetic as a number.
        case VALUE_BOOL: out->eff = E_D; out->d = v.val; return true;
        case VALUE_INT32: out->eff = E_I; out->i = v.v32; out->d = static_cast<double>(out->i); return true;
        case VALUE_INT64: out->eff = E_L; out->i = v.v64; out->d = static_cast<double>(out->i); return true;
        case VALUE_STRING:
            if (t.acceptsStrings) {
                out->eff = E_S;
                out->s = v.pRefString;
                return true;
            }
            SideError(frame, rightSide ? t.stringVarRight : t.stringVarLeft, kStringPhrase);
            return false;
        case VALUE_ARRAY:
            SideError(frame, prefix, !rightSide && t.leftArrayMalformed ? t.malformed : "illegal array use");
            return false;
        case VALUE_PTR: SideError(frame, prefix, "illegal pointer use"); return false;
        case VALUE_UNDEFINED: SideError(frame, prefix, "undefined value"); return false;
        default: SideError(frame, prefix, t.malformed); return false;
        }
    }
    // Any declared type not listed, float included elsewhere only by its own case, reports the
    // operator's execution error.
    default: VMError(frame, "%s", t.error); return false;
    }
}

// A double is truncated through Number_TruncInt64, while integer kinds use i directly. For
// example, 3.9 gives 3 and a bool gives its stored int.
int64_t AsInt64(const Operand& o) { return o.eff == E_D ? Number_TruncInt64(o.d) : o.i; }

// Replaces the two operands (popBytes) with the result: a value when either declared type is ".v"
// (its kind set by the result), else an item of the result's own type.
uint8_t* PushResult(uint8_t* sp, VMFrame* frame, size_t popBytes, bool asValue, const Operand& r) {
    // The operands' bytes are popped first, so the result reuses their space. A value takes 16
    // bytes, an int32, bool or string index 4, and an int64 or double 8. For example, int32 plus
    // int64 pops 4 + 8 = 12 bytes and pushes 8.
    sp += popBytes;
    int size = asValue ? 16 : (r.eff == E_I || r.eff == E_B || r.eff == E_S) ? 4 : 8;
    if (!(sp = VM_Room(sp, frame, static_cast<size_t>(size)))) {
        // Without room, the new string record would have no owner, so it is released here.
        // Returning frame->stackBase is the unwinding signal used throughout this file.
        if (r.eff == E_S) RefString_SafeRelease(r.s);
        return frame->stackBase;
    }
    sp -= size;
    if (asValue) {
        RValue v;
        switch (r.eff) {
        case E_I: v = RValue_MakeInt32(static_cast<int32_t>(r.i)); break;
        case E_L: v = RValue_MakeInt64(r.i); break;
        case E_B: v = RValue_MakeBool(r.i != 0); break;
        case E_S:
            // A string result is written field by field. The 64-bit payload is zeroed first so no
            // stale bytes sit beside the pointer, and the record's ownership moves into the value.
            v.v64 = 0;
            v.pRefString = r.s;
            v.flags = 0;
            v.kind = VALUE_STRING;
            break;
        default: v = RValue_MakeReal(r.d); break;
        }
        VM_Store(sp, v);
    } else if (r.eff == E_S) {
        // A declared string result is stored as the table index that VMString_Add returns for the
        // new record.
        VM_Store<uint32_t>(sp, VMString_Add(r.s));
    } else if (size == 4) {
        // Covers int32 and bool results, since both take 4 bytes.
        VM_Store(sp, static_cast<int32_t>(r.i));
    } else if (r.eff == E_L) {
        VM_Store(sp, r.i);
    } else {
        VM_Store(sp, r.d);
    }
    return sp;
}

bool IsNumber(Eff e) { return e == E_D || e == E_I || e == E_L; }
// Keeps the low 32 bits and then sign-extends. For example, 0x80000000 becomes -2147483648 and
// 4294967297 becomes 1.
Operand Int32Result(int64_t v) { return Operand{E_I, 0.0, static_cast<int32_t>(static_cast<uint32_t>(v)), nullptr}; }
Operand Int64Result(int64_t v) { return Operand{E_L, 0.0, v, nullptr}; }
Operand DoubleResult(double d) { return Operand{E_D, d, 0, nullptr}; }
// The truncating quotient; a divisor of -1 negates with wrap, so the minimum stays (no trap).
int64_t Quotient64(int64_t a, int64_t b) { return b == -1 ? static_cast<int64_t>(0 - static_cast<uint64_t>(a)) : a / b; }
// The remainder of the truncating division; a divisor of -1 gives 0 (no trap).
int64_t Remainder64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// --- strings ----------------------------------------------------------------------------------------

int64_t TextLength(const RefString* s) { return s && s->m_Thing ? s->m_Size : 0; }

// A new record of n bytes (filled by the caller); null with the report when n is too long.
RefString* NewText(int64_t n, VMFrame* frame, const char* error) {
    // The length is checked in 64 bits before it is narrowed to int32 for RefString_Reserve.
    if (n > STRING_MAX_LENGTH) {
        VMError(frame, "%s", error);
        return nullptr;
    }
    auto* rec = static_cast<RefString*>(MM_Alloc(sizeof(RefString)));
    if (!rec) {
        VMError(frame, "%s", error);
        return nullptr;
    }
    RefString_Reserve(rec, static_cast<int32_t>(n));
    if (!rec->m_Thing) {
        MM_Free(rec);
        VMError(frame, "%s", error);
        return nullptr;
    }
    // The caller fills bytes 0 to n-1; the terminator is written here.
    rec->m_Thing[n] = '\0';
    return rec;
}

// left text followed by right text.
RefString* Concatenate(const RefString* l, const RefString* r, VMFrame* frame) {
    // For example, "ab" + "cde" gives a 5-byte record "abcde". A null or empty side copies
    // nothing, because its length is 0.
    int64_t ln = TextLength(l), rn = TextLength(r);
    RefString* rec = NewText(ln + rn, frame, "DoAdd :: Execution Error");
    if (!rec) return nullptr;
    if (ln) std::memcpy(rec->m_Thing, l->m_Thing, static_cast<size_t>(ln));
    if (rn) std::memcpy(rec->m_Thing + ln, r->m_Thing, static_cast<size_t>(rn));
    return rec;
}

// The text count times; a count of 0 or less gives the empty text. Sized in 64 bits.
RefString* Repeat(const RefString* s, int32_t count, VMFrame* frame) {
    int64_t n = TextLength(s);
    // The product is taken in 64 bits. For example, "ab" times 3 gives total 6, and the copies
    // land at offsets 0, 2 and 4. A count of -2, or an empty text, gives total 0, so the loop
    // never runs.
    int64_t total = count > 0 ? n * count : 0;
    RefString* rec = NewText(total, frame, "DoMul :: Execution Error");
    if (!rec) return nullptr;
    for (int64_t k = 0; k < total; k += n) std::memcpy(rec->m_Thing + k, s->m_Thing, static_cast<size_t>(n));
    return rec;
}

// --- typed computations ------------------------------------------------------------------------------

enum class Bin { Add, Sub, Mul, Mod, Div, And, Or, Xor, Shl, Shr };

// Any operator not listed falls to the default, which answers kShr.
const Texts& TextsOf(Bin op) {
    switch (op) {
    case Bin::Add: return kAdd;
    case Bin::Sub: return kSub;
    case Bin::Mul: return kMul;
    case Bin::Mod: return kMod;
    case Bin::Div: return kDiv;
    case Bin::And: return kAnd;
    case Bin::Or: return kOr;
    case Bin::Xor: return kXor;
    case Bin::Shl: return kShl;
    default: return kShr;
    }
}

// 64-bit shifts use the low 8 bits of the count; 64 and more give 0, or the sign for shr.
int64_t Shift64(int64_t v, int64_t count, bool left) {
    // Only the low 8 bits of the count are used. For example, count 0x141 gives n = 65, so shl
    // yields 0 and shr of a negative value yields -1. Count 256 gives n = 0, so v comes back
    // unchanged.
    unsigned n = static_cast<unsigned>(count & 0xFF);
    if (left) return n >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(v) << n);
    if (n >= 64) return v < 0 ? -1 : 0;
    return v >> n;
}

// The number pair's result type: double when either is, else int64 when either is, else int32.
Operand NumberResult(const Operand& l, const Operand& r, double d, int64_t i) {
    // Examples: int32 with double gives a double, int32 with int64 gives an int64, and two int32s
    // give an int32. Bools and floats never reach here, because callers first require IsNumber on
    // both sides.
    if (l.eff == E_D || r.eff == E_D) return DoubleResult(d);
    if (l.eff == E_L || r.eff == E_L) return Int64Result(i);
    return Int32Result(i);
}

// Computes the pair; false after a report. `unsignedShift` is shr's flag.
bool Compute(Bin op, const Operand& l, const Operand& r, bool unsignedShift, VMFrame* frame, Operand* out) {
    // Integer add, sub and mul work on unsigned copies, so overflow wraps instead of being
    // undefined. Int32Result then cuts int32 pairs, so 2147483647 + 1 gives -2147483648.
    auto wrap = [](uint64_t v) { return static_cast<int64_t>(v); };
    auto ul = static_cast<uint64_t>(l.i), ur = static_cast<uint64_t>(r.i);
    switch (op) {
    case Bin::Add:
        // Only string plus string concatenates. A string with a number fails the number check
        // below and reports the execution error.
        if (l.eff == E_S && r.eff == E_S) {
            if (!(out->s = Concatenate(l.s, r.s, frame))) return false;
            out->eff = E_S;
            return true;
        }
        if (!IsNumber(l.eff) || !IsNumber(r.eff)) break;
        *out = NumberResult(l, r, l.d + r.d, wrap(ul + ur));
        return true;
    case Bin::Sub:
        if (!IsNumber(l.eff) || !IsNumber(r.eff)) break;
        *out = NumberResult(l, r, l.d - r.d, wrap(ul - ur));
        return true;
    case Bin::Mul:
        // The string must be on the right and the count on the left as a double or int32; an int64
        // count is refused. For example, 2.9 times "ab" truncates the count to 2 and gives "abab".
        if (r.eff == E_S && (l.eff == E_D || l.eff == E_I)) {
            int32_t count = l.eff == E_D ? Number_TruncInt32(l.d) : static_cast<int32_t>(l.i);
            if (!(out->s = Repeat(r.s, count, frame))) return false;
            out->eff = E_S;
            return true;
        }
        if (!IsNumber(l.eff) || !IsNumber(r.eff)) break;
        *out = NumberResult(l, r, l.d * r.d, wrap(ul * ur));
        return true;
    case Bin::Mod:
        if (!IsNumber(l.eff) || !IsNumber(r.eff)) break;
        // The zero test depends on the divisor's kind. A double counts as zero when its magnitude
        // is under kModZero, an integer only when it is exactly 0. So both int 0 and double 1e-11
        // report.
        if (r.eff == E_D ? std::fabs(r.d) < kModZero : r.i == 0) {
            VMError(frame, "DoMod :: Divide by zero");
            return false;
        }
        // A pair with a double side uses VM_Remainder on the doubles. An integer pair uses
        // Remainder64 in the pair's width, where a divisor of -1 gives 0.
        if (l.eff == E_D || r.eff == E_D) *out = DoubleResult(VM_Remainder(l.d, r.d));
        else *out = NumberResult(l, r, 0.0, Remainder64(l.i, r.i));
        return true;
    case Bin::Div:
        if (!IsNumber(l.eff) || !IsNumber(r.eff)) break;
        // Double division is not checked for zero, so 1.0 / 0 yields an IEEE infinity rather than
        // a report.
        if (l.eff == E_D || r.eff == E_D) { *out = DoubleResult(l.d / r.d); return true; }
        if (r.i == 0) { VMError(frame, "DoDiv :: Divide by zero"); return false; }
        // Two int32s divide as int32 and the quotient is cut back to 32 bits. For example,
        // -2147483648 / -1 gives 2147483648, which wraps to -2147483648.
        if (l.eff == E_I && r.eff == E_I) *out = Int32Result(Quotient64(static_cast<int32_t>(l.i), r.i));
        else *out = Int64Result(Quotient64(l.i, r.i));
        return true;
    case Bin::And:
    case Bin::Or:
    case Bin::Xor: {
        auto combine = [op](int64_t a, int64_t b) { return op == Bin::And ? (a & b) : op == Bin::Or ? (a | b) : (a ^ b); };
        // Two bools combine as 0 or 1. For example, bool 2 & bool 1 becomes 1 & 1 = 1, and the
        // result stays a bool.
        if (l.eff == E_B && r.eff == E_B) {
            *out = Operand{E_B, 0.0, combine(l.i != 0, r.i != 0), nullptr};
            return true;
        }
        // Pairing a bool with a double is allowed for and and or only; xor refuses it.
        bool boolWithDouble = op != Bin::Xor && ((l.eff == E_B && r.eff == E_D) || (l.eff == E_D && r.eff == E_B));
        if (!boolWithDouble && (!IsNumber(l.eff) || !IsNumber(r.eff))) break;
        // A bool counts as 1 or 0 and a double is truncated. For example, true & 3.7 becomes 1 & 3
        // = 1, stored as 1.0 because a double side makes the result a double.
        auto bits = [](const Operand& o) -> int64_t { return o.eff == E_B ? (o.i != 0 ? 1 : 0) : AsInt64(o); };
        int64_t v = combine(bits(l), bits(r));
        if (l.eff == E_D || r.eff == E_D) *out = DoubleResult(static_cast<double>(v));
        else if (l.eff == E_I && r.eff == E_I) *out = Int32Result(v);
        else *out = Int64Result(v);
        return true;
    }
    case Bin::Shl:
    case Bin::Shr: {
        if (!IsNumber(l.eff) || !IsNumber(r.eff)) break;
        bool left = op == Bin::Shl;
        int64_t count = AsInt64(r);
        // An int32 left with an int32 or double count shifts in 32 bits, with the count taken mod
        // 32. For example, 1 << 33 gives 2.
        if (l.eff == E_I && (r.eff == E_I || r.eff == E_D)) {
            unsigned n = static_cast<unsigned>(count) & 31u;   // modulo 32
            auto v = static_cast<int32_t>(l.i);
            auto s = left ? (static_cast<uint32_t>(v) << n) : static_cast<uint32_t>(v >> n);
            // The unsigned flag only clears the top bit after the signed shift. For example, -8 >>
            // 1 gives 0xFFFFFFFC, which masks to 0x7FFFFFFC.
            if (!left && unsignedShift) s &= 0x7FFFFFFFu;
            if (r.eff == E_I) *out = Int32Result(static_cast<int32_t>(s));
            else *out = DoubleResult(left ? static_cast<double>(static_cast<int32_t>(s)) : static_cast<double>(s));
            return true;
        }
        // Every other number pair shifts in 64 bits through Shift64, including an int32 left with
        // an int64 count, whose result is an int64.
        auto s = static_cast<uint64_t>(Shift64(AsInt64(l), count, left));
        if (!left && unsignedShift) s &= 0x7FFFFFFFFFFFFFFFull;
        if (l.eff == E_D || r.eff == E_D)
            *out = DoubleResult(left ? static_cast<double>(static_cast<int64_t>(s)) : static_cast<double>(s));
        else *out = Int64Result(static_cast<int64_t>(s));
        return true;
    }
    }
    // Pairs that no case accepts break out of the switch and end here.
    VMError(frame, "%s", TextsOf(op).error);
    return false;
}

}  // namespace

// The declared type of what a typed operator (no ".v" side, typed mode) leaves for its declared
// operand types, by the rules of Compute above: a string, a bool, an int32, an int64 or a double;
// -1 when Compute refuses the pair (the run ends with its report).
int VM_TypedOperatorResult(uint32_t slot, uint32_t left, uint32_t right) {
    // The checks follow the order Compute uses. The two string cases mirror concatenation and
    // repetition, and the bool cases mirror the bitwise rules, where slot 16 has no
    // bool-with-double pairing.
    auto number = [](uint32_t t) { return t == VM_TYPE_D || t == VM_TYPE_I || t == VM_TYPE_L; };
    const bool bitwise = slot == 14 || slot == 15 || slot == 16;
    if (slot == 12 && left == VM_TYPE_S && right == VM_TYPE_S) return VM_TYPE_S;
    if (slot == 8 && right == VM_TYPE_S && (left == VM_TYPE_D || left == VM_TYPE_I)) return VM_TYPE_S;
    if (bitwise && left == VM_TYPE_B && right == VM_TYPE_B) return VM_TYPE_B;
    if (bitwise && slot != 16 && ((left == VM_TYPE_B && right == VM_TYPE_D) || (left == VM_TYPE_D && right == VM_TYPE_B)))
        return VM_TYPE_D;
    // Any other pair needs two numbers and a slot in 8..20 other than 10, 17 or 18. For example,
    // int32 with int64 gives int64. Float and bool pairs give -1 here.
    if (!number(left) || !number(right) || slot < 8 || slot > 20 || slot == 10 || slot == 17 || slot == 18) return -1;
    if (left == VM_TYPE_D || right == VM_TYPE_D) return VM_TYPE_D;
    if (left == VM_TYPE_L || right == VM_TYPE_L) return VM_TYPE_L;
    return VM_TYPE_I;
}

namespace {

// --- script mode -------------------------------------------------------------------------------------

struct ScriptTexts {
    // The unset texts are thrown as ReferenceErrors by VM_ScriptUnset, and the conv texts as
    // TypeErrors by VM_ScriptConverted. A null unset text skips that check.
    const char* unsetLeft;
    const char* unsetRight;
    const char* convLeft;
    const char* convRight;
};

constexpr ScriptTexts kScriptAddPrimitive{"could not find variable before '+' operator",
                                          "could not find variable after '+' operator",
                                          "Could not convert left-hand-side of add operator to a primitive",
                                          "Could not convert right-hand-side of add operator to a primitive"};
// Both unset texts are null because this set is used only after the primitive step, whose own
// texts have already checked for unset.
constexpr ScriptTexts kScriptAddNumber{nullptr, nullptr, "Could not convert left-hand-side of add operator to a number",
                                       "Could not convert right-hand-side of add operator to a number"};
constexpr ScriptTexts kNumericAdd{"could not find variable before '+'", "could not find variable after '+'",
                                  "Could not convert left-hand-side of add operator to a number # 2",
                                  "Could not convert right-hand-side of add operator to a number # 2"};
constexpr ScriptTexts kScriptSub{"could not find variable before '-'", "could not find variable after '-'",
                                 "Could not convert left-hand-side of subtraction operator to a number",
                                 "Could not convert right-hand-side of subtraction operator to a number"};
constexpr ScriptTexts kScriptMul{"could not find lhs variable on multiply", "could not find lhs variable on multiply",
                                 "Could not convert left-hand-side of '*' operator to a number",
                                 "Could not convert right-hand-side of '*' operator to a number"};
constexpr ScriptTexts kScriptDiv{"could not find lhs variable on div", "could not find lhs variable on div",
                                 "Could not convert left-hand-side of '*' operator to a number",
                                 "Could not convert right-hand-side of '*' operator to a number"};
constexpr ScriptTexts kScriptMod{"could not find lhs variable on mod", "could not find lhs variable on mod",
                                 "Could not convert left-hand-side of '%' operator to a number",
                                 "Could not convert right-hand-side of '%' operator to a number"};
constexpr ScriptTexts kScriptAnd{"could not find variable before '&'", "could not find variable after '&'",
                                 "DoAdd - could not convert lhs expr to a number", "DoAdd - could not convert rhs expr to a number"};
constexpr ScriptTexts kScriptOr{"could not find variable before '|'", "could not find variable after '|'",
                                "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
constexpr ScriptTexts kScriptXor{"could not find variable before '^'", "could not find variable after '^'",
                                 "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"};
constexpr ScriptTexts kScriptShl{"could not find variable before '<<'", "could not find variable after '<<'",
                                 "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
constexpr ScriptTexts kScriptShrUnsigned{"could not find variable before '>>'", "could not find variable after '>>'",
                                         "DoOr - could not convert lhs expr to a number #1",
                                         "DoOr - could not convert rhs expr to a number #1"};
constexpr ScriptTexts kScriptShr{"could not find variable before '>>'", "could not find variable after '>>'",
                                 "DoOr - could not convert lhs expr to a number #2",
                                 "DoOr - could not convert rhs expr to a number #2"};

using Conversion = int (*)(RValue*, const RValue*);

// Converts the left value, then the right; false after a throw or with an exception under way.
bool ConvertPair(Conversion left, Conversion right, const RValue* l, const RValue* r, const ScriptTexts& t,
                 RValue* lo, RValue* ro) {
    *ro = RValue_MakeUndefined();
    // The left side is converted before the right, so a left failure leaves the right unconverted.
    // It still holds the undefined set above, so it can be freed without a separate case.
    if (!VM_ScriptConverted(VM_ScriptNumber(left, lo, l), t.convLeft)) return false;
    return VM_ScriptConverted(VM_ScriptNumber(right, ro, r), t.convRight);
}

// Converts with hint 0, the no-hint form, as the add operator needs.
int ToPrimitiveNoHint(RValue* out, const RValue* v) { return F_JS_ToPrimitive(out, v, 0); }

// The script remainder: NaN (canonical bits) for a NaN operand, an infinite left or a zero right; the
// left itself for an infinite right or a zero left; else fmod.
double ScriptRemainder(double l, double r) {
    // Examples: an infinite left or a zero right gives NaN, and so does any NaN operand.
    if (std::isnan(l) || std::isnan(r) || std::isinf(l) || r == 0.0) {
        double nan;
        uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
        std::memcpy(&nan, &bits, sizeof nan);
        return nan;
    }
    // Examples: 5.5 % infinity gives 5.5, and -0.0 % 3 gives -0.0 because the left is returned
    // with its sign. Otherwise fmod keeps the left's sign, so -5.5 % 2 gives -1.5.
    if (std::isinf(r) || l == 0.0) return l;
    return std::fmod(l, r);
}

// Computes a script-mode pair into result (a new value); false after a throw or a report.
bool ScriptCompute(Bin op, bool numeric, bool unsignedShift, const RValue* l, const RValue* r, VMFrame* frame,
                   RValue* result) {
    RValue lv, rv;
    switch (op) {
    case Bin::Add: {
        // Numeric mode, reached from Arithmetic with mode 2, converts both sides straight to
        // numbers and never concatenates. For example, "1" + "2" gives 3.
        if (numeric) {
            if (VM_ScriptUnset(l, r, kNumericAdd.unsetLeft, kNumericAdd.unsetRight)) return false;
            if (!ConvertPair(F_JS_ToNumber, F_JS_ToNumber, l, r, kNumericAdd, &lv, &rv)) return false;
            *result = RValue_MakeReal(lv.val + rv.val);
            return true;
        }
        const ScriptTexts& t = kScriptAddPrimitive;
        if (VM_ScriptUnset(l, r, t.unsetLeft, t.unsetRight)) return false;
        RValue lp, rp;
        // Both sides are made primitive first. If either primitive is a string, both are
        // stringified and joined, so 1 + "2" gives "12". Otherwise both become numbers, so true +
        // 1 gives 2.
        bool ok = ConvertPair(ToPrimitiveNoHint, ToPrimitiveNoHint, l, r, t, &lp, &rp);
        if (ok && (RValue_Kind(&lp) == VALUE_STRING || RValue_Kind(&rp) == VALUE_STRING)) {
            ok = ConvertPair(F_JS_ToString, F_JS_ToString, &lp, &rp, t, &lv, &rv);
            // Concatenate reports an oversize or failed allocation through VMError and returns
            // null, which makes ok false.
            RefString* s = ok ? Concatenate(lv.pRefString, rv.pRefString, frame) : nullptr;
            if (s) {
                result->v64 = 0;
                result->pRefString = s;
                result->flags = 0;
                result->kind = VALUE_STRING;
            }
            ok = s != nullptr;
            // The converted strings are dropped once copied into the new record. The primitives lp
            // and rp are dropped after every path below.
            RValue_Free(&lv);
            RValue_Free(&rv);
        } else if (ok) {
            ok = ConvertPair(F_JS_ToNumber, F_JS_ToNumber, &lp, &rp, kScriptAddNumber, &lv, &rv);
            if (ok) *result = RValue_MakeReal(lv.val + rv.val);
        }
        RValue_Free(&lp);
        RValue_Free(&rp);
        return ok;
    }
    case Bin::Sub:
    case Bin::Mul:
    case Bin::Div:
    case Bin::Mod: {
        const ScriptTexts& t = op == Bin::Sub ? kScriptSub : op == Bin::Mul ? kScriptMul : op == Bin::Div ? kScriptDiv : kScriptMod;
        if (VM_ScriptUnset(l, r, t.unsetLeft, t.unsetRight)) return false;
        if (!ConvertPair(F_JS_ToNumber, F_JS_ToNumber, l, r, t, &lv, &rv)) return false;
        double a = lv.val, b = rv.val;
        // Division follows IEEE with no divide-by-zero report, unlike typed mode. The remainder
        // goes through ScriptRemainder.
        double out = op == Bin::Sub ? a - b : op == Bin::Mul ? a * b : op == Bin::Div ? a / b : ScriptRemainder(a, b);
        *result = RValue_MakeReal(out);
        return true;
    }
    default: {
        const ScriptTexts& t = op == Bin::And ? kScriptAnd : op == Bin::Or ? kScriptOr : op == Bin::Xor ? kScriptXor
                               : op == Bin::Shl ? kScriptShl : unsignedShift ? kScriptShrUnsigned : kScriptShr;
        if (VM_ScriptUnset(l, r, t.unsetLeft, t.unsetRight)) return false;
        bool shr = op == Bin::Shr;
        // For shr with the unsigned flag, the left side converts through ToUint32. For any shr,
        // the right side converts through ToUint32. Every other operator converts both sides
        // through ToInt32.
        if (!ConvertPair(shr && unsignedShift ? F_JS_ToUint32 : F_JS_ToInt32, shr ? F_JS_ToUint32 : F_JS_ToInt32, l, r,
                         t, &lv, &rv))
            return false;
        // The conversion goes through int64 so negative results keep their two's-complement bits.
        // For example, -1 becomes 0xFFFFFFFF.
        auto a = static_cast<uint32_t>(static_cast<int64_t>(lv.val));
        // Only the low 5 bits of the count are used, so a count of 33 shifts by 1.
        auto n = static_cast<uint32_t>(static_cast<int64_t>(rv.val)) & 31u;
        auto b = static_cast<uint32_t>(static_cast<int64_t>(rv.val));
        double out;
        switch (op) {
        // The 32 bits are read back as int32, so 0xFFFFFFFF gives -1.0.
        case Bin::And: out = static_cast<int32_t>(a & b); break;
        case Bin::Or: out = static_cast<int32_t>(a | b); break;
        case Bin::Xor: out = static_cast<int32_t>(a ^ b); break;
        case Bin::Shl: out = static_cast<int32_t>(a << n); break;
        // Examples: the unsigned shift -1 >>> 28 gives 15, and the signed shift -16 >> 2 gives -4.
        default: out = unsignedShift ? static_cast<double>(a >> n) : static_cast<double>(static_cast<int32_t>(a) >> n); break;
        }
        *result = RValue_MakeReal(out);
        return true;
    }
    }
}

template <Bin op>
uint8_t* Script(uint32_t word, uint8_t* sp, VMFrame* frame, bool numeric) {
    // The right operand, the word's first type, is on top; the left lies under it.
    uint32_t right = VM_Type1(word), left = VM_Type2(word);
    // If the stack does not hold both items, nothing is popped and sp is returned unchanged.
    if (!VM_CanPop(sp, frame, static_cast<size_t>(VM_ItemSize(right) + VM_ItemSize(left)))) return sp;
    RValue operands[2], result;
    // The references alias the array elements, so holding operands covers both sides.
    RValue &r = operands[0], &l = operands[1];
    sp = VM_PopScriptValue(&r, right, sp);
    sp = VM_PopScriptValue(&l, left, sp);
    // An object's conversion runs script (valueOf, toString), which may collect: the other operand
    // lies nowhere else now.
    std::optional<HoldValues> held;
    if (RValue_Kind(&l) == VALUE_OBJECT || RValue_Kind(&r) == VALUE_OBJECT) held.emplace(nullptr, operands, 2);
    // The word's 0x8000 bit is passed as the unsigned-shift flag, which only shr reads.
    bool ok = ScriptCompute(op, numeric, (word & 0x8000u) != 0, &l, &r, frame, &result);
    // Both operands are freed whether or not the computation succeeded. On failure, sp is returned
    // already past the popped operands.
    RValue_Free(&l);
    RValue_Free(&r);
    if (!ok) return sp;
    uint8_t* top = VM_PushValue(sp, frame, result);
    // If the push finds no room, the result is freed here and stackBase signals the unwind.
    if (!top) RValue_Free(&result);
    return top ? top : frame->stackBase;
}

// --- typed handlers ----------------------------------------------------------------------------------

template <Bin op>
uint8_t* Binary(uint32_t word, uint8_t* sp, VMFrame* frame) {
    // The right operand starts at sp and the left at sp + rs.
    uint32_t right = VM_Type1(word), left = VM_Type2(word);
    int rs = VM_ItemSize(right), ls = VM_ItemSize(left);
    if (!VM_CanPop(sp, frame, static_cast<size_t>(rs + ls))) return sp;
    const Texts& t = TextsOf(op);
    Operand r, l, out{};
    // The right side is resolved first, so when both are bad, the right's report is the one given.
    // On failure both items stay on the stack, unreleased.
    if (!Resolve(sp, right, true, t, frame, &r) || !Resolve(sp + rs, left, false, t, frame, &l)) return sp;
    if (!Compute(op, l, r, (word & 0x8000u) != 0, frame, &out)) return sp;
    // The operands are consumed once the result no longer needs their texts.
    VM_ReleaseOperand(sp, right);
    VM_ReleaseOperand(sp + rs, left);
    // The result is a value if either side is ".v". For example, int32 plus a value pushes a
    // 16-byte value whose kind follows the pair's result type.
    return PushResult(sp, frame, static_cast<size_t>(rs + ls), right == VM_TYPE_V || left == VM_TYPE_V, out);
}

// add, sub, mul and mod: the frequent pair of number values is computed in place first.
template <Bin op>
uint8_t* Arithmetic(uint32_t word, uint8_t* sp, VMFrame* frame) {
    // Mode 1 is script arithmetic. Mode 2 means numeric script addition for add only; sub, mul and
    // mod in mode 2 continue on the typed path.
    uint32_t mode = VM_Mode(word);
    if (mode == 1) return Script<op>(word, sp, frame, false);
    if (op == Bin::Add && mode == 2) return Script<op>(word, sp, frame, true);
    double ld, rd;
    int size;
    // The fast path applies when VM_ReadRealPair accepts the pair. Mod with a divisor under
    // kModZero skips it, so Binary reports the divide by zero.
    if (VM_ReadRealPair(sp, word, frame, &ld, &rd, &size) && (op != Bin::Mod || !(std::fabs(rd) < kModZero))) {
        double out = op == Bin::Add ? ld + rd : op == Bin::Sub ? ld - rd : op == Bin::Mul ? ld * rd : VM_Remainder(ld, rd);
        // The result is written at sp + size and that address becomes the new top, so it occupies
        // space the operands held and needs no room check.
        VM_Store(sp + size, RValue_MakeReal(out));
        return sp + size;
    }
    return Binary<op>(word, sp, frame);
}

template <Bin op>
uint8_t* Bitwise(uint32_t word, uint8_t* sp, VMFrame* frame) {
    // Any nonzero mode means script evaluation here, unlike Arithmetic, where mode 2 is numeric
    // addition.
    if (VM_Mode(word) != 0) return Script<op>(word, sp, frame, false);
    return Binary<op>(word, sp, frame);
}

// rem: the truncating quotient; a double divisor whose integer part is 0 divides by zero.
bool RemCompute(const Operand& l, const Operand& r, VMFrame* frame, Operand* out) {
    // Bools, floats and strings are refused: only int32, int64 and double operands divide.
    if (!IsNumber(l.eff) || !IsNumber(r.eff)) {
        VMError(frame, "DoRem :: Execution Error");
        return false;
    }
    // The divisor after its truncation: an int32 left takes a double divisor to 32 bits.
    int64_t d = (l.eff == E_I && r.eff == E_D) ? Number_TruncInt32(r.d) : AsInt64(r);
    // A double divisor under 1 in magnitude reports, and so does NaN, because the comparison
    // fails. Any integer divisor of 0 also reports. For example, 0.5 and NaN both divide by zero.
    if ((r.eff == E_D && !(std::fabs(r.d) >= 1.0)) || d == 0) {
        VMError(frame, "DoRem :: Divide by zero");
        return false;
    }
    // An int32 left with an int32 or double divisor divides in 32 bits. For example, 7 rem 2.9
    // gives 7 / 2 = 3, returned as 3.0 because the divisor was a double.
    if (l.eff == E_I && r.eff != E_L) {
        // The divisor is cut to int32 and the quotient passes through Int32Result, so -2147483648
        // rem -1 gives -2147483648.
        int64_t q = Int32Result(Quotient64(static_cast<int32_t>(l.i), static_cast<int32_t>(d))).i;
        *out = r.eff == E_I ? Int32Result(q) : DoubleResult(static_cast<double>(q));
        return true;
    }
    int64_t q = Quotient64(AsInt64(l), d);
    // Examples: 7.9 rem int32 2 gives 3.0, int64 8 rem int32 3 gives int64 2, and double 9.5 rem
    // int64 2 gives int64 4.
    bool isDouble = (l.eff == E_D && r.eff != E_L) || (l.eff == E_L && r.eff == E_D);
    *out = isDouble ? DoubleResult(static_cast<double>(q)) : Int64Result(q);
    return true;
}

// rem's placement by the whole type byte: 8 bytes, 4 bytes, a value, or nothing.
int RemPlacement(uint32_t typeByte) {
    // The size is chosen by the whole type byte. Any byte not listed gives 0, and DoRem then
    // pushes nothing.
    switch (typeByte) {
    case 0x00: case 0x02: case 0x03: case 0x20: case 0x23: case 0x30: case 0x32: case 0x33: return 8;
    case 0x22: return 4;
    case 0x05: case 0x25: case 0x35: case 0x50: case 0x52: case 0x53: case 0x55: return 16;
    default: return 0;
    }
}
}  // namespace

int VM_RemPlacement(uint32_t typeByte) { return RemPlacement(typeByte); }

// push.i followed by add, sub, mul or mod of a number value and that int32 (".i.v", typed mode):
// both run here, the result replacing the value in place. Anything else (a patched break, another
// kind of value, a small divisor) runs the push alone and leaves the operator to its own handler.
VM_HANDLER(DoPushIArithmetic) {
    // The following instruction word is read through operand.
    uint32_t next = VM_Load<uint32_t>(operand);
    // The fusion applies only when the next word qualifies, the stack holds at least 16 bytes, and
    // the top value's masked kind is real.
    if (VM_FusesWithPushI(next) && frame->stackBase - sp >= 16 &&
        (VM_Load<uint32_t>(sp + 12) & KIND_MASK) == VALUE_REAL) {
        // The right operand is the push's own int32, taken as a double.
        double l = VM_Load<double>(sp), r = VM_Value(word), out;
        switch (VM_Slot(next)) {
        case 8: out = l * r; break;
        case 12: out = l + r; break;
        case 13: out = l - r; break;
        default:
            // With a zero divisor only the push runs, so the mod handler that follows reports the
            // division by zero.
            if (r == 0) return DoPushI(word, sp, operand, frame);
            out = VM_Remainder(l, r);
            break;
        }
        VM_Store(sp, RValue_MakeReal(out));
        // The program counter and nextIndex move past the fused operator so it does not run again.
        frame->pc += 4;
        ++frame->nextIndex;
        return sp;
    }
    return DoPushI(word, sp, operand, frame);
}

VM_HANDLER(DoAdd) { (void)operand; return Arithmetic<Bin::Add>(word, sp, frame); }
VM_HANDLER(DoSub) { (void)operand; return Arithmetic<Bin::Sub>(word, sp, frame); }
VM_HANDLER(DoMul) { (void)operand; return Arithmetic<Bin::Mul>(word, sp, frame); }
VM_HANDLER(DoMod) { (void)operand; return Arithmetic<Bin::Mod>(word, sp, frame); }
VM_HANDLER(DoDiv) {
    (void)operand;
    // Only mode 1 takes the script path; division has no numeric mode and no fast path.
    if (VM_Mode(word) == 1) return Script<Bin::Div>(word, sp, frame, false);
    return Binary<Bin::Div>(word, sp, frame);
}
VM_HANDLER(DoAnd) { (void)operand; return Bitwise<Bin::And>(word, sp, frame); }
VM_HANDLER(DoOr) { (void)operand; return Bitwise<Bin::Or>(word, sp, frame); }
VM_HANDLER(DoXor) { (void)operand; return Bitwise<Bin::Xor>(word, sp, frame); }
VM_HANDLER(DoShl) { (void)operand; return Bitwise<Bin::Shl>(word, sp, frame); }
VM_HANDLER(DoShr) { (void)operand; return Bitwise<Bin::Shr>(word, sp, frame); }

VM_HANDLER(DoRem) {
    (void)operand;
    uint32_t right = VM_Type1(word), left = VM_Type2(word);
    int rs = VM_ItemSize(right), ls = VM_ItemSize(left);
    if (!VM_CanPop(sp, frame, static_cast<size_t>(rs + ls))) return sp;
    Operand r, l, out;
    // Both operands are resolved with kRem's texts, so strings and other kinds are refused before
    // any computation.
    if (!Resolve(sp, right, true, kRem, frame, &r) || !Resolve(sp + rs, left, false, kRem, frame, &l)) return sp;
    if (!RemCompute(l, r, frame, &out)) return sp;
    // The operands are popped only after RemCompute succeeds; on a report the stack is left as it
    // was.
    sp += rs + ls;
    int size = RemPlacement(VM_TypeByte(word));
    // When the type byte gives no placement, the result is dropped and the operands stay popped.
    if (size == 0) return sp;
    if (!(sp = VM_Room(sp, frame, static_cast<size_t>(size)))) return frame->stackBase;
    sp -= size;
    // The value's kind follows the result: int32 gives an int32 value, int64 an int64 value, and
    // anything else a real.
    if (size == 16) {
        VM_Store(sp, out.eff == E_I ? RValue_MakeInt32(static_cast<int32_t>(out.i))
                     : out.eff == E_L ? RValue_MakeInt64(out.i)
                                      : RValue_MakeReal(out.d));
    } else if (size == 4) {
        // Four bytes hold the result as an int32.
        VM_Store(sp, static_cast<int32_t>(out.i));
    } else if (out.eff == E_D) {
        // A double result takes 8 bytes as a double; any other 8-byte result is stored as its
        // int64 below.
        VM_Store(sp, out.d);
    } else {
        VM_Store(sp, out.i);
    }
    return sp;
}

// neg: typed in place (the declared type and a value's kind stay; types 7 and above unchanged);
// mode 1 negates a script value, mode 2 only converts it to a number.
VM_HANDLER(DoNeg) {
    (void)operand;
    uint32_t type = VM_Type1(word);
    int size = VM_ItemSize(type);
    uint32_t mode = VM_Mode(word);
    if (mode == 1 || mode == 2) {
        if (!VM_CanPop(sp, frame, static_cast<size_t>(size))) return sp;
        RValue v, n;
        sp = VM_PopScriptValue(&v, type, sp);
        // The same value is passed on both sides with a null right text, so only one check runs.
        bool ok = !VM_ScriptUnset(&v, &v, mode == 1 ? "could not find lhs variable in unary-"
                                                    : "could not find lhs variable in unary - #2", nullptr);
        ok = ok && VM_ScriptConverted(VM_ScriptNumber(F_JS_ToNumber, &n, &v), "Unary - could not convert expr to a number");
        RValue_Free(&v);
        if (!ok) return sp;
        // Mode 2 leaves the converted number as it is, so "5" gives 5.
        if (mode == 1) {
            // The sign bit flipped; every NaN becomes the one whose bits are all set but the sign.
            uint64_t bits;
            std::memcpy(&bits, &n.val, sizeof bits);
            // Examples: 3 gives -3, and 0 gives -0.0.
            bits = std::isnan(n.val) ? 0x7FFFFFFFFFFFFFFFull : bits ^ (1ull << 63);
            std::memcpy(&n.val, &bits, sizeof bits);
        }
        uint8_t* top = VM_PushValue(sp, frame, n);
        return top ? top : frame->stackBase;
    }
    // A type whose item size is 0 is left untouched.
    if (size == 0 || !VM_CanPop(sp, frame, static_cast<size_t>(size))) return sp;
    Operand o;
    // Resolve with kNeg refuses strings, arrays, pointers, undefined and malformed kinds before
    // anything changes.
    if (!Resolve(sp, type, true, kNeg, frame, &o)) return sp;
    switch (o.eff) {
    // For a ".v" of real or bool kind, the sign bit in its first 8 bytes flips and its kind word
    // stays.
    case E_D: VM_Store(sp, VM_Load<uint64_t>(sp) ^ (1ull << 63)); break;   // a NaN keeps its payload
    case E_F: VM_Store(sp, VM_Load<uint32_t>(sp) ^ (1u << 31)); break;
    // Negation wraps, so the int64 minimum stays itself.
    case E_L: VM_Store(sp, static_cast<int64_t>(0 - static_cast<uint64_t>(o.i))); break;
    // Covers int32 and bool. The minimum wraps to itself, and a bool 1 becomes -1.
    default: VM_Store(sp, static_cast<int32_t>(0u - static_cast<uint32_t>(o.i))); break;
    }
    return sp;
}

// not: mode 1 logical and mode 2 bitwise by the script-object rules; every other mode typed, in place.
VM_HANDLER(DoNot) {
    (void)operand;
    uint32_t mode = VM_Mode(word);
    uint32_t type = VM_Type1(word);
    int size = VM_ItemSize(type);
    if (mode == 1 || mode == 2) {
        if (!VM_CanPop(sp, frame, static_cast<size_t>(size))) return sp;
        RValue v, n;
        sp = VM_PopScriptValue(&v, type, sp);
        uint8_t* top = sp;
        if (mode == 1) {
            // Logical not pushes a 4-byte bool of the negated truthiness.
            if (!VM_ScriptUnset(&v, &v, "could not find lhs variable in logical not", nullptr))
                top = VM_PushBool(sp, frame, !JS_ToBoolean(&v));
        } else if (!VM_ScriptUnset(&v, &v, "could not find lhs variable in binary not", nullptr) &&
                   VM_ScriptConverted(VM_ScriptNumber(F_JS_ToInt32, &n, &v), "Unary ~ could not convert expr to a number")) {
            // Bitwise not works on the ToInt32 result, so 5 gives -6 as a real value.
            top = VM_PushValue(sp, frame, RValue_MakeReal(~static_cast<int32_t>(n.val)));
        }
        // The popped value is freed on every path. On a thrown error, top is still sp; on a failed
        // push it is null and becomes stackBase.
        RValue_Free(&v);
        return top ? top : frame->stackBase;
    }
    if (size == 0 || !VM_CanPop(sp, frame, static_cast<size_t>(size))) return sp;
    if (type == VM_TYPE_V) {
        // The whole kind word: flag bits make it malformed.
        uint32_t kind = VM_Load<uint32_t>(sp + 12);
        if (kind == VALUE_ARRAY) { VMError(frame, "DoNot :: illegal array use"); return sp; }
        if (kind != VALUE_REAL && kind != VALUE_BOOL && kind != VALUE_INT32 && kind != VALUE_INT64 &&
            kind != VALUE_STRING) {
            VMError(frame, "DoNot :: Malformed variable");
            return sp;
        }
    }
    Operand o;
    if (!Resolve(sp, type, true, kNot, frame, &o)) return sp;
    switch (o.eff) {
    // The double is truncated before the complement. For example, 2.7 becomes 2, then ~2 = -3,
    // stored as -3.0.
    case E_D: VM_Store(sp, static_cast<double>(~Number_TruncInt64(o.d))); break;
    // A float 1.5 becomes 1, then -2, stored as -2.0f.
    case E_F: VM_Store(sp, static_cast<float>(~Number_TruncInt32(o.d))); break;
    case E_I: VM_Store(sp, ~static_cast<int32_t>(o.i)); break;
    case E_L: VM_Store(sp, ~o.i); break;
    // A bool is negated logically: 0 gives 1, and any nonzero value gives 0.
    case E_B: VM_Store(sp, static_cast<int32_t>(o.i == 0 ? 1 : 0)); break;
    default: break;
    }
    return sp;
}
