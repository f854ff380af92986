#pragma once
#include <cstdint>

#include "Code/Code_Number.h"      // the comparison epsilon
#include "Code/Code_RValue.h"
#include "Graphics_API/GR_Matrix.h"  // Math_WrapF

// Direct forms of the random built-ins for compiled code (one shared generator).
double F_Random(double x);                 // u * x
double F_RandomRange(double a, double b);  // min(a, b) + u * |b - a|
int64_t F_IRandom(int32_t n);              // 0 .. n inclusive (n .. 0 when negative)
// A copy of one of the values, each with equal chance; the number 0 (no draw) for none.
void F_Choose(RValue* result, int count, RValue** values);

// The display text of a value in a new memory-manager block (freed by the caller), fitted to its size.
char* RValue_ToNewText(const RValue* value);

// Direct forms for compiled code.
double F_Abs(double x);
double F_Sign(double x);   // 1, 0 or -1
double F_Cos(double x);    // radians in double precision; magnitudes below 0.00001 give 0
// Degrees 0 .. 360 counter-clockwise with y down, in single-precision steps.
float F_PointDirection(float x1, float y1, float x2, float y2);
// The step of a length along a direction; fractions just past a whole number snap to it.
float F_LengthDirX(float length, float direction);
float F_LengthDirY(float length, float direction);
// A copy of the value with the smallest (largest) real value, keeping its kind; earlier ones win ties.
void F_Min(RValue* result, int count, RValue** values);
void F_Max(RValue* result, int count, RValue** values);
double Math_DegToRad(double x);   // with the single-precision pi
float Math_FloorF(float x);
float Math_FloorFRender(float x);
// Nearest whole number, ties to even; NaN, infinities and magnitudes from 2^53 on come back unchanged.
double Math_Round(double x);
// a - b wrapped into -180 .. 180 in single-precision steps.
double Math_AngleDifference(float a, float b);
