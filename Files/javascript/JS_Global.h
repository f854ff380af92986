#pragma once
// The workers of the global functions (isNaN, isFinite, parseInt, parseFloat and the stubbed ones);
// the global object installs them. Also the small result helpers the built-ins share.
struct RValue;
class CInstance;
class ZKObjectBase;

// Throws ReferenceError "unimplemented function": the built-ins this runtime leaves out.
void JS_Unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_IsNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_IsFinite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// parseInt(text, radix): digits accumulate in a wrapping 32-bit integer.
void JS_ParseInt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// parseFloat(text): the longest decimal literal after leading space; none or an overflow gives NaN.
void JS_ParseFloat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Releases what result held and makes it a new string of text / a number / a bool.
void JS_SetResultText(RValue& result, const char* text);
void JS_SetResultNumber(RValue& result, double number);
void JS_SetResultBool(RValue& result, bool value);
// Argument i, or undefined past the count (a view).
const RValue* JS_Arg(int argc, RValue* args, int i);
// Adds a native method (not constructible) under the name with the attribute flags.
void JS_AddMethod(ZKObjectBase* object, const char* name,
                  void (*function)(RValue&, CInstance*, CInstance*, int, RValue*), int length, unsigned flags);
