#pragma once
// The state of the game code that is running: the current arguments, which the interpreter and
// script execution set when they enter a script and give back to the caller when they leave, and
// the error a failed run left pending for its caller to report or pass on.
#include "Code/Code_RValue.h"

struct CodeArguments {
    RValue* values = nullptr;
    int count = 0;
};

// Read through Code_CurrentArgs and written through the two setters below.
extern CodeArguments g_CodeCurrentArgs;
inline const CodeArguments& Code_CurrentArgs() { return g_CodeCurrentArgs; }
// Makes the given arguments current and answers the ones they replace.
CodeArguments Code_SetCurrentArgs(RValue* values, int count);
// The same for the interpreter's calls and returns, which keep the replaced ones themselves and
// pass a count of 0 with any array: two stores, inline on the call path.
inline void Code_SwitchCurrentArgs(RValue* values, int count) {
    g_CodeCurrentArgs.values = values;
    g_CodeCurrentArgs.count = count;
}

// The pending error: set by a run that fails, cleared when a run starts. The text is kept to at
// most kPendingErrorMax characters.
constexpr int kPendingErrorMax = 1023;
bool Code_HasPendingError();
const char* Code_PendingErrorText();  // "" when none
// Marks the run as failed with that text (null gives ""); the text may be the pending text itself.
void Code_SetPendingError(const char* text);
void Code_ClearPendingError();
