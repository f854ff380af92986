#pragma once
// Function.prototype (toString, apply, call, bind) and the Function constructor, which makes no
// function from text; the instanceof test of function objects.
struct RValue;
class CInstance;
class ZKObjectBase;

// instanceof: 0 false, 1 true (the function's "prototype" is on the value's chain), 2 when the
// function's "prototype" is no object. A value that is no object gives 0.
int JS_Function_HasInstance(ZKObjectBase* function, const RValue* value);

void JS_FunctionPrototype_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_Nothing(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_Apply(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_CallMethod(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_Bind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The getter and setter of a bound function's "caller" and "arguments": TypeError "NoMessage".
void JS_ThrowTypeErrorStub(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Function.prototype, the Function constructor and the global "Function".
void JS_Function_Init();
