#include "Debug/Debug_VM.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Code/Code_Main.h"
#include "Code/VM_Frame.h"
#include "Code/VM_Handlers.h"
#include "Debug/Debug_GameData.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Wire.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_VariableNames.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"

namespace {
// 255 entries are used; the last record of the storage is never filled.
DebugBreakpoint g_breakpoints[kDebugBreakpointCount];
constexpr int kDebugBreakpointsUsed = kDebugBreakpointCount - 1;
bool g_attached = false;
bool g_applied = true;           // the break words are in the code
int g_stepMode = -1;
int g_stepDepth = 0;
const CCode* g_stepCode = nullptr;
int g_stepLine = -1;
bool g_pauseRequest = false;
int g_instructions = 0;
// When the link was last served (the interpreter's clock): the keep-alive waits half a second from it.
uint64_t g_lastService = 0;
// Debugger expressions running: the debugger's own code, bounded by its budget, is never the long
// script the keep-alive is for, and a service inside it could run another expression over its state.
int g_expressionDepth = 0;
int g_updates = 0;
int g_stops = 0;
const char* g_stopCode = nullptr;
int g_stopLine = -1;
char* g_conditionStrings[64] = {};

// Tells the interpreter whether break words are in the code.
void NotePatched() {
    bool patched = false;
    for (const auto& b : g_breakpoints) patched = patched || b.address != nullptr;
    g_VMCodePatched = g_applied && patched;
}

int LineOf(VMFrame* frame) {
    const DebugLineEntry* e = DebugInfo_FindEntry(VM_LineTable(frame), frame->execPc);
    return Code_LineNumber(e, VM_Source(frame), nullptr);
}

void FreeRecord(DebugBreakpoint& b) {
    MM_Free(const_cast<uint8_t*>(b.condition));
    b = DebugBreakpoint{nullptr, 0, nullptr, 0};
}
}  // namespace

void Debug_VMInit() {
    Debug_ClearBreakpoints();
    g_applied = true;
    NotePatched();
    g_stepMode = -1;
    g_stepCode = nullptr;
    g_pauseRequest = false;
    Debug_SetPaused(false);
    g_instructions = 0;
    g_lastService = 0;
    g_expressionDepth = 0;
    g_updates = g_stops = 0;
    g_stopCode = nullptr;
    g_stopLine = -1;
    for (auto& s : g_conditionStrings) {
        MM_Free(s);
        s = nullptr;
    }
}

bool Debug_VMAttached() { return g_attached || Debug_ServerExists(); }
void Debug_VMSetAttached(bool attached) { g_attached = attached; }

int Debug_SetBreakpoint(uint8_t* address, const uint8_t* condition, int conditionSize) {
    if (!address || Debug_FindBreakpoint(address)) return -1;
    for (int i = 0; i < kDebugBreakpointsUsed; ++i) {
        DebugBreakpoint& b = g_breakpoints[i];
        if (b.address) continue;
        b.address = address;
        b.savedWord = VM_Load<uint32_t>(address);
        b.condition = nullptr;
        b.conditionSize = 0;
        if (condition && conditionSize > 0) {
            auto* copy = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(conditionSize)));
            std::memcpy(copy, condition, static_cast<size_t>(conditionSize));
            b.condition = copy;
            b.conditionSize = conditionSize;
        }
        if (g_applied) VM_Store<uint32_t>(address, VM_BREAK_WORD);
        NotePatched();
        return i;
    }
    return -1;
}

void Debug_DeleteBreakpoint(const uint8_t* address) {
    DebugBreakpoint* b = Debug_FindBreakpoint(address);
    if (!b) return;
    if (g_applied) VM_Store<uint32_t>(b->address, b->savedWord);
    FreeRecord(*b);
    NotePatched();
}

DebugBreakpoint* Debug_FindBreakpoint(const uint8_t* address) {
    if (!address) return nullptr;
    for (auto& b : g_breakpoints)
        if (b.address == address) return &b;
    return nullptr;
}

int Debug_BreakpointCount() {
    int n = 0;
    for (const auto& b : g_breakpoints) n += b.address != nullptr;
    return n;
}

uint32_t Debug_WordAsWritten(const uint8_t* address) {
    uint32_t word = VM_Load<uint32_t>(address);
    if (word != VM_BREAK_WORD || !g_applied) return word;
    const DebugBreakpoint* b = Debug_FindBreakpoint(address);
    return b ? b->savedWord : word;
}

void Debug_RemoveBreakpoints() {
    if (!g_applied) return;
    // Backwards, so that whatever the table holds the first record's word is the one left.
    for (int i = kDebugBreakpointCount - 1; i >= 0; --i)
        if (g_breakpoints[i].address) VM_Store<uint32_t>(g_breakpoints[i].address, g_breakpoints[i].savedWord);
    g_applied = false;
    NotePatched();
}

void Debug_ApplyBreakpoints() {
    if (g_applied) return;
    for (auto& b : g_breakpoints)
        if (b.address) VM_Store<uint32_t>(b.address, VM_BREAK_WORD);
    g_applied = true;
    NotePatched();
}

void Debug_ClearBreakpoints() {
    if (g_applied)
        for (int i = kDebugBreakpointCount - 1; i >= 0; --i)
            if (g_breakpoints[i].address) VM_Store<uint32_t>(g_breakpoints[i].address, g_breakpoints[i].savedWord);
    for (auto& b : g_breakpoints) FreeRecord(b);
    NotePatched();
}

namespace {
CInstance* g_placeholder = nullptr;

struct StepHold {
    int saved = g_stepMode;
    StepHold() { g_stepMode = -1; }
    ~StepHold() { g_stepMode = saved; }
};

void ClearConditionStrings() {
    for (auto& s : g_conditionStrings) {
        MM_Free(s);
        s = nullptr;
    }
}

// A fix-up writes a word of the expression's own code: the word must lie wholly inside it.
bool WordInside(uint64_t at, uint32_t size) { return at % 4 == 0 && at + 4 <= size; }

// Reads an expression block, applies its fix-ups to a copy of its code and runs it. False when the
// block is cut short or a fix-up points outside the code: then nothing runs.
bool RunExpressionBlock(DebugReader& r, RValue* result) {
    MM_Free(r.Text());
    const uint32_t size = r.U32();
    const uint8_t* bytes = r.Short() ? nullptr : r.Block(size);
    uint8_t* code = nullptr;
    if (bytes && size > 0) {
        code = static_cast<uint8_t*>(MM_Alloc(size));
        std::memcpy(code, bytes, size);
    }
    bool ok = code != nullptr;
    const char* running = g_VMFrame ? VM_CodeName(g_VMFrame) : nullptr;
    uint32_t names = r.U32();
    for (uint32_t k = 0; k < names && !r.Short(); ++k) {
        char* name = r.Text();
        const uint32_t uses = r.U32();
        const int id = VariableName_Resolve(name, 3, running);
        for (uint32_t u = 0; u < uses && !r.Short(); ++u) {
            const uint32_t kind = r.U32();
            const uint32_t offset = r.U32();
            if (!ok || r.Short() || !WordInside(uint64_t(offset) + 4, size)) {
                ok = false;
                continue;
            }
            const int resolved = kind == 3 ? id : VariableName_Resolve(name, static_cast<int>(kind), running);
            const uint32_t word = VM_Load<uint32_t>(code + offset + 4);
            VM_Store<uint32_t>(code + offset + 4, (word & 0xF0000000u) | (static_cast<uint32_t>(resolved) & 0x0FFFFFFFu));
        }
        MM_Free(name);
    }
    const uint32_t functions = r.U32();
    for (uint32_t k = 0; k < functions && !r.Short(); ++k) {
        char* name = r.Text();
        int index = -1;
        // A name no function has leaves nothing to call: the expression does not run.
        if (!Function_Find(name, &index)) ok = false;
        const uint32_t uses = r.U32();
        for (uint32_t u = 0; u < uses && !r.Short(); ++u) {
            const uint32_t offset = r.U32();
            if (!ok || r.Short() || !WordInside(uint64_t(offset) + 4, size)) {
                ok = false;
                continue;
            }
            VM_Store<uint32_t>(code + offset + 4, static_cast<uint32_t>(index));
        }
        MM_Free(name);
    }
    ClearConditionStrings();
    const uint32_t strings = r.U32();
    for (uint32_t k = 0; k < strings && !r.Short(); ++k) {
        char* text = r.Text();
        if (Debug_AddConditionString(text) < 0) ok = false;
        MM_Free(text);
    }
    const uint32_t pushes = r.U32();
    for (uint32_t k = 0; k < pushes && !r.Short(); ++k) {
        const uint32_t offset = r.U32();
        if (!ok || r.Short() || offset < 4 || !WordInside(uint64_t(offset) - 4, size)) {
            ok = false;
            continue;
        }
        VM_Store<uint32_t>(code + offset - 4, 0xC0070000u);
    }
    if (r.Short()) ok = false;
    if (ok) ok = Debug_RunExpression(code, static_cast<int>(size), result);
    else MM_Free(code);
    ClearConditionStrings();
    return ok;
}
}  // namespace

namespace {
// A watch or a condition is the debugger's code run inside the game's frame, so a loop in it would
// hold the runner: its run is ended once it has taken this many branches (looked at where the VM
// pumps messages, every 4,096 branches) and the request is answered as one that could not be
// evaluated.
constexpr uint32_t kExpressionBranchBudget = 100000;
uint32_t g_expressionStart = 0;
// What the running expression may take: its own budget, or less when its request has less left.
uint32_t g_expressionLimit = kExpressionBranchBudget;
bool g_expressionSpent = false;
// One request's expressions share a budget, so a request of many looping watches holds the frame
// no longer than a few would: once it is spent the rest are answered unrun.
int g_requestDepth = 0;
uint32_t g_requestSpent = 0;

void SpendExpressionBudget() {
    if (g_expressionSpent || g_VMBranchCount - g_expressionStart < g_expressionLimit) return;
    g_expressionSpent = true;
    VMError(g_VMFrame, "Debugger expression stopped after %u branches", g_expressionLimit);
}
}  // namespace

void Debug_OpenRequestBudget() {
    if (g_requestDepth++ == 0) g_requestSpent = 0;
}

void Debug_CloseRequestBudget() {
    if (g_requestDepth > 0) --g_requestDepth;
}

uint32_t Debug_RequestBranchesSpent() { return g_requestSpent; }

bool Debug_RunExpression(uint8_t* code, int size, RValue* result) {
    if (!g_placeholder) g_placeholder = new CInstance(0, 0, 0, -1, false);
    *result = RValue_MakeUnset();
    const bool inRequest = g_requestDepth > 0;
    if (inRequest && g_requestSpent >= kDebugRequestBranchBudget) {
        MM_Free(code);
        RValue_SetString(result, "Unable to evaluate");
        return false;
    }
    g_expressionLimit = inRequest ? std::min(kExpressionBranchBudget, kDebugRequestBranchBudget - g_requestSpent)
                                  : kExpressionBranchBudget;
    CCode expression(-1, 0);
    expression.m_pName = "watch";
    expression.m_pVM = new VMBuffer(size, 0, 0, code);   // owns the code from here on
    const bool suppressed = g_ErrorSuppressed;
    g_ErrorSuppressed = true;
    g_ErrorAbort = false;
    VMFrame* frame = g_VMFrame;
    CInstance* self = frame && frame->self ? frame->self : g_placeholder;
    CInstance* other = frame && frame->other ? frame->other : g_placeholder;
    void (*pump)() = g_VMPumpMessages;
    g_VMPumpMessages = SpendExpressionBudget;
    g_expressionStart = g_VMBranchCount;
    g_expressionSpent = false;
    ++g_expressionDepth;
    {
        StepHold hold;
        VM_Exec(&expression, self, other, result, frame ? frame->locals : nullptr, 0, nullptr, nullptr);
    }
    --g_expressionDepth;
    g_VMPumpMessages = pump;
    if (inRequest) {
        const uint32_t taken = g_VMBranchCount - g_expressionStart;
        g_requestSpent = taken >= kDebugRequestBranchBudget - g_requestSpent ? kDebugRequestBranchBudget : g_requestSpent + taken;
    }
    if (g_expressionSpent && dbg_csol) {
        dbg_csol->Output("Debugger: expression stopped after %u branches\n", g_expressionLimit);
        if (inRequest && g_requestSpent >= kDebugRequestBranchBudget)
            dbg_csol->Output("Debugger: the request's expressions took their %u branches; the rest are not run\n",
                             kDebugRequestBranchBudget);
    }
    g_VMFrame = frame;
    const bool failed = g_ErrorAbort || g_expressionSpent || expression.m_pVM->m_handlerState < 0;
    g_ErrorAbort = false;
    g_ErrorSuppressed = suppressed;
    if (failed) {
        RValue_Free(result);
        RValue_SetString(result, "Unable to evaluate");
    }
    return !failed;
}

void Debug_EvaluateExpression(DebugReader& r, RValue* result) {
    if (!RunExpressionBlock(r, result)) {
        RValue_Free(result);
        RValue_SetString(result, "Unable to evaluate");
    }
}

bool Debug_EvaluateCondition(const uint8_t* block, int size, double* value) {
    if (!block || size <= 0) return false;
    DebugReader r(block, static_cast<size_t>(size));
    RValue result = RValue_MakeUndefined();
    const bool ok = RunExpressionBlock(r, &result);
    const uint32_t kind = RValue_Kind(&result);
    *value = ok && (kind == VALUE_REAL || kind == VALUE_BOOL) ? result.val : 0.0;
    RValue_Free(&result);
    return ok;
}

bool Debug_BreakShouldStop(const uint8_t* address) {
    if (g_General.major < 2) return true;
    DebugBreakpoint* b = Debug_FindBreakpoint(address);
    if (!b || !b->condition) return true;
    // The condition runs with the code as it really is.
    const bool applied = g_applied;
    Debug_RemoveBreakpoints();
    double value = 0;
    const bool ok = Debug_EvaluateCondition(b->condition, b->conditionSize, &value);
    if (applied) Debug_ApplyBreakpoints();
    return !ok || value > 0.5;
}

void Debug_SetBreakpoints(DebugReader& r) {
    r.U32();
    uint32_t count = r.U32();
    // Each entry is at least its handle and its set word.
    count = std::min<uint32_t>(r.Short() ? 0 : count, static_cast<uint32_t>(r.Left() / 12));
    for (uint32_t k = 0; k < count && !r.Short(); ++k) {
        const uint64_t handle = r.U64();
        const uint32_t set = r.U32();
        const uint8_t* condition = nullptr;
        uint32_t length = 0;
        if (g_General.major >= 2) {
            length = r.U32();
            condition = r.Short() ? nullptr : r.Block(length);
            if (!condition) length = 0;
        }
        if (r.Short()) break;
        // Only a word that starts an instruction of a known code block can be patched.
        uint8_t* address = Debug_CodeWordFromHandle(handle);
        if (!address) continue;
        if (set) Debug_SetBreakpoint(address, condition, static_cast<int>(length));
        else Debug_DeleteBreakpoint(address);
    }
}

int Debug_AddConditionString(const char* text) {
    for (int i = 0; i < 64; ++i) {
        if (g_conditionStrings[i]) continue;
        size_t n = std::strlen(text) + 1;
        g_conditionStrings[i] = static_cast<char*>(MM_Alloc(n));
        std::memcpy(g_conditionStrings[i], text, n);
        return i;
    }
    return -1;
}

const char* Debug_ConditionString(int index) {
    return index >= 0 && index < 64 ? g_conditionStrings[index] : nullptr;
}

void Debug_RequestStep(int mode) {
    VMFrame* frame = g_VMFrame;
    g_stepDepth = frame ? VM_TotalDepth() : 0;
    g_stepCode = frame ? frame->code : nullptr;
    g_stepLine = frame ? LineOf(frame) : -1;
    g_stepMode = mode;
}

void Debug_CancelStep() {
    g_stepMode = -1;
    g_stepCode = nullptr;
}

int Debug_StepMode() { return g_stepMode; }
void Debug_RequestPause() { g_pauseRequest = true; }

void Debug_LastStop(const char** codeName, int* line) {
    *codeName = g_stopCode;
    *line = g_stopLine;
}

void Debug_WaitWhilePausedVM() {
    ++g_stops;
    g_stopCode = g_VMFrame ? VM_CodeName(g_VMFrame) : nullptr;
    g_stopLine = g_VMFrame ? LineOf(g_VMFrame) : -1;
    Debug_WaitWhilePaused();
}

void Debug_CountService() { ++g_updates; }
void Debug_NoteService() { g_lastService = g_VMClock(); }
int Debug_UpdateCount() { return g_updates; }
int Debug_StopCount() { return g_stops; }

bool Debug_VMShouldStop(VMFrame* frame) {
    if (!Debug_VMAttached()) return false;
    if (++g_instructions > 20000) {
        g_instructions = 0;
        // Debug_Update notes the service time itself (and does nothing inside a request it serves).
        if (g_expressionDepth == 0 && g_VMClock() - g_lastService > 500000) Debug_Update();
    }
    if (g_pauseRequest) {
        g_pauseRequest = false;
        return true;
    }
    if (g_stepMode < 0) return false;
    const CCode* code = frame->code;
    if (!code) return false;
    int line = LineOf(frame);
    if (code == g_stepCode && line == g_stepLine) return false;
    int depth = VM_TotalDepth();
    if (g_stepMode == 1 && depth > g_stepDepth) return false;
    if (g_stepMode == 2 && (depth > g_stepDepth || code == g_stepCode)) return false;
    g_stepMode = -1;
    return true;
}

