#pragma once
// Accessor objects (object kind 2): slot 0 holds the getter, slot 1 the setter, each a function
// object in an accessor-kind value (an object value is taken too), or unset or undefined. This is the form the variable scopes need before the script-object runtime exists.

struct RValue;
class ZKObjectBase;

// An object value (or accessor value) whose object is an accessor.
bool JS_IsAccessor(const RValue* value);

// Calls the accessor's getter (script, native, or an engine variable's getter) with self as this
// into result; an unset getter makes result undefined (its old content is not released); a getter
// slot holding no function does nothing.
void JS_CallGetter(ZKObjectBase* self, RValue* result, const RValue* accessor);

// Calls the accessor's setter with object as this and the value as the one argument. Without a
// setter the assignment is dropped and the accessor value given becomes undefined.
void JS_CallSetter(ZKObjectBase* object, RValue* value, RValue* accessor);
