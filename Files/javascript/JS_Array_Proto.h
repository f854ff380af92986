#pragma once
// Array.prototype's methods. Property methods (toString, toLocaleString, join, pop, reverse, shift,
// slice, splice, and push off its fast path) work on any this through "length" and the properties
// named by decimal indices; element methods work on an Array's element object directly, its holes
// included, reading the length once.
struct RValue;
class CInstance;
class ZKObjectBase;

void JS_Array_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_ToLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Join(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Pop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Push(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Reverse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Shift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Sort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Splice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Unshift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_IndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_LastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Every(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Some(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_ForEach(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Map(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Filter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Reduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_ReduceRight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The sort's comparisons (-1, 0, 1, or the abort codes -4 and -5): texts byte by byte with undefined
// last, and a script function's answer truncated to an integer (context: the function object).
int JS_Array_CompareDefault(void* context, const RValue* x, const RValue* y);
int JS_Array_CompareUser(void* context, const RValue* x, const RValue* y);

// Adds the 21 methods to Array.prototype in their table's order.
void JS_Array_AddMethods(ZKObjectBase* prototype);
