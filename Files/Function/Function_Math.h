#pragma once
#include <cstdint>

#include "Code/Code_RValue.h"

// The run-wide comparison epsilon used by the interpreter's comparisons (which read the variable
// itself in their hot path).
extern double g_MathEpsilon;
double Math_GetEpsilon();
// Below 0, NaN, and 1 or more are ignored; 0 is stored as 1e-11.
void Math_SetEpsilon(double e);
// Back to 1e-10 (a runner pass starting).
void Math_ResetEpsilon();

// a wrapped into [0, b) in single precision: (a / b - floor(a / b)) x b; a itself when b <= 0.
float Math_WrapF(float a, float b);

// Direct forms of the random built-ins for compiled code (one shared generator).
double F_Random(double x);                 // u * x
double F_RandomRange(double a, double b);  // min(a, b) + u * |b - a|
int64_t F_IRandom(int32_t n);              // 0 .. n inclusive (n .. 0 when negative)
// A copy of one of the values, each with equal chance; the number 0 (no draw) for none.
void F_Choose(RValue* result, int count, RValue** values);
