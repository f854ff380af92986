#pragma once
// String objects of the script-object runtime.

struct RValue;
class ZKObjectBase;

// String.prototype: null until the String constructor is built.
extern ZKObjectBase* g_JSStringPrototype;
// Makes out a new String object: "[[PrimitiveValue]]" the text, "[[PrimitiveValue_UTF16]]" an owned
// pointer to its UTF-16 units, one enumerable placeholder per unit index and "length" the unit count.
ZKObjectBase* JS_StringWrap(RValue* out, const RValue* text);
