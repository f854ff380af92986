#pragma once
// The value operators that compiled game code calls: the in-place +=, -=, *= and /=, the forms that
// return a new value, and the forms with an integer or double constant on either side. The left
// operand's kind decides the result's kind. These are separate from the interpreter's operators,
// whose rules and messages differ.
#include <cstddef>
#include <cstdint>

#include "Code/Code_RValue.h"

// Growable text (blocks from Code_Alloc). Zero-initialise before use.
struct StringBuilder {
    char* text;
    size_t capacity;
    size_t length;
};
char* StringBuilder_Reserve(StringBuilder* sb, size_t n);    // the write position, with room for n bytes
void StringBuilder_AppendString(StringBuilder* sb, const char* text);
void StringBuilder_AppendValue(StringBuilder* sb, const RValue* v);   // the value's display text
void StringBuilder_AppendInt(StringBuilder* sb, int64_t n);
void StringBuilder_Free(StringBuilder* sb);
inline const char* StringBuilder_Text(const StringBuilder* sb) { return sb->text ? sb->text : ""; }

// "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)"
void RValue_OperatorTypeError(const char* op, const RValue* left, const RValue* right);

// In place: the left value changes, the right one is only read (an array converts through its
// element [0,0], which may copy or grow it).
void RValue_AddAssign(RValue* left, RValue* right);
void RValue_MulAssign(RValue* left, RValue* right);
void RValue_DivAssign(RValue* left, RValue* right);

// New values; the caller owns what they hold.
RValue RValue_Add(const RValue* a, RValue* b);
RValue RValue_Sub(const RValue* a, RValue* b);
RValue RValue_Mul(const RValue* a, RValue* b);
RValue RValue_Div(const RValue* a, RValue* b);
RValue RValue_AddInt(const RValue* a, int32_t n);
RValue RValue_AddReal(const RValue* a, double x);
RValue RValue_SubInt(const RValue* a, int32_t n);
RValue RValue_SubReal(const RValue* a, double x);
RValue RValue_MulInt(const RValue* a, int32_t n);
RValue RValue_MulReal(const RValue* a, double x);
RValue RValue_DivReal(const RValue* a, double x);
RValue RValue_IntAdd(int32_t n, RValue* b);
RValue RValue_IntSub(int32_t n, RValue* b);
RValue RValue_RealSub(double x, RValue* b);
RValue RValue_IntMul(int32_t n, RValue* b);
RValue RValue_RealMul(double x, RValue* b);
RValue RValue_RealDiv(double x, RValue* b);

// The interpreter's typed comparison, for compiled code: kinds 1 <, 2 <=, 3 ==, 4 !=, 5 >=, 6 >. Numbers
// compare at the run-wide epsilon and strings by their bytes; a pair the comparison does not order
// (a number against a string or undefined, for one) is true only for kind 4.
bool RValue_Compare(int kind, const RValue* left, const RValue* right);
