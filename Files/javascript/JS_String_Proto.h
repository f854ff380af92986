#pragma once
// String.prototype's methods that count UTF-16 units, map case, trim and compare; the pattern
// methods are in JS_String_Pattern.
struct RValue;
class CInstance;
class ZKObjectBase;

void JS_String_CharAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_CharCodeAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_IndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_LastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_LocaleCompare(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Substring(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_ToLowerCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_ToUpperCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_Trim(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The text of this for the String methods (this read as an object value): 0 done, 1 after a
// TypeError "NoMessage", 2 with an exception pending. text is fresh storage.
int JS_String_ThisText(CInstance* self, RValue* text);
// Adds the nineteen methods to String.prototype in their fixed order.
void JS_String_AddMethods(ZKObjectBase* prototype);
