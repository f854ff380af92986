#pragma once
// Boolean objects of the script-object runtime: Boolean.prototype, the constructor and its methods.

struct RValue;
class CInstance;
class ZKObjectBase;

// Boolean.prototype: null until the Boolean constructor is built.
extern ZKObjectBase* g_JSBooleanPrototype;
// Makes out a new Boolean object ("Boolean", "[[PrimitiveValue]]" the truth).
ZKObjectBase* JS_BooleanWrap(RValue* out, bool value);

// Boolean.prototype (class "Boolean", holding false, so its own methods work on it) and the global
// "Boolean" constructor.
void JS_InitBoolean();
// Boolean(v): the truth of argument 0, false without one.
void JS_Boolean_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// new Boolean(v): a Boolean object holding that truth.
void JS_BooleanConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "true" / "false"; "unknown-bool" for a Boolean object without its value; TypeError on any other this.
void JS_Boolean_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The held truth; TypeError on an object that is not a Boolean.
void JS_Boolean_ValueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
