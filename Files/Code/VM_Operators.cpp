// The interpreter's arithmetic, bitwise and conversion operators. Each reads its right operand
// (first type) at the top and its left operand (second type) under it.
#include "Code/VM_Operators.h"

#include <cmath>
#include <cstring>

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
}  // namespace

VM_HANDLER(DoAdd) { (void)operand; return Arithmetic<Op::Add>(word, sp, frame); }
VM_HANDLER(DoSub) { (void)operand; return Arithmetic<Op::Sub>(word, sp, frame); }
VM_HANDLER(DoMul) { (void)operand; return Arithmetic<Op::Mul>(word, sp, frame); }
VM_HANDLER(DoMod) { (void)operand; return Arithmetic<Op::Mod>(word, sp, frame); }

// The remaining operators belong to the operator set and report until they are built.
VM_HANDLER(DoDiv) { (void)word; (void)operand; return Pending("DoDiv", frame, sp); }
VM_HANDLER(DoRem) { (void)word; (void)operand; return Pending("DoRem", frame, sp); }
VM_HANDLER(DoAnd) { (void)word; (void)operand; return Pending("DoAnd", frame, sp); }
VM_HANDLER(DoOr) { (void)word; (void)operand; return Pending("DoOr", frame, sp); }
VM_HANDLER(DoXor) { (void)word; (void)operand; return Pending("DoXor", frame, sp); }
VM_HANDLER(DoNeg) { (void)word; (void)operand; return Pending("DoNeg", frame, sp); }
VM_HANDLER(DoNot) { (void)word; (void)operand; return Pending("DoNot", frame, sp); }
VM_HANDLER(DoShl) { (void)word; (void)operand; return Pending("DoShl", frame, sp); }
VM_HANDLER(DoShr) { (void)word; (void)operand; return Pending("DoShr", frame, sp); }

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
