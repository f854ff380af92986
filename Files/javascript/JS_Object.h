#pragma once
// The script-object model: property lookup, reading, assignment, definition and deletion with their
// attributes, descriptors, the object makers and calls of function values.
//
// A property is a slot of the object's slot map named through the variable-name map; the attribute
// bits live in the slot value's flags word. An unset slot is an absent property; a slot holding
// undefined is present. An object's own lookup, delete and define go through the first hook set
// along its prototype chain (the hooks are inherited); an object with none has no own properties.
#include <cstdint>

struct RValue;
class ZKObjectBase;
class CScriptRef;
using JSNativeFunctionPtr = void (*)(RValue& result, class CInstance* self, class CInstance* other, int argc,
                                     RValue* args);

// Slot ids of the script objects' own parts, below every name's slot (names take slots from 0 up in
// the order they are first met), so that no property name reaches them whatever that order was: the
// linked object (a function's prototype object; for arrays, wrapped values and errors an object whose
// "constructor" names the owner's constructor) and the element object of an array or argument list.
constexpr int32_t JS_SLOT_LINK = -2;
constexpr int32_t JS_SLOT_ELEMENTS = -3;

// Attribute bits of a property's flags word.
constexpr uint32_t JS_ATTR_ENUMERABLE = 0x1;
constexpr uint32_t JS_ATTR_CONFIGURABLE = 0x2;
constexpr uint32_t JS_ATTR_WRITABLE = 0x4;
constexpr uint32_t JS_ATTR_ALL = 0x7;

// The prototypes of plain objects and of function objects: null until the Object and Function
// constructors are built.
extern ZKObjectBase* g_JSObjectPrototype;
extern ZKObjectBase* g_JSFunctionPrototype;

// Own lookup through the first getOwnProperty hook along the chain; out unset when absent. An object
// with no hook on its chain answers from its slot map without adding a name. out is a view of the
// slot (no reference is taken), attribute flags included.
void JS_GetOwnProperty(ZKObjectBase* object, RValue* out, const char* name);
// The default hook: the slot-map value of the name (a name seen for the first time is added to the
// variable-name map); the flat slot array is not consulted.
void JS_GetOwnPropertyDefault(ZKObjectBase* object, RValue* out, const char* name);
// The first own property found along the prototype chain (a view), unset when none.
void JS_FindProperty(ZKObjectBase* object, RValue* out, const char* name);
// As JS_FindProperty, but an accessor property gives its getter's result (undefined without a
// getter). Data values are views; a getter's result is the caller's to release.
void JS_GetProperty(ZKObjectBase* object, RValue* out, const char* name);
// Indexed read of an object value: "Array" objects by element index (undefined keys and indices out
// of range give undefined, answer true); other objects by the key's text (false without such a slot).
// out is a view.
bool JS_GetIndexed(const RValue* object, const RValue* key, RValue* out);

// Whether an assignment of the name may happen (writable data, an accessor with a setter, else the
// object's extensibility).
bool JS_CanPut(ZKObjectBase* object, const char* name);
// Assignment: refused silently (or with TypeError "NoMessage" when throwFlag is set) when
// JS_CanPut says no; a setter along the chain is called; array and argument elements go to their
// stores; otherwise the value is defined with the existing or full attributes.
void JS_PutProperty(ZKObjectBase* object, const RValue* value, const char* name, bool throwFlag);
// Definition through the first defineOwnProperty hook along the chain, else the default: 1 done,
// 0 rejected, 2 rejected with throwFlag set. The descriptor is a value with its attribute bits in
// its flags word (data), an object value of an accessor object (accessor), or unset (generic).
int JS_DefineOwnProperty(ZKObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag);
int JS_DefineOwnProperty(ZKObjectBase* object, const RValue* name, const RValue* descriptor, bool throwFlag);
int JS_DefineOwnPropertyDefault(ZKObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag);
// Deletion: out becomes a bool value. Array and argument indices empty the element; a
// non-configurable property answers false (a TypeError first in strict code).
void JS_DeletePropertyDefault(ZKObjectBase* object, RValue* out, const char* name, bool strict);

// A descriptor from an object of "value", "writable", "get", "set", "enumerable" and "configurable":
// 0 done, 1 not an object or an invalid getter or setter. out is fresh storage.
int JS_ToPropertyDescriptor(RValue* out, const RValue* value);
// A new plain object describing the descriptor; undefined for an undefined or unset one.
void JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor);
bool JS_IsDataDescriptor(const RValue* descriptor);
// Numbers, strings, undefined, int32, int64, null and bools.
bool JS_IsPrimitive(const RValue* value);
// Same kind and value: numbers as doubles (NaN never equal, the zeros equal), strings by content,
// objects by identity.
bool JS_SameValue(const RValue* a, const RValue* b);
// A non-empty text of decimal digits only (leading zeros allowed), and its value (saturating).
bool JS_IsIndexName(const char* name, uint32_t* index);

// Makes out an object value holding a new "Object" (Object.prototype, extensible, default hooks).
// Also the construct hook of constructible native functions.
void JS_NewPlainObject(RValue& out, class CInstance* self, class CInstance* other, int argc, RValue* args);
ZKObjectBase* JS_NewPlainObject(RValue* out);
// Gives an existing object the plain object's prototype, class and property hooks.
void JS_MakePlainObject(ZKObjectBase* object);
// A native function object: Function.prototype, "length" (attributes 0), constructible on request.
CScriptRef* JS_CreateNativeFunction(JSNativeFunctionPtr function, int length, bool constructible);
// A function object over an engine built-in variable's getter or setter, kept as a pointer in its
// internal "[[Call_Cpp_Builtin]]" property; it has no prototype.
CScriptRef* JS_CreateCppBuiltinFunction(void* accessor, int length);
// An accessor object over a built-in variable's getter and setter (either may be null).
ZKObjectBase* JS_CreateAccessor(void* getter, void* setter);
// An accessor object over two native functions (both always made) or over existing function
// objects (null for none).
ZKObjectBase* JS_CreateNativeAccessor(JSNativeFunctionPtr getter, JSNativeFunctionPtr setter);
ZKObjectBase* JS_CreateAccessorOf(ZKObjectBase* getter, ZKObjectBase* setter);

// An object value whose object is a function object. Numbers, strings, undefined, unset, int32,
// int64, null and bools are not callable; any other kind is reported as
// "unhandled type for JS_IsCallable %d" and answers false.
bool JS_IsCallable(const RValue* value);
bool JS_IsFunction(const ZKObjectBase* object);

// Calls the function value with self as this (the function's bound this when it has one) and the
// arguments into result (JS_CallFunction). 1 when the value is not a function object (nothing is
// called), else 0, or 2 when a script exception is pending after the call.
int JS_CallValue(ZKObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args);

// Releases an object's regular-expression data (both may be null).
void JS_RegexRelease(void* regex, void* study);

// "@@NewObject@@": a new plain object from name and value pairs (attributes 7, no hooks consulted);
// a last name without a value gets undefined.
void JS_NewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@NewProperty@@" (setter, getter): an accessor object over the two function objects.
void JS_NewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
