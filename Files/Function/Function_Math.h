#pragma once
// The run-wide comparison epsilon used by the interpreter's comparisons.
double Math_GetEpsilon();
// Below 0, NaN, and 1 or more are ignored; 0 is stored as 1e-11.
void Math_SetEpsilon(double e);
// Back to 1e-10 (a runner pass starting).
void Math_ResetEpsilon();

// a wrapped into [0, b) in single precision: (a / b - floor(a / b)) x b; a itself when b <= 0.
float Math_WrapF(float a, float b);
