#pragma once
// String objects of the script-object runtime, the String function and the UTF-16 to UTF-8 writer.
#include <cstdint>

struct RValue;
class CInstance;
class ZKObjectBase;

// String.prototype: null until the String constructor is built.
extern ZKObjectBase* g_JSStringPrototype;
// Makes out a new String object: "[[PrimitiveValue]]" the text, "[[PrimitiveValue_UTF16]]" an owned
// pointer to its UTF-16 units, one enumerable placeholder per unit index and "length" the unit count.
ZKObjectBase* JS_StringWrap(RValue* out, const RValue* text);

// UTF-8 text of UTF-16 units: a surrogate pair gives its code point; a high surrogate followed by
// another drops the first; one followed by any other unit is dropped; a lone surrogate at the end or a
// low one with nothing pending is written by itself (three bytes). The text ends at a zero unit. A new
// memory-manager block (MM_Free) of at most 6 bytes per unit plus one.
char* UTF16_ToUTF8(const uint16_t* units, int32_t count);
// Writes one code point as UTF-8 (one to four bytes; nothing from 0x200000 up); answers the count.
int JS_PutCodePoint(char* out, uint32_t c);

// The String function and its parts.
void JS_String_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_FromCharCode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// String.prototype.toString and valueOf: the text of a String object; TypeError "NoMessage" else.
void JS_String_ValueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The own-property hook of String objects: own data first, then index names ("0", "1", ... exactly as
// a number prints them) give the unit there as a one-unit string (enumerable only); an index past
// the end gives undefined; any other name is unset.
void JS_StringGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name);
// Builds String.prototype with its methods, the String function and the global "String".
void JS_String_Init();
