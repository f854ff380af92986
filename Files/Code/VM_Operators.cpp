// The interpreter's arithmetic, bitwise and conversion operators. Each reads its right operand
// (first type) at the top and its left operand (second type) under it.
#include "Code/VM_Operators.h"

#include <cmath>
#include <cstring>

#include "Code/Code_Number.h"
#include "Runner/Runner_Error.h"

void VM_ReleaseOperand(uint8_t* p, uint32_t type) {
    if (type == VM_TYPE_V) VM_ReleaseValueAt(p);
    else if (type == VM_TYPE_S) VMString_Release(VM_Load<uint32_t>(p));
}

namespace {
enum class Op { Add, Sub, Mul, Mod };

const char* OpName(Op op) {
    switch (op) {
    case Op::Add: return "DoAdd";
    case Op::Sub: return "DoSub";
    case Op::Mul: return "DoMul";
    default: return "DoMod";
    }
}

// Remainder of whole numbers through integers, exact and far cheaper than fmod.
double Remainder(double l, double r) {
    if (std::fabs(l) < 9.0e15 && std::fabs(r) < 9.0e15 && l == std::trunc(l) && r == std::trunc(r)) {
        double out = static_cast<double>(static_cast<int64_t>(l) % static_cast<int64_t>(r));
        return out == 0 && std::signbit(l) ? -0.0 : out;
    }
    return std::fmod(l, r);
}

template <Op op>
uint8_t* Arithmetic(uint32_t word, uint8_t* sp, VMFrame* frame) {
    double ld, rd;
    int size;
    if (VM_ReadRealPair(sp, word, frame, &ld, &rd, &size) && (op != Op::Mod || rd != 0.0)) {
        double out = op == Op::Add ? ld + rd : op == Op::Sub ? ld - rd : op == Op::Mul ? ld * rd : Remainder(ld, rd);
        VM_Store(sp + size, RValue_MakeReal(out));
        return sp + size;
    }
    uint32_t right = VM_Type1(word), left = VM_Type2(word);
    int rs = VM_ItemSize(right), ls = VM_ItemSize(left);
    if (rs == 0 || ls == 0 || !VM_CanPop(sp, frame, static_cast<size_t>(rs + ls))) {
        if (rs == 0 || ls == 0) VMError(frame, "%s :: Execution Engine type error", OpName(op));
        return sp;
    }
    VMNumber r, l;
    if (!VM_ReadNumber(sp, right, &r) || !VM_ReadNumber(sp + rs, left, &l)) {
        VMError(frame, "%s :: Execution Engine type error", OpName(op));
        return sp;
    }
    VMNumber out{};
    bool ints = r.isInt && l.isInt;
    out.isInt = ints;
    out.isInt64 = ints && (r.isInt64 || l.isInt64);
    switch (op) {
    case Op::Add:
        if (ints) out.i = static_cast<int64_t>(static_cast<uint64_t>(l.i) + static_cast<uint64_t>(r.i));
        else out.d = l.d + r.d;
        break;
    case Op::Sub:
        if (ints) out.i = static_cast<int64_t>(static_cast<uint64_t>(l.i) - static_cast<uint64_t>(r.i));
        else out.d = l.d - r.d;
        break;
    case Op::Mul:
        if (ints) out.i = static_cast<int64_t>(static_cast<uint64_t>(l.i) * static_cast<uint64_t>(r.i));
        else out.d = l.d * r.d;
        break;
    case Op::Mod:
        if (ints ? r.i == 0 : r.d == 0.0) {
            VMError(frame, "DoMod :: Divide by zero");
            return sp;
        }
        if (ints) out.i = (r.i == -1) ? 0 : l.i % r.i;
        else out.d = Remainder(l.d, r.d);
        break;
    }
    // A value result of two non-64-bit integers is a number, as every 32-bit result is.
    uint32_t type = VM_NumberResultType(right, left);
    if (type == VM_TYPE_V && ints && !out.isInt64) {
        out.d = static_cast<double>(out.i);
        out.isInt = false;
    }
    uint8_t* top = VM_PushNumber(sp, frame, static_cast<size_t>(rs + ls), type, out);
    return top ? top : frame->stackBase;
}

uint8_t* Pending(const char* name, VMFrame* frame, uint8_t* sp) {
    VMError(frame, "%s :: Execution Engine type error", name);
    return sp;
}

// Effective operand types of the typed operators.
enum Eff : uint8_t { E_D, E_I, E_L, E_B, E_F, E_S };

struct Operand {
    Eff eff;
    double d;
    int64_t i;
};

// The texts of one operator: its name, each side's prefix for a variable of the wrong kind, and the
// prefix of a refused string by side and by whether it was a variable or a declared string.
struct Texts {
    const char* name;
    const char* right;
    const char* left;
    const char* stringVarRight;
    const char* stringVarLeft;
    const char* stringRight;
    const char* stringLeft;
};

constexpr Texts kDiv{"DoDiv", "DoDiv :1:", "DoDiv :2:", "DoDiv :1:", "DoDiv ::", "DoDiv ::", "DoDiv ::"};
constexpr Texts kRem{"DoRem", "DoRem :1:", "DoRem :2:", "DoRem ::", "DoRem ::", "DoRem ::", "DoRem ::"};
constexpr Texts kAnd{"DoAnd", "DoAnd :1:", "DoAnd :2:", "DoAnd :1:", "DoAnd :2:", "DoAnd ::", "DoAnd ::"};
constexpr Texts kOr{"DoOr", "DoOr :1:", "DoOr :2:", "DoOr :1:", "DoOr :2:", "DoOr ::", "DoOr :2:"};
constexpr Texts kXor{"DoXor", "DoXor :1:", "DoXor :2:", "DoXor :1:", "DoXor :2:", "DoXor :1:", "DoXor :2:"};
constexpr Texts kShl{"DoShl", "DoShl ::", "DoShl :2:", "DoShl ::", "DoShl :2:", "DoShl ::", "DoShl :2:"};
constexpr Texts kShr{"DoShr", "DoShr :1:", "DoShr :2:", "DoShr :1:", "DoShr :2:", "DoShr :1:", "DoShr :2:"};
constexpr Texts kNeg{"DoNeg", "DoNeg :1:", "DoNeg :1:", "DoNeg :1:", "DoNeg :1:", "DoNeg ::", "DoNeg ::"};
constexpr Texts kNot{"DoNot", "DoNot ::", "DoNot ::", "DoNot ::", "DoNot ::", "DoNot ::", "DoNot ::"};

constexpr const char* kStringPhrase = "Execution Engine - Cannot operate on string type";

// Reads the item of declared `type` at p; reports with the side's texts and answers false when its
// kind has no effective type or strings are refused. The ".v" kind is compared as the whole word.
bool Resolve(const uint8_t* p, uint32_t type, bool rightSide, const Texts& t, VMFrame* frame, Operand* out) {
    *out = Operand{};
    const char* prefix = rightSide ? t.right : t.left;
    switch (type) {
    case VM_TYPE_D: out->eff = E_D; out->d = VM_Load<double>(p); return true;
    case VM_TYPE_F: out->eff = E_F; out->d = VM_Load<float>(p); return true;
    case VM_TYPE_I: out->eff = E_I; out->i = VM_Load<int32_t>(p); out->d = static_cast<double>(out->i); return true;
    case VM_TYPE_B: out->eff = E_B; out->i = VM_Load<int32_t>(p); out->d = static_cast<double>(out->i); return true;
    case VM_TYPE_L: out->eff = E_L; out->i = VM_Load<int64_t>(p); out->d = static_cast<double>(out->i); return true;
    case VM_TYPE_S: VMError(frame, "%s %s", rightSide ? t.stringRight : t.stringLeft, kStringPhrase); return false;
    case VM_TYPE_V: {
        RValue v;
        std::memcpy(&v, p, 16);
        switch (v.kind) {
        case VALUE_REAL:
        case VALUE_BOOL: out->eff = E_D; out->d = v.val; return true;
        case VALUE_INT32: out->eff = E_I; out->i = v.v32; out->d = static_cast<double>(out->i); return true;
        case VALUE_INT64: out->eff = E_L; out->i = v.v64; out->d = static_cast<double>(out->i); return true;
        case VALUE_STRING:
            VMError(frame, "%s %s", rightSide ? t.stringVarRight : t.stringVarLeft, kStringPhrase);
            return false;
        case VALUE_ARRAY: VMError(frame, "%s illegal array use", prefix); return false;
        case VALUE_PTR: VMError(frame, "%s illegal pointer use", prefix); return false;
        case VALUE_UNDEFINED: VMError(frame, "%s undefined value", prefix); return false;
        default: VMError(frame, "%s Malformed variable", prefix); return false;
        }
    }
    default: VMError(frame, "%s :: Execution Error", t.name); return false;
    }
}

int64_t AsInt64(const Operand& o) { return o.eff == E_D ? Number_TruncInt64(o.d) : o.i; }

// Replaces the two operands (popBytes) with the result: a value when either declared type is ".v"
// (kind number, int32 or int64 by the result), else an item of the result's own type.
uint8_t* PushResult(uint8_t* sp, VMFrame* frame, size_t popBytes, bool asValue, const Operand& r) {
    sp += popBytes;
    int size = asValue ? 16 : (r.eff == E_I || r.eff == E_B) ? 4 : 8;
    if (!(sp = VM_Room(sp, frame, static_cast<size_t>(size)))) return frame->stackBase;
    sp -= size;
    if (asValue) {
        VM_Store(sp, r.eff == E_I ? RValue_MakeInt32(static_cast<int32_t>(r.i))
                     : r.eff == E_L ? RValue_MakeInt64(r.i)
                                    : RValue_MakeReal(r.eff == E_B ? static_cast<double>(r.i) : r.d));
    } else if (size == 4) {
        VM_Store(sp, static_cast<int32_t>(r.i));
    } else if (r.eff == E_L) {
        VM_Store(sp, r.i);
    } else {
        VM_Store(sp, r.d);
    }
    return sp;
}

bool IsNumber(Eff e) { return e == E_D || e == E_I || e == E_L; }
Operand Int32Result(int64_t v) { return Operand{E_I, 0.0, static_cast<int32_t>(static_cast<uint32_t>(v))}; }
Operand Int64Result(int64_t v) { return Operand{E_L, 0.0, v}; }
Operand DoubleResult(double d) { return Operand{E_D, d, 0}; }
// The truncating quotient; a divisor of -1 negates with wrap, so the minimum stays (no trap).
int64_t Quotient64(int64_t a, int64_t b) { return b == -1 ? static_cast<int64_t>(0 - static_cast<uint64_t>(a)) : a / b; }

enum class Bin { Div, And, Or, Xor, Shl, Shr };

const Texts& TextsOf(Bin op) {
    switch (op) {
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
    unsigned n = static_cast<unsigned>(count & 0xFF);
    if (left) return n >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(v) << n);
    if (n >= 64) return v < 0 ? -1 : 0;
    return v >> n;
}

// Computes the pair; false after a report.
bool Compute(Bin op, const Operand& l, const Operand& r, VMFrame* frame, Operand* out) {
    switch (op) {
    case Bin::Div:
        if (!IsNumber(l.eff) || !IsNumber(r.eff)) break;
        if (l.eff == E_D || r.eff == E_D) { *out = DoubleResult(l.d / r.d); return true; }
        if (r.i == 0) { VMError(frame, "DoDiv :: Divide by zero"); return false; }
        if (l.eff == E_I && r.eff == E_I) *out = Int32Result(Quotient64(static_cast<int32_t>(l.i), r.i));
        else *out = Int64Result(Quotient64(l.i, r.i));
        return true;
    case Bin::And:
    case Bin::Or:
    case Bin::Xor: {
        auto combine = [op](int64_t a, int64_t b) { return op == Bin::And ? (a & b) : op == Bin::Or ? (a | b) : (a ^ b); };
        if (l.eff == E_B && r.eff == E_B) {
            *out = Operand{E_B, 0.0, combine(l.i != 0, r.i != 0)};
            return true;
        }
        bool boolWithDouble = op != Bin::Xor && ((l.eff == E_B && r.eff == E_D) || (l.eff == E_D && r.eff == E_B));
        if (!boolWithDouble && (!IsNumber(l.eff) || !IsNumber(r.eff))) break;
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
        if (l.eff == E_I && (r.eff == E_I || r.eff == E_D)) {
            unsigned n = static_cast<unsigned>(count) & 31u;   // modulo 32
            auto v = static_cast<int32_t>(l.i);
            int32_t s = left ? static_cast<int32_t>(static_cast<uint32_t>(v) << n) : (v >> n);
            if (r.eff == E_I) *out = Int32Result(s);
            else *out = DoubleResult(left ? static_cast<double>(s) : static_cast<double>(static_cast<uint32_t>(s)));
            return true;
        }
        int64_t s = Shift64(AsInt64(l), count, left);
        if (l.eff == E_D || r.eff == E_D)
            *out = DoubleResult(left ? static_cast<double>(s) : static_cast<double>(static_cast<uint64_t>(s)));
        else *out = Int64Result(s);
        return true;
    }
    }
    VMError(frame, "%s :: Execution Error", TextsOf(op).name);
    return false;
}

template <Bin op>
uint8_t* Binary(uint32_t word, uint8_t* sp, VMFrame* frame) {
    uint32_t right = VM_Type1(word), left = VM_Type2(word);
    int rs = VM_ItemSize(right), ls = VM_ItemSize(left);
    if (!VM_CanPop(sp, frame, static_cast<size_t>(rs + ls))) return sp;
    const Texts& t = TextsOf(op);
    Operand r, l, out;
    if (!Resolve(sp, right, true, t, frame, &r) || !Resolve(sp + rs, left, false, t, frame, &l)) return sp;
    if (!Compute(op, l, r, frame, &out)) return sp;
    return PushResult(sp, frame, static_cast<size_t>(rs + ls), right == VM_TYPE_V || left == VM_TYPE_V, out);
}

// rem: the truncating quotient; a double divisor whose integer part is 0 divides by zero.
bool RemCompute(const Operand& l, const Operand& r, VMFrame* frame, Operand* out) {
    if (!IsNumber(l.eff) || !IsNumber(r.eff)) {
        VMError(frame, "DoRem :: Execution Error");
        return false;
    }
    // The divisor after its truncation: an int32 left takes a double divisor to 32 bits.
    int64_t d = (l.eff == E_I && r.eff == E_D) ? Number_TruncInt32(r.d) : AsInt64(r);
    if ((r.eff == E_D && !(std::fabs(r.d) >= 1.0)) || d == 0) {
        VMError(frame, "DoRem :: Divide by zero");
        return false;
    }
    if (l.eff == E_I && r.eff != E_L) {
        int64_t q = Int32Result(Quotient64(static_cast<int32_t>(l.i), static_cast<int32_t>(d))).i;
        *out = r.eff == E_I ? Int32Result(q) : DoubleResult(static_cast<double>(q));
        return true;
    }
    int64_t q = Quotient64(AsInt64(l), d);
    bool isDouble = (l.eff == E_D && r.eff != E_L) || (l.eff == E_L && r.eff == E_D);
    *out = isDouble ? DoubleResult(static_cast<double>(q)) : Int64Result(q);
    return true;
}
}  // namespace

VM_HANDLER(DoAdd) { (void)operand; return Arithmetic<Op::Add>(word, sp, frame); }
VM_HANDLER(DoSub) { (void)operand; return Arithmetic<Op::Sub>(word, sp, frame); }
VM_HANDLER(DoMul) { (void)operand; return Arithmetic<Op::Mul>(word, sp, frame); }
VM_HANDLER(DoMod) { (void)operand; return Arithmetic<Op::Mod>(word, sp, frame); }
VM_HANDLER(DoDiv) { (void)operand; return Binary<Bin::Div>(word, sp, frame); }
VM_HANDLER(DoAnd) { (void)operand; return Binary<Bin::And>(word, sp, frame); }
VM_HANDLER(DoOr) { (void)operand; return Binary<Bin::Or>(word, sp, frame); }
VM_HANDLER(DoXor) { (void)operand; return Binary<Bin::Xor>(word, sp, frame); }
VM_HANDLER(DoShl) { (void)operand; return Binary<Bin::Shl>(word, sp, frame); }
VM_HANDLER(DoShr) { (void)operand; return Binary<Bin::Shr>(word, sp, frame); }

// rem: a 4-byte int32 for rem.i.i, a value when either declared type is ".v", else an 8-byte item.
VM_HANDLER(DoRem) {
    (void)operand;
    uint32_t right = VM_Type1(word), left = VM_Type2(word);
    int rs = VM_ItemSize(right), ls = VM_ItemSize(left);
    if (!VM_CanPop(sp, frame, static_cast<size_t>(rs + ls))) return sp;
    Operand r, l, out;
    if (!Resolve(sp, right, true, kRem, frame, &r) || !Resolve(sp + rs, left, false, kRem, frame, &l)) return sp;
    if (!RemCompute(l, r, frame, &out)) return sp;
    return PushResult(sp, frame, static_cast<size_t>(rs + ls), right == VM_TYPE_V || left == VM_TYPE_V, out);
}

// neg (typed): in place; the declared type and a value's kind stay; types 7 and above unchanged.
VM_HANDLER(DoNeg) {
    (void)operand;
    uint32_t type = VM_Type1(word);
    int size = VM_ItemSize(type);
    if (size == 0 || !VM_CanPop(sp, frame, static_cast<size_t>(size))) return sp;
    Operand o;
    if (!Resolve(sp, type, true, kNeg, frame, &o)) return sp;
    switch (o.eff) {
    case E_D: VM_Store(sp, VM_Load<uint64_t>(sp) ^ (1ull << 63)); break;   // a NaN keeps its payload
    case E_F: VM_Store(sp, VM_Load<uint32_t>(sp) ^ (1u << 31)); break;
    case E_L: VM_Store(sp, static_cast<int64_t>(0 - static_cast<uint64_t>(o.i))); break;
    default: VM_Store(sp, static_cast<int32_t>(0u - static_cast<uint32_t>(o.i))); break;
    }
    return sp;
}

// not: modes 1 and 2 follow the script-object rules; every other mode is typed, in place.
VM_HANDLER(DoNot) {
    (void)operand;
    uint32_t mode = (word >> 8) & 0xF;
    if (mode == 1 || mode == 2) return Pending("DoNot", frame, sp);
    uint32_t type = VM_Type1(word);
    int size = VM_ItemSize(type);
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
    case E_D: VM_Store(sp, static_cast<double>(~Number_TruncInt64(o.d))); break;
    case E_F: VM_Store(sp, static_cast<float>(~Number_TruncInt32(o.d))); break;
    case E_I: VM_Store(sp, ~static_cast<int32_t>(o.i)); break;
    case E_L: VM_Store(sp, ~o.i); break;
    case E_B: VM_Store(sp, static_cast<int32_t>(o.i == 0 ? 1 : 0)); break;
    default: break;
    }
    return sp;
}

// conv: the number conversions between ".d", ".i", ".l", ".b" and ".v" number values.
VM_HANDLER(DoConv) {
    (void)operand;
    uint32_t from = VM_Type1(word), to = VM_Type2(word);
    int fs = VM_ItemSize(from);
    if (fs == 0 || VM_ItemSize(to) == 0 || to == VM_TYPE_S || from == VM_TYPE_S) return Pending("DoConv", frame, sp);
    if (!VM_CanPop(sp, frame, static_cast<size_t>(fs))) return sp;
    VMNumber n;
    if (!VM_ReadNumber(sp, from, &n)) return Pending("DoConv", frame, sp);
    if (to == VM_TYPE_B) {
        n.i = (n.isInt ? n.i > 0 : n.d > 0.5) ? 1 : 0;
        n.isInt = true;
        n.isInt64 = false;
    }
    if (to == VM_TYPE_V && from != VM_TYPE_V && !n.isInt64) {
        n.d = n.isInt ? static_cast<double>(n.i) : n.d;
        n.isInt = false;
    }
    uint8_t* top = VM_PushNumber(sp, frame, static_cast<size_t>(fs), to, n);
    return top ? top : frame->stackBase;
}

// conv.i.v, mode 0: the stack grows by 12 bytes and the integer becomes a number value.
VM_HANDLER(DoConvIntToValue) {
    (void)word;
    (void)operand;
    if (!VM_CanPop(sp, frame, 4)) return sp;
    int32_t n = VM_Load<int32_t>(sp);
    if (!(sp = VM_Room(sp, frame, 12))) return frame->stackBase;
    sp -= 12;
    VM_Store(sp, RValue_MakeReal(n));
    return sp;
}
