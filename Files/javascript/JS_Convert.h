#pragma once
// Conversions and comparisons of the script-object runtime that the interpreter's script-mode
// operators use. Objects have no default value yet: every conversion of an object answers 1
// (cannot convert), and objects compare by identity only.
//
// Returns of the converting forms: 0 done, 1 the value cannot be converted, any other value a
// script exception is under way. Results are fresh storage: nothing they held is released.

struct RValue;

// Copies a number, string (one more reference), undefined, int32, int64, null or bool value into
// result; `hint` 0 means no preferred type. Any other kind is reported as a fatal error.
int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint);
// A new string value: "NaN", "Infinity", "-Infinity", "0" for both zeros, else the shortest decimal
// that reads back to the same double; "undefined", "null", "true", "false"; strings as they are.
int F_JS_ToString(RValue* result, const RValue* value);
// A number value holding the 32-bit signed (unsigned) integer of the value, modulo 2^32; NaN and
// the infinities give 0.
int F_JS_ToInt32(RValue* result, const RValue* value);
int F_JS_ToUint32(RValue* result, const RValue* value);
// The value's truth: numbers false for 0 and NaN, strings false when empty, objects true, undefined
// and null false. Other kinds are reported as a fatal error and give false.
bool JS_ToBoolean(const RValue* value);
// x < y: a bool value, or undefined when a NaN takes part. Two strings compare by code points (UTF-8
// bytes, unsigned), anything else as numbers. leftFirst chooses which operand converts first. Non-zero
// after throwing.
int JS_RelationalCompare(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
// x == y into a bool value; non-zero when a script exception is under way.
int JS_AbstractEquals(RValue* result, const RValue* x, const RValue* y);
// x === y.
bool JS_StrictEquals(const RValue* x, const RValue* y);
