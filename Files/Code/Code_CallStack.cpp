/*
 * Holds the call stack head, which starts null before any frame links in.
 */
#include "Code/Code_CallStack.h"

CallStackFrame* g_CallStackHead = nullptr;
