#pragma once
// Number parsing and printing for script values. None of it depends on the process locale: a value
// reads and prints the same way whatever locale the host has set.
#include <cstddef>
#include <cstdint>

// Reads a double as the C library's strtod does in the "C" locale: leading white space, a sign, then a
// decimal or "0x" hexadecimal number, "inf", "infinity" or "nan". Magnitudes beyond the double range
// give an infinity, below it zero. *end (when given) receives the first character not used; text that
// does not begin with a number gives 0 with *end = text. A null text gives 0.
double Number_ParseReal(const char* text, const char** end = nullptr);

// Reads an integer as strtoll does in the "C" locale: white space, a sign, digits of base 10 or 16
// (base 16 takes an optional "0x" prefix). Results outside the range saturate at its ends.
int64_t Number_ParseInt64(const char* text, int base, const char** end = nullptr);
// The same, saturating at the signed 32-bit range.
int32_t Number_ParseInt32(const char* text, int base, const char** end = nullptr);

// Truncation toward zero. NaN, the infinities and values outside the target range give the lowest
// value of the range (INT32_MIN, INT64_MIN), as the hardware's conversion does.
int32_t Number_TruncInt32(double d);
int64_t Number_TruncInt64(double d);

// Text forms, each written zero-terminated into buf; they return the length. "%.2f" needs up to 312
// bytes for the largest doubles; the others fit in 24.
size_t Number_FormatFixed2(char* buf, size_t size, double d);   // printf "%.2f"
size_t Number_FormatInt64(char* buf, size_t size, int64_t n);   // printf "%lld"
// printf "%g" in the "C" locale: six significant digits, "inf", "-inf", "nan"; fits in 16 bytes.
size_t Number_FormatG(char* buf, size_t size, double d);

// The run-wide comparison epsilon used by the interpreter's comparisons (which read the variable
// itself in their hot path).
extern double g_MathEpsilon;
double Math_GetEpsilon();
// Below 0, NaN, and 1 or more are ignored; 0 is stored as 1e-11.
void Math_SetEpsilon(double e);
// Back to 1e-10 (a runner pass starting).
void Math_ResetEpsilon();
