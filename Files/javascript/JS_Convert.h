#pragma once
// Conversions and comparisons of the script-object runtime that the interpreter's script-mode
// operators use. Objects compare by identity only.
//
// Returns of the converting forms: 0 done, 1 the value cannot be converted, 2 a script exception is
// under way. Results are fresh storage unless a function says it releases them.
#include <cstdint>

#include "javascript/JS_Number.h"

struct RValue;
class ZKObjectBase;

// Primitive kinds (numbers, string, undefined, null, bool) are copied into result (its old content
// released first; a string takes one more reference); an object gives its default value, asked for
// a string first with hint 1, a number first with hints 0, 7 and 10, and with any other hint a
// string first from a "Date" object and a number first from every other. Other kinds are reported
// as a fatal error and answer 1.
int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint);
// The default value of an object: "toString" then "valueOf" (hint 1; the reverse for hint 0), each
// called when callable, the first primitive result wins. 1 when neither gives one, 2 when a call
// left an exception pending.
int JS_Object_DefaultValue(ZKObjectBase* object, RValue* result, int hint);
// A new string value: "NaN", "Infinity", "-Infinity", "0" for both zeros, else JS_FormatDouble's
// text; "undefined", "null", "true", "false"; strings as they are; objects through their primitive
// value (string first); other kinds "[[unknown]]".
int F_JS_ToString(RValue* result, const RValue* value);
// A number value of the value's number truncated to 64 bits, its low 16 bits unsigned; NaN, zero
// and the infinities give 0.
void F_JS_ToUint16(RValue* result, const RValue* value);
// The exponent bits of x are all ones (NaN or an infinity).
bool JS_IsNaNOrInfinite(double x);
// The sign bit of x is clear (+0 counts as positive, -0 as not; NaN by its sign bit).
bool JS_IsSignPositive(double x);
// White space of number texts: U+0009 to U+000D, U+0020, U+00A0 and U+2028 up to U+00A0, and above
// it every code point of the categories Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co.
bool JS_IsWhiteSpace(int32_t c);
// The value's truth: numbers false for 0 and NaN, strings false when empty, objects true, undefined
// and null false. Other kinds are reported as a fatal error and give false.
bool JS_ToBoolean(const RValue* value);
// x < y: the number 1 or 0, or undefined when a NaN takes part. Two strings: a prefix is less, else
// the first differing code point decides; anything else compares as numbers. leftFirst chooses which
// operand converts to a primitive first. 1 after a TypeError for a failed conversion, 2 when an
// exception is pending.
int JS_RelationalCompare(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
// x == y into a bool value, converting strings, bools and objects in the loose order (numbers
// against strings, null and undefined, bools to numbers, objects to primitives). 1 after a TypeError
// for a failed conversion, 2 when an exception is pending (the result is then meaningless).
int JS_AbstractEquals(RValue* result, const RValue* x, const RValue* y);
// Kinds that differ for ===: equal kinds, and any two of number, int32, int64 and bool, do not.
bool JS_KindsDiffer(uint32_t a, uint32_t b);
// x === y: numbers and bools by value (NaN never, the zeros equal, true === 1), strings by content,
// objects by identity, undefined and null each equal to itself.
bool JS_StrictEquals(const RValue* x, const RValue* y);

// The object of a value: objects themselves (out's old content released), numbers a Number object,
// strings a String object, int32, int64 and bools a Boolean object of their truth. Undefined and null
// answer 1 with out unchanged; other kinds are reported as a fatal error and answer 1.
int F_JS_ToObject(RValue* out, const RValue* value);
// The same as a built-in on argument 0, into result: int32 gives a Number object, int64 cannot convert.
void JS_ToObjectBuiltin(RValue& result, class CInstance* self, class CInstance* other, int argc, RValue* args);
// Objects only: numbers and strings note on the debug console that they are not wrapped, and answer 1.
int JS_ToObjectNoWrap(RValue* out, const RValue* value);
// "@@typeof@@": the type name of argument 0 as a new string value.
void JS_TypeOf(RValue& result, class CInstance* self, class CInstance* other, int argc, RValue* args);
