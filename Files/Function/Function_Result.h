#pragma once
// What the built-in families share for writing results: every built-in has the same signature, and
// a number result replaces whatever the result held before.
#include "Code/Code_RValue.h"

class CInstance;

inline void Function_SetReal(RValue& result, double v) {
    RValue_Free(&result);
    result = RValue_MakeReal(v);
}

// Defines a built-in that reads only its result and arguments.
#define ZK_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int, RValue* args)
