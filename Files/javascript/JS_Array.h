#pragma once
// Arrays and argument lists of the script-object runtime. An "Array" or "Arguments" object keeps its
// elements in an element object held in its slot JS_SLOT_ELEMENTS: element n is slot n of that object's flat array,
// its slotCount is the length and its slotCapacity the allocated element count. A hole is an unset
// element below the length.
#include <cstdint>

struct RValue;
class ZKObjectBase;
class CInstance;

// Array.prototype (class "[[Array]]"): null until JS_Array_Init.
extern ZKObjectBase* g_JSArrayPrototype;

// Element attributes: indexed stores, push and the constructor give 6; array literals 7.
constexpr uint32_t JS_ELEMENT_STORED = 0x6;
constexpr uint32_t JS_ELEMENT_LITERAL = 0x7;

// Makes out a new empty "Array" whose element object has room for capacity elements.
ZKObjectBase* JS_CreateArray(RValue* out, uint32_t capacity);
// The element object of an "Array" or "Arguments" object, or null.
ZKObjectBase* JS_ElementsOf(const ZKObjectBase* object);

// Stores a copy of value as element n (attributes 6), growing the storage by half (or to n + 1) and
// filling a gap below n with undefined. False, after a RangeError "Unable to resize array", when the
// storage would not fit in 2^32 bytes.
bool JS_ElementObject_Set(ZKObjectBase* elements, uint32_t n, const RValue* value);
// The indexed store of an "Array" target by a non-negative integral number key; any other target or
// key stores the value under the key's text and answers false.
bool JS_ArraySetIndexed(const RValue* target, const RValue* key, const RValue* value);

// The hooks of "Array" and "Arguments" objects.
void JS_ArrayGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name);
int JS_ArrayDefineOwnProperty(ZKObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag);
void JS_ArgumentsGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name);
// Element-aware stores of an assignment: true when the object's class handled it.
bool JS_PutElement(ZKObjectBase* object, const RValue* descriptor, const char* name);
// Whether the object keeps elements ("Array", "Arguments"), and the delete of element n: inside the
// length it becomes undefined (true), outside false.
bool JS_HasElementStore(const ZKObjectBase* object);
bool JS_DeleteElement(ZKObjectBase* object, uint32_t n);

// The "length" accessor of arrays. Setting below the capacity makes that the length and the capacity
// (released elements become unset); above, the storage grows with undefined elements and the length
// stays.
void JS_ArrayGetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ArraySetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The Array function (call and new alike), Array.isArray and the array literal ("@@NewArray@@").
void JS_Array_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_IsArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_NewArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Builds Array.prototype, the Array function with "isArray", and the global "Array".
void JS_Array_Init();
