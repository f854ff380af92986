#pragma once
// What the built-in families share for writing results: every built-in has the same signature, and
// a number result replaces whatever the result held before.
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_RValue.h"

class CInstance;

inline void Function_SetReal(RValue& result, double v) {
    if (RValue_NeedsFree(&result)) RValue_Free(&result);
    result = RValue_MakeReal(v);
}

// The result becomes a new array of one row holding the count reals in order (no rows when the
// count is 0).
void F_ReturnRealArray(RValue& result, int count, const double* values);

// One element of a mixed array: the text when given (copied), else the number.
struct MixedValue {
    double real;
    const char* text;
};
// The result becomes a new array of one row of count elements, strings or numbers.
void F_ReturnMixedArray(RValue& result, int count, const MixedValue* values);

// The display text of a value in a new zero-terminated block of the memory manager, started at
// startSize bytes and grown as the text needs, then cut to the text's length plus one (a block already
// that large is kept). The caller frees *out.
void RValue_ToText(const RValue* value, size_t startSize, char** out);

inline void Function_SetNumbers(RValue& result, const std::vector<double>& values) {
    F_ReturnRealArray(result, static_cast<int>(values.size()), values.data());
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
