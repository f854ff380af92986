#include "Debug/Debug_VM.h"

#include <cstring>

#include "Code/Code_Main.h"
#include "Code/VM_Handlers.h"
#include "Debug/Debug_Link.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"

namespace {
DebugBreakpoint g_breakpoints[kDebugBreakpointCount];
bool g_attached = false;
bool g_applied = true;           // the break words are in the code
int g_stepMode = -1;
int g_stepDepth = 0;
const char* g_stepSource = nullptr;
int g_stepLine = -1;
bool g_pauseRequest = false;
bool g_paused = false;
int g_instructions = 0;
uint64_t g_lastService = 0;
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
}  // namespace

void Debug_VMInit() {
    for (auto& b : g_breakpoints) b = DebugBreakpoint{nullptr, 0xFFFFFFFFu, nullptr, 0};
    g_applied = true;
    g_stepMode = -1;
    g_pauseRequest = g_paused = false;
    g_instructions = 0;
    g_lastService = 0;
    g_updates = g_stops = 0;
    g_stopCode = nullptr;
    g_stopLine = -1;
    for (auto& s : g_conditionStrings) {
        MM_Free(s);
        s = nullptr;
    }
}

bool Debug_VMAttached() { return g_attached; }
void Debug_VMSetAttached(bool attached) { g_attached = attached; }

int Debug_SetBreakpoint(uint8_t* address, const uint8_t* condition, int conditionSize) {
    for (int i = 0; i < kDebugBreakpointCount; ++i) {
        DebugBreakpoint& b = g_breakpoints[i];
        if (b.address) continue;
        b.address = address;
        b.savedWord = VM_Load<uint32_t>(address);
        b.condition = condition;
        b.conditionSize = conditionSize;
        if (g_applied) VM_Store<uint32_t>(address, VM_BREAK_WORD);
        NotePatched();
        return i;
    }
    return -1;
}

DebugBreakpoint* Debug_FindBreakpoint(const uint8_t* address) {
    for (auto& b : g_breakpoints)
        if (b.address && b.address == address) return &b;
    return nullptr;
}

uint32_t Debug_WordAsWritten(const uint8_t* address) {
    uint32_t word = VM_Load<uint32_t>(address);
    if (word != VM_BREAK_WORD || !g_applied) return word;
    const DebugBreakpoint* b = Debug_FindBreakpoint(address);
    return b ? b->savedWord : word;
}

void Debug_RemoveBreakpoints() {
    if (!g_applied) return;
    for (auto& b : g_breakpoints)
        if (b.address) VM_Store<uint32_t>(b.address, b.savedWord);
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
    Debug_RemoveBreakpoints();
    for (auto& b : g_breakpoints) b = DebugBreakpoint{nullptr, 0xFFFFFFFFu, nullptr, 0};
    g_applied = true;
    NotePatched();
}

bool Debug_EvaluateCondition(const uint8_t* code, int size, double* value) {
    if (!code || size <= 0) return false;
    auto* copy = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(size)));
    std::memcpy(copy, code, static_cast<size_t>(size));
    CCode condition(-1, 0);
    condition.m_pName = "<breakpoint condition>";
    condition.m_pVM = new VMBuffer(size, 0, 0, copy);
    bool suppressed = g_ErrorSuppressed;
    g_ErrorSuppressed = true;
    g_ErrorAbort = false;
    RValue result = RValue_MakeUndefined();
    VMFrame* frame = g_VMFrame;
    VM_Exec(&condition, frame ? frame->self : nullptr, frame ? frame->other : nullptr, &result, nullptr, 0, nullptr,
            nullptr);
    bool failed = g_ErrorAbort;
    g_ErrorSuppressed = suppressed;
    g_ErrorAbort = false;
    uint32_t kind = RValue_Kind(&result);
    *value = (kind == VALUE_REAL || kind == VALUE_BOOL) ? result.val : 0.0;
    RValue_Free(&result);
    return !failed;
}

bool Debug_BreakShouldStop(const uint8_t* address) {
    if (g_General.major < 2) return true;
    DebugBreakpoint* b = Debug_FindBreakpoint(address);
    if (!b) return true;
    if (!b->condition) return true;
    // The condition runs with the code as it really is.
    bool applied = g_applied;
    Debug_RemoveBreakpoints();
    double value = 0;
    bool ok = Debug_EvaluateCondition(b->condition, b->conditionSize, &value);
    if (applied) Debug_ApplyBreakpoints();
    return !ok || value > 0.5;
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
    g_stepMode = mode;
    g_stepDepth = VM_TotalDepth();
    g_stepSource = g_VMFrame ? VM_Source(g_VMFrame) : nullptr;
    g_stepLine = g_VMFrame ? LineOf(g_VMFrame) : -1;
}

int Debug_StepMode() { return g_stepMode; }
void Debug_RequestPause() { g_pauseRequest = true; }
bool Debug_Paused() { return g_paused; }
void Debug_SetPaused(bool paused) { g_paused = paused; }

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

void Debug_Update() { ++g_updates; }
int Debug_UpdateCount() { return g_updates; }
int Debug_StopCount() { return g_stops; }

bool Debug_VMShouldStop(VMFrame* frame) {
    if (!g_attached) return false;
    if (++g_instructions > 20000) {
        g_instructions = 0;
        uint64_t now = g_VMClock();
        if (now - g_lastService > 500000) {
            g_lastService = now;
            Debug_Update();
        }
    }
    if (g_pauseRequest) {
        g_pauseRequest = false;
        return true;
    }
    if (g_stepMode < 0) return false;
    const char* source = VM_Source(frame);
    if (!source || !*source) return false;
    int line = LineOf(frame);
    if (source == g_stepSource && line == g_stepLine) return false;
    int depth = VM_TotalDepth();
    if (g_stepMode == 1 && depth > g_stepDepth) return false;
    if (g_stepMode == 2 && (depth > g_stepDepth || source == g_stepSource)) return false;
    g_stepMode = -1;
    return true;
}

