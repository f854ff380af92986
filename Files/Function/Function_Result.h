#pragma once
// What the built-in families share for writing results: every built-in has the same signature, and
// a number result replaces whatever the result held before.
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_RValue.h"

class CInstance;

inline void Function_SetReal(RValue& result, double v) {
    RValue_Free(&result);
    result = RValue_MakeReal(v);
}

// A new array value of one row holding the numbers (no rows when there are none).
inline void Function_SetNumbers(RValue& result, const std::vector<double>& values) {
    RValue_Free(&result);
    result.kind = VALUE_ARRAY;
    result.flags = 0;
    result.pRefArray = RefDynamicArray_New(&result);
    for (size_t i = 0; i < values.size(); ++i) {
        const RValue number = RValue_MakeReal(values[i]);
        RValue_ArraySetInPlace(&result, &number, ArrayIndex_Pack(0, static_cast<int32_t>(i)));
    }
}

// The first N arguments of a call registered with fewer than it reads: those the call did not pass
// read as undefined. Bitwise views of the caller's values, valid during the call.
template <int N>
struct BuiltinArgs {
    RValue v[N];
    BuiltinArgs(int argc, const RValue* args) {
        for (int i = 0; i < N; ++i) v[i] = i < argc ? args[i] : RValue_MakeUndefined();
    }
};

// Defines a built-in that reads only its result and arguments.
#define ZK_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int, RValue* args)
// The same for built-ins that also read the calling instance, or the calling and the other instance.
#define ZK_BUILTIN_SELF(name) void name(RValue& result, CInstance* self, CInstance*, int, RValue* args)
#define ZK_BUILTIN_SELF_OTHER(name) void name(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
