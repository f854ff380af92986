/*
 * Holds the out-of-line parts of the built-in conventions: 32-bit rounding, plus result helpers
 * that free the old value before storing the new one.
 */
#include "Variable/Variable_Support.h"

#include <cmath>

#include "Code/Code_StringHelpers.h"

int32_t Var_Round(double d) {
    // The default rounding mode rounds halves to even.
    double r = std::nearbyint(d);
    // The negated test also rejects NaN, so NaN or 3e9 gives kVarIntegerIndefinite.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return kVarIntegerIndefinite;
    return static_cast<int32_t>(r);
}

void Var_ResultString(RValue* result, const char* text) {
    RValue_Free(result);
    *result = RValue_MakeUndefined();
    RValue_CreateString(result, text ? text : "");
}

void Var_ResultUndefined(RValue* result) {
    RValue_Free(result);
    *result = RValue_MakeUndefined();
}

void Var_ResultPointer(RValue* result, void* p) {
    RValue_Free(result);
    *result = RValue_MakePtr(p);
}
