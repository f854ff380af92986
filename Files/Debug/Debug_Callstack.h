#pragma once
// The script call stack as scripts read it (debug_get_callstack).
#include "Code/Code_RValue.h"

// A new one-row array: the frames from the innermost, each "name:line" (the line from 1) or the
// name alone without a line, then the number 0.
void Debug_GetCallstack(RValue* result);
