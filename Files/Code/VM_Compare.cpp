// The interpreter's comparison (set): kinds 1 <, 2 <=, 3 ==, 4 !=, 5 >=, 6 > by the typed rules push
// a ".b"; kinds 7 to 15 follow the script-object rules (relational, in, loose and strict equality).
#include <cmath>
#include <cstring>
#include <optional>

#include "Code/Code_Array.h"
#include "Code/Code_Number.h"
#include "Code/Code_Operators.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_Support.h"
#include "Code/VM_Operators.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Object.h"

namespace {
// The operand classes of the typed comparison. Arrays, pointers and objects count as int32 by
// their full address, so references compare by identity.
enum Cls { C_D, C_I, C_L, C_B, C_S, C_U, C_OTHER };

struct Side {
    Cls cls;
    double d;
    int64_t i;          // C_I, C_L, C_B; C_U: the payload's first word
    const RefString* s; // C_S
};

// The class of the operand; false after the malformed-variable report.
bool Classify(const uint8_t* p, uint32_t type, bool rightSide, VMFrame* frame, Side* out) {
    *out = Side{C_OTHER, 0.0, 0, nullptr};
    switch (type) {
    case VM_TYPE_D: out->cls = C_D; out->d = VM_Load<double>(p); return true;
    case VM_TYPE_I: out->cls = C_I; out->i = VM_Load<int32_t>(p); return true;
    case VM_TYPE_B: out->cls = C_B; out->i = VM_Load<int32_t>(p); return true;
    case VM_TYPE_L: out->cls = C_L; out->i = VM_Load<int64_t>(p); return true;
    case VM_TYPE_S: out->cls = C_S; out->s = VMString_Get(VM_Load<uint32_t>(p)); return true;
    case VM_TYPE_V: {
        RValue v;
        std::memcpy(&v, p, 16);
        switch (RValue_Kind(&v)) {
        case VALUE_REAL:
        case VALUE_BOOL: out->cls = C_D; out->d = v.val; return true;
        case VALUE_STRING: out->cls = C_S; out->s = v.pRefString; return true;
        case VALUE_INT32: out->cls = C_I; out->i = v.v32; return true;
        case VALUE_INT64: out->cls = C_L; out->i = v.v64; return true;
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT:
            out->cls = C_I;
            out->i = static_cast<int64_t>(reinterpret_cast<uintptr_t>(v.ptr));
            return true;
        case VALUE_UNDEFINED: out->cls = C_U; out->i = v.v32; return true;
        default:
            // Compiled code compares without a frame: a malformed value then pairs with nothing.
            if (frame) VMError(frame, rightSide ? "DoSet :1: Malformed variable" : "DoSet :2: Malformed variable");
            return false;
        }
    }
    default: return true;   // float and types 7 and above: a class nothing pairs with
    }
}

// Byte order of two texts; a missing record equals another or the empty text, else is 1.
int CompareTexts(const RefString* l, const RefString* r) {
    const char* lt = l ? l->m_Thing : nullptr;
    const char* rt = r ? r->m_Thing : nullptr;
    if (!lt || !rt) {
        const char* other = lt ? lt : rt;
        return !other || !*other ? 0 : 1;
    }
    int c = std::strcmp(lt, rt);   // compares as unsigned char
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool HasRecord(const RefString* s) { return s && s->m_Thing; }

// The comparison of the typed pair; an unlisted pair is true only for kind 4.
bool Compare(uint32_t mode, const Side& l, const Side& r) {
    bool lInt = l.cls == C_I || l.cls == C_B || l.cls == C_L;
    bool rInt = r.cls == C_I || r.cls == C_B || r.cls == C_L;
    if (lInt && rInt) {
        // int64 with a bool is unlisted; integers are ordered without wrap.
        if ((l.cls == C_L && r.cls == C_B) || (l.cls == C_B && r.cls == C_L)) return mode == 4;
        double sign = l.i < r.i ? -1.0 : l.i > r.i ? 1.0 : 0.0;
        return VM_TestDifference(mode, sign);
    }
    if (l.cls == C_D && r.cls == C_D) return VM_TestDifference(mode, l.d - r.d);
    if (l.cls == C_D || r.cls == C_D) {
        const Side& other = l.cls == C_D ? r : l;
        double ld = l.cls == C_D ? l.d : static_cast<double>(l.i);
        double rd = r.cls == C_D ? r.d : static_cast<double>(r.i);
        if (other.cls == C_B) {
            double diff = ld - rd;
            if (std::isnan(diff)) return false;
            return VM_TestDifference(mode, static_cast<double>(Number_TruncInt32(diff)));
        }
        if (other.cls == C_I || other.cls == C_L) return VM_TestDifference(mode, ld - rd);
        return mode == 4;
    }
    if (l.cls == C_B && r.cls == C_S) return VM_TestDifference(mode, static_cast<double>(l.i - (HasRecord(r.s) ? 1 : 0)));
    if (l.cls == C_S && r.cls == C_B) return VM_TestDifference(mode, static_cast<double>((HasRecord(l.s) ? 1 : 0) - r.i));
    if (l.cls == C_U && r.cls == C_U) return VM_TestDifference(mode, static_cast<double>(l.i - r.i));
    if (l.cls == C_S && r.cls == C_S) {
        int c = CompareTexts(l.s, r.s);
        switch (mode) {
        case 1: return c < 0;
        case 2: return c <= 0;
        case 3: return c == 0;
        case 4: return c != 0;
        case 5: return c >= 0;
        default: return c > 0;
        }
    }
    return mode == 4;
}

}  // namespace

bool RValue_Compare(int kind, const RValue* left, const RValue* right) {
    Side l, r;
    const auto* lp = reinterpret_cast<const uint8_t*>(left);
    const auto* rp = reinterpret_cast<const uint8_t*>(right);
    if (!Classify(lp, VM_TYPE_V, false, nullptr, &l) || !Classify(rp, VM_TYPE_V, true, nullptr, &r)) return kind == 4;
    return Compare(static_cast<uint32_t>(kind), l, r);
}

namespace {
// Kinds 7 to 15; nothing is pushed after a throw.
uint8_t* ScriptSet(uint32_t word, uint8_t* sp, VMFrame* frame) {
    uint32_t right = VM_Type1(word), left = VM_Type2(word), kind = VM_Mode(word);
    if (!VM_CanPop(sp, frame, static_cast<size_t>(VM_ItemSize(right) + VM_ItemSize(left)))) return sp;
    RValue operands[2], result;
    RValue &r = operands[0], &l = operands[1];
    sp = VM_PopScriptValue(&r, right, sp);
    sp = VM_PopScriptValue(&l, left, sp);
    // An object's conversion runs script (valueOf, toString), which may collect: the other operand
    // lies nowhere else now.
    std::optional<HoldValues> held;
    if (RValue_Kind(&l) == VALUE_OBJECT || RValue_Kind(&r) == VALUE_OBJECT) held.emplace(nullptr, operands, 2);
    int push = -1;   // the bool to push, or -1 for none
    if (kind <= 10) {
        if (!VM_ScriptUnset(&l, &r, "could not find lhs variable on assignment", "could not find lhs variable on assignment")) {
            bool swapped = kind == 8 || kind == 9;
            int status = swapped ? JS_RelationalCompare(&result, &r, &l, false) : JS_RelationalCompare(&result, &l, &r, true);
            if (status == 0) {
                bool undefined = RValue_Kind(&result) == VALUE_UNDEFINED;
                bool truth = !undefined && result.val != 0.0;
                push = undefined ? 0 : (kind <= 8 ? truth : !truth);
            }
        }
    } else if (kind == 11) {
        if (!VM_ScriptUnset(&l, &r, "could not find variable before 'in'", "could not find variable after 'in'")) {
            if (RValue_Kind(&r) != VALUE_OBJECT || !r.pObj) {
                JS_ThrowTypeError("right-hand side of in operator must be an object");
            } else {
                RValue name;
                if (VM_ScriptConverted(F_JS_ToString(&name, &l), "could not convert left-hand side of in operator to a string")) {
                    RValue found = RValue_MakeUnset();
                    JS_FindProperty(r.pObj, &found, RValue_GetCString(&name) ? RValue_GetCString(&name) : "");
                    push = RValue_Kind(&found) != VALUE_UNSET;
                    RValue_Free(&name);
                }
            }
        }
    } else {
        bool loose = kind <= 13;
        if (!VM_ScriptUnset(&l, &r, loose ? "could not find variable before comparison" : "could not find variable before '==='/'!=='",
                            loose ? "could not find variable after comparison" : "could not find variable after '==='/'!=='")) {
            bool equal;
            if (loose) {
                if (JS_AbstractEquals(&result, &l, &r) == 0) {
                    equal = result.val != 0.0;
                    push = kind == 12 ? equal : !equal;
                }
            } else {
                equal = JS_StrictEquals(&l, &r);
                push = kind == 14 ? equal : !equal;
            }
        }
    }
    RValue_Free(&l);
    RValue_Free(&r);
    if (push < 0) return sp;
    uint8_t* top = VM_PushBool(sp, frame, push != 0);
    return top ? top : frame->stackBase;
}
}  // namespace

// set of a number pair followed by bt or bf: the comparison and the branch in one dispatch. Any
// other case (a patched break, other kinds, script mode) runs the set alone.
VM_HANDLER(DoSetBranch) {
    uint32_t next = VM_Load<uint32_t>(operand);
    uint32_t mode = VM_Mode(word);
    double ld, rd;
    int size;
    if (mode >= 1 && mode <= 6 && VM_FusesWithSet(next) && VM_ReadRealPair(sp, word, frame, &ld, &rd, &size)) {
        bool truth = VM_TestDifference(mode, ld - rd);
        VM_CountBranch();
        if (truth == ((next >> 24) == VM_OP_BT)) {
            VM_Jump(frame, frame->pc + 4 * VM_BranchOffset(next));
        } else {
            frame->pc += 4;
            ++frame->nextIndex;
        }
        return sp + size + 16;
    }
    return DoSet(word, sp, operand, frame);
}

VM_HANDLER(DoSet) {
    (void)operand;
    uint32_t right = VM_Type1(word), left = VM_Type2(word);
    int rs = VM_ItemSize(right), ls = VM_ItemSize(left);
    uint32_t mode = VM_Mode(word);
    if (mode >= 7) return ScriptSet(word, sp, frame);
    double ld, rd;
    int size;
    if (mode >= 1 && VM_ReadRealPair(sp, word, frame, &ld, &rd, &size)) {
        uint8_t* top = sp + size + 16 - 4;
        VM_Store<int32_t>(top, VM_TestDifference(mode, ld - rd) ? 1 : 0);
        return top;
    }
    if (mode < 1) {
        VMError(frame, "DoSet :: Execution Engine type error");
        return sp;
    }
    if (!VM_CanPop(sp, frame, static_cast<size_t>(rs + ls))) return sp;
    Side r, l;
    if (!Classify(sp, right, true, frame, &r) || !Classify(sp + rs, left, false, frame, &l)) return sp;
    bool result = Compare(mode, l, r);
    VM_ReleaseOperand(sp, right);
    VM_ReleaseOperand(sp + rs, left);
    sp += rs + ls;
    uint8_t* top = VM_PushBool(sp, frame, result);
    return top ? top : frame->stackBase;
}
