// The interpreter's core: names and item sizes, string handles, the handler table with its checks,
// the loops, runs, calls and returns, constant and slot pushes, branches, popz, break, dup and the
// rotating pop.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Code/Code_Arguments.h"
#include "Code/Code_Array.h"
#include "Code/Code_CallStack.h"
#include "Code/Code_Function.h"
#include "Code/Code_Load.h"
#include "Code/Code_Main.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StackPool.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_KeptLocals.h"
#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Code/VM_Handlers.h"
#include "Code/VM_Operators.h"
#include "Debug/Debug_VM.h"
#include "Debug/Profiler.h"
#include "Extension/Extension_Main.h"
#include "Host/Host_Message.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Process.h"
#include "Services/Options.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"
#include "javascript/JS_Exception.h"

uint32_t g_VMBranchCount = 0;
bool g_VMBadRefsIgnore = false;
bool g_VMCodePatched = false;
int g_VMNestedRuns = 0;
#ifdef ZK_FUZZ_BUILD
int64_t g_VMFuzzBudget = 0;
// A run the handler ended already releases its items as it ends.
#define VM_SPEND_FUZZ_BUDGET(frame)                    \
    if (--g_VMFuzzBudget < 0 && !(frame)->aborted) {   \
        (frame)->execBase = nullptr;                   \
        VM_ReleaseItemsBefore(frame, sp);              \
        FinishFrame(frame);                            \
    }
#else
#define VM_SPEND_FUZZ_BUDGET(frame)
#endif

namespace {
uint64_t SteadyMicroseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}
}  // namespace
uint64_t (*g_VMClock)() = SteadyMicroseconds;
void (*g_VMPumpMessages)() = Platform_ProcessMessages;

namespace {
uint8_t* Top(VMFrame* f) { return f->stack + f->stackSize; }
// The running code's bytes, size and index map, from its code object (a call or return changes only
// the frame's code).
const uint8_t* CodeBytes(const VMFrame* f) { return f->code->m_pVM->m_pCode; }
int CodeSize(const VMFrame* f) { return f->code->m_pVM->m_size; }
const int32_t* IndexMap(const VMFrame* f) { return static_cast<const int32_t*>(f->code->m_pVM->m_pIndexMap); }
const VMInstruction* Handlers(const VMBuffer* b) { return static_cast<const VMInstruction*>(b->m_pHandlerList); }
intptr_t DistanceFromTop(VMFrame* f, const uint8_t* p) { return Top(f) - p; }
uint8_t* FromTop(VMFrame* f, intptr_t d) { return Top(f) - d; }
}  // namespace

// --- names and item sizes -------------------------------------------------------------------------

const char* VM_OpcodeName(uint32_t op) {
    switch (op & 0xFF) {
    case 0xC0: return "push";
    case 0x80: return "pushv";
    case 0xC1: return "push.l";
    case 0xC2: return "push.g";
    case 0xC3: return "push.b";
    case 0x84: return "push.i";
    case 0x45: return "pop";
    case 0x05: return "popv";
    case 0x86: return "dup";
    case 0x07: return "conv";
    case 0x08: return "mul";
    case 0x09: return "div";
    case 0x0A: return "rem";
    case 0x0B: return "mod";
    case 0x0C: return "add";
    case 0x0D: return "sub";
    case 0x0E: return "and";
    case 0x0F: return "or";
    case 0x10: return "xor";
    case 0x11: return "neg";
    case 0x12: return "not";
    case 0x13: return "shl";
    case 0x14: return "shr";
    case 0x15: return "set";
    case 0xB6: return "b";
    case 0xB7: return "bt";
    case 0xB8: return "bf";
    case 0xD9:
    case 0x99: return "call";
    case 0xBA: return "pushenv";
    case 0xBB: return "popenv";
    case 0x9C: return "ret";
    case 0x9D: return "exit";
    case 0x9E: return "popz";
    case 0xFF: return "break";
    default: return "unknown";
    }
}

const char* VM_TypeSuffix(uint32_t type) {
    static const char* const kSuffix[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                            ".~", ".u", "",   "",   "",   "",   "",   ".e"};
    return kSuffix[type & 0xF];
}

int VM_TypedItemSize(uint32_t type) { return VM_ItemSize(type); }

uint8_t* VM_PopTypedValue(RValue* target, uint32_t type, uint8_t* sp) {
    switch (type & 0xF) {
    case VM_TYPE_D: *target = RValue_MakeReal(VM_Load<double>(sp)); return sp + 8;
    case VM_TYPE_F: *target = RValue_MakeReal(VM_Load<float>(sp)); return sp + 4;
    case VM_TYPE_I: *target = RValue_MakeReal(VM_Load<int32_t>(sp)); return sp + 4;
    case VM_TYPE_L: *target = RValue_MakeReal(static_cast<double>(VM_Load<int64_t>(sp))); return sp + 8;
    case VM_TYPE_B: *target = RValue_MakeBool(VM_Load<int32_t>(sp) != 0); return sp + 4;
    case VM_TYPE_V: std::memcpy(target, sp, 16); return sp + 16;
    case VM_TYPE_S:
        target->v64 = 0;
        target->pRefString = VMString_Take(VM_Load<uint32_t>(sp));
        target->flags = 0;
        target->kind = VALUE_STRING;
        return sp + 4;
    case VM_TYPE_U: *target = RValue_MakeUndefined(); return sp;
    default: return sp;
    }
}

int VM_OperandSizeOf(uint32_t type) {
    switch (type & 0xF) {
    case VM_TYPE_D:
    case VM_TYPE_L: return 8;
    case VM_TYPE_F:
    case VM_TYPE_I:
    case VM_TYPE_B:
    case VM_TYPE_V:
    case VM_TYPE_S: return 4;
    default: return 0;
    }
}

// --- string handles -------------------------------------------------------------------------------
// ".s" items are 4 bytes on a 64-bit host: each holds a handle into this table. Free handles are
// chained through their slots (odd values mark links so a record pointer is never mistaken for one).

namespace {
uintptr_t* g_strings = nullptr;   // slot 0 unused: handle 0 is the null record
uint32_t g_stringCapacity = 0;
uint32_t g_stringFree = 0;        // first free handle, 0 when none
int g_stringLive = 0;

bool GrowStrings() {
    uint32_t capacity = g_stringCapacity == 0 ? 256 : g_stringCapacity * 2;
    if (capacity <= g_stringCapacity || capacity > (1u << 30)) return false;
    auto* grown = static_cast<uintptr_t*>(MM_Realloc(g_strings, sizeof(uintptr_t) * capacity));
    if (!grown) return false;
    g_strings = grown;
    for (uint32_t h = capacity - 1; h >= (g_stringCapacity == 0 ? 1u : g_stringCapacity); --h) {
        g_strings[h] = (static_cast<uintptr_t>(g_stringFree) << 1) | 1u;
        g_stringFree = h;
    }
    g_strings[0] = 1;
    g_stringCapacity = capacity;
    return true;
}

bool IsLive(uint32_t h) { return h != 0 && h < g_stringCapacity && (g_strings[h] & 1u) == 0; }
}  // namespace

uint32_t VMString_Add(RefString* record) {
    if (!record) return 0;
    if (g_stringFree == 0 && !GrowStrings()) {
        RefString_Release(record);
        return 0;
    }
    uint32_t h = g_stringFree;
    g_stringFree = static_cast<uint32_t>(g_strings[h] >> 1);
    g_strings[h] = reinterpret_cast<uintptr_t>(record);
    ++g_stringLive;
    return h;
}

RefString* VMString_Get(uint32_t h) { return IsLive(h) ? reinterpret_cast<RefString*>(g_strings[h]) : nullptr; }

RefString* VMString_Take(uint32_t h) {
    if (!IsLive(h)) return nullptr;
    auto* record = reinterpret_cast<RefString*>(g_strings[h]);
    g_strings[h] = (static_cast<uintptr_t>(g_stringFree) << 1) | 1u;
    g_stringFree = h;
    --g_stringLive;
    return record;
}

void VMString_Release(uint32_t h) { RefString_SafeRelease(VMString_Take(h)); }

int VMString_Live() { return g_stringLive; }

// --- handler table --------------------------------------------------------------------------------

const VMHandler g_VMSlots[32] = {
    DoPush, DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushI, DoPop, DoDup, DoConv,
    DoMul, DoDiv, DoRem, DoMod, DoAdd, DoSub, DoAnd, DoOr,
    DoXor, DoNeg, DoNot, DoShl, DoShr, DoSet, DoBranch, DoBranchTrue,
    DoBranchFalse, DoCall, DoPushEnv, DoPopEnv, DoRet, DoExit, DoPopNull, DoPopNull,
};

namespace {
VMHandler ChooseHandler(uint32_t word, const uint8_t* operand, const uint8_t* end) {
    uint32_t slot = VM_Slot(word);
    if (slot == 5 && (word & VM_OPERAND_FLAG) && VM_Type1(word) == VM_TYPE_V && VM_Type2(word) == VM_TYPE_V &&
        VM_Value(word) == -7)
        return DoPopLocalValue;
    if (slot == 7 && ((word >> 8) & 0xF) == 0 && VM_TypeByte(word) == 0x52) return DoConvIntToValue;
    if (slot == 1 && (word & VM_OPERAND_FLAG)) return DoPushLocalValue;
    if (slot == 0 && (word & VM_OPERAND_FLAG) && VM_Type1(word) == VM_TYPE_V && VM_Value(word) == -13)
        return DoPushArgument;
    if (slot == 4 && !(word & VM_OPERAND_FLAG) && end - operand >= 4 && VM_FusesWithPushI(VM_Load<uint32_t>(operand)))
        return DoPushIArithmetic;
    if (slot == 21 && !(word & VM_OPERAND_FLAG) && end - operand >= 4 && VM_FusesWithSet(VM_Load<uint32_t>(operand)))
        return DoSetBranch;
    if (slot == 25 && VM_Type1(word) == VM_TYPE_I && (word & VM_OPERAND_FLAG)) {
        FunctionIdKind kind = Function_IdKind(VM_Load<int32_t>(operand), nullptr);
        if (kind == FunctionIdKind::BuiltIn) return DoCallBuiltinFast;
        if (kind == FunctionIdKind::Script) return DoCallScriptFast;
    }
    return g_VMSlots[slot];
}

// Code that is only entered (no path of the block leads there) and that joins the block's other
// code with another stack: running it would take items as other types than they are.
VM_HANDLER(DoCutOffCode) {
    (void)word;
    (void)operand;
    VMError(frame, "Bytecode of %s entered at %d, where its stack does not fit the code after it", VM_CodeName(frame),
            frame->execPc);
    return sp;
}

bool IsBranch(uint32_t slot) { return slot == 22 || slot == 23 || slot == 24 || slot == 26 || slot == 27; }

// The instruction word at `at` as the code was written: a break word the debugger patched in gives
// the word it replaced. The table is built from these, so it holds the same instructions whether
// or not break words were in when it was built.
inline uint32_t WrittenWord(const uint8_t* at) {
    uint32_t word = VM_Load<uint32_t>(at);
    return word == VM_BREAK_WORD ? Debug_WordAsWritten(at) : word;
}

// The inline form of an instruction whose handler is chosen; its plain case must be the plain case
// of that handler.
void ChooseInlineForm(VMInstruction* in, uint32_t word, const uint8_t* operand, const uint8_t* end,
                      const int32_t* map) {
    in->form = VM_INLINE_CALL;
    in->arg = 0;
    VMHandler h = in->handler;
    uint32_t typeByte = VM_TypeByte(word), mode = (word >> 8) & 0xF;
    // A value on the left; a value, int32 or double on the right.
    bool numberPair = typeByte == 0x55 || typeByte == 0x52 || typeByte == 0x50;
    auto rightSize = [&]() { return typeByte == 0x55 ? 16u : typeByte == 0x50 ? 8u : 4u; };
    auto operandWord = [&]() { return VM_Load<uint32_t>(operand); };
    if (h == DoPush && VM_Type1(word) == VM_TYPE_V && (word & VM_OPERAND_FLAG) && VM_Value(word) == -7 &&
        (operandWord() & 0xF0000000u) == 0xA0000000u) {
        in->form = VM_INLINE_PUSHV_LOCAL;
        in->arg = static_cast<int32_t>(operandWord() & 0x0FFFFFFF) - kVariableIdBase;
        in->clearsReadFlags = 1;
    } else if ((h == DoPush || h == DoPop) && VM_Type1(word) == VM_TYPE_V && (word & VM_OPERAND_FLAG) &&
               (VM_Value(word) == -1 || VM_Value(word) == -5) && (operandWord() & 0xF0000000u) == 0xA0000000u &&
               (operandWord() & 0x0FFFFFFF) >= static_cast<uint32_t>(kVariableIdBase) &&
               (h == DoPush || VM_Type2(word) == VM_TYPE_V)) {
        bool self = VM_Value(word) == -1;
        in->form = h == DoPush ? (self ? VM_INLINE_PUSHV_SELF : VM_INLINE_PUSHV_GLOBAL)
                               : (self ? VM_INLINE_POPV_SELF : VM_INLINE_POPV_GLOBAL);
        in->arg = static_cast<int32_t>(operandWord() & 0x0FFFFFFF) - kVariableIdBase;
    } else if (h == DoPush && VM_Type1(word) == VM_TYPE_D && (word & VM_OPERAND_FLAG)) {
        in->form = VM_INLINE_PUSHD;
    } else if ((h == DoConv && mode == 0 && typeByte == 0x50) || h == DoConvIntToValue) {
        in->form = VM_INLINE_CONV_V;
        in->arg = h == DoConv ? 8 : 4;
    } else if (h == DoPushLocalValue) {
        in->form = VM_INLINE_PUSHL;
        in->arg = static_cast<int32_t>(operandWord() & 0x0FFFFFFF) - kVariableIdBase;
    } else if (h == DoPopLocalValue && (operandWord() & 0xA0000000u) == 0xA0000000u) {
        in->form = VM_INLINE_POPL;
        in->arg = static_cast<int32_t>(operandWord() & 0x0FFFFFFF) - kVariableIdBase;
    } else if (h == DoPushArgument && (operandWord() & 0xE0000000u) == 0xA0000000u &&
               VM_ArgumentLevels(operandWord() & 0x0FFFFFFF) == 0) {
        in->form = VM_INLINE_PUSHARG;
        in->arg = static_cast<int32_t>(VM_ArgumentNumber(operandWord() & 0x0FFFFFFF));
    } else if (h == DoPush && VM_Type1(word) == VM_TYPE_V && (word & VM_OPERAND_FLAG) &&
               VM_Value(word) == kScopeBuiltIn && (operandWord() & 0xE0000000u) == 0xA0000000u &&
               Variable_BuiltIn_ArgumentNumber(static_cast<int>(operandWord() & 0x0FFFFFFF)) >= 0) {
        // argumentN reads the current argument N, and the current arguments are the frame's own
        // while its code runs (every call, return and run switches both together), so the read is
        // that of the frame's argument N: a plain value is copied in place, and every other case
        // (past the count, strings, arrays) takes the general read of the built-in variable.
        in->form = VM_INLINE_PUSHARG;
        in->arg = Variable_BuiltIn_ArgumentNumber(static_cast<int>(operandWord() & 0x0FFFFFFF));
    } else if (h == DoPushI || h == DoPushIArithmetic || (h == DoPush && VM_Type1(word) == VM_TYPE_E) ||
               (h == DoPush && VM_Type1(word) == VM_TYPE_I && (word & VM_OPERAND_FLAG))) {
        // The int32 constants: in the word (push.i.e, push.e) or in the operand (push.i). With the
        // operator push.i.e fuses with after it, the constant runs with it; the handler of the
        // operand form pushes alone and leaves the operator to its own entry.
        in->form = VM_INLINE_PUSHI;
        in->arg = h == DoPush && VM_Type1(word) == VM_TYPE_I ? VM_Load<int32_t>(operand) : VM_Value(word);
        const uint8_t* next = operand + VM_FetchOperandSize(word);
        if (h == DoPushIArithmetic || (h == DoPush && next + 4 <= end && VM_FusesWithPushI(VM_Load<uint32_t>(next)))) {
            static constexpr uint8_t kForms[4] = {VM_INLINE_PUSHI_MUL, VM_INLINE_PUSHI_MOD, VM_INLINE_PUSHI_ADD,
                                                  VM_INLINE_PUSHI_SUB};   // slots 8, 11, 12, 13
            uint32_t slot = VM_Slot(VM_Load<uint32_t>(next));
            in->form = kForms[slot == 8 ? 0 : slot - 10];
        }
    } else if ((h == DoAdd || h == DoSub || h == DoMul) && mode == 0 && numberPair) {
        in->form = h == DoAdd ? VM_INLINE_ADD : h == DoSub ? VM_INLINE_SUB : VM_INLINE_MUL;
        in->arg = static_cast<int32_t>(rightSize());
    } else if (h == DoSetBranch && mode >= 1 && mode <= 6 && numberPair) {
        in->form = VM_INLINE_SETBRANCH;
        in->arg = static_cast<int32_t>(mode | rightSize() << 8);
    } else if (h == DoCallScriptFast) {
        in->form = VM_INLINE_CALLSCRIPT;
        in->arg = static_cast<int32_t>(operandWord()) - kFunctionIdScriptBase;
    } else if (h == DoRet) {
        in->form = VM_INLINE_RET;
        in->arg = typeByte == 0x05 ? 16 : 0;   // a value returns in place
    } else if (h == DoBranch || h == DoBranchTrue || h == DoBranchFalse) {
        // Targets were checked: an instruction start or the end.
        in->form = h == DoBranch ? VM_INLINE_B : h == DoBranchTrue ? VM_INLINE_BT : VM_INLINE_BF;
        in->arg = map[(in->pc + 4 * VM_BranchOffset(word)) / 4];
    }
}
}  // namespace

bool VMBuffer::BuildHandlerTable() {
    if (m_handlerState != 0) return m_handlerState > 0;
    m_handlerState = -1;
    if (m_pCode == nullptr || m_size <= 0 || (m_size & 3) != 0) return false;
    const int words = m_size / 4;
    auto* map = static_cast<int32_t*>(MM_Alloc(sizeof(int32_t) * (static_cast<size_t>(words) + 1)));
    if (!map) return false;
    for (int i = 0; i <= words; ++i) map[i] = -1;
    // First pass: instruction starts, sizes, fixed fields.
    int count = 0;
    bool ok = true;
    for (int pc = 0; pc < m_size;) {
        uint32_t word = WrittenWord(m_pCode + pc);
        uint32_t size = 4 + VM_FetchOperandSize(word);
        if (static_cast<uint32_t>(m_size - pc) < size) { ok = false; break; }
        uint32_t slot = VM_Slot(word);
        // A call's argument count and the counts of dup are never negative.
        if ((slot == 25 || slot == 6) && VM_Value(word) < 0 && !(slot == 6 && (word & 0x8000))) ok = false;
        // Handlers that read an operand find one.
        bool needsOperand = (slot >= 1 && slot <= 3) || (slot == 0 && VM_Type1(word) < VM_TYPE_V) ||
                            (slot == 0 && (VM_Type1(word) == VM_TYPE_S || VM_Type1(word) == VM_TYPE_DS)) ||
                            (slot == 25 && VM_Type1(word) == VM_TYPE_I);
        if (needsOperand && VM_FetchOperandSize(word) == 0) ok = false;
        map[pc / 4] = count++;
        pc += static_cast<int>(size);
    }
    map[words] = count;
    // Second pass: every branch and with target is an instruction start or the end.
    for (int pc = 0; ok && pc < m_size;) {
        uint32_t word = WrittenWord(m_pCode + pc);
        if (IsBranch(VM_Slot(word)) && !(VM_Slot(word) == 27 && VM_TypeByte(word) == 0xF0)) {
            int64_t target = pc + 4 * static_cast<int64_t>(VM_BranchOffset(word));
            if (target < 0 || target > m_size || map[target / 4] < 0) ok = false;
        }
        pc += 4 + static_cast<int>(VM_FetchOperandSize(word));
    }
    if (!ok) m_refusal = "an instruction or branch target lies outside the code";
    auto* entries = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(words)));
    if (!entries) ok = false;
    std::vector<int32_t> liveItems;
    if (ok && !VM_CheckStack(m_pCode, m_size, WrittenWord, entries, &liveItems, &m_refusal, &m_refusedAt)) ok = false;
    auto* live = ok ? static_cast<int32_t*>(MM_Alloc(sizeof(int32_t) * liveItems.size())) : nullptr;
    if (!live) ok = false;
    if (!ok) {
        MM_Free(entries);
        MM_Free(map);
        return false;
    }
    std::memcpy(live, liveItems.data(), sizeof(int32_t) * liveItems.size());
    // The call sites of scripts follow the table in the same block.
    int calls = 0;
    for (int pc = 0; pc < m_size;) {
        uint32_t word = WrittenWord(m_pCode + pc);
        if (ChooseHandler(word, m_pCode + pc + 4, m_pCode + m_size) == DoCallScriptFast) ++calls;
        pc += 4 + static_cast<int>(VM_FetchOperandSize(word));
    }
    const size_t tableBytes = sizeof(VMInstruction) * (static_cast<size_t>(count) + 1);
    auto* handlers = static_cast<VMInstruction*>(MM_Alloc(tableBytes + sizeof(VMCallSite) * static_cast<size_t>(calls)));
    if (!handlers) {
        MM_Free(entries);
        MM_Free(live);
        MM_Free(map);
        return false;
    }
    auto* sites = reinterpret_cast<VMCallSite*>(reinterpret_cast<uint8_t*>(handlers) + tableBytes);
    for (int pc = 0, i = 0, site = 0; pc < m_size; ++i) {
        uint32_t word = WrittenWord(m_pCode + pc);
        int next = pc + 4 + static_cast<int>(VM_FetchOperandSize(word));
        handlers[i] = VMInstruction{ChooseHandler(word, m_pCode + pc + 4, m_pCode + m_size), pc, next, 0, 0, 0, nullptr};
        ChooseInlineForm(&handlers[i], word, m_pCode + pc + 4, m_pCode + m_size, map);
        // A negative argument count is the handler's to report.
        if (handlers[i].form == VM_INLINE_CALLSCRIPT && VM_Value(word) < 0) {
            handlers[i].form = VM_INLINE_CALL;
            handlers[i].arg = 0;
        }
        if (handlers[i].form == VM_INLINE_CALLSCRIPT) {
            VMCallSite* at = &sites[site++];
            const int32_t argc = VM_Value(word);
            *at = VMCallSite{0, handlers[i].arg, argc, 16 * argc, argc > 0 ? 7u : 0u, {}};
            handlers[i].arg = static_cast<int32_t>(reinterpret_cast<uint8_t*>(at) - reinterpret_cast<uint8_t*>(&handlers[i]));
        }
        pc = next;
    }
    handlers[count] = VMInstruction{nullptr, m_size, m_size, 0, VM_INLINE_END, 0, nullptr};
    // The mod after a push.i constant keeps the constant's multiplier (its own handler reads no arg).
    for (int i = 0; i + 1 < count; ++i)
        if (handlers[i].form == VM_INLINE_PUSHI_MOD)
            handlers[i + 1].arg = static_cast<int32_t>(VM_RemainderMagic(handlers[i].arg));
    // A push.d with the operator or the comparison of a value with it after it runs both. The mod
    // takes a whole constant within int32 (not 0) through the same remainder as push.i's.
    for (int i = 0; i + 1 < count; ++i) {
        if (handlers[i].form != VM_INLINE_PUSHD) continue;
        uint8_t next = handlers[i + 1].form;
        uint32_t nextWord = WrittenWord(m_pCode + handlers[i + 1].pc);
        double k = VM_Load<double>(m_pCode + handlers[i].pc + 4);
        if (next >= VM_INLINE_ADD && next <= VM_INLINE_MUL && handlers[i + 1].arg == 8)
            handlers[i].form = static_cast<uint8_t>(VM_INLINE_PUSHD_ADD + (next - VM_INLINE_ADD));
        else if (next == VM_INLINE_SETBRANCH && (handlers[i + 1].arg >> 8) == 8)
            handlers[i].form = VM_INLINE_PUSHD_SETBRANCH;
        else if (handlers[i + 1].handler == DoMod && VM_TypeByte(nextWord) == 0x50 && ((nextWord >> 8) & 0xF) == 0 &&
                 std::fabs(k) >= 1.0 && std::fabs(k) <= 2147483647.0 && k == std::trunc(k)) {
            handlers[i].form = VM_INLINE_PUSHD_MOD;
            handlers[i].arg = static_cast<int32_t>(k);
            handlers[i + 1].arg = static_cast<int32_t>(VM_RemainderMagic(handlers[i].arg));
        }
    }
    // A push.v of a local with the push.d and operator or comparison after it runs all of them.
    for (int i = 0; i + 1 < count; ++i) {
        if (handlers[i].form != VM_INLINE_PUSHV_LOCAL) continue;
        uint8_t next = handlers[i + 1].form;
        if (next >= VM_INLINE_PUSHD_ADD && next <= VM_INLINE_PUSHD_MOD)
            handlers[i].form = static_cast<uint8_t>(VM_INLINE_PUSHVL_PUSHD_ADD + (next - VM_INLINE_PUSHD_ADD));
        else if (next == VM_INLINE_PUSHD_SETBRANCH)
            handlers[i].form = VM_INLINE_PUSHVL_PUSHD_SETBRANCH;
    }
    // ... and with the store of an add or sub into a local after them.
    for (int i = 0; i + 3 < count; ++i) {
        uint8_t form = handlers[i].form;
        if ((form == VM_INLINE_PUSHVL_PUSHD_ADD || form == VM_INLINE_PUSHVL_PUSHD_SUB) &&
            handlers[i + 3].form == VM_INLINE_POPL)
            handlers[i].form = form == VM_INLINE_PUSHVL_PUSHD_ADD ? VM_INLINE_PUSHVL_PUSHD_ADD_POPL
                                                               : VM_INLINE_PUSHVL_PUSHD_SUB_POPL;
    }
    // A push.l with the push it is mostly seen with runs both; the second keeps its own entry for
    // branches that land on it.
    // A number operator with the store into a local, self's or a global slot after it writes the
    // slot itself.
    for (int i = 0; i + 1 < count; ++i) {
        uint8_t form = handlers[i].form, next = handlers[i + 1].form;
        if (form < VM_INLINE_ADD || form > VM_INLINE_MUL) continue;
        if (next == VM_INLINE_POPL)
            handlers[i].form = static_cast<uint8_t>(VM_INLINE_ADD_POPL + (form - VM_INLINE_ADD));
        else if (next == VM_INLINE_POPV_SELF || next == VM_INLINE_POPV_GLOBAL)
            handlers[i].form = static_cast<uint8_t>(
                (next == VM_INLINE_POPV_SELF ? VM_INLINE_ADD_POPVS : VM_INLINE_ADD_POPVG) + (form - VM_INLINE_ADD));
    }
    // A comparison with a constant or of two locals, with its branch, runs with the pushes before it.
    // Locals are read by push.l or by push.v local (of a number, which the fused forms ask anyway).
    auto isLocalRead = [&](int at) {
        return handlers[at].form == VM_INLINE_PUSHL || handlers[at].form == VM_INLINE_PUSHV_LOCAL;
    };
    for (int i = 0; i + 2 < count; ++i) {
        if (handlers[i + 1].form != VM_INLINE_SETBRANCH) continue;
        int rightSize = handlers[i + 1].arg >> 8;
        if (handlers[i].form == VM_INLINE_PUSHI && rightSize == 4) {
            handlers[i].form = VM_INLINE_PUSHI_SETBRANCH;
        } else if (i > 0 && isLocalRead(i) && isLocalRead(i - 1) && rightSize == 16) {
            handlers[i - 1].form = VM_INLINE_PUSHL2_SETBRANCH;
            handlers[i - 1].clearsReadFlags |= handlers[i].clearsReadFlags;
        }
    }
    for (int i = 0; i + 1 < count; ++i) {
        uint8_t form = handlers[i].form, next = handlers[i + 1].form;
        if (form != VM_INLINE_PUSHV_SELF && form != VM_INLINE_PUSHV_GLOBAL) continue;
        bool self = form == VM_INLINE_PUSHV_SELF;
        uint8_t store = self ? VM_INLINE_POPV_SELF : VM_INLINE_POPV_GLOBAL;
        if ((next == VM_INLINE_PUSHI_ADD || next == VM_INLINE_PUSHI_SUB) && i + 3 < count &&
            handlers[i + 3].form == store)
            handlers[i].form = static_cast<uint8_t>((self ? VM_INLINE_PUSHVS_ADD_POPV : VM_INLINE_PUSHVG_ADD_POPV) +
                                                    (next - VM_INLINE_PUSHI_ADD));
        else if (next >= VM_INLINE_PUSHI_ADD && next <= VM_INLINE_PUSHI_MOD)
            handlers[i].form = static_cast<uint8_t>((self ? VM_INLINE_PUSHVS_ADD : VM_INLINE_PUSHVG_ADD) +
                                                    (next - VM_INLINE_PUSHI_ADD));
        else if (next == VM_INLINE_PUSHI_SETBRANCH)
            handlers[i].form = self ? VM_INLINE_PUSHVS_PUSHI_SETBRANCH : VM_INLINE_PUSHVG_PUSHI_SETBRANCH;
    }
    for (int i = 0; i + 1 < count; ++i) {
        uint8_t next = handlers[i + 1].form;
        if (handlers[i].form == VM_INLINE_PUSHARG && next >= VM_INLINE_PUSHI_ADD && next <= VM_INLINE_PUSHI_MOD)
            handlers[i].form = static_cast<uint8_t>(VM_INLINE_PUSHARG_ADD + (next - VM_INLINE_PUSHI_ADD));
        else if (handlers[i].form == VM_INLINE_PUSHARG && next == VM_INLINE_PUSHI_SETBRANCH)
            handlers[i].form = VM_INLINE_PUSHARG_PUSHI_SETBRANCH;
    }
    for (int i = 0; i + 1 < count; ++i) {
        if (!isLocalRead(i)) continue;
        uint8_t next = handlers[i + 1].form;
        if (next == VM_INLINE_PUSHL && handlers[i].form == VM_INLINE_PUSHL) handlers[i].form = VM_INLINE_PUSHL2;
        else if (next == VM_INLINE_PUSHI_SETBRANCH) handlers[i].form = VM_INLINE_PUSHL_PUSHI_SETBRANCH;
        else if ((next == VM_INLINE_PUSHI_ADD || next == VM_INLINE_PUSHI_SUB) && i + 3 < count &&
                 handlers[i + 3].form == VM_INLINE_POPL)
            handlers[i].form = next == VM_INLINE_PUSHI_ADD ? VM_INLINE_PUSHL_ADD_POPL : VM_INLINE_PUSHL_SUB_POPL;
        else if (next >= VM_INLINE_PUSHI_ADD && next <= VM_INLINE_PUSHI_MOD)
            handlers[i].form = static_cast<uint8_t>(VM_INLINE_PUSHL_ADD + (next - VM_INLINE_PUSHI_ADD));
    }
    // A local with a local's operation on a constant, and the operator of both values after them; or
    // a local's operation on a constant with the operator of two values and the store after them.
    auto isValueOperator = [&](int at, uint8_t first) {
        return handlers[at].form >= first && handlers[at].form <= first + 2 && handlers[at].arg == 16;
    };
    for (int i = 0; i + 4 < count; ++i) {
        uint8_t form = handlers[i].form, next = handlers[i + 1].form;
        if ((form == VM_INLINE_PUSHL2 || isLocalRead(i)) && next >= VM_INLINE_PUSHL_ADD &&
            next <= VM_INLINE_PUSHL_MOD && isValueOperator(i + 4, VM_INLINE_ADD)) {
            handlers[i].form = static_cast<uint8_t>(VM_INLINE_PUSHL_PUSHLADD_ADD + 3 * (next - VM_INLINE_PUSHL_ADD) +
                                                    (handlers[i + 4].form - VM_INLINE_ADD));
            handlers[i].clearsReadFlags |= handlers[i + 1].clearsReadFlags;
        }
    }
    for (int i = 0; i + 4 < count; ++i) {
        uint8_t form = handlers[i].form;
        if (form >= VM_INLINE_PUSHL_ADD && form <= VM_INLINE_PUSHL_MOD && isValueOperator(i + 3, VM_INLINE_ADD_POPL))
            handlers[i].form = static_cast<uint8_t>(VM_INLINE_PUSHLADD_ADD_POPL + 3 * (form - VM_INLINE_PUSHL_ADD) +
                                                    (handlers[i + 3].form - VM_INLINE_ADD_POPL));
    }
    // An argument or the result of an operator of values returned at once runs with the return.
    for (int i = 0; i + 1 < count; ++i) {
        if (handlers[i + 1].form != VM_INLINE_RET || handlers[i + 1].arg != 16) continue;
        uint8_t form = handlers[i].form;
        if (form == VM_INLINE_PUSHARG) handlers[i].form = VM_INLINE_PUSHARG_RET;
        else if (form >= VM_INLINE_ADD && form <= VM_INLINE_MUL && handlers[i].arg == 16)
            handlers[i].form = static_cast<uint8_t>(VM_INLINE_ADD_RET + (form - VM_INLINE_ADD));
    }
    // A jump back to a loop's test runs the test in the same dispatch.
    for (int i = 0; i < count; ++i) {
        if (handlers[i].form != VM_INLINE_B) continue;
        if (handlers[handlers[i].arg].form == VM_INLINE_PUSHL2_SETBRANCH) handlers[i].form = VM_INLINE_B_PUSHL2_SETBRANCH;
        else if (handlers[handlers[i].arg].form == VM_INLINE_PUSHVL_PUSHD_SETBRANCH)
            handlers[i].form = VM_INLINE_B_PUSHVL_PUSHD_SETBRANCH;
    }
    // A constant with its conversion to a value after it: both in one step.
    for (int i = 0; i + 1 < count; ++i) {
        if (handlers[i + 1].form != VM_INLINE_CONV_V) continue;
        if (handlers[i].form == VM_INLINE_PUSHD && handlers[i + 1].arg == 8) handlers[i].form = VM_INLINE_PUSHD_CONV;
        else if (handlers[i].form == VM_INLINE_PUSHI && handlers[i + 1].arg == 4) handlers[i].form = VM_INLINE_PUSHI_CONV;
    }
    // An argument, or a local read by push.v, with an argument pushed after it.
    for (int i = 0; i + 1 < count; ++i) {
        if (handlers[i + 1].form != VM_INLINE_PUSHARG) continue;
        if (handlers[i].form == VM_INLINE_PUSHARG) handlers[i].form = VM_INLINE_PUSHARG2;
        else if (handlers[i].form == VM_INLINE_PUSHV_LOCAL) handlers[i].form = VM_INLINE_PUSHVL_PUSHARG;
    }
    // Those two with the operator of the values and its store into a local or its return.
    for (int i = 0; i + 3 < count; ++i) {
        uint8_t form = handlers[i].form;
        if (form != VM_INLINE_PUSHARG2 && form != VM_INLINE_PUSHVL_PUSHARG) continue;
        bool arg2 = form == VM_INLINE_PUSHARG2;
        if (isValueOperator(i + 2, VM_INLINE_ADD_POPL))
            handlers[i].form = static_cast<uint8_t>((arg2 ? VM_INLINE_PUSHARG2_ADD_POPL : VM_INLINE_PUSHVL_PUSHARG_ADD_POPL) +
                                                    (handlers[i + 2].form - VM_INLINE_ADD_POPL));
        else if (!arg2 && isValueOperator(i + 2, VM_INLINE_ADD_RET))
            handlers[i].form = static_cast<uint8_t>(VM_INLINE_PUSHVL_PUSHARG_ADD_RET + (handlers[i + 2].form - VM_INLINE_ADD_RET));
    }
    // Code the stack check cut off ends the run if it is ever entered.
    for (int i = 0; i < count; ++i)
        if (entries[static_cast<size_t>(handlers[i].pc) / 4] == kEntryCut) {
            handlers[i].handler = DoCutOffCode;
            handlers[i].form = VM_INLINE_CALL;
            handlers[i].arg = 0;
        }
    const void* const* labels = VM_FormLabels();
    for (int i = 0; i <= count; ++i) handlers[i].label = labels ? labels[handlers[i].form] : nullptr;
    MM_Free(m_pHandlerList);
    MM_Free(m_pIndexMap);
    MM_Free(m_pEntries);
    MM_Free(m_pLive);
    m_pHandlerList = handlers;
    m_pIndexMap = map;
    m_pEntries = entries;
    m_pLive = live;
    m_handlerState = 1;
    return true;
}

// --- frame services -------------------------------------------------------------------------------

bool VM_IsCatchStart(const VMFrame* frame, int32_t pc) {
    const VMBuffer* b = frame->code ? frame->code->m_pVM : nullptr;
    return b && b->m_pEntries && pc >= 0 && pc < b->m_size && (pc & 3) == 0 &&
           static_cast<const int32_t*>(b->m_pIndexMap)[pc / 4] >= 0 && b->m_pEntries[pc / 4] == kEntryBare;
}

void VM_Jump(VMFrame* frame, int pc) {
    frame->pc = pc;
    frame->nextIndex = IndexMap(frame)[pc / 4];
}

const char* VM_CodeName(const VMFrame* frame) {
    return frame->code && frame->code->m_pName ? frame->code->m_pName : "";
}
VMBuffer* VM_LineTable(const VMFrame* frame) { return frame->code ? frame->code->m_pLineTable : nullptr; }
const char* VM_Source(const VMFrame* frame) { return frame->code ? frame->code->m_pSource : nullptr; }

namespace {
void FinishFrame(VMFrame* frame) {
    frame->pc = CodeSize(frame);
    frame->aborted = true;
}

void DescribeFrame(VMFrame* frame, VMFrameSource* out) {
    out->codeName = VM_CodeName(frame);
    VMBuffer* lines = VM_LineTable(frame);
    out->hasLineTable = lines != nullptr;
    if (!out->hasLineTable) return;
    const DebugLineEntry* e = DebugInfo_FindEntry(lines, frame->execPc);
    const char* source = VM_Source(frame);
    out->line = Code_LineNumber(e, source, &out->directiveName);
    out->lineText = Code_SourceLineText(e, source);
}

// Points the frame at a code object's buffer (already checked).
void EnterCode(VMFrame* frame, CCode* code) {
    frame->code = code;
}

// The code object's bytecode was checked and its start is an instruction: the test of every call.
inline bool CodeReady(const CCode* code) {
    const VMBuffer* b = code->m_pVM;
    uint32_t start = code->m_codeStart;
    return b->m_handlerState > 0 && start < static_cast<uint32_t>(b->m_size) && (start & 3) == 0 &&
           static_cast<const int32_t*>(b->m_pIndexMap)[start / 4] >= 0;
}

// Checks the code object's bytecode (once) and its start; false when refused (reported).
bool PrepareCodeChecked(CCode* code, VMFrame* frame) {
    VMBuffer* b = code->m_pVM;
    if (!b->BuildHandlerTable()) {
        if (b->m_refusedAt >= 0)
            VMError(frame, "Bytecode of %s refused: %s (at offset %d)", code->m_pName ? code->m_pName : "<unknown code>",
                    b->m_refusal, b->m_refusedAt);
        else
            VMError(frame, "Bytecode of %s refused: %s", code->m_pName ? code->m_pName : "<unknown code>",
                    b->m_refusal ? b->m_refusal : "an instruction or branch target lies outside the code");
        return false;
    }
    int start = static_cast<int>(code->m_codeStart);
    if (start < 0 || start >= b->m_size || (start & 3) || static_cast<const int32_t*>(b->m_pIndexMap)[start / 4] < 0) {
        VMError(frame, "Bytecode of %s refused: its start is not an instruction",
                code->m_pName ? code->m_pName : "<unknown code>");
        return false;
    }
    return true;
}

inline bool PrepareCode(CCode* code, VMFrame* frame) { return CodeReady(code) || PrepareCodeChecked(code, frame); }

uint8_t* Grow(uint8_t* sp, VMFrame* frame, size_t extra) {
    size_t add = VM_STACK_GROW;
    while (add < extra + VM_STACK_GROW_BELOW) add += VM_STACK_GROW;
    if (frame->stackSize > INT_MAX - static_cast<int>(add) || frame->stackSize + add > (64u << 20)) return nullptr;
    size_t newSize = static_cast<size_t>(frame->stackSize) + add;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(newSize, __FILE__, __LINE__, true));
    if (!block) return nullptr;
    std::memcpy(block + add, frame->stack, static_cast<size_t>(frame->stackSize));
    intptr_t delta = (block + add) - frame->stack;
    frame->stackBase += delta;
    if (frame->execSp) frame->execSp += delta;
    if (frame->execBase) frame->execBase += delta;
    if (frame->args) {
        RValue* moved = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(frame->args) + delta);
        if (Code_CurrentArgs().values == frame->args) Code_SwitchCurrentArgs(moved, Code_CurrentArgs().count);
        frame->args = moved;
    }
    if (frame->fromPool) VMStackPool_Free(frame->stack);
    else MemoryManager::Free(frame->stack);
    frame->stack = block;
    frame->stackSize = static_cast<int>(newSize);
    frame->fromPool = false;
    return sp + delta;
}
}  // namespace

uint8_t* VM_GrowStack(uint8_t* sp, VMFrame* frame) {
    if (sp - frame->stack >= VM_STACK_GROW_BELOW) return sp;
    uint8_t* moved = Grow(sp, frame, 0);
    if (!moved) {
        VMError(frame, "Value stack of %s cannot grow", VM_CodeName(frame));
        return sp;
    }
    return moved;
}

uint8_t* VM_GrowForRoom(uint8_t* sp, VMFrame* frame, size_t bytes) {
    if (static_cast<size_t>(sp - frame->stack) >= bytes + 128) return sp;
    uint8_t* moved = Grow(sp, frame, bytes + 128);
    if (!moved) {
        VMError(frame, "Value stack of %s cannot grow", VM_CodeName(frame));
        return nullptr;
    }
    return moved;
}

bool VM_ReportUnderflow(VMFrame* frame) {
    VMError(frame, "Value stack underflow in %s", VM_CodeName(frame));
    return false;
}

void VM_CopyValue(RValue* dest, const RValue* src) {
    RValue_Copy(dest, src);
    if (RValue_Kind(dest) == VALUE_ARRAY && dest->pRefArray && dest->pRefArray->pOwner == dest)
        dest->pRefArray->pOwner = nullptr;
}

uint8_t* VM_Pop(uint8_t* sp, VMFrame* frame, size_t bytes) {
    return VM_CanPop(sp, frame, bytes) ? sp + bytes : nullptr;
}

void VM_ReleaseValueAt(uint8_t* p) {
    RValue v;
    std::memcpy(&v, p, 16);
    RValue_Free(&v);
}

namespace {
// The bytes of a live item at `at`. A with record's size is read from its top word (see VM_With.cpp):
// 0 for a simple record, all ones for one over a list, else the next instance of a pending one.
size_t LiveItemSize(uint32_t item, const uint8_t* at) {
    switch (item) {
    case VM_LIVE_VALUE: return 16;
    case VM_LIVE_PLAIN8: return 8;
    case VM_LIVE_WITH: {
        uintptr_t tag = VM_Load<uintptr_t>(at);
        return sizeof(uintptr_t) * (tag == 0 ? 3 : tag == ~uintptr_t{0} ? 5 : 4);
    }
    default: return 4;
    }
}

// Visits (item class, address, bytes) each item the stack check found under the operands of the
// instruction at `pc` of the buffer (`whole`: with its operands): the topmost of them starts at
// `under`, the rest lie above it up to `base`, the level's record. A catch block's thrown value not
// yet taken lies under every item the check followed and is not visited; where the items would not
// fit between `under` and `base` none is. Answers the end of the items visited (`under` when the
// check found none), or null when the check knows nothing there or the items do not fit.
template <class Visit>
uint8_t* ForEachItemAt(const VMBuffer* b, int pc, uint8_t* under, uint8_t* base, bool whole, Visit visit) {
    if (!b || !b->m_pLive || pc < 0 || pc >= b->m_size || (pc & 3) || !under || under > base) return nullptr;
    const size_t words = static_cast<size_t>(b->m_size) / 4;
    const int32_t* live = b->m_pLive;
    int32_t node = live[(whole ? 2 * words : 0) + static_cast<size_t>(pc) / 4];
    if (node < 0) return nullptr;
    const int32_t* nodes = live + 3 * words;
    const size_t room = static_cast<size_t>(base - under);
    size_t bytes = 0;
    for (int32_t n = node; n > 0; n = nodes[n] >> 3) {
        uint32_t item = static_cast<uint32_t>(nodes[n]) & 7;
        if (item == VM_LIVE_WITH && room - bytes < sizeof(uintptr_t)) return nullptr;
        bytes += LiveItemSize(item, under + bytes);
        if (bytes > room) return nullptr;
    }
    uint8_t* at = under;
    for (int32_t n = node; n > 0; n = nodes[n] >> 3) {
        uint32_t item = static_cast<uint32_t>(nodes[n]) & 7;
        size_t size = LiveItemSize(item, at);
        visit(item, at, size);
        at += size;
    }
    return at;
}

// Releases those items (see ForEachItemAt), and a catch block's thrown value not yet taken: under
// them all, where its one value is all the room left (an instruction that takes it from there has
// no count of its operands, so its handler's own is never released here).
void ReleaseItemsAt(const VMBuffer* b, int pc, uint8_t* under, uint8_t* base, bool whole = false) {
    auto release = [](uint32_t item, uint8_t* at, size_t size) {
        if (item == VM_LIVE_STRING) {
            VMString_Release(VM_Load<uint32_t>(at));
            VM_Store<uint32_t>(at, 0);
        } else if (item == VM_LIVE_VALUE && !VM_IsPlainKind(VM_Load<uint32_t>(at + 12))) {
            VM_ReleaseValueAt(at);
            VM_StoreReal(at, 0.0);
        } else if (item == VM_LIVE_WITH && size == 5 * sizeof(uintptr_t)) {
            // A record over a list owns its instance array.
            MM_Free(reinterpret_cast<void*>(VM_Load<uintptr_t>(at + 2 * sizeof(uintptr_t))));
            VM_Store<uintptr_t>(at + 2 * sizeof(uintptr_t), 0);
        }
    };
    uint8_t* end = ForEachItemAt(b, pc, under, base, whole, release);
    if (end && base - end == 16) release(VM_LIVE_VALUE, end, 16);
}
}  // namespace

namespace {
// The failing instruction's operands stay its handler's, with one exception where it is provable
// that the handler left them: conv and the operators and comparison (slots 7 to 21: conv, mul, div,
// rem, mod, add, sub, and, or, xor, neg, not, shl, shr, set). Their typed forms report an error
// before they read an operand's reference away or write over it, and return the stack pointer they
// were entered with; once they take their operands (the script forms pop them first, a result
// replaces them) they return another pointer, or report nothing. So when such a handler ended the
// run and returned the pointer it was entered with, its operands lie where they were, still
// counted, and are released with the items under them. Every other handler releases, moves or
// keeps its own operands (a call releases its arguments on its error paths).
constexpr uint32_t kLeavesOperandsOnError = ((1u << 22) - 1) & ~((1u << 7) - 1);

bool LeftItsOperands(const VMBuffer* b, int pc) {
    return ((kLeavesOperandsOnError >> VM_Slot(WrittenWord(b->m_pCode + pc))) & 1u) != 0;
}
}  // namespace

void VM_ReleaseExecutingItems(VMFrame* frame, const uint8_t* handlerSp) {
    uint8_t* sp = frame->execSp;
    // Only while the executing instruction's level is still the current one (a call or return the
    // handler made has moved it) and its place lies in the block.
    if (!frame->execBase || frame->execBase != frame->stackBase || !sp || sp < frame->stack || sp > frame->stackBase ||
        !frame->code) {
        frame->execBase = nullptr;
        return;
    }
    const VMBuffer* b = frame->code->m_pVM;
    frame->execBase = nullptr;
    if (!b || !b->m_pLive || frame->execPc < 0 || frame->execPc >= b->m_size || (frame->execPc & 3)) return;
    if (handlerSp == sp && LeftItsOperands(b, frame->execPc)) {
        // The whole stack the instruction was reached with: its operands and the items under them.
        ReleaseItemsAt(b, frame->execPc, sp, frame->stackBase, true);
        return;
    }
    int32_t operands = b->m_pLive[static_cast<size_t>(b->m_size) / 4 + static_cast<size_t>(frame->execPc) / 4];
    if (operands < 0 || operands > frame->stackBase - sp) return;
    ReleaseItemsAt(b, frame->execPc, sp + operands, frame->stackBase);
}

int VM_TotalDepth() {
    int depth = 0;
    for (VMFrame* f = g_VMFrame; f; f = f->older) depth += f->depth + 1;
    return depth;
}

// --- call levels ----------------------------------------------------------------------------------

namespace {
[[gnu::noinline]] void ReleaseArgs(uint8_t* args, int argc) {
    for (int i = 0; i < argc; ++i) {
        uint8_t* at = args + 16 * static_cast<size_t>(i);
        if (!VM_IsPlainKind(VM_Load<uint32_t>(at + 12))) VM_ReleaseValueAt(at);
    }
}
// A call that reports an error before it takes its arguments releases them, as the call would have
// (the run ends; the arguments are the call's own).
void ReleaseArgsOnError(uint8_t* sp, VMFrame* frame, int argc) {
    if (argc > 0 && frame->stackBase - sp >= 16 * static_cast<intptr_t>(argc)) ReleaseArgs(sp, argc);
}
// The same where arguments holding no reference, the usual case, are passed over without a call.
// A few numbers without flags (upper halves all zero, as pushes write them) are seen at once.
inline void ReleaseArgsQuickly(uint8_t* args, int argc) {
    if (argc == 1 && VM_Load<uint64_t>(args + 8) == 0) return;
    uint64_t upper = 0;
    switch (argc) {
    case 4: upper |= VM_Load<uint64_t>(args + 56); [[fallthrough]];
    case 3: upper |= VM_Load<uint64_t>(args + 40); [[fallthrough]];
    case 2: upper |= VM_Load<uint64_t>(args + 24); [[fallthrough]];
    case 1: upper |= VM_Load<uint64_t>(args + 8); [[fallthrough]];
    case 0: if (upper == 0) return; break;
    default: break;
    }
    for (int i = 0; i < argc; ++i) {
        RValue kind;
        kind.kind = VM_Load<uint32_t>(args + 16 * static_cast<size_t>(i) + 12);
        if (RValue_NeedsFree(&kind)) {
            ReleaseArgs(args + 16 * static_cast<size_t>(i), argc - i);
            return;
        }
    }
}

// Slot 0 of a function call's locals holds the function, or its Arguments object when the code
// reads that (flag 1; the call made it there).
void SetFunctionSlot(ZKObjectBase* locals, CScriptRef* function, const CCode* code) {
    if (!g_ScriptObjectsInUse || !locals || !function || locals->slotCount <= 0 || (code->m_argFlags & 1)) return;
    OwnerStack_Push(locals);
    RValue* slot = locals->SlotAt(0);
    RValue_Free(slot);
    *slot = RValue_MakeObject(function);
    OwnerStack_Pop();
}

// What a call of a ready code object enters.
inline VMCallee CalleeOf(CCode* code) {
    const VMBuffer* b = code->m_pVM;
    const auto* map = static_cast<const int32_t*>(b->m_pIndexMap);
    const int start = static_cast<int>(code->m_codeStart);
    return VMCallee{code,
                    b->m_pCode,
                    static_cast<const VMInstruction*>(b->m_pHandlerList),
                    start,
                    map[start / 4],
                    code->m_locals > b->m_locals ? code->m_locals : b->m_locals,
                    static_cast<uint32_t>(code->m_argFlags)};
}

// A field of the frame read on its own. Left alone, the vectorizer reads two neighbouring fields as one
// 16-byte load, which the store buffer cannot serve from the two 8-byte stores the last call or
// return made there, so the load waits until they reach the cache.
template <typename T>
inline T VM_ReadAlone(const T& field) {
    T value = field;
#ifdef __GNUC__
    asm("" : "+r"(value));
#endif
    return value;
}

// Opens a call level of `callee` under its aligned arguments (already checked): the call record,
// the frame's code, place, arguments and locals. Answers the record's address, the new stack pointer.
// The caller goes on at the entry returnEntry of its table.
// The fast loop's call (kInLoop) runs inside a level, so the frame has a record.
template <bool kInLoop = false>
inline uint8_t* EnterCallee(VMFrame* frame, const VMCallee& callee, uint8_t* args, int argc, const uint8_t* end,
                            ZKObjectBase* locals, CScriptRef* function, const VMInstruction* returnEntry) {
    auto* record = reinterpret_cast<VMCallRecord*>(
        reinterpret_cast<uintptr_t>(args - sizeof(VMCallRecord)) & ~static_cast<uintptr_t>(alignof(VMCallRecord) - 1));
    record->returnEntry = returnEntry;
    record->callerArgc = frame->argc;
    record->callerLocalsOwned = frame->localsOwnedByCaller ? 1 : 0;
    uint8_t* callerBase = VM_ReadAlone(frame->stackBase);
    record->callerBase = kInLoop || callerBase ? VM_DistanceAbove(record, callerBase) : 0;
    record->callerArgs = VM_DistanceAbove(record, VM_ReadAlone(frame->args));
    record->argsEnd = VM_DistanceAbove(record, end);
    record->self = VM_ReadAlone(frame->self);
    record->other = VM_ReadAlone(frame->other);
    record->code = frame->code;
    record->handlerRecord = nullptr;
    record->callerLocals = frame->locals;

    frame->code = callee.code;
    frame->stackBase = reinterpret_cast<uint8_t*>(record);
    frame->args = reinterpret_cast<RValue*>(args);
    frame->argc = argc;
    // The argument variables read the current arguments; the record keeps the caller's.
    Code_SwitchCurrentArgs(frame->args, argc);
    if (callee.argFlags & 4) {
        frame->locals = nullptr;
        frame->localsOwnedByCaller = true;
    } else if (locals) {
        frame->locals = locals;
        frame->localsOwnedByCaller = true;
        SetFunctionSlot(locals, function, callee.code);
    } else {
        // A script without locals needs no locals object unless script objects keep one per call.
        frame->locals = g_ScriptObjectsInUse ? VM_TakeLocals(callee.locals)
                        : callee.locals > 0  ? VM_TakeLocalsInline(callee.locals)
                                             : nullptr;
        frame->localsOwnedByCaller = false;
    }
    ++frame->depth;
    // The fast loop calls in place only while nothing is profiled (see VM_RELOAD).
    if (!kInLoop) Profiler_Begin(1, callee.code->m_index);
    return reinterpret_cast<uint8_t*>(record);
}

// The same from a handler: the frame's place becomes the callee's start.
inline uint8_t* EnterCall(VMFrame* frame, CCode* code, uint8_t* args, int argc, intptr_t endDistance,
                          ZKObjectBase* locals, CScriptRef* function) {
    const VMCallee callee = CalleeOf(code);
    uint8_t* record = EnterCallee(frame, callee, args, argc, FromTop(frame, endDistance), locals, function,
                                  Handlers(frame->code->m_pVM) + frame->nextIndex);
    frame->pc = callee.startPc;
    frame->nextIndex = callee.startIndex;
    return record;
}

// Fills a call site from its script index when the code is ready to enter in place; false otherwise
// (the call then runs through VM_CallScript, which reports or prepares).
bool ResolveCallSite(VMCallSite* site) {
    CScript* script = Script_Find(site->script);
    CCode* code = script ? script->GetCode() : nullptr;
    if (!code || !code->m_pVM || !CodeReady(code)) return false;
    site->callee = CalleeOf(code);
    site->generation = g_ScriptGeneration;
    return true;
}

// Closes the current call level: releases its locals and arguments and gives the caller's code,
// place, arguments and locals back to the frame. Answers the end of the level's arguments. The fast
// loop's return (kInLoop) has seen that the record is a call's with no try record and that nothing is
// profiled, goes on from the record's entry in hand and leaves the place to its next sync.
template <bool kInLoop = false>
inline uint8_t* PopCallRecord(VMFrame* frame) {
    auto* record = reinterpret_cast<VMCallRecord*>(frame->stackBase);
    --frame->depth;
    if (!kInLoop) Profiler_End();
    if (!kInLoop && !record->code) return frame->stackBase + sizeof(VMCallRecord);
    if (!frame->localsOwnedByCaller && frame->locals) VM_GiveBackLocalsInline(frame->locals);
    ReleaseArgsQuickly(reinterpret_cast<uint8_t*>(frame->args), frame->argc);
    frame->self = record->self;
    frame->other = record->other;
    frame->locals = record->callerLocals;
    frame->localsOwnedByCaller = record->callerLocalsOwned != 0;
    if (!kInLoop && record->handlerRecord) JS_FreeHandlerRecord(record->handlerRecord);
    frame->code = record->code;
    if (!kInLoop) {
        frame->pc = VM_ReturnPc(record);
        frame->nextIndex = static_cast<int>(record->returnEntry - Handlers(record->code->m_pVM));
    }
    RValue* args = VM_CallerArgs(record);
    int argc = record->callerArgc;
    // Inside the loop the caller is a level of the run, so it has a record.
    frame->stackBase = kInLoop ? VM_AboveRecord(record, record->callerBase) : VM_CallerBase(record);
    frame->args = args;
    frame->argc = argc;
    Code_SwitchCurrentArgs(args, argc);
    return VM_CallArgsEnd(record);
}
}  // namespace

// --- loops ----------------------------------------------------------------------------------------

namespace {
// Ends the frame's run: open call levels give back their locals and arguments, and the result is
// copied when the stack holds a value.
void EndRun(VMFrame* frame, uint8_t* sp, RValue* result) {
    if (frame->aborted) {
        VM_ReleaseExecutingItems(frame, sp);
        while (frame->depth > 0) sp = VM_UnwindCall(frame);
        return;
    }
    if (result && frame->stackBase - sp >= 16) {
        RValue_Free(result);
        std::memcpy(result, sp, 16);
    }
}

// Off the end of a called script: the call returns the number 0.
uint8_t* ReturnZero(VMFrame* frame) {
    uint8_t* end = VM_PopCall(frame->stackBase, frame);
    uint8_t* sp = end - 16;
    VM_Store(sp, RValue_MakeReal(0.0));
    return sp;
}
}  // namespace

// The fast loop keeps its place (the entry, the table, the code) in locals and runs the plain
// cases of the frequent instructions in place; every other case calls the instruction's handler
// with the frame brought up to date, and takes its place back from the frame afterwards. Each form
// ends in a jump of its own through a table of label addresses where the compiler offers them
// (GCC and Clang), else in a switch.
#if defined(__GNUC__) && !defined(ZK_VM_SWITCH_DISPATCH)
#define VM_LABEL_DISPATCH 1
#endif

#ifdef VM_LABEL_DISPATCH
#define VM_FORM(form, label) label:
#define VM_NEXT() goto* in->label
#else
#define VM_FORM(form, label) case form:
#define VM_NEXT() goto dispatch
#endif
#ifdef ZK_FUZZ_BUILD
#define VM_BUDGET()                 \
    if (--g_VMFuzzBudget < 0) {     \
        frame->execBase = nullptr;  \
        frame->pc = in->pc;         \
        VM_ReleaseItemsBefore(frame, sp); \
        FinishFrame(frame);         \
        g_VMBranchCount = branches; \
        goto finished;              \
    }
#else
#define VM_BUDGET()
#endif
#define VM_STEP(n) \
    in += (n);     \
    VM_BUDGET();   \
    VM_NEXT()
// Brings the frame up to date with the entry in `in` (its pc, the next pc and index).
#define VM_SYNC()                                            \
    frame->execPc = in->pc;                                  \
    frame->execSp = sp;                                      \
    frame->execBase = stackHigh;                             \
    frame->pc = in->nextPc;                                  \
    frame->nextIndex = static_cast<int>(in - base) + 1;      \
    g_VMBranchCount = branches
// Takes the place and what the inline forms read from the frame: the code, the locals' slots and
// the stack's ends. Only handlers (and the message pump) change them, and the patching of break
// words and the trace and profiling switches with them: while break words are in or calls are traced
// or profiled, no push finds room below the block's end, so every form that pushes, and every script
// call and return, runs through its handler without a test of its own.
#define VM_RELOAD()                                                                                  \
    base = Handlers(frame->code->m_pVM);                                                             \
    code = frame->code->m_pVM->m_pCode;                                                              \
    localSlots = frame->locals ? frame->locals->slots : nullptr;                                     \
    localCount = localSlots ? static_cast<uint32_t>(frame->locals->FixedSlotCount()) : 0;            \
    stackLow = g_VMCodePatched || g_OptTrace || Profiler_Active() ? frame->stack + frame->stackSize   \
                                                                  : frame->stack + 128;              \
    stackHigh = frame->stackBase;                                                                    \
    branches = g_VMBranchCount
// VM_RELOAD after an in-place call or return, whose table, code, next entry, locals and call record
// are known without reading them back from the frame (the frame holds the same). Neither moves the
// block, so its low bound stays.
#define VM_RELOAD_AT(table, codeBytes, entry, localsObject, record)                                    \
    base = (table);                                                                                  \
    code = (codeBytes);                                                                              \
    in = (entry);                                                                                    \
    localSlots = (localsObject) ? (localsObject)->slots : nullptr;                                   \
    localCount = localSlots ? static_cast<uint32_t>((localsObject)->FixedSlotCount()) : 0;           \
    stackHigh = (record)
// The return of ret.v in place when the level is a plain call: `keep` saves the result, the level
// closes, `put` leaves the result where its arguments began, and the caller goes on.
#define VM_RETURN_IN_PLACE(keep, put)                                                                  \
    {                                                                                                \
        const auto* record = reinterpret_cast<const VMCallRecord*>(stackHigh);                       \
        /* Above the run's own level (whose record has no code) every record is a call's, under */  \
        /* its arguments, so the result has room where they began. Below the room bound the */      \
        /* return is profiled (or the block is short): the handler runs it. */                       \
        if (!record->code || stackHigh - sp < 16 || sp < stackLow || record->handlerRecord)          \
            goto ret_handler;                                                                        \
        /* The caller's place and locals, read before the record is given up. */                    \
        const VMBuffer* callerBuffer = record->code->m_pVM;                                          \
        const VMInstruction* callerTable = Handlers(callerBuffer);                                   \
        const uint8_t* callerCode = callerBuffer->m_pCode;                                           \
        const VMInstruction* returnEntry = record->returnEntry;                                      \
        ZKObjectBase* callerLocals = record->callerLocals;                                           \
        keep;                                                                                        \
        g_VMBranchCount = branches;                                                                  \
        sp = PopCallRecord<true>(frame) - 16;                                                        \
        put;                                                                                         \
        VM_RELOAD_AT(callerTable, callerCode, returnEntry, callerLocals, frame->stackBase);          \
        branches = g_VMBranchCount; /* the release of the level may have run code */                 \
        VM_BUDGET();                                                                                 \
        VM_NEXT();                                                                                   \
    }
// Counts a branch; every 4,096th pumps the window messages with the frame up to date (the count
// after it then ends in twelve zero bits).
#define VM_COUNT_BRANCH()                                    \
    if ((++branches & 0xFFF) == 0) {                         \
        VM_SYNC();                                           \
        frame->execBase = nullptr; /* no handler runs */     \
        g_VMPumpMessages();                                  \
        VM_RELOAD();                                         \
    }

// What the general read of the entry's locals does besides: push.v local clears the read flags.
#define VM_LOCAL_READ()                      \
    if (in->clearsReadFlags) {               \
        g_VariableNoInstance = false;        \
        g_ArrayIndexError.failed = false;    \
    }

// The end of a comparison fused with its branch: the bt or bf entry is `at` entries on.
#define VM_TAKE_BRANCH(truth, at)                                              \
    VM_COUNT_BRANCH();                                                         \
    if ((truth) == (in[at].form == VM_INLINE_BT)) in = base + in[at].arg;      \
    else in += (at) + 1;                                                 \
    VM_BUDGET();                                                         \
    VM_NEXT()

namespace {
const void* const* g_formLabels = nullptr;

// The slot of an object's variable when it exists (nothing is made), as the general read finds it.
inline RValue* ExistingSlot(ZKObjectBase* o, int slot) {
    if (!o) return nullptr;
    if (o->slots) return slot < o->FixedSlotCount() ? &o->slots[slot] : nullptr;
    if (!o->slotMap) return nullptr;
    int32_t i = o->slotMap->FindIndex(slot);
    return i >= 0 ? o->slotMap->elements[i].value : nullptr;
}
// The general store of a computed number into a plain slot of self or the global object: a global
// slot keeps its own flags.
inline void StoreNumber(RValue* slot, double d, bool keepFlags) {
    uint32_t flags = slot->flags;
    VM_StoreReal(reinterpret_cast<uint8_t*>(slot), d);
    if (keepFlags) slot->flags = flags;
}
}  // namespace

const void* const* VM_FormLabels() {
    if (!g_formLabels) VM_ExecLoopFast(nullptr, nullptr);
    return g_formLabels;
}

void VM_ExecLoopFast(VMFrame* frame, RValue* result) {
    const VMInstruction* base;
    const VMInstruction* in;
    const uint8_t* code;
    RValue* localSlots;
    uint32_t localCount;
    const uint8_t* stackLow;    // pushes keep this far from the block's end (all of it while patched)
    const uint8_t* stackHigh;   // pops stay below the call record
    // The run-wide branch count, kept here between handlers (they and the pump read and count it).
    uint32_t branches;
    double retNumber;           // the result a fused form hands to the return after it
#ifdef VM_LABEL_DISPATCH
    static void* const kForms[VM_INLINE_COUNT] = {
        &&call, &&end, &&pushl, &&popl, &&pusharg, &&pushi, &&pushi_add, &&pushi_sub, &&pushi_mul, &&pushi_mod,
        &&add, &&sub, &&mul, &&setbranch, &&b, &&bt, &&bf, &&pushl2, &&pushl_add, &&pushl_sub, &&pushl_mul,
        &&pushl_mod, &&add_popl, &&sub_popl, &&mul_popl, &&pushl_add_popl, &&pushl_sub_popl, &&callscript, &&ret,
        &&pusharg_add, &&pusharg_sub, &&pusharg_mul, &&pusharg_mod, &&pushi_setbranch, &&pushl2_setbranch,
        &&pushl_pushladd_add, &&pushl_pushladd_sub, &&pushl_pushladd_mul, &&pushl_pushlsub_add, &&pushl_pushlsub_sub,
        &&pushl_pushlsub_mul, &&pushl_pushlmul_add, &&pushl_pushlmul_sub, &&pushl_pushlmul_mul, &&pushl_pushlmod_add,
        &&pushl_pushlmod_sub, &&pushl_pushlmod_mul,
        &&pushladd_add_popl, &&pushladd_sub_popl, &&pushladd_mul_popl, &&pushlsub_add_popl, &&pushlsub_sub_popl,
        &&pushlsub_mul_popl, &&pushlmul_add_popl, &&pushlmul_sub_popl, &&pushlmul_mul_popl, &&pushlmod_add_popl,
        &&pushlmod_sub_popl, &&pushlmod_mul_popl,
        &&b_pushl2_setbranch, &&pushl_pushi_setbranch, &&pusharg_pushi_setbranch,
        &&pushv_local, &&pushd, &&pushd_add, &&pushd_sub, &&pushd_mul, &&pushd_mod, &&pushd_setbranch,
        &&pushv_self, &&pushv_global, &&popv_self, &&popv_global,
        &&pushvl_pushd_add, &&pushvl_pushd_sub, &&pushvl_pushd_mul, &&pushvl_pushd_mod, &&pushvl_pushd_setbranch,
        &&conv_v, &&pusharg_ret, &&add_ret, &&sub_ret, &&mul_ret,
        &&pushvs_add, &&pushvs_sub, &&pushvs_mul, &&pushvs_mod, &&pushvg_add, &&pushvg_sub, &&pushvg_mul, &&pushvg_mod,
        &&pushvs_pushi_setbranch, &&pushvg_pushi_setbranch,
        &&pushvs_add_popv, &&pushvs_sub_popv, &&pushvg_add_popv, &&pushvg_sub_popv,
        &&add_popvs, &&sub_popvs, &&mul_popvs, &&add_popvg, &&sub_popvg, &&mul_popvg,
        &&pushd_conv, &&pushi_conv, &&pusharg2, &&pushvl_pusharg,
        &&pusharg2_add_popl, &&pusharg2_sub_popl, &&pusharg2_mul_popl,
        &&pushvl_pusharg_add_popl, &&pushvl_pusharg_sub_popl, &&pushvl_pusharg_mul_popl,
        &&pushvl_pusharg_add_ret, &&pushvl_pusharg_sub_ret, &&pushvl_pusharg_mul_ret,
        &&pushvl_pushd_add_popl, &&pushvl_pushd_sub_popl, &&b_pushvl_pushd_setbranch,
    };
    g_formLabels = kForms;
#endif
    // Called without a frame, the loop only publishes its label table.
    if (!frame) return;
    uint8_t* sp = frame->stackBase;
    g_VMFrame = frame;
    for (;;) {
        if (frame->pc >= CodeSize(frame)) goto finished;
        VM_RELOAD();
        in = base + IndexMap(frame)[frame->pc / 4];
        VM_NEXT();
#ifndef VM_LABEL_DISPATCH
    dispatch:
        switch (in->form) {
        default:
#endif
        VM_FORM(VM_INLINE_CALL, call) {
        call_handler:
            VM_SYNC();
            // A break word patched in runs as the word it replaced (the loop has no debugger to
            // stop for); the handler is that word's own.
            sp = in->handler(WrittenWord(code + in->pc), sp, code + in->pc + 4, frame);
        handler_done:
            VM_SPEND_FUZZ_BUDGET(frame);
            // A throw armed a handler: this frame resumes there, or its run ends.
            if (g_JSExceptionPending) sp = JS_ResumeInFrame(frame, sp);
            if (frame->pc >= CodeSize(frame)) goto finished;
            // A call or return may have moved to other code.
            VM_RELOAD();
            in = base + frame->nextIndex;
            VM_NEXT();
        }
        // A script call and a return of a value run in place when their plain case holds: the code
        // is checked and needs no trace, the arguments are aligned plain values (or none) and the
        // block has room; else the handler runs them, with the same result.
        VM_FORM(VM_INLINE_CALLSCRIPT, callscript) {
            // The site keeps the callee resolved (the argument count is the word's as written).
            auto* site = reinterpret_cast<VMCallSite*>(
                const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(in) + in->arg));
            int argc = site->argc;
            // While calls are traced the room check fails (see VM_RELOAD).
            if ((site->generation != g_ScriptGeneration && !ResolveCallSite(site)) || stackHigh - sp < site->argBytes ||
                sp - stackLow < VM_STACK_GROW_BELOW - 128 || (reinterpret_cast<uintptr_t>(sp) & site->alignMask) != 0)
                goto callscript_handler;
            // The frame takes the callee's code; its place is written where a handler next runs (only
            // the executing pc is kept for reports); the branch count stays in hand, as nothing in
            // between counts.
            frame->execPc = in->pc;
            {
                uint8_t* args = sp;
                sp = EnterCallee<true>(frame, site->callee, args, argc, args + site->argBytes, nullptr, nullptr, in + 1);
                VM_RELOAD_AT(site->callee.handlers, site->callee.codeBase,
                             site->callee.handlers + site->callee.startIndex, frame->locals, sp);
            }
            VM_BUDGET();
            VM_NEXT();
        callscript_handler:
            VM_SYNC();
            sp = VM_CallScript(Script_Find(site->script), argc, sp, frame, nullptr, nullptr);
            goto handler_done;
        }
        VM_FORM(VM_INLINE_RET, ret) {
            if (in->arg != 16) goto ret_handler;
        ret_value:
            // The value on top of the stack.
            VM_RETURN_IN_PLACE(uint8_t item[16]; VM_Copy16(item, sp), VM_Copy16(sp, item));
        ret_number:
            // The number in hand (also on top of the stack), from a form that computed it.
            VM_RETURN_IN_PLACE((void)0, VM_StoreReal(sp, retNumber));
        ret_handler:
            VM_SYNC();
            sp = DoRet(WrittenWord(code + in->pc), sp, code + in->pc + 4, frame);
            goto handler_done;
        }
        VM_FORM(VM_INLINE_END, end) {
            frame->pc = in->pc;
            g_VMBranchCount = branches;
            goto finished;
        }
        VM_FORM(VM_INLINE_PUSHL, pushl) {
            if (static_cast<uint32_t>(in->arg) >= localCount || sp - stackLow < 16 ||
                !VM_IsPlainKind(localSlots[in->arg].kind))
                goto call_handler;
            sp -= 16;
            VM_Copy16(sp, reinterpret_cast<const uint8_t*>(&localSlots[in->arg]));
            VM_STEP(1);
        }
        VM_FORM(VM_INLINE_PUSHL2, pushl2) {
            if (static_cast<uint32_t>(in->arg) >= localCount || static_cast<uint32_t>(in[1].arg) >= localCount ||
                sp - stackLow < 32 || !VM_IsPlainKind(localSlots[in->arg].kind) ||
                !VM_IsPlainKind(localSlots[in[1].arg].kind))
                goto call_handler;
            VM_Copy16(sp - 16, reinterpret_cast<const uint8_t*>(&localSlots[in->arg]));
            VM_Copy16(sp - 32, reinterpret_cast<const uint8_t*>(&localSlots[in[1].arg]));
            sp -= 32;
            VM_STEP(2);
        }
        // The remainder of l by the push.i constant of entry `k`, whose mod entry `m` holds the magic.
#define VM_MOD_CONSTANT(k, m) VM_RemainderByConstant(l, in[k].arg, static_cast<uint32_t>(in[m].arg))
        // push.l or push.v args N, push.i and the operator after them: the local's or the argument's
        // number with the constant is pushed (`read` does what reading the slot does besides).
#define VM_SLOT_OPERATOR(form, label, slots, count, read, expr, guard)                                   \
    VM_FORM(form, label) {                                                                                \
        if (static_cast<uint32_t>(in->arg) >= (count) || sp - stackLow < 16 ||                            \
            ((slots)[in->arg].kind & KIND_MASK) != VALUE_REAL || !(guard))                                \
            goto call_handler;                                                                            \
        read;                                                                                             \
        double l = (slots)[in->arg].val, r = in[1].arg;                                                   \
        (void)r; /* the remainder reads the constant itself */                                           \
        sp -= 16;                                                                                         \
        VM_StoreReal(sp, expr);                                                                           \
        VM_STEP(3);                                                                                       \
    }
#define VM_ARGUMENT_READ()        \
    g_VariableNoInstance = false; \
    g_ArrayIndexError.failed = false
        VM_SLOT_OPERATOR(VM_INLINE_PUSHL_ADD, pushl_add, localSlots, localCount, VM_LOCAL_READ(), l + r, true)
        VM_SLOT_OPERATOR(VM_INLINE_PUSHL_SUB, pushl_sub, localSlots, localCount, VM_LOCAL_READ(), l - r, true)
        VM_SLOT_OPERATOR(VM_INLINE_PUSHL_MUL, pushl_mul, localSlots, localCount, VM_LOCAL_READ(), l * r, true)
        VM_SLOT_OPERATOR(VM_INLINE_PUSHL_MOD, pushl_mod, localSlots, localCount, VM_LOCAL_READ(), VM_MOD_CONSTANT(1, 2),
                         in[1].arg != 0)
#define VM_ARGC static_cast<uint32_t>(frame->argc)
        VM_SLOT_OPERATOR(VM_INLINE_PUSHARG_ADD, pusharg_add, frame->args, VM_ARGC, VM_ARGUMENT_READ(), l + r, true)
        VM_SLOT_OPERATOR(VM_INLINE_PUSHARG_SUB, pusharg_sub, frame->args, VM_ARGC, VM_ARGUMENT_READ(), l - r, true)
        VM_SLOT_OPERATOR(VM_INLINE_PUSHARG_MUL, pusharg_mul, frame->args, VM_ARGC, VM_ARGUMENT_READ(), l * r, true)
        VM_SLOT_OPERATOR(VM_INLINE_PUSHARG_MOD, pusharg_mod, frame->args, VM_ARGC, VM_ARGUMENT_READ(),
                         VM_MOD_CONSTANT(1, 2), in[1].arg != 0)
#undef VM_ARGC
#undef VM_ARGUMENT_READ
#undef VM_SLOT_OPERATOR
        // push.l, push.i, the operator and the store: the local after it takes the result directly.
#define VM_PUSHL_OPERATOR_POPL(form, label, expr)                                                        \
    VM_FORM(form, label) {                                                                                \
        uint32_t to = static_cast<uint32_t>(in[3].arg);                                                   \
        if (static_cast<uint32_t>(in->arg) >= localCount || to >= localCount ||                           \
            (localSlots[in->arg].kind & KIND_MASK) != VALUE_REAL || !VM_IsNumberTarget(localSlots[to].kind))   \
            goto call_handler;                                                                            \
        VM_LOCAL_READ();                                                                                  \
        double l = localSlots[in->arg].val, r = in[1].arg;                                                \
        VM_StoreReal(reinterpret_cast<uint8_t*>(&localSlots[to]), expr);                                  \
        VM_STEP(4);                                                                                       \
    }
        VM_PUSHL_OPERATOR_POPL(VM_INLINE_PUSHL_ADD_POPL, pushl_add_popl, l + r)
        VM_PUSHL_OPERATOR_POPL(VM_INLINE_PUSHL_SUB_POPL, pushl_sub_popl, l - r)
#undef VM_PUSHL_OPERATOR_POPL
        // push.l a, then push.l b, push.i k and its operator, then the operator of the two values: the
        // result (`outer` of x = a and y = b `inner` k) is pushed. Each instruction's plain case holds.
#define VM_PUSHL_PUSHL_OPERATORS(form, label, inner, outer, guard)                                       \
    VM_FORM(form, label) {                                                                                \
        uint32_t a = static_cast<uint32_t>(in->arg), b = static_cast<uint32_t>(in[1].arg);                \
        if (a >= localCount || b >= localCount || sp - stackLow < 32 ||                                   \
            (localSlots[a].kind & KIND_MASK) != VALUE_REAL ||                                             \
            (localSlots[b].kind & KIND_MASK) != VALUE_REAL ||                                             \
            !(guard))                                                                                     \
            goto call_handler;                                                                            \
        VM_LOCAL_READ();                                                                                  \
        double l = localSlots[b].val, r = in[2].arg;                                                      \
        (void)r; /* the remainder reads the constant itself */                                           \
        double x = localSlots[a].val, y = inner;                                                          \
        sp -= 16;                                                                                         \
        VM_StoreReal(sp, outer);                                                                          \
        VM_STEP(5);                                                                                       \
    }
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLADD_ADD, pushl_pushladd_add, (l + r), x + y, true)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLADD_SUB, pushl_pushladd_sub, (l + r), x - y, true)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLADD_MUL, pushl_pushladd_mul, (l + r), x * y, true)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLSUB_ADD, pushl_pushlsub_add, (l - r), x + y, true)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLSUB_SUB, pushl_pushlsub_sub, (l - r), x - y, true)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLSUB_MUL, pushl_pushlsub_mul, (l - r), x * y, true)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLMUL_ADD, pushl_pushlmul_add, (l * r), x + y, true)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLMUL_SUB, pushl_pushlmul_sub, (l * r), x - y, true)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLMUL_MUL, pushl_pushlmul_mul, (l * r), x * y, true)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLMOD_ADD, pushl_pushlmod_add, VM_MOD_CONSTANT(2, 3), x + y,
                         in[2].arg != 0)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLMOD_SUB, pushl_pushlmod_sub, VM_MOD_CONSTANT(2, 3), x - y,
                         in[2].arg != 0)
        VM_PUSHL_PUSHL_OPERATORS(VM_INLINE_PUSHL_PUSHLMOD_MUL, pushl_pushlmod_mul, VM_MOD_CONSTANT(2, 3), x * y,
                         in[2].arg != 0)
#undef VM_PUSHL_PUSHL_OPERATORS
        // push.l b, push.i k and its operator, the operator of the value under them and that result,
        // and the store: the local takes `outer` of x = the value and y = b `inner` k.
#define VM_PUSHL_OPERATORS_POPL(form, label, inner, outer, guard)                                        \
    VM_FORM(form, label) {                                                                                \
        uint32_t b = static_cast<uint32_t>(in->arg), to = static_cast<uint32_t>(in[4].arg);               \
        if (b >= localCount || to >= localCount || stackHigh - sp < 16 || sp - stackLow < 16 ||           \
            (localSlots[b].kind & KIND_MASK) != VALUE_REAL ||                                             \
            (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL ||                                     \
            !VM_IsNumberTarget(localSlots[to].kind) || !(guard))                                             \
            goto call_handler;                                                                            \
        VM_LOCAL_READ();                                                                                  \
        double l = localSlots[b].val, r = in[1].arg;                                                      \
        (void)r; /* the remainder reads the constant itself */                                           \
        double x = VM_Load<double>(sp), y = inner;                                                        \
        sp += 16;                                                                                         \
        VM_StoreReal(reinterpret_cast<uint8_t*>(&localSlots[to]), outer);                                 \
        VM_STEP(5);                                                                                       \
    }
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLADD_ADD_POPL, pushladd_add_popl, (l + r), x + y, true)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLADD_SUB_POPL, pushladd_sub_popl, (l + r), x - y, true)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLADD_MUL_POPL, pushladd_mul_popl, (l + r), x * y, true)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLSUB_ADD_POPL, pushlsub_add_popl, (l - r), x + y, true)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLSUB_SUB_POPL, pushlsub_sub_popl, (l - r), x - y, true)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLSUB_MUL_POPL, pushlsub_mul_popl, (l - r), x * y, true)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLMUL_ADD_POPL, pushlmul_add_popl, (l * r), x + y, true)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLMUL_SUB_POPL, pushlmul_sub_popl, (l * r), x - y, true)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLMUL_MUL_POPL, pushlmul_mul_popl, (l * r), x * y, true)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLMOD_ADD_POPL, pushlmod_add_popl, VM_MOD_CONSTANT(1, 2), x + y,
                         in[1].arg != 0)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLMOD_SUB_POPL, pushlmod_sub_popl, VM_MOD_CONSTANT(1, 2), x - y,
                         in[1].arg != 0)
        VM_PUSHL_OPERATORS_POPL(VM_INLINE_PUSHLMOD_MUL_POPL, pushlmod_mul_popl, VM_MOD_CONSTANT(1, 2), x * y,
                         in[1].arg != 0)
#undef VM_PUSHL_OPERATORS_POPL
        VM_FORM(VM_INLINE_POPL, popl) {
            if (static_cast<uint32_t>(in->arg) >= localCount || stackHigh - sp < 16 ||
                !VM_StoresAsCopy(localSlots[in->arg].kind, VM_Load<uint32_t>(sp + 12)))
                goto call_handler;
            VM_Copy16(reinterpret_cast<uint8_t*>(&localSlots[in->arg]), sp);
            sp += 16;
            VM_STEP(1);
        }
        VM_FORM(VM_INLINE_PUSHARG, pusharg) {
            if (static_cast<uint32_t>(in->arg) >= static_cast<uint32_t>(frame->argc) || sp - stackLow < 16 ||
                !VM_IsPlainKind(frame->args[in->arg].kind))
                goto call_handler;
            g_VariableNoInstance = false;
            g_ArrayIndexError.failed = false;
            sp -= 16;
            VM_Copy16(sp, reinterpret_cast<const uint8_t*>(&frame->args[in->arg]));
            VM_STEP(1);
        }
        // Two operands read at once: two arguments, or a local's number and an argument.
        VM_FORM(VM_INLINE_PUSHARG2, pusharg2) {
            const auto argc = static_cast<uint32_t>(frame->argc);
            if (static_cast<uint32_t>(in->arg) >= argc || static_cast<uint32_t>(in[1].arg) >= argc ||
                sp - stackLow < 32 || !VM_IsPlainKind(frame->args[in->arg].kind) ||
                !VM_IsPlainKind(frame->args[in[1].arg].kind))
                goto call_handler;
            g_VariableNoInstance = false;
            g_ArrayIndexError.failed = false;
            VM_Copy16(sp - 16, reinterpret_cast<const uint8_t*>(&frame->args[in->arg]));
            VM_Copy16(sp - 32, reinterpret_cast<const uint8_t*>(&frame->args[in[1].arg]));
            sp -= 32;
            VM_STEP(2);
        }
        VM_FORM(VM_INLINE_PUSHVL_PUSHARG, pushvl_pusharg) {
            if (static_cast<uint32_t>(in->arg) >= localCount ||
                static_cast<uint32_t>(in[1].arg) >= static_cast<uint32_t>(frame->argc) || sp - stackLow < 32 ||
                (localSlots[in->arg].kind & KIND_MASK) != VALUE_REAL || !VM_IsPlainKind(frame->args[in[1].arg].kind))
                goto call_handler;
            g_VariableNoInstance = false;
            g_ArrayIndexError.failed = false;
            VM_Copy16(sp - 16, reinterpret_cast<const uint8_t*>(&localSlots[in->arg]));
            VM_Copy16(sp - 32, reinterpret_cast<const uint8_t*>(&frame->args[in[1].arg]));
            sp -= 32;
            VM_STEP(2);
        }
        // Two arguments, or a local's number and an argument, with the operator of the two and the
        // store into a local or the return after them: the result goes where the last one puts it.
#define VM_READS_OPERATOR(form, label, fromLocal, expr, popl)                                             \
    VM_FORM(form, label) {                                                                                \
        const auto argc = static_cast<uint32_t>(frame->argc);                                            \
        const auto a = static_cast<uint32_t>(in->arg), b = static_cast<uint32_t>(in[1].arg);             \
        const auto to = static_cast<uint32_t>(in[3].arg);                                                 \
        if (a >= (fromLocal ? localCount : argc) || b >= argc || (!popl && sp - stackLow < 16) || \
            ((fromLocal ? localSlots : frame->args)[a].kind & KIND_MASK) != VALUE_REAL ||                  \
            (frame->args[b].kind & KIND_MASK) != VALUE_REAL ||                                             \
            (popl && (to >= localCount || !VM_IsNumberTarget(localSlots[to].kind))))                      \
            goto call_handler;                                                                            \
        g_VariableNoInstance = false;                                                                     \
        g_ArrayIndexError.failed = false;                                                                 \
        const double l = (fromLocal ? localSlots : frame->args)[a].val, r = frame->args[b].val;           \
        if (popl) {                                                                                       \
            VM_StoreReal(reinterpret_cast<uint8_t*>(&localSlots[to]), expr);                              \
            VM_STEP(4);                                                                                   \
        }                                                                                                 \
        retNumber = expr;                                                                                 \
        sp -= 16;                                                                                         \
        VM_StoreReal(sp, retNumber);                                                                      \
        in += 3;                                                                                          \
        VM_BUDGET();                                                                                      \
        goto ret_number;                                                                                  \
    }
        VM_READS_OPERATOR(VM_INLINE_PUSHARG2_ADD_POPL, pusharg2_add_popl, false, l + r, true)
        VM_READS_OPERATOR(VM_INLINE_PUSHARG2_SUB_POPL, pusharg2_sub_popl, false, l - r, true)
        VM_READS_OPERATOR(VM_INLINE_PUSHARG2_MUL_POPL, pusharg2_mul_popl, false, l * r, true)
        VM_READS_OPERATOR(VM_INLINE_PUSHVL_PUSHARG_ADD_POPL, pushvl_pusharg_add_popl, true, l + r, true)
        VM_READS_OPERATOR(VM_INLINE_PUSHVL_PUSHARG_SUB_POPL, pushvl_pusharg_sub_popl, true, l - r, true)
        VM_READS_OPERATOR(VM_INLINE_PUSHVL_PUSHARG_MUL_POPL, pushvl_pusharg_mul_popl, true, l * r, true)
        VM_READS_OPERATOR(VM_INLINE_PUSHVL_PUSHARG_ADD_RET, pushvl_pusharg_add_ret, true, l + r, false)
        VM_READS_OPERATOR(VM_INLINE_PUSHVL_PUSHARG_SUB_RET, pushvl_pusharg_sub_ret, true, l - r, false)
        VM_READS_OPERATOR(VM_INLINE_PUSHVL_PUSHARG_MUL_RET, pushvl_pusharg_mul_ret, true, l * r, false)
#undef VM_READS_OPERATOR
        // An argument returned at once; a number without flags goes back as the number in hand.
        VM_FORM(VM_INLINE_PUSHARG_RET, pusharg_ret) {
            if (static_cast<uint32_t>(in->arg) >= static_cast<uint32_t>(frame->argc) || sp - stackLow < 16 ||
                !VM_IsPlainKind(frame->args[in->arg].kind))
                goto call_handler;
            g_VariableNoInstance = false;
            g_ArrayIndexError.failed = false;
            const auto* arg = reinterpret_cast<const uint8_t*>(&frame->args[in->arg]);
            sp -= 16;
            in += 1;
            VM_BUDGET();
            if (VM_Load<uint64_t>(arg + 8) == 0) {
                retNumber = VM_Load<double>(arg);
                VM_StoreReal(sp, retNumber);
                goto ret_number;
            }
            std::memcpy(sp, arg, 16);
            goto ret_value;
        }
        // push.i, the comparison of the value under it with the constant, and the branch.
        VM_FORM(VM_INLINE_PUSHI_SETBRANCH, pushi_setbranch) {
            if (stackHigh - sp < 16 || (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL)
                goto call_handler;
            bool truth = VM_TestDifference(static_cast<uint32_t>(in[1].arg & 0xFF), VM_Load<double>(sp) - in->arg);
            sp += 16;
            VM_TAKE_BRANCH(truth, 2);
        }
        // A jump back to the test of two locals: the test runs without a second dispatch.
        VM_FORM(VM_INLINE_B_PUSHL2_SETBRANCH, b_pushl2_setbranch) {
            VM_COUNT_BRANCH();
            in = base + in->arg;
            VM_BUDGET();
            goto pushl2_setbranch_here;
        }
        // A local's or an argument's number compared with a constant, and the branch.
#define VM_SLOT_SETBRANCH(form, label, slots, count, read)                                                \
    VM_FORM(form, label) {                                                                                \
        if (static_cast<uint32_t>(in->arg) >= (count) || ((slots)[in->arg].kind & KIND_MASK) != VALUE_REAL)   \
            goto call_handler;                                                                            \
        read;                                                                                             \
        bool truth = VM_TestDifference(static_cast<uint32_t>(in[2].arg & 0xFF), (slots)[in->arg].val - in[1].arg); \
        VM_TAKE_BRANCH(truth, 3);                                                                         \
    }
        VM_SLOT_SETBRANCH(VM_INLINE_PUSHL_PUSHI_SETBRANCH, pushl_pushi_setbranch, localSlots, localCount,
                          VM_LOCAL_READ())
        VM_SLOT_SETBRANCH(VM_INLINE_PUSHARG_PUSHI_SETBRANCH, pusharg_pushi_setbranch, frame->args,
                          static_cast<uint32_t>(frame->argc),
                          g_VariableNoInstance = false;
                          g_ArrayIndexError.failed = false)
#undef VM_SLOT_SETBRANCH
        // Two locals, their comparison and the branch.
        VM_FORM(VM_INLINE_PUSHL2_SETBRANCH, pushl2_setbranch) {
        pushl2_setbranch_here:
            if (static_cast<uint32_t>(in->arg) >= localCount || static_cast<uint32_t>(in[1].arg) >= localCount ||
                (localSlots[in->arg].kind & KIND_MASK) != VALUE_REAL ||
                (localSlots[in[1].arg].kind & KIND_MASK) != VALUE_REAL)
                goto call_handler;
            VM_LOCAL_READ();
            bool truth = VM_TestDifference(static_cast<uint32_t>(in[2].arg & 0xFF),
                                           localSlots[in->arg].val - localSlots[in[1].arg].val);
            VM_TAKE_BRANCH(truth, 3);
        }
        VM_FORM(VM_INLINE_PUSHI, pushi) {
            if (sp - stackLow < 4) goto call_handler;
            sp -= 4;
            VM_Store<int32_t>(sp, in->arg);
            VM_STEP(1);
        }
        // A constant argument as compiled code passes it: the push and its conversion at once.
        VM_FORM(VM_INLINE_PUSHI_CONV, pushi_conv) {
            if (sp - stackLow < 16) goto call_handler;
            sp -= 16;
            VM_StoreReal(sp, static_cast<double>(in->arg));
            VM_STEP(2);
        }
        VM_FORM(VM_INLINE_PUSHD_CONV, pushd_conv) {
            if (sp - stackLow < 16) goto call_handler;
            sp -= 16;
            VM_StoreReal(sp, VM_Load<double>(code + in->pc + 4));
            VM_STEP(2);
        }
        // push.i and the operator after it: the value under the push takes the result.
#define VM_PUSHI_OPERATOR(form, label, expr)                                                              \
    VM_FORM(form, label) {                                                                                \
        if (stackHigh - sp < 16 ||                                                                        \
            (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL)                                       \
            goto call_handler;                                                                            \
        double l = VM_Load<double>(sp), r = in->arg;                                                      \
        VM_StoreReal(sp, expr);                                                                           \
        VM_STEP(2);                                                                                       \
    }
        VM_PUSHI_OPERATOR(VM_INLINE_PUSHI_ADD, pushi_add, l + r)
        VM_PUSHI_OPERATOR(VM_INLINE_PUSHI_SUB, pushi_sub, l - r)
        VM_PUSHI_OPERATOR(VM_INLINE_PUSHI_MUL, pushi_mul, l * r)
        VM_FORM(VM_INLINE_PUSHI_MOD, pushi_mod) {
            if (in->arg == 0 || stackHigh - sp < 16 ||
                (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL)
                goto call_handler;
            VM_StoreReal(sp, VM_RemainderByConstant(VM_Load<double>(sp), in->arg, static_cast<uint32_t>(in[1].arg)));
            VM_STEP(2);
        }
#undef VM_PUSHI_OPERATOR
        // A number value (left) and a number value or int32 (right, in->arg bytes).
#define VM_NUMBER_OPERATOR(form, label, expr)                                                             \
    VM_FORM(form, label) {                                                                                \
        int rs = in->arg;                                                                                 \
        if (stackHigh - sp < rs + 16 || (VM_Load<uint32_t>(sp + rs + 12) & KIND_MASK) != VALUE_REAL ||     \
            (rs == 16 && (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL))                         \
            goto call_handler;                                                                            \
        double r = rs == 16 || rs == 8 ? VM_Load<double>(sp) : VM_Load<int32_t>(sp);                      \
        double l = VM_Load<double>(sp + rs);                                                              \
        sp += rs;                                                                                         \
        VM_StoreReal(sp, expr);                                                                           \
        VM_STEP(1);                                                                                       \
    }
        VM_NUMBER_OPERATOR(VM_INLINE_ADD, add, l + r)
        VM_NUMBER_OPERATOR(VM_INLINE_SUB, sub, l - r)
        VM_NUMBER_OPERATOR(VM_INLINE_MUL, mul, l * r)
#undef VM_NUMBER_OPERATOR
        // Two number values and the return of the result after them, without a second dispatch.
#define VM_NUMBER_OPERATOR_RET(form, label, expr)                                                         \
    VM_FORM(form, label) {                                                                                \
        if (stackHigh - sp < 32 || (VM_Load<uint32_t>(sp + 28) & KIND_MASK) != VALUE_REAL ||              \
            (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL)                                       \
            goto call_handler;                                                                            \
        double r = VM_Load<double>(sp), l = VM_Load<double>(sp + 16);                                     \
        retNumber = expr;                                                                                 \
        sp += 16;                                                                                         \
        VM_StoreReal(sp, retNumber);                                                                      \
        in += 1;                                                                                          \
        VM_BUDGET();                                                                                      \
        goto ret_number;                                                                                  \
    }
        VM_NUMBER_OPERATOR_RET(VM_INLINE_ADD_RET, add_ret, l + r)
        VM_NUMBER_OPERATOR_RET(VM_INLINE_SUB_RET, sub_ret, l - r)
        VM_NUMBER_OPERATOR_RET(VM_INLINE_MUL_RET, mul_ret, l * r)
#undef VM_NUMBER_OPERATOR_RET
        // The same with the store into a local after it.
#define VM_NUMBER_OPERATOR_POPL(form, label, expr)                                                       \
    VM_FORM(form, label) {                                                                                \
        int rs = in->arg;                                                                                 \
        uint32_t to = static_cast<uint32_t>(in[1].arg);                                                   \
        if (stackHigh - sp < rs + 16 || (VM_Load<uint32_t>(sp + rs + 12) & KIND_MASK) != VALUE_REAL ||     \
            (rs == 16 && (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL) || to >= localCount ||   \
            !VM_IsNumberTarget(localSlots[to].kind))                                                         \
            goto call_handler;                                                                            \
        double r = rs == 16 || rs == 8 ? VM_Load<double>(sp) : VM_Load<int32_t>(sp);                      \
        double l = VM_Load<double>(sp + rs);                                                              \
        sp += rs + 16;                                                                                    \
        VM_StoreReal(reinterpret_cast<uint8_t*>(&localSlots[to]), expr);                                  \
        VM_STEP(2);                                                                                       \
    }
        VM_NUMBER_OPERATOR_POPL(VM_INLINE_ADD_POPL, add_popl, l + r)
        VM_NUMBER_OPERATOR_POPL(VM_INLINE_SUB_POPL, sub_popl, l - r)
        VM_NUMBER_OPERATOR_POPL(VM_INLINE_MUL_POPL, mul_popl, l * r)
#undef VM_NUMBER_OPERATOR_POPL
        VM_FORM(VM_INLINE_SETBRANCH, setbranch) {
            int rs = in->arg >> 8;
            if (stackHigh - sp < rs + 16 ||
                (VM_Load<uint32_t>(sp + rs + 12) & KIND_MASK) != VALUE_REAL ||
                (rs == 16 && (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL))
                goto call_handler;
            double r = rs == 16 || rs == 8 ? VM_Load<double>(sp) : VM_Load<int32_t>(sp);
            bool truth = VM_TestDifference(static_cast<uint32_t>(in->arg & 0xFF), VM_Load<double>(sp + rs) - r);
            sp += rs + 16;
            VM_TAKE_BRANCH(truth, 1);
        }
        // conv.d.v and conv.i.v: the double or int32 on top becomes a number value in its place.
        VM_FORM(VM_INLINE_CONV_V, conv_v) {
            int size = in->arg;
            if (stackHigh - sp < size || sp + size - stackLow < 16) goto call_handler;
            double d = size == 8 ? VM_Load<double>(sp) : VM_Load<int32_t>(sp);
            sp += size - 16;
            VM_StoreReal(sp, d);
            VM_STEP(1);
        }
        // push.v local of a number: what the general read gives (a copy), with its read flags cleared.
        VM_FORM(VM_INLINE_PUSHV_LOCAL, pushv_local) {
            if (static_cast<uint32_t>(in->arg) >= localCount || sp - stackLow < 16 ||
                (localSlots[in->arg].kind & KIND_MASK) != VALUE_REAL)
                goto call_handler;
            g_VariableNoInstance = false;
            g_ArrayIndexError.failed = false;
            sp -= 16;
            VM_Copy16(sp, reinterpret_cast<const uint8_t*>(&localSlots[in->arg]));
            VM_STEP(1);
        }
        // push.v self or global of a number held in an existing slot: the copy the general read pushes.
#define VM_PUSHV_OBJECT(form, label, object)                                                              \
    VM_FORM(form, label) {                                                                                \
        const RValue* slot = ExistingSlot(object, in->arg);                                               \
        if (!slot || sp - stackLow < 16 || (slot->kind & KIND_MASK) != VALUE_REAL) goto call_handler;     \
        g_VariableNoInstance = false;                                                                     \
        g_ArrayIndexError.failed = false;                                                                 \
        sp -= 16;                                                                                         \
        VM_Copy16(sp, reinterpret_cast<const uint8_t*>(slot));                                            \
        VM_STEP(1);                                                                                       \
    }
        VM_PUSHV_OBJECT(VM_INLINE_PUSHV_SELF, pushv_self, frame->self)
        VM_PUSHV_OBJECT(VM_INLINE_PUSHV_GLOBAL, pushv_global, g_pGlobal)
#undef VM_PUSHV_OBJECT
        // push.v self or global of a number, push.i and the operator after them: the result is pushed.
#define VM_OBJECT_OPERATOR(form, label, object, expr, guard)                                              \
    VM_FORM(form, label) {                                                                                \
        const RValue* slot = ExistingSlot(object, in->arg);                                               \
        if (!slot || sp - stackLow < 16 || (slot->kind & KIND_MASK) != VALUE_REAL || !(guard))            \
            goto call_handler;                                                                            \
        g_VariableNoInstance = false;                                                                     \
        g_ArrayIndexError.failed = false;                                                                 \
        double l = slot->val, r = in[1].arg;                                                              \
        (void)r; /* the remainder reads the constant itself */                                           \
        sp -= 16;                                                                                         \
        VM_StoreReal(sp, expr);                                                                           \
        VM_STEP(3);                                                                                       \
    }
        VM_OBJECT_OPERATOR(VM_INLINE_PUSHVS_ADD, pushvs_add, frame->self, l + r, true)
        VM_OBJECT_OPERATOR(VM_INLINE_PUSHVS_SUB, pushvs_sub, frame->self, l - r, true)
        VM_OBJECT_OPERATOR(VM_INLINE_PUSHVS_MUL, pushvs_mul, frame->self, l * r, true)
        VM_OBJECT_OPERATOR(VM_INLINE_PUSHVS_MOD, pushvs_mod, frame->self, VM_MOD_CONSTANT(1, 2), in[1].arg != 0)
        VM_OBJECT_OPERATOR(VM_INLINE_PUSHVG_ADD, pushvg_add, g_pGlobal, l + r, true)
        VM_OBJECT_OPERATOR(VM_INLINE_PUSHVG_SUB, pushvg_sub, g_pGlobal, l - r, true)
        VM_OBJECT_OPERATOR(VM_INLINE_PUSHVG_MUL, pushvg_mul, g_pGlobal, l * r, true)
        VM_OBJECT_OPERATOR(VM_INLINE_PUSHVG_MOD, pushvg_mod, g_pGlobal, VM_MOD_CONSTANT(1, 2), in[1].arg != 0)
#undef VM_OBJECT_OPERATOR
        // push.v self or global of a number, push.i, add or sub, and the store into the same scope:
        // the slot after them takes the result as the general store writes it.
#define VM_OBJECT_OPERATOR_POPV(form, label, object, keepFlags, expr)                                     \
    VM_FORM(form, label) {                                                                                \
        const RValue* slot = ExistingSlot(object, in->arg);                                               \
        RValue* to = ExistingSlot(object, in[3].arg);                                                     \
        if (!slot || !to || (slot->kind & KIND_MASK) != VALUE_REAL || !VM_IsPlainKind(to->kind))          \
            goto call_handler;                                                                            \
        g_VariableNoInstance = false;                                                                     \
        g_ArrayIndexError.failed = false;                                                                 \
        double l = slot->val, r = in[1].arg;                                                              \
        StoreNumber(to, expr, keepFlags);                                                                 \
        VM_STEP(4);                                                                                       \
    }
        VM_OBJECT_OPERATOR_POPV(VM_INLINE_PUSHVS_ADD_POPV, pushvs_add_popv, frame->self, false, l + r)
        VM_OBJECT_OPERATOR_POPV(VM_INLINE_PUSHVS_SUB_POPV, pushvs_sub_popv, frame->self, false, l - r)
        VM_OBJECT_OPERATOR_POPV(VM_INLINE_PUSHVG_ADD_POPV, pushvg_add_popv, g_pGlobal, true, l + r)
        VM_OBJECT_OPERATOR_POPV(VM_INLINE_PUSHVG_SUB_POPV, pushvg_sub_popv, g_pGlobal, true, l - r)
#undef VM_OBJECT_OPERATOR_POPV
        // add, sub, mul of a number value and a number value or int32, and the store into self's or a
        // global slot after it.
#define VM_NUMBER_OPERATOR_POPV(form, label, object, keepFlags, expr)                                     \
    VM_FORM(form, label) {                                                                                \
        int rs = in->arg;                                                                                 \
        RValue* to = ExistingSlot(object, in[1].arg);                                                     \
        if (stackHigh - sp < rs + 16 || (VM_Load<uint32_t>(sp + rs + 12) & KIND_MASK) != VALUE_REAL ||     \
            (rs == 16 && (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL) || !to ||                 \
            !VM_IsPlainKind(to->kind))                                                                    \
            goto call_handler;                                                                            \
        double r = rs == 16 || rs == 8 ? VM_Load<double>(sp) : VM_Load<int32_t>(sp);                      \
        double l = VM_Load<double>(sp + rs);                                                              \
        sp += rs + 16;                                                                                    \
        g_ArrayIndexError.failed = false;                                                                 \
        StoreNumber(to, expr, keepFlags);                                                                 \
        VM_STEP(2);                                                                                       \
    }
        VM_NUMBER_OPERATOR_POPV(VM_INLINE_ADD_POPVS, add_popvs, frame->self, false, l + r)
        VM_NUMBER_OPERATOR_POPV(VM_INLINE_SUB_POPVS, sub_popvs, frame->self, false, l - r)
        VM_NUMBER_OPERATOR_POPV(VM_INLINE_MUL_POPVS, mul_popvs, frame->self, false, l * r)
        VM_NUMBER_OPERATOR_POPV(VM_INLINE_ADD_POPVG, add_popvg, g_pGlobal, true, l + r)
        VM_NUMBER_OPERATOR_POPV(VM_INLINE_SUB_POPVG, sub_popvg, g_pGlobal, true, l - r)
        VM_NUMBER_OPERATOR_POPV(VM_INLINE_MUL_POPVG, mul_popvg, g_pGlobal, true, l * r)
#undef VM_NUMBER_OPERATOR_POPV
        // push.v self or global of a number compared with the push.i constant after it, and the branch.
#define VM_OBJECT_SETBRANCH(form, label, object)                                                          \
    VM_FORM(form, label) {                                                                                \
        const RValue* slot = ExistingSlot(object, in->arg);                                               \
        if (!slot || sp - stackLow < 16 || (slot->kind & KIND_MASK) != VALUE_REAL)                        \
            goto call_handler;                                                                            \
        g_VariableNoInstance = false;                                                                     \
        g_ArrayIndexError.failed = false;                                                                 \
        bool truth = VM_TestDifference(static_cast<uint32_t>(in[2].arg & 0xFF), slot->val - in[1].arg);   \
        VM_TAKE_BRANCH(truth, 3);                                                                         \
    }
        VM_OBJECT_SETBRANCH(VM_INLINE_PUSHVS_PUSHI_SETBRANCH, pushvs_pushi_setbranch, frame->self)
        VM_OBJECT_SETBRANCH(VM_INLINE_PUSHVG_PUSHI_SETBRANCH, pushvg_pushi_setbranch, g_pGlobal)
#undef VM_OBJECT_SETBRANCH
        // pop.v.v self or global of a number into an existing slot holding a plain kind: the general
        // store's copy; a global slot keeps its own flags.
#define VM_POPV_OBJECT(form, label, object, keepFlags)                                                    \
    VM_FORM(form, label) {                                                                                \
        RValue* slot = ExistingSlot(object, in->arg);                                                     \
        if (!slot || stackHigh - sp < 16 || (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL ||      \
            !VM_IsPlainKind(slot->kind))                                                                  \
            goto call_handler;                                                                            \
        g_ArrayIndexError.failed = false;                                                                 \
        uint32_t flags = slot->flags;                                                                     \
        std::memcpy(slot, sp, 16);                                                                        \
        if (keepFlags) slot->flags = flags;                                                               \
        sp += 16;                                                                                         \
        VM_STEP(1);                                                                                       \
    }
        VM_POPV_OBJECT(VM_INLINE_POPV_SELF, popv_self, frame->self, false)
        VM_POPV_OBJECT(VM_INLINE_POPV_GLOBAL, popv_global, g_pGlobal, true)
#undef VM_POPV_OBJECT
        VM_FORM(VM_INLINE_PUSHD, pushd) {
            if (sp - stackLow < 8) goto call_handler;
            sp -= 8;
            std::memcpy(sp, code + in->pc + 4, 8);
            VM_STEP(1);
        }
        // push.d and the operator after it: the number value under the push takes the result.
#define VM_PUSHD_OPERATOR(form, label, expr)                                                              \
    VM_FORM(form, label) {                                                                                \
        if (stackHigh - sp < 16 ||                                                                        \
            (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL)                                       \
            goto call_handler;                                                                            \
        double l = VM_Load<double>(sp), r = VM_Load<double>(code + in->pc + 4);                           \
        (void)r; /* the remainder reads the whole constant */                                            \
        VM_StoreReal(sp, expr);                                                                           \
        VM_STEP(2);                                                                                       \
    }
        VM_PUSHD_OPERATOR(VM_INLINE_PUSHD_ADD, pushd_add, l + r)
        VM_PUSHD_OPERATOR(VM_INLINE_PUSHD_SUB, pushd_sub, l - r)
        VM_PUSHD_OPERATOR(VM_INLINE_PUSHD_MUL, pushd_mul, l * r)
        VM_PUSHD_OPERATOR(VM_INLINE_PUSHD_MOD, pushd_mod,
                          VM_RemainderByConstant(l, in->arg, static_cast<uint32_t>(in[1].arg)))
#undef VM_PUSHD_OPERATOR
        // push.v of a local's number, push.d and the operator after them: the result is pushed.
#define VM_PUSHVL_PUSHD_OPERATOR(form, label, expr)                                                       \
    VM_FORM(form, label) {                                                                                \
        if (static_cast<uint32_t>(in->arg) >= localCount || sp - stackLow < 16 ||                         \
            (localSlots[in->arg].kind & KIND_MASK) != VALUE_REAL)                                         \
            goto call_handler;                                                                            \
        g_VariableNoInstance = false;                                                                     \
        g_ArrayIndexError.failed = false;                                                                 \
        double l = localSlots[in->arg].val, r = VM_Load<double>(code + in[1].pc + 4);                     \
        (void)r; /* the remainder reads the whole constant */                                            \
        sp -= 16;                                                                                         \
        VM_StoreReal(sp, expr);                                                                           \
        VM_STEP(3);                                                                                       \
    }
        VM_PUSHVL_PUSHD_OPERATOR(VM_INLINE_PUSHVL_PUSHD_ADD, pushvl_pushd_add, l + r)
        VM_PUSHVL_PUSHD_OPERATOR(VM_INLINE_PUSHVL_PUSHD_SUB, pushvl_pushd_sub, l - r)
        VM_PUSHVL_PUSHD_OPERATOR(VM_INLINE_PUSHVL_PUSHD_MUL, pushvl_pushd_mul, l * r)
        VM_PUSHVL_PUSHD_OPERATOR(VM_INLINE_PUSHVL_PUSHD_MOD, pushvl_pushd_mod,
                                 VM_RemainderByConstant(l, in[1].arg, static_cast<uint32_t>(in[2].arg)))
#undef VM_PUSHVL_PUSHD_OPERATOR
#define VM_PUSHVL_PUSHD_OPERATOR_POPL(form, label, expr)                                                  \
    VM_FORM(form, label) {                                                                                \
        const auto to = static_cast<uint32_t>(in[3].arg);                                                 \
        if (static_cast<uint32_t>(in->arg) >= localCount || to >= localCount || sp - stackLow < 16 ||     \
            (localSlots[in->arg].kind & KIND_MASK) != VALUE_REAL || !VM_IsNumberTarget(localSlots[to].kind))   \
            goto call_handler;                                                                            \
        g_VariableNoInstance = false;                                                                     \
        g_ArrayIndexError.failed = false;                                                                 \
        double l = localSlots[in->arg].val, r = VM_Load<double>(code + in[1].pc + 4);                     \
        VM_StoreReal(reinterpret_cast<uint8_t*>(&localSlots[to]), expr);                                  \
        VM_STEP(4);                                                                                       \
    }
        VM_PUSHVL_PUSHD_OPERATOR_POPL(VM_INLINE_PUSHVL_PUSHD_ADD_POPL, pushvl_pushd_add_popl, l + r)
        VM_PUSHVL_PUSHD_OPERATOR_POPL(VM_INLINE_PUSHVL_PUSHD_SUB_POPL, pushvl_pushd_sub_popl, l - r)
#undef VM_PUSHVL_PUSHD_OPERATOR_POPL
        VM_FORM(VM_INLINE_B_PUSHVL_PUSHD_SETBRANCH, b_pushvl_pushd_setbranch) {
            VM_COUNT_BRANCH();
            in = base + in->arg;
            VM_BUDGET();
            goto pushvl_pushd_setbranch_here;
        }
        // push.v of a local's number compared with the push.d constant after it, and the branch.
        VM_FORM(VM_INLINE_PUSHVL_PUSHD_SETBRANCH, pushvl_pushd_setbranch) {
        pushvl_pushd_setbranch_here:
            if (static_cast<uint32_t>(in->arg) >= localCount || sp - stackLow < 16 ||
                (localSlots[in->arg].kind & KIND_MASK) != VALUE_REAL)
                goto call_handler;
            g_VariableNoInstance = false;
            g_ArrayIndexError.failed = false;
            bool truth = VM_TestDifference(static_cast<uint32_t>(in[2].arg & 0xFF),
                                           localSlots[in->arg].val - VM_Load<double>(code + in[1].pc + 4));
            VM_TAKE_BRANCH(truth, 3);
        }
        // push.d, the comparison of the number value under it with the constant, and the branch.
        VM_FORM(VM_INLINE_PUSHD_SETBRANCH, pushd_setbranch) {
            if (stackHigh - sp < 16 || (VM_Load<uint32_t>(sp + 12) & KIND_MASK) != VALUE_REAL)
                goto call_handler;
            bool truth = VM_TestDifference(static_cast<uint32_t>(in[1].arg & 0xFF),
                                           VM_Load<double>(sp) - VM_Load<double>(code + in->pc + 4));
            sp += 16;
            VM_TAKE_BRANCH(truth, 2);
        }
        VM_FORM(VM_INLINE_B, b) {
            VM_COUNT_BRANCH();
            in = base + in->arg;
            VM_BUDGET();
            VM_NEXT();
        }
        VM_FORM(VM_INLINE_BT, bt) {
            if (stackHigh - sp < 4) goto call_handler;
            VM_COUNT_BRANCH();
            int32_t v = VM_Load<int32_t>(sp);
            sp += 4;
            in = v != 0 ? base + in->arg : in + 1;
            VM_BUDGET();
            VM_NEXT();
        }
        VM_FORM(VM_INLINE_BF, bf) {
            if (stackHigh - sp < 4) goto call_handler;
            VM_COUNT_BRANCH();
            int32_t v = VM_Load<int32_t>(sp);
            sp += 4;
            in = v == 0 ? base + in->arg : in + 1;
            VM_BUDGET();
            VM_NEXT();
        }
#ifndef VM_LABEL_DISPATCH
        }
#endif
    finished:
        if (frame->aborted || frame->depth == 0) break;
        sp = ReturnZero(frame);
    }
    EndRun(frame, sp, result);
}
#undef VM_FORM
#undef VM_NEXT
#undef VM_BUDGET
#undef VM_STEP
#undef VM_SYNC
#undef VM_COUNT_BRANCH
#undef VM_TAKE_BRANCH
#undef VM_MOD_CONSTANT
#undef VM_RELOAD
#undef VM_LOCAL_READ

void VM_ExecLoop(VMFrame* frame, RValue* result, bool freeLocals) {
    uint8_t* sp = frame->stackBase;
    g_VMFrame = frame;
    for (;;) {
        while (frame->pc < CodeSize(frame)) {
            int pc = frame->pc;
            frame->execPc = pc;
            uint32_t word = VM_Load<uint32_t>(CodeBytes(frame) + pc);
            frame->pc = pc + 4 + static_cast<int>(VM_FetchOperandSize(word));
            frame->nextIndex = IndexMap(frame)[pc / 4] + 1;
            if (Debug_VMShouldStop(frame)) word = VM_BREAK_WORD;
            frame->execSp = sp;
            frame->execBase = frame->stackBase;
            sp = g_VMSlots[VM_Slot(word)](word, sp, CodeBytes(frame) + pc + 4, frame);
            VM_SPEND_FUZZ_BUDGET(frame);
            if (g_JSExceptionPending) sp = JS_ResumeInFrame(frame, sp);
            // Ended from inside a handler (the message pump of a branch may end a budgeted run):
            // a jump made after that does not revive it.
            if (frame->aborted) break;
        }
        if (frame->aborted || frame->depth == 0) break;
        sp = ReturnZero(frame);
    }
    EndRun(frame, sp, result);
    if (freeLocals && frame->localsOwnedByCaller && frame->locals) {
        VM_GiveBackLocals(frame->locals);
        frame->locals = nullptr;
    }
}

// --- runs -----------------------------------------------------------------------------------------

namespace {
void StackOverflow(const char* name) {
    if (g_OptHeadless) {
        ZKError("Stack overflow detected - %s", name);
        return;
    }
    Host_ShowMessage("Stack overflow...", name, false);
    std::exit(1);
}

// The caller's arguments take what the run left in its copies (a script may assign its arguments):
// the caller releases them as they are now, and an array the copy owned is owned by the caller's slot.
void HandBackArgs(RValue* copies, RValue* args, int argc) {
    std::memcpy(args, copies, 16 * static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        if (RValue_Kind(&args[i]) == VALUE_ARRAY && args[i].pRefArray && args[i].pRefArray->pOwner == &copies[i])
            args[i].pRefArray->pOwner = &args[i];
}
}  // namespace

void VM_Exec(CCode* code, CInstance* self, CInstance* other, RValue* result, ZKObjectBase* locals, int argc,
             RValue* args, CScriptRef* function) {
    if (!code || !code->m_pVM || code->m_pVM->m_size == 0) return;
    const char* name = code->m_pName ? code->m_pName : "";
    if (g_VMNestedRuns >= VM_MAX_NESTED_RUNS) {
        StackOverflow(name);
        return;
    }
    if (g_OptTrace && dbg_output_csol) dbg_output_csol->Output("script = %s\n", name);
    g_VMFrameOps.describe = DescribeFrame;
    g_VMFrameOps.finish = FinishFrame;
    if (!PrepareCode(code, nullptr)) return;
    if (argc < 0 || !args) argc = 0;
    constexpr size_t kRecord = sizeof(VMCallRecord);
    if (static_cast<size_t>(argc) > (VMSTACK_BLOCK_SIZE - 2048) / 16) {
        VMError(nullptr, "Too many arguments (%d) for %s", argc, name);
        return;
    }

    VMFrame frame{};
    frame.self = self;
    frame.other = other;
    frame.stackSize = VM_STACK_SIZE;
    frame.stack = static_cast<uint8_t*>(VMStackPool_Take());
    frame.fromPool = true;
    EnterCode(&frame, code);
    uint8_t* argsStart = Top(&frame) - 16 - 16 * static_cast<size_t>(argc);
    if (argc > 0) std::memcpy(argsStart, args, 16 * static_cast<size_t>(argc));
    frame.args = reinterpret_cast<RValue*>(argsStart);
    frame.argc = argc;
    auto* record = reinterpret_cast<VMCallRecord*>(
        reinterpret_cast<uintptr_t>(argsStart - kRecord) & ~static_cast<uintptr_t>(alignof(VMCallRecord) - 1));
    std::memset(record, 0, kRecord);   // no caller
    record->argsEnd = VM_DistanceAbove(record, argsStart + 16 * static_cast<size_t>(argc));
    frame.stackBase = reinterpret_cast<uint8_t*>(record);
    frame.depth = 0;
    VM_Jump(&frame, static_cast<int>(code->m_codeStart));

    frame.older = g_VMFrame;
    if (g_VMFrame) g_VMFrame->newer = &frame;
    g_VMFrame = &frame;

    if (locals) {
        frame.locals = locals;
        frame.localsOwnedByCaller = true;
    } else {
        int count = code->m_locals > code->m_pVM->m_locals ? code->m_locals : code->m_pVM->m_locals;
        frame.locals = VM_TakeLocals(count);
        frame.localsOwnedByCaller = false;
    }
    SetFunctionSlot(frame.locals, function, code);

    // The run's arguments are the current ones until it ends (none for event code); its calls and
    // returns switch them, and the caller's come back however the run ends.
    const CodeArguments outerArgs = Code_CurrentArgs();
    Code_SwitchCurrentArgs(frame.args, argc);
    ++g_VMNestedRuns;
    if (Debug_VMAttached()) VM_ExecLoop(&frame, result, false);
    else VM_ExecLoopFast(&frame, result);
    --g_VMNestedRuns;
    Code_SwitchCurrentArgs(outerArgs.values, outerArgs.count);
    if (argc > 0) HandBackArgs(frame.args, args, argc);

    g_VMFrame = frame.older;
    if (g_VMFrame) g_VMFrame->newer = nullptr;
    // With the outermost run over no catch or finally block runs: an exception still active was left
    // by a finally block that returned, or by a block whose run an error ended.
    if (!g_VMFrame) JS_EndActiveException();
    // Try blocks opened at the run's own level and not closed.
    if (frame.stackBase) {
        auto* bottom = reinterpret_cast<VMCallRecord*>(frame.stackBase);
        JS_FreeHandlerRecord(bottom->handlerRecord);
        bottom->handlerRecord = nullptr;
    }
    if (frame.fromPool) VMStackPool_Free(frame.stack);
    else MemoryManager::Free(frame.stack);
    if (!frame.localsOwnedByCaller && frame.locals) VM_GiveBackLocals(frame.locals);
}

// --- calls ----------------------------------------------------------------------------------------

namespace {
// Moves misaligned arguments down 4 bytes so built-ins and scripts see an array of values; answers
// the aligned argument pointer (sp itself when already aligned), or null when the run ended.
uint8_t* AlignArgs(uint8_t* sp, VMFrame* frame, int argc) {
    if ((reinterpret_cast<uintptr_t>(sp) & 7) == 0 || argc == 0) return sp;
    uint8_t* moved = VM_Room(sp, frame, 4);
    if (!moved) return nullptr;
    std::memmove(moved - 4, moved, 16 * static_cast<size_t>(argc));
    return moved - 4;
}


// Checks the call's arguments lie above the call record; the end of the arguments, or null.
uint8_t* ArgsEnd(uint8_t* sp, VMFrame* frame, int argc) {
    if (argc < 0 || !VM_CanPop(sp, frame, 16 * static_cast<size_t>(argc))) return nullptr;
    return sp + 16 * static_cast<size_t>(argc);
}

// Replaces the arguments by the result: the deepest argument's slot, or a new slot.
uint8_t* PushResult(uint8_t* end, VMFrame* frame, const RValue& value) {
    uint8_t* sp = end - 16;
    if (sp < frame->stack + 16) {
        sp = VM_Room(end, frame, 16);
        if (!sp) return end;
        sp -= 16;
    }
    VM_Store(sp, value);
    return sp;
}

uint8_t* CallBuiltin(uint8_t* sp, VMFrame* frame, int argc, int index) {
    const FunctionEntry* entry = Function_Entry(index);
    if (!entry || !entry->function) {
        VMError(frame, "Call to a built-in function that is not registered (index %d)", index);
        ReleaseArgsOnError(sp, frame, argc);
        return sp;
    }
    uint8_t* end = ArgsEnd(sp, frame, argc);
    if (!end) return sp;
    if (argc == 0 && !(sp = VM_Room(sp, frame, 16))) return frame->stackBase;
    if (argc == 0) end = sp;
    const intptr_t endDistance = DistanceFromTop(frame, end);   // the block may move below
    uint8_t* args = AlignArgs(sp, frame, argc);
    if (!args) return sp;
    Profiler_Begin(0, index);
    RValue result;
    std::memset(&result, 0, sizeof result);
    {
        FunctionCallScope current(entry);
        CallStackScope trace(entry->name, -1);
        HoldValues operands(reinterpret_cast<ZKObjectBase*>(frame->self), reinterpret_cast<RValue*>(args), argc, &result);
        entry->function(result, frame->self, frame->other, argc, reinterpret_cast<RValue*>(args));
    }
    g_VMFrame = frame;
    Profiler_End();
    ReleaseArgs(args, argc);
    // A throw moved the frame to its handler (or is ending the run): nothing is pushed.
    if (g_JSExceptionPending) {
        RValue_Free(&result);
        return sp;
    }
    end = FromTop(frame, endDistance);
    return PushResult(end, frame, result);
}

uint8_t* CallExtension(uint8_t* sp, VMFrame* frame, int argc, int index) {
    uint8_t* end = ArgsEnd(sp, frame, argc);
    if (!end) return sp;
    if (argc == 0) {
        if (!(sp = VM_Room(sp, frame, 16))) return frame->stackBase;
        end = sp;
    }
    const intptr_t endDistance = DistanceFromTop(frame, end);   // the block may move below
    uint8_t* args = AlignArgs(sp, frame, argc);
    if (!args) return sp;
    end = FromTop(frame, endDistance);
    RValue result;
    std::memset(&result, 0, sizeof result);
    if (!Extension_Call(index, argc, reinterpret_cast<RValue*>(args), &result)) {
        VMError(frame, "Extension function %d is not available", index);
        ReleaseArgs(args, argc);   // untouched where the alignment put them
        return sp;
    }
    g_VMFrame = frame;
    ReleaseArgs(args, argc);
    return PushResult(end, frame, result);
}

uint8_t* CallById(uint8_t* sp, VMFrame* frame, int argc, int32_t id) {
    int32_t index = 0;
    switch (Function_IdKind(id, &index)) {
    case FunctionIdKind::BuiltIn: return CallBuiltin(sp, frame, argc, index);
    case FunctionIdKind::Script: return VM_CallScript(Script_Find(index), argc, sp, frame, nullptr, nullptr);
    case FunctionIdKind::ScriptExecute: {
        if (argc < 1 || !VM_CanPop(sp, frame, 16)) {
            if (argc < 1) VMError(frame, "script_execute :: needs a script index");
            return sp;
        }
        RValue first;
        std::memcpy(&first, sp, 16);
        int32_t script = RValue_GetInt32(&first);
        RValue_Free(&first);
        return VM_CallScript(Script_Find(script), argc - 1, sp + 16, frame, nullptr, nullptr);
    }
    case FunctionIdKind::Extension: return CallExtension(sp, frame, argc, index);
    default:
        VMError(frame, "DoCall :: Execution Engine type error");
        ReleaseArgsOnError(sp, frame, argc);
        return sp;
    }
}
}  // namespace

uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMFrame* frame, ZKObjectBase* locals,
                       CScriptRef* function) {
    if (!script) {
        VMError(frame, "call to non-existent script\n");
        ReleaseArgsOnError(sp, frame, argc);
        return sp;
    }
    uint8_t* end = ArgsEnd(sp, frame, argc);
    if (!end) return sp;
    CCode* code = script->GetCode();
    if (!code || !code->m_pVM || code->m_pVM->m_size == 0) {
        ReleaseArgs(sp, argc);
        return PushResult(end, frame, RValue_MakeReal(0.0));
    }
    if (!PrepareCode(code, frame)) {
        ReleaseArgs(sp, argc);
        return sp;
    }
    if (g_OptTrace && dbg_output_csol) dbg_output_csol->Output("script call = %s\n", script->GetName());
    intptr_t endDistance = DistanceFromTop(frame, end);
    if (sp - frame->stack < VM_STACK_GROW_BELOW) {
        sp = VM_GrowStack(sp, frame);
        if (frame->aborted) {
            ReleaseArgs(sp, argc);
            return sp;
        }
    }
    uint8_t* args = AlignArgs(sp, frame, argc);
    if (!args) {
        ReleaseArgs(sp, argc);
        return sp;
    }

    return EnterCall(frame, code, args, argc, endDistance, locals, function);
}

uint8_t* VM_PopCall(uint8_t* /*sp*/, VMFrame* frame) { return PopCallRecord(frame); }

void VM_ReleaseItemsBefore(VMFrame* frame, uint8_t* sp) {
    if (frame->aborted || g_JSExceptionPending || !frame->code || !sp || sp < frame->stack || sp > frame->stackBase) return;
    ReleaseItemsAt(frame->code->m_pVM, frame->pc, sp, frame->stackBase, true);
}

uint8_t* VM_UnwindCall(VMFrame* frame) {
    const auto* record = reinterpret_cast<const VMCallRecord*>(frame->stackBase);
    // The caller waits at the call before its return place: its items lie above the call's arguments.
    if (record->code && record->code->m_pVM && record->code->m_pVM->m_pHandlerList &&
        record->returnEntry > Handlers(record->code->m_pVM) && VM_CallerBase(record)) {
        const VMBuffer* b = record->code->m_pVM;
        const VMInstruction& call = record->returnEntry[-1];
        if (call.pc >= 0 && call.pc < b->m_size &&
            VM_Slot(WrittenWord(b->m_pCode + call.pc)) == 25) {
            ReleaseItemsAt(b, call.pc, VM_CallArgsEnd(record), VM_CallerBase(record));
        }
    }
    return PopCallRecord(frame);
}

void VM_ForEachStackValue(const VMFrame* frame, void (*visit)(const RValue* value, void* context), void* context) {
    auto items = [&](uint32_t item, const uint8_t* at, size_t size) {
        RValue v;
        if (item == VM_LIVE_VALUE) {
            std::memcpy(&v, at, 16);
            visit(&v, context);
        } else if (item == VM_LIVE_WITH) {
            // A with block's record ends in the self and other it gives back (see VM_With.cpp).
            for (size_t word : {size_t{1}, size_t{2}}) {
                v = RValue_MakeObject(reinterpret_cast<ZKObjectBase*>(VM_Load<uintptr_t>(at + size - word * sizeof(uintptr_t))));
                visit(&v, context);
            }
        }
    };
    // The items of one level from `under` up to its record at `base`, and a catch block's thrown
    // value not yet taken: under everything the check followed, where its one value is all the room
    // left (the check lets code take nothing else from there).
    auto level = [&](const VMBuffer* b, int pc, uint8_t* under, uint8_t* base) {
        const uint8_t* end = ForEachItemAt(b, pc, under, base, false, items);
        if (end && base - end == 16) items(VM_LIVE_VALUE, end, 16);
    };
    // The level running a handler: what lies under the executing instruction's operands (its
    // operands are the handler's own, and a call's arguments are its callee's; a built-in's are held
    // where it is called, an operator's or a keyed access's where a conversion may run script).
    const VMBuffer* b = frame->code ? frame->code->m_pVM : nullptr;
    uint8_t* sp = frame->execSp;
    if (b && b->m_pLive && frame->execBase && frame->execBase == frame->stackBase && sp && sp >= frame->stack &&
        sp <= frame->stackBase && frame->execPc >= 0 && frame->execPc < b->m_size && !(frame->execPc & 3)) {
        int32_t operands = b->m_pLive[static_cast<size_t>(b->m_size) / 4 + static_cast<size_t>(frame->execPc) / 4];
        if (operands >= 0 && operands <= frame->stackBase - sp)
            level(b, frame->execPc, sp + operands, frame->stackBase);
    }
    // Every caller waiting at a call: the items above the call's arguments.
    for (auto* r = reinterpret_cast<const VMCallRecord*>(frame->stackBase); r;
         r = reinterpret_cast<const VMCallRecord*>(VM_CallerBase(r))) {
        const VMBuffer* caller = r->code ? r->code->m_pVM : nullptr;
        if (!caller || !caller->m_pHandlerList || r->returnEntry <= Handlers(caller) || !VM_CallerBase(r)) continue;
        const VMInstruction& call = r->returnEntry[-1];
        if (call.pc >= 0 && call.pc < caller->m_size && VM_Slot(WrittenWord(caller->m_pCode + call.pc)) == 25)
            level(caller, call.pc, VM_CallArgsEnd(r), VM_CallerBase(r));
    }
}

VM_HANDLER(DoCall) {
    int argc = VM_Value(word);
    switch (VM_Type1(word)) {
    case VM_TYPE_I: return CallById(sp, frame, argc, VM_Load<int32_t>(operand));
    case VM_TYPE_V: return VM_CallValue(sp, frame, argc);
    default: VMError(frame, "DoCall :: Execution Engine type error"); return sp;
    }
}

VM_HANDLER(DoCallBuiltinFast) {
    return CallBuiltin(sp, frame, VM_Value(word), VM_Load<int32_t>(operand));
}

VM_HANDLER(DoCallScriptFast) {
    return VM_CallScript(Script_Find(VM_Load<int32_t>(operand) - kFunctionIdScriptBase), VM_Value(word), sp, frame,
                         nullptr, nullptr);
}

VM_HANDLER(DoRet) {
    (void)operand;
    int size;
    switch (VM_TypeByte(word)) {
    case 0x00:
    case 0x03: size = 8; break;
    case 0x05: size = 16; break;
    case 0x0F:
        if (!(sp = VM_Room(sp, frame, 16))) return frame->stackBase;
        sp -= 16;
        VM_Store(sp, RValue_MakeUndefined());
        size = 16;
        break;
    case 0x01:
    case 0x02:
    case 0x04:
    case 0x06: size = 4; break;
    default: size = 0; break;
    }
    if (!VM_CanPop(sp, frame, static_cast<size_t>(size))) return sp;
    if (frame->depth == 0) {
        // The run's result is a value: a narrower item becomes one in place.
        if (size != 16 && size != 0) {
            RValue v;
            VM_PopTypedValue(&v, VM_Type1(word), sp);
            if (!(sp = VM_Room(sp + size, frame, 16))) return frame->stackBase;
            sp -= 16;
            VM_Store(sp, v);
        }
        frame->pc = CodeSize(frame);
        return sp;
    }
    // A caller takes what a call leaves as a value: a narrower item becomes one, nothing undefined.
    if (size != 16) {
        RValue v = RValue_MakeUndefined();
        if (size != 0) VM_PopTypedValue(&v, VM_Type1(word), sp);
        sp += size;
        if (!(sp = VM_Room(sp, frame, 16))) return frame->stackBase;
        sp -= 16;
        VM_Store(sp, v);
        size = 16;
    }
    uint8_t item[16];
    if (size == 16) VM_Copy16(item, sp);
    else std::memcpy(item, sp, static_cast<size_t>(size));
    uint8_t* end = VM_PopCall(sp, frame);
    uint8_t* top = end - size;
    if (top < frame->stack + 16) {
        if (!(top = VM_Room(end, frame, static_cast<size_t>(size)))) return frame->stackBase;
        top -= size;
    }
    if (size == 16) VM_Copy16(top, item);
    else std::memcpy(top, item, static_cast<size_t>(size));
    return top;
}

VM_HANDLER(DoExit) {
    (void)word;
    (void)operand;
    if (frame->depth == 0) {
        frame->pc = CodeSize(frame);
        return sp;
    }
    return ReturnZero(frame);
}

// --- constant and slot pushes ---------------------------------------------------------------------

namespace {
// The text of string-table entry `index` (an entry is the offset of the string's length word, the
// text follows it), or null for an entry of 0; false for an index or entry outside the data.
bool StringTableText(uint32_t index, const char** text) {
    const DataView& v = g_GameCode.data;
    uint32_t at = 0;
    if (index >= g_GameFileChunks.stringCount || !v.U32(g_GameFileChunks.strings + 4 * static_cast<size_t>(index), &at))
        return false;
    *text = nullptr;
    if (at == 0) return true;
    *text = v.CountedString(at);
    return *text != nullptr;
}
}  // namespace

uint32_t VM_GameStringCount() { return g_GameFileChunks.stringCount; }
bool VM_GameString(uint32_t index, const char** text) { return StringTableText(index, text); }

VM_HANDLER(DoPush) {
    uint32_t type = VM_Type1(word);
    if (type == VM_TYPE_V) return DoPushVariable(word, sp, operand, frame);
    if (type >= VM_TYPE_DEL && type != VM_TYPE_E) return sp;   // types 8 to 14 push nothing
    int size = type == VM_TYPE_E || type == VM_TYPE_DS ? 4 : VM_TypedItemSize(type);
    if (!(sp = VM_Room(sp, frame, static_cast<size_t>(size)))) return frame->stackBase;
    switch (type) {
    case VM_TYPE_D:
    case VM_TYPE_L: sp -= 8; std::memcpy(sp, operand, 8); return sp;
    case VM_TYPE_F:
    case VM_TYPE_I:
    case VM_TYPE_B: sp -= 4; std::memcpy(sp, operand, 4); return sp;
    case VM_TYPE_E: sp -= 4; VM_Store<int32_t>(sp, VM_Value(word)); return sp;
    case VM_TYPE_S: {
        const char* text = nullptr;
        if (!StringTableText(VM_Load<uint32_t>(operand), &text)) {
            VMError(frame, "push.s :: string index %u out of range", VM_Load<uint32_t>(operand));
            return sp;
        }
        sp -= 4;
        VM_Store<uint32_t>(sp, text ? VMString_Add(RefString_New(text)) : 0);
        return sp;
    }
    case VM_TYPE_DS: {
        const char* text = Debug_ConditionString(VM_Load<int32_t>(operand));
        sp -= 4;
        VM_Store<uint32_t>(sp, text && *text ? VMString_Add(RefString_New(text)) : 0);
        return sp;
    }
    default: return sp;
    }
}

VM_HANDLER(DoPushI) {
    (void)operand;
    if (!(sp = VM_Room(sp, frame, 4))) return frame->stackBase;
    sp -= 4;
    VM_Store<int32_t>(sp, VM_Value(word));
    return sp;
}

namespace {
int OperandId(uint32_t word, const uint8_t* operand) {
    return (word & VM_OPERAND_FLAG) ? static_cast<int>(VM_Load<uint32_t>(operand) & 0x0FFFFFFF) : -1;
}

// A copy of a slot's value onto the stack.
uint8_t* PushSlotCopy(uint8_t* sp, VMFrame* frame, const RValue* slot) {
    if (!(sp = VM_Room(sp, frame, 16))) return frame->stackBase;
    sp -= 16;
    if (VM_IsPlainKind(slot->kind)) {
        std::memcpy(sp, slot, 16);
        return sp;
    }
    RValue copy;
    VM_CopyValue(&copy, slot);
    VM_Store(sp, copy);
    return sp;
}

inline RValue* ObjectSlot(ZKObjectBase* o, int id) {
    int slot = id - kVariableIdBase;
    if (!o || slot < 0) return nullptr;
    if (o->slots) {
        int n = o->slotCount < o->slotCapacity ? o->slotCount : o->slotCapacity;
        return slot < n ? &o->slots[slot] : nullptr;
    }
    return o->GetSlot(slot);
}
}  // namespace

RValue* VM_LocalSlot(VMFrame* frame, int id) { return ObjectSlot(frame->locals, id); }
RValue* VM_GlobalSlot(int id) { return ObjectSlot(g_pGlobal, id); }

VM_HANDLER(DoPushLocal) {
    int id = OperandId(word, operand);
    RValue* slot = VM_LocalSlot(frame, id);
    if (!slot || RValue_Kind(slot) == VALUE_UNSET) {
        VMError(frame, "local variable %s(%d, %d) not set before reading it.",
                VariableName_FromId(VM_CodeName(frame), kScopeLocal, id), id, static_cast<int>(0x80000000u));
        return sp;
    }
    return PushSlotCopy(sp, frame, slot);
}

// push.l of a local holding a plain kind, with room to spare: one copy, nothing to count. Any
// other case takes the general path with its checks and reports.
namespace {
// The plain copy of push.l; null when the general path must run.
inline uint8_t* PushPlainLocal(uint8_t* sp, VMFrame* frame, const uint8_t* operand) {
    const ZKObjectBase* o = frame->locals;
    int slot = static_cast<int>(VM_Load<uint32_t>(operand) & 0x0FFFFFFF) - kVariableIdBase;
    if (o && o->slots && slot >= 0 && slot < o->FixedSlotCount() && sp - frame->stack >= 16 + 128 &&
        VM_IsPlainKind(o->slots[slot].kind)) {
        sp -= 16;
        std::memcpy(sp, &o->slots[slot], 16);
        return sp;
    }
    return nullptr;
}
}  // namespace

// A second push.l right after (the frequent pair of operands) runs in the same dispatch when it
// is plain too.
VM_HANDLER(DoPushLocalValue) {
    uint8_t* top = PushPlainLocal(sp, frame, operand);
    if (!top) return DoPushLocal(word, sp, operand, frame);
    if (frame->pc + 8 <= CodeSize(frame)) {
        uint32_t next = VM_Load<uint32_t>(CodeBytes(frame) + frame->pc);
        if (VM_Slot(next) == 1 && (next & VM_OPERAND_FLAG)) {
            if (uint8_t* second = PushPlainLocal(top, frame, CodeBytes(frame) + frame->pc + 4)) {
                frame->pc += 8;
                ++frame->nextIndex;
                return second;
            }
        }
    }
    return top;
}

VM_HANDLER(DoPushGlobal) {
    int id = OperandId(word, operand);
    RValue* slot = VM_GlobalSlot(id);
    if (!slot || RValue_Kind(slot) == VALUE_UNSET) {
        VMError(frame, "global variable name '%s' index (%d) not set before reading it.",
                VariableName_FromId(VM_CodeName(frame), kScopeGlobal, id), id);
        return sp;
    }
    return PushSlotCopy(sp, frame, slot);
}

VM_HANDLER(DoPushBuiltin) {
    int index = OperandId(word, operand);
    int count = Variable_BuiltIn_Count();
    if (index < 0 || index >= count) {
        VMError(frame, "DoPushBuiltin :: variable index is out of range %d max is %d", index, count);
        return sp;
    }
    if (!(sp = VM_Room(sp, frame, 16))) return frame->stackBase;
    RValue v = RValue_MakeReal(0.0);
    const RVariableRoutine* e = Variable_BuiltIn_Entry(index);
    if (e && e->getter) e->getter(nullptr, ARRAY_INDEX_NONE, &v);
    sp -= 16;
    VM_Store(sp, v);
    return sp;
}

// --- branches -------------------------------------------------------------------------------------

VM_HANDLER(DoBranch) {
    (void)sp;
    (void)operand;
    VM_CountBranch();
    VM_Jump(frame, frame->execPc + 4 * VM_BranchOffset(word));
    return sp;
}

VM_HANDLER(DoBranchTrue) {
    (void)operand;
    VM_CountBranch();
    if (!VM_CanPop(sp, frame, 4)) return sp;
    int32_t v = VM_Load<int32_t>(sp);
    if (v != 0) VM_Jump(frame, frame->execPc + 4 * VM_BranchOffset(word));
    return sp + 4;
}

VM_HANDLER(DoBranchFalse) {
    (void)operand;
    VM_CountBranch();
    if (!VM_CanPop(sp, frame, 4)) return sp;
    int32_t v = VM_Load<int32_t>(sp);
    if (v == 0) VM_Jump(frame, frame->execPc + 4 * VM_BranchOffset(word));
    return sp + 4;
}

// --- popz and break -------------------------------------------------------------------------------

namespace {
uint8_t* DoBreak(uint32_t word, uint8_t* sp, VMFrame* frame) {
    int32_t value = VM_Value(word);
    if (value == -1) {
        if (!VM_CanPop(sp, frame, 4)) return sp;
        int32_t index = VM_Load<int32_t>(sp);
        if (index < 0) VMError(frame, "Array index must be positive");
        else if (index > 31999) VMError(frame, "Array index must be < %d", 32000);
        return sp;
    }
    if (value != 0) return sp;
    bool stop = Debug_BreakShouldStop(CodeBytes(frame) + frame->execPc);
    if (stop) Profiler_SetSuspended(true);
    frame->pc = frame->execPc;
    Debug_RemoveBreakpoints();
    if (stop && Debug_VMAttached()) Debug_WaitWhilePausedVM();
    uint32_t again = VM_Load<uint32_t>(CodeBytes(frame) + frame->pc);
    if (VM_Slot(again) == 31 && VM_Opcode(again) == VM_OP_BREAK && VM_Value(again) == 0) {
        // A break word that no breakpoint patched: nothing to run in its place.
        frame->pc += 4 + static_cast<int>(VM_FetchOperandSize(again));
        Debug_ApplyBreakpoints();
        return sp;
    }
    int pc = frame->pc;
    frame->pc = pc + 4 + static_cast<int>(VM_FetchOperandSize(again));
    frame->nextIndex = IndexMap(frame)[pc / 4] + 1;
    g_VMFrame = frame;
    sp = g_VMSlots[VM_Slot(again)](again, sp, CodeBytes(frame) + pc + 4, frame);
    Debug_ApplyBreakpoints();
    return sp;
}
}  // namespace

VM_HANDLER(DoPopNull) {
    (void)operand;
    if (VM_Opcode(word) == VM_OP_BREAK) return DoBreak(word, sp, frame);
    switch (VM_Type1(word)) {
    case VM_TYPE_D:
    case VM_TYPE_L: return VM_CanPop(sp, frame, 8) ? sp + 8 : sp;
    case VM_TYPE_F:
    case VM_TYPE_I:
    case VM_TYPE_B: return VM_CanPop(sp, frame, 4) ? sp + 4 : sp;
    case VM_TYPE_S:
        if (!VM_CanPop(sp, frame, 4)) return sp;
        VMString_Release(VM_Load<uint32_t>(sp));
        return sp + 4;
    case VM_TYPE_V: {
        if (!VM_CanPop(sp, frame, 16)) return sp;
        RValue v;
        std::memcpy(&v, sp, 16);
        RValue_Free(&v);
        sp += 16;
        if (RValue_Kind(&v) == VALUE_UNSET) JS_ThrowReferenceError("DoPopNull : Could not find variable");
        return sp;
    }
    default: return sp;
    }
}

// --- dup and the rotating pop ---------------------------------------------------------------------

namespace {
// Copies one item of `type` from src to dst with the copy rules of its kind.
void CopyItem(uint8_t* dst, const uint8_t* src, uint32_t type, int size) {
    if (type == VM_TYPE_V) {
        RValue from, to;
        std::memcpy(&from, src, 16);
        VM_CopyValue(&to, &from);
        VM_Store(dst, to);
    } else if (type == VM_TYPE_S) {
        RefString* r = VMString_Get(VM_Load<uint32_t>(src));
        VM_Store<uint32_t>(dst, r ? VMString_Add(RefString_New(r->m_Thing ? r->m_Thing : "")) : 0);
    } else {
        std::memcpy(dst, src, static_cast<size_t>(size));
    }
}
}  // namespace

VM_HANDLER(DoDup) {
    (void)operand;
    uint32_t type = VM_Type1(word);
    uint32_t value = word & 0xFFFF;
    if ((value & 0xFF00) != 0 && (value & 0x8000) == 0) {
        // Swap form: the top e values and the d values under them change places.
        if (type >= 7) return sp;
        if (type != VM_TYPE_V) {
            ZKError("Argument type %d currently unhandled by DoDup swap mode", static_cast<int>(type));
            return sp;
        }
        size_t e = 16 * ((value >> 4) & 0xF), d = 16 * (value & 0xF);
        if (!VM_CanPop(sp, frame, e + d)) return sp;
        if (!(sp = VM_Room(sp, frame, e))) return frame->stackBase;
        // Save the top e values under the stack, move the d values up, put the saved ones back.
        std::memcpy(sp - e, sp, e);
        std::memmove(sp, sp + e, d);
        std::memcpy(sp + d, sp - e, e);
        return sp;
    }
    int size = VM_TypedItemSize(type);
    if (type >= 7 || size == 0) return sp;
    size_t n = value & 0x7FFF;
    if (value & 0x8000) {
        size_t at = n * static_cast<size_t>(size);
        if (!VM_CanPop(sp, frame, at + static_cast<size_t>(size))) return sp;
        if (!(sp = VM_Room(sp, frame, static_cast<size_t>(size)))) return frame->stackBase;
        CopyItem(sp - size, sp + at, type, size);
        return sp - size;
    }
    size_t bytes = (n + 1) * static_cast<size_t>(size);
    if (!VM_CanPop(sp, frame, bytes)) return sp;
    if (!(sp = VM_Room(sp, frame, bytes))) return frame->stackBase;
    uint8_t* dst = sp - bytes;
    for (size_t i = 0; i <= n; ++i) CopyItem(dst + i * size, sp + i * size, type, size);
    return dst;
}

// Rotating pop: n = the second type's item size; a and b signed word counts. The top n bytes are
// saved, the 4a bytes under them move up to the top, the saved bytes go 4a bytes above the top, and
// the stack pointer moves by 4b. With n = 4a this exchanges the top item with the n bytes under it,
// which puts a value under [index][scope] for n = 16, a = 2.
uint8_t* VM_RotatingPop(uint32_t word, uint8_t* sp, VMFrame* frame) {
    int n = VM_TypedItemSize(VM_Type2(word));
    int a = static_cast<int8_t>(word & 0xFF), b = static_cast<int8_t>((word >> 8) & 0xFF);
    if (a < 0 || n == 0) {
        VMError(frame, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    size_t span = static_cast<size_t>(n) + 4 * static_cast<size_t>(a);
    if (!VM_CanPop(sp, frame, span)) return sp;
    uint8_t saved[16];
    std::memcpy(saved, sp, static_cast<size_t>(n));
    std::memmove(sp, sp + n, 4 * static_cast<size_t>(a));
    std::memcpy(sp + 4 * a, saved, static_cast<size_t>(n));
    uint8_t* moved = sp + 4 * static_cast<intptr_t>(b);
    if (b > 0 && !VM_CanPop(sp, frame, 4 * static_cast<size_t>(b))) return sp;
    if (b < 0 && !(moved = VM_Room(sp, frame, 4 * static_cast<size_t>(-b)))) return frame->stackBase;
    if (b < 0) moved += 4 * b;
    return moved;
}

VM_HANDLER(DoPop) {
    if (VM_Type1(word) == VM_TYPE_E) return VM_RotatingPop(word, sp, frame);
    return DoPopVariable(word, sp, operand, frame);
}

// --- start-up -------------------------------------------------------------------------------------

void VM_Init() {
    g_VMFrameOps.describe = DescribeFrame;
    g_VMFrameOps.finish = FinishFrame;
    Debug_VMInit();
}

void VM_Shutdown() {}

void VM_Release() {
    for (uint32_t h = 1; h < g_stringCapacity; ++h)
        if (IsLive(h)) VMString_Release(h);
    MM_Free(g_strings);
    g_strings = nullptr;
    g_stringCapacity = g_stringFree = 0;
    g_stringLive = 0;
    g_VMBranchCount = 0;
    g_VMNestedRuns = 0;
    g_VMBadRefsIgnore = false;
}
