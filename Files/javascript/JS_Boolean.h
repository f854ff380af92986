#pragma once
// Boolean objects of the script-object runtime.

struct RValue;
class ZKObjectBase;

// Boolean.prototype: null until the Boolean constructor is built.
extern ZKObjectBase* g_JSBooleanPrototype;
// Makes out a new Boolean object ("Boolean", "[[PrimitiveValue]]" the truth).
ZKObjectBase* JS_BooleanWrap(RValue* out, bool value);
