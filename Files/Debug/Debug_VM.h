#pragma once
// What the interpreter needs of the remote debugger: the breakpoint table (255 records patched into
// code buffers), condition strings, the step request, the pause request and the periodic service.
// The debugger loop runs while a debugger server exists (or a test switches it on).
#include <cstdint>

#include "Services/DebugPause.h"

struct VMFrame;
struct RValue;
class DebugReader;

constexpr int kDebugBreakpointCount = 256;

struct DebugBreakpoint {
    uint8_t* address;       // the patched word, null when the record is free
    uint32_t savedWord;     // the word the break replaced; 0 when free
    const uint8_t* condition;   // compiled condition bytes owned by the table, or null
    int conditionSize;
};

void Debug_VMInit();                      // clears the table, the counters and the requests
// Whether the interpreter runs its debugger loop: a debugger server exists, or a test asked for it.
bool Debug_VMAttached();
void Debug_VMSetAttached(bool attached);

// Breakpoints. Adding copies the condition and, while the breakpoints are applied, patches the
// break word in at once; a second add on an address that has one is ignored (-1), as is an add to
// a full table. Deleting and clearing put the replaced words back first while applied.
int Debug_SetBreakpoint(uint8_t* address, const uint8_t* condition, int conditionSize);
void Debug_DeleteBreakpoint(const uint8_t* address);
DebugBreakpoint* Debug_FindBreakpoint(const uint8_t* address);
int Debug_BreakpointCount();
// The word at `address` as the code was written: the saved word where a breakpoint patched the
// break word in, else the word itself.
uint32_t Debug_WordAsWritten(const uint8_t* address);
void Debug_RemoveBreakpoints();   // every patched word gets its saved word back, last record first
void Debug_ApplyBreakpoints();    // every record's word becomes the break word again
void Debug_ClearBreakpoints();

// Runs a breakpoint condition (an expression block); true with *value when it ran without an error.
bool Debug_EvaluateCondition(const uint8_t* block, int size, double* value);
// Runs expression code (owned from here on) on a 16 KB value stack with errors trapped: for the
// current frame's self, other and locals, else a placeholder instance. False with the string
// "Unable to evaluate" when it failed.
bool Debug_RunExpression(uint8_t* code, int size, RValue* result);
// The branches all the expressions of one debugger request may take together. While a request's
// budget is open each expression takes from it, and one that finds it spent is answered "Unable to
// evaluate" without running. Opens nest; the outermost starts the count afresh.
constexpr uint32_t kDebugRequestBranchBudget = 1000000;
void Debug_OpenRequestBudget();
void Debug_CloseRequestBudget();
// What the expressions of the open (or the last) request have taken, at most the budget.
uint32_t Debug_RequestBranchesSpent();
// A request's budget open for the scope.
class DebugRequestBudget {
public:
    DebugRequestBudget() { Debug_OpenRequestBudget(); }
    ~DebugRequestBudget() { Debug_CloseRequestBudget(); }
    DebugRequestBudget(const DebugRequestBudget&) = delete;
    DebugRequestBudget& operator=(const DebugRequestBudget&) = delete;
};
// Command 9: adds and deletes breakpoints; handles that name no instruction are ignored.
void Debug_SetBreakpoints(DebugReader& r);
// Whether a break 0 at this address stops: version rules, table and condition.
bool Debug_BreakShouldStop(const uint8_t* address);

// Condition strings (".ds" pushes). Null outside the table.
int Debug_AddConditionString(const char* text);
const char* Debug_ConditionString(int index);

// Step request: mode 0 into, 1 over, 2 out; -1 none. It records the current frame's code, line and
// call depth (none without a frame).
void Debug_RequestStep(int mode);
void Debug_CancelStep();
int Debug_StepMode();
void Debug_RequestPause();
void Debug_WaitWhilePausedVM();
// Before each instruction of the debugger loop: services the link and answers whether to stop.
bool Debug_VMShouldStop(VMFrame* frame);
void Debug_CountService();
// The link was served now (Debug_Update, the paused wait): the keep-alive counts half a second from here.
void Debug_NoteService();
int Debug_UpdateCount();            // calls of Debug_Update since Debug_VMInit
int Debug_StopCount();             // pauses entered (tests)
// Where the last pause happened: code name and line (-1 without a line table).
void Debug_LastStop(const char** codeName, int* line);
