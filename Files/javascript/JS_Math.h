#pragma once
// The Math object of the script-object runtime: eight constants and eighteen functions.

// Builds the Math object and adds it to the global object as "Math".
void JS_Math_Init();
// The rounding of Math.round: to the nearest integer, ties to even, through a signed 32-bit integer;
// NaN, the infinities and results outside that range give -2147483648.
double JS_MathRound(double x);
// Math.pow after the conversions: the special cases in their fixed order, then the C power.
double JS_MathPow(double x, double y);
