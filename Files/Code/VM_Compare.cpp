// The interpreter's comparison (set): mode 1 <, 2 <=, 3 ==, 4 !=, 5 >=, 6 >; pushes a ".b".
#include <cmath>

#include "Code/Code_Number.h"
#include "Code/VM_Operators.h"
#include "Function/Function_Math.h"
#include "Runner/Runner_Error.h"

namespace {
// Tests the difference d against the run-wide epsilon; a NaN difference makes every kind false.
bool TestDifference(uint32_t mode, double d) {
    double e = Math_GetEpsilon();
    switch (mode) {
    case 1: return d < -e;
    case 2: return d <= e;
    case 3: return d >= -e && d <= e;
    case 4: return d < -e || d > e;
    case 5: return d >= -e;
    default: return d > e;
    }
}

// The operand classes of the typed comparison.
enum Cls { C_D, C_I, C_L, C_B, C_OTHER };

struct Side {
    Cls cls;
    double d;
    int64_t i;
};

Side Classify(const uint8_t* p, uint32_t type) {
    switch (type) {
    case VM_TYPE_D: return {C_D, VM_Load<double>(p), 0};
    case VM_TYPE_I: return {C_I, 0.0, VM_Load<int32_t>(p)};
    case VM_TYPE_B: return {C_B, 0.0, VM_Load<int32_t>(p)};
    case VM_TYPE_L: return {C_L, 0.0, VM_Load<int64_t>(p)};
    case VM_TYPE_V: {
        RValue v;
        std::memcpy(&v, p, 16);
        switch (RValue_Kind(&v)) {
        case VALUE_REAL:
        case VALUE_BOOL: return {C_D, v.val, 0};
        case VALUE_INT32: return {C_I, 0.0, v.v32};
        case VALUE_INT64: return {C_L, 0.0, v.v64};
        default: return {C_OTHER, 0.0, 0};
        }
    }
    default: return {C_OTHER, 0.0, 0};
    }
}

// The comparison of the typed pair; an unlisted pair is true only for kind 4.
bool Compare(uint32_t mode, const Side& l, const Side& r) {
    bool lInt = l.cls == C_I || l.cls == C_B || l.cls == C_L;
    bool rInt = r.cls == C_I || r.cls == C_B || r.cls == C_L;
    if (lInt && rInt) {
        // int64 with a bool is unlisted; integers are ordered without wrap.
        if ((l.cls == C_L && r.cls == C_B) || (l.cls == C_B && r.cls == C_L)) return mode == 4;
        double sign = l.i < r.i ? -1.0 : l.i > r.i ? 1.0 : 0.0;
        return TestDifference(mode, sign);
    }
    if (l.cls == C_D && r.cls == C_D) return TestDifference(mode, l.d - r.d);
    if (l.cls == C_D || r.cls == C_D) {
        const Side& other = l.cls == C_D ? r : l;
        double ld = l.cls == C_D ? l.d : static_cast<double>(l.i);
        double rd = r.cls == C_D ? r.d : static_cast<double>(r.i);
        if (other.cls == C_B) {
            double diff = ld - rd;
            if (std::isnan(diff)) return false;
            return TestDifference(mode, static_cast<double>(Number_TruncInt32(diff)));
        }
        if (other.cls == C_I || other.cls == C_L) return TestDifference(mode, ld - rd);
    }
    return mode == 4;
}
}  // namespace

VM_HANDLER(DoSet) {
    (void)operand;
    uint32_t right = VM_Type1(word), left = VM_Type2(word);
    int rs = VM_ItemSize(right), ls = VM_ItemSize(left);
    uint32_t mode = (word >> 8) & 0xF;
    double ld, rd;
    int size;
    if (mode >= 1 && mode <= 6 && VM_ReadRealPair(sp, word, frame, &ld, &rd, &size)) {
        uint8_t* top = sp + size + 16 - 4;
        VM_Store<int32_t>(top, TestDifference(mode, ld - rd) ? 1 : 0);
        return top;
    }
    if (rs == 0 || ls == 0 || mode < 1 || mode > 6) {
        VMError(frame, "DoSet :: Execution Engine type error");
        return sp;
    }
    if (!VM_CanPop(sp, frame, static_cast<size_t>(rs + ls))) return sp;
    bool result = Compare(mode, Classify(sp + rs, left), Classify(sp, right));
    VM_ReleaseOperand(sp, right);
    VM_ReleaseOperand(sp + rs, left);
    VMNumber out{};
    out.isInt = true;
    out.i = result ? 1 : 0;
    uint8_t* top = VM_PushNumber(sp, frame, static_cast<size_t>(rs + ls), VM_TYPE_B, out);
    return top ? top : frame->stackBase;
}
