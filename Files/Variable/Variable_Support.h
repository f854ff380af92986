#pragma once
// The conventions every built-in getter and setter follows: the number of a value, rounding to a
// 32-bit integer, single-precision fields, the two flag rules, index clamps and result values.
#include <cstdint>

#include "Code/Code_RValue.h"
#include "Code/Code_Result.h"

constexpr int32_t kVarNoIndex = INT32_MIN;       // the script gave no array index
constexpr int32_t kVarIntegerIndefinite = INT32_MIN;

// A number value's double; any other kind through RValue_GetReal.
inline double Var_Number(RValue* value) { return RValue_Kind(value) == VALUE_REAL ? value->val : RValue_GetReal(value); }
// Nearest integer, halves to the even neighbour; NaN or outside the 32-bit range gives -2147483648.
int32_t Var_Round(double d);
inline float Var_Narrow(double d) { return static_cast<float>(d); }
// Flags of rooms, backgrounds, views, the score display and time lines: the rounded number is 1 or more.
inline bool Var_FlagRounded(double d) { return Var_Round(d) >= 1; }
// solid, visible and persistent: the number narrowed to single precision and rounded is not 0.
inline bool Var_FlagNarrowed(double d) { return Var_Round(static_cast<double>(Var_Narrow(d))) != 0; }
// An array index outside 0 .. count - 1 (or no index) selects slot 0.
inline int Var_Slot(int index, int count) { return index < 0 || index >= count ? 0 : index; }

// Result values: whatever the result held is released first.
inline void Var_ResultReal(RValue* result, double d) { Function_SetReal(*result, d); }
void Var_ResultString(RValue* result, const char* text);  // null gives ""
void Var_ResultUndefined(RValue* result);
void Var_ResultPointer(RValue* result, void* p);
