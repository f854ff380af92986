/*
 * Declares the native entry points for Object.prototype and for the Object constructor and its
 * static functions, all with one native-function signature: result is the output slot, self the
 * receiver, other a second instance, and argc and args the arguments. JS_Object_Init makes the
 * objects that hold these functions and publishes the constructor as the global Object.
 */
#pragma once
// Object.prototype and the Object constructor with its static functions.
struct RValue;
class CInstance;

// Object.prototype.
void JS_Object_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Calls the receiver's own toString with no arguments and throws a TypeError when none is
// callable.
void JS_Object_ToLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_ValueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_HasOwnProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_IsPrototypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_PropertyIsEnumerable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Object(value) and new Object(value).
void JS_Object_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Returns an object argument itself, wraps primitives and makes a new plain object otherwise.
void JS_Object_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The constructor's static functions (argument 0 is the object).
void JS_Object_GetPrototypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_GetOwnPropertyDescriptor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_GetOwnPropertyNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Needs null or an object as the prototype; a second argument goes through the same path as
// defineProperties.
void JS_Object_Create(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_DefineProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_DefineProperties(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Seal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_Freeze(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_PreventExtensions(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_IsSealed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_IsFrozen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Object_IsExtensible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Keys gives only the enumerable own names; getOwnPropertyNames gives all of them.
void JS_Object_Keys(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Object.prototype, the Object constructor, the global "Object", and Function.prototype's link to
// Object.prototype.
void JS_Object_Init();
