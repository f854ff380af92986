#pragma once
// String objects of the script-object runtime.

struct RValue;
class ZKObjectBase;

// String.prototype: null until the String constructor is built.
extern ZKObjectBase* g_JSStringPrototype;
// Makes out a new String object ("String", "[[PrimitiveValue]]" the text, "length" its count of
// UTF-16 units).
ZKObjectBase* JS_StringWrap(RValue* out, const RValue* text);
