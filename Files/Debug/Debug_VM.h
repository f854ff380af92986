#pragma once
// What the interpreter needs of the remote debugger: the breakpoint table (256 records patched into
// code buffers), condition strings, the step request, the pause request, the periodic service and
// the profiler markers. First form: no link exists, so `attached` is only switched on by tests; the
// profiler stays off.
#include <cstdint>

struct VMFrame;

constexpr int kDebugBreakpointCount = 256;

struct DebugBreakpoint {
    uint8_t* address;       // the patched word, null when the record is free
    uint32_t savedWord;     // the word the break replaced; 0xFFFFFFFF when free
    const uint8_t* condition;   // compiled condition bytes, or null
    int conditionSize;
};

void Debug_VMInit();                      // clears the table, the counters and the requests
bool Debug_VMAttached();
void Debug_VMSetAttached(bool attached);  // the connected switch

// Breakpoints: Set patches the break word in at once.
int Debug_SetBreakpoint(uint8_t* address, const uint8_t* condition, int conditionSize);
DebugBreakpoint* Debug_FindBreakpoint(const uint8_t* address);
// The word at `address` as the code was written: the saved word where a breakpoint patched the
// break word in, else the word itself.
uint32_t Debug_WordAsWritten(const uint8_t* address);
void Debug_RemoveBreakpoints();   // every patched word gets its saved word back
void Debug_ApplyBreakpoints();    // every record's word becomes the break word again
void Debug_ClearBreakpoints();

// Runs a condition's bytecode; true with *value when it ran without an error.
bool Debug_EvaluateCondition(const uint8_t* code, int size, double* value);
// Whether a break 0 at this address stops: version rules, table and condition.
bool Debug_BreakShouldStop(const uint8_t* address);

// Condition strings (".ds" pushes). Null outside the table.
int Debug_AddConditionString(const char* text);
const char* Debug_ConditionString(int index);

// Step request: mode 0 into, 1 over, 2 out; -1 none.
void Debug_RequestStep(int mode);
int Debug_StepMode();
void Debug_RequestPause();
bool Debug_Paused();
void Debug_SetPaused(bool paused);
void Debug_WaitWhilePausedVM();
// Before each instruction of the debugger loop: services the link and answers whether to stop.
bool Debug_VMShouldStop(VMFrame* frame);
void Debug_Update();
int Debug_UpdateCount();
int Debug_StopCount();             // pauses entered (tests)
// Where the last pause happened: code name and line (-1 without a line table).
void Debug_LastStop(const char** codeName, int* line);
