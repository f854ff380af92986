#pragma once
// Number conversion of the script-object runtime (the ToNumber of its language). Built-ins and
// argument getters use it to read strings and objects as numbers.

struct RValue;

// Makes result a number value from value: numbers and bools as stored, int32 and int64 converted,
// strings parsed (StringToNumber), undefined NaN, null 0. Objects give NaN until the script-object
// runtime gives them a primitive value. Returns 0 when converted, 1 when the kind cannot be converted
// (result NaN). result is fresh storage: nothing it held is released.
int F_JS_ToNumber(RValue* result, const RValue* value);

// The whole text must be a number: surrounding white space is skipped, an empty text is 0, and
// "Infinity", "+Infinity", "-Infinity" and decimal literals are recognised; anything else is NaN.
double JS_StringToNumber(const char* text);
