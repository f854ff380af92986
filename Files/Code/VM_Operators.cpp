// The interpreter's arithmetic, bitwise and conversion operators. Each reads its right operand
// (first type) at the top and its left operand (second type) under it.
#include "Code/VM_Operators.h"

#include <cmath>
#include <cstring>

#include "Runner/Runner_Error.h"

bool VM_ReadNumber(const uint8_t* p, uint32_t type, VMNumber* out) {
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

uint32_t VM_NumberResultType(uint32_t right, uint32_t left) {
    if (right == VM_TYPE_V || left == VM_TYPE_V) return VM_TYPE_V;
    if (right == VM_TYPE_D || left == VM_TYPE_D || right == VM_TYPE_F || left == VM_TYPE_F) return VM_TYPE_D;
    if (right == VM_TYPE_L || left == VM_TYPE_L) return VM_TYPE_L;
    return VM_TYPE_I;
}

uint8_t* VM_PushNumber(uint8_t* sp, VMFrame* frame, size_t popBytes, uint32_t type, const VMNumber& n) {
    sp += popBytes;
    int size = VM_TypedItemSize(type);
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

uint8_t* Arithmetic(Op op, uint32_t word, uint8_t* sp, VMFrame* frame) {
    uint32_t right = VM_Type1(word), left = VM_Type2(word);
    int rs = VM_TypedItemSize(right), ls = VM_TypedItemSize(left);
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
        else out.d = std::fmod(l.d, r.d);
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

VM_HANDLER(DoAdd) { (void)operand; return Arithmetic(Op::Add, word, sp, frame); }
VM_HANDLER(DoSub) { (void)operand; return Arithmetic(Op::Sub, word, sp, frame); }
VM_HANDLER(DoMul) { (void)operand; return Arithmetic(Op::Mul, word, sp, frame); }
VM_HANDLER(DoMod) { (void)operand; return Arithmetic(Op::Mod, word, sp, frame); }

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
    int fs = VM_TypedItemSize(from);
    if (fs == 0 || VM_TypedItemSize(to) == 0 || to == VM_TYPE_S || from == VM_TYPE_S) return Pending("DoConv", frame, sp);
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
