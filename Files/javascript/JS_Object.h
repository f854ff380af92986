#pragma once
// Property lookup and calls of the script-object runtime, in the form the object base needs before
// the runtime itself exists: an object's own lookup is its class hook when one is set on its chain,
// else its slot map; a function object is called through its native implementation.

struct RValue;
class ZKObjectBase;

// Looks the name up on the object and then along its prototype chain; out receives a view of the
// first set slot found (no reference is taken) and stays unset when no object has the property.
void JS_FindProperty(ZKObjectBase* object, RValue* out, const char* name);

// An object value whose object is a function object. Numbers, strings, undefined, unset, int32,
// int64, null and bools are not callable; any other kind is reported as
// "unhandled type for JS_IsCallable %d" and answers false.
bool JS_IsCallable(const RValue* value);
bool JS_IsFunction(const ZKObjectBase* object);

// Calls the function value with self as this (the function's bound this when it has one) and the
// arguments into result. 1 when the value is not a function object or has no native implementation
// (nothing is called), else 0.
int JS_CallValue(ZKObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args);

// Releases an object's regular-expression data (both may be null).
void JS_RegexRelease(void* regex, void* study);
