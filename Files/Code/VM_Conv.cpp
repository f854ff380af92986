// The interpreter's conversion (conv.source.destination). Modes 0, 4, 8 and 12 convert by the
// declared types; odd modes take a script value to a bool and 2, 6, 10 and 14 to a number.
#include <cstring>

#include "Code/Code_Array.h"
#include "Code/Code_Number.h"
#include "Code/VM_Operators.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Number.h"

namespace {
enum Src : uint8_t { S_D, S_F, S_I, S_L, S_B, S_S };

struct Source {
    Src src;
    double d;      // S_D, S_F
    int64_t i;     // S_I, S_L, S_B
    RefString* s;  // S_S: the record (null: the empty text)
};

// The effective source; false after a report. `unset` is set for the unset marker, whose operand
// stays on the stack.
bool ReadSource(const uint8_t* p, uint32_t type, VMFrame* frame, Source* out) {
    *out = Source{};
    switch (type) {
    case VM_TYPE_D: out->src = S_D; out->d = VM_Load<double>(p); return true;
    case VM_TYPE_F: out->src = S_F; out->d = VM_Load<float>(p); return true;
    case VM_TYPE_I: out->src = S_I; out->i = VM_Load<int32_t>(p); return true;
    case VM_TYPE_L: out->src = S_L; out->i = VM_Load<int64_t>(p); return true;
    case VM_TYPE_B: out->src = S_B; out->i = VM_Load<int32_t>(p) != 0; return true;
    case VM_TYPE_S: out->src = S_S; out->s = VMString_Get(VM_Load<uint32_t>(p)); return true;
    case VM_TYPE_V: {
        RValue v;
        std::memcpy(&v, p, 16);
        switch (v.kind) {
        case VALUE_REAL:
        case VALUE_BOOL: out->src = S_D; out->d = v.val; return true;
        case VALUE_STRING: out->src = S_S; out->s = v.pRefString; return true;
        case VALUE_INT32: out->src = S_I; out->i = v.v32; return true;
        case VALUE_INT64: out->src = S_L; out->i = v.v64; return true;
        case VALUE_UNDEFINED:
        case VALUE_NULL: out->src = S_B; out->i = v.v32 != 0; return true;   // the payload's first word
        case VALUE_ARRAY: VMError(frame, "DoConv :1: illegal array use"); return false;
        case VALUE_PTR: VMError(frame, "DoConv :1: illegal pointer use"); return false;
        case VALUE_UNSET: VMError(frame, "DoConv :1: Could not find variable"); return false;
        default: VMError(frame, "DoConv :1: Malformed variable"); return false;
        }
    }
    default: VMError(frame, "DoConv :: Execution Error"); return false;
    }
}

const char* TextOf(const RefString* s) { return s && s->m_Thing ? s->m_Thing : ""; }

// A text result: a new record, or the source's own when it is a string.
RefString* TextResult(const Source& s) {
    char buf[64];
    switch (s.src) {
    case S_D:
    case S_F: Number_FormatG(buf, sizeof buf, s.d); break;
    case S_I:
    case S_L: Number_FormatInt64(buf, sizeof buf, s.i); break;
    case S_B: std::strcpy(buf, s.i ? "true" : "false"); break;
    case S_S: return s.s;
    }
    return RefString_New(buf);
}

// Writes the converted source as `to` at p (its room made); the source's string reference is passed
// on into a string destination and released otherwise.
void Write(uint8_t* p, uint32_t to, const Source& s) {
    double d = 0.0;     // the source as a number, for the number destinations
    int64_t i = 0;
    switch (s.src) {
    case S_D: d = s.d; break;
    case S_F: d = s.d; break;
    case S_I:
    case S_L:
    case S_B: i = s.i; d = static_cast<double>(s.i); break;
    case S_S: break;
    }
    bool isInt = s.src == S_I || s.src == S_L || s.src == S_B;
    const char* text = s.src == S_S ? TextOf(s.s) : nullptr;
    switch (to) {
    case VM_TYPE_D:
        if (text) d = Number_ParseReal(text);
        else if (s.src == S_F) d = Number_TruncInt32(s.d);
        VM_Store(p, d);
        break;
    case VM_TYPE_F: VM_Store(p, static_cast<float>(text ? Number_ParseReal(text) : d)); break;
    case VM_TYPE_I:
        VM_Store(p, text ? Number_ParseInt32(text, 10) : isInt ? static_cast<int32_t>(static_cast<uint32_t>(i)) : Number_TruncInt32(d));
        break;
    case VM_TYPE_L:
        // Text reads as a 32-bit integer, sign-extended.
        VM_Store(p, text ? static_cast<int64_t>(Number_ParseInt32(text, 10)) : isInt ? i : Number_TruncInt64(d));
        break;
    case VM_TYPE_B: {
        bool b = text ? std::strcmp(text, "true") == 0 : isInt ? i > 0 : d > 0.5;
        VM_Store<int32_t>(p, b ? 1 : 0);
        break;
    }
    case VM_TYPE_V: {
        RValue v;
        switch (s.src) {
        case S_L: v = RValue_MakeInt64(s.i); break;
        case S_B: v = RValue_MakeBool(s.i != 0); break;
        case S_S:
            v.v64 = 0;
            v.pRefString = s.s;
            v.flags = 0;
            v.kind = VALUE_STRING;
            break;
        default: v = RValue_MakeReal(d); break;
        }
        VM_Store(p, v);
        return;
    }
    default: VM_Store<uint32_t>(p, VMString_Add(TextResult(s))); return;   // VM_TYPE_S
    }
    if (s.s) RefString_Release(s.s);
}

bool IsTypedDestination(uint32_t to) { return to <= VM_TYPE_S; }

// Script modes: to a bool (odd modes) or to a number.
uint8_t* ScriptConv(uint32_t word, uint8_t* sp, VMFrame* frame) {
    uint32_t from = VM_Type1(word);
    if (!VM_CanPop(sp, frame, static_cast<size_t>(VM_ItemSize(from)))) return sp;
    RValue v, n;
    sp = VM_PopScriptValue(&v, from, sp);
    uint8_t* top = sp;
    if (!VM_ScriptUnset(&v, &v, "could not find lhs variable on conv", nullptr)) {
        if (VM_Mode(word) & 1) top = VM_PushBool(sp, frame, JS_ToBoolean(&v));
        else if (VM_ScriptConverted(VM_ScriptNumber(F_JS_ToNumber, &n, &v), "DoConv - could not convert expr to a number"))
            top = VM_PushValue(sp, frame, n);
    }
    RValue_Free(&v);
    return top ? top : frame->stackBase;
}
}  // namespace

VM_HANDLER(DoConv) {
    (void)operand;
    uint32_t mode = VM_Mode(word);
    if ((mode & 3) != 0) return ScriptConv(word, sp, frame);
    uint32_t from = VM_Type1(word), to = VM_Type2(word);
    int fs = VM_ItemSize(from);
    if (!VM_CanPop(sp, frame, static_cast<size_t>(fs))) return sp;
    Source s;
    if (!ReadSource(sp, from, frame, &s)) return sp;
    if (!IsTypedDestination(to)) {
        VMError(frame, "DoConv :: Execution Error");
        return sp;
    }
    // A ".v" source's string reference passes on with it; a ".s" handle hands its record over.
    if (from == VM_TYPE_S) VMString_Take(VM_Load<uint32_t>(sp));
    int ts = VM_ItemSize(to);
    sp += fs;
    if (!(sp = VM_Room(sp, frame, static_cast<size_t>(ts)))) {
        RefString_SafeRelease(s.s);
        return frame->stackBase;
    }
    sp -= ts;
    Write(sp, to, s);
    return sp;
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
