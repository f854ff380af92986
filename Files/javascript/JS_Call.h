#pragma once
// Calls of function objects (compiled script functions and native ones) with this, the padding of
// missing arguments, the activation and its Arguments object; construction, instanceof, function
// references and the registered functions behind the language's this, other, null and global scope.
//
// Statuses: 0 done, 1 not possible (nothing called), 2 a script exception is pending after the call
// (or went uncaught inside it).
#include <cstdint>

struct RValue;
class CCode;
class CInstance;
class CScriptRef;
class ZKObjectBase;

// A script function's declared parameter count ("length", 0 to 4,095; the name's slot id is looked up
// once).
int JS_DeclaredLength(CScriptRef* function);

// Prepares a compiled function's call, for the interpreter's call.v and JS_CallFunction alike: the
// activation (a new locals object whose prototype and scope link are the function's scope; none when
// the code keeps no locals), the arguments padded with undefined up to the declared length (`pad`
// makes room for `length` values holding the `argc` given ones first and answers them; argc and args
// change to the padded array), and, for code that reads it (flag 1), the Arguments object in the
// activation's slot 0. Answers the activation (null when none).
using JSPadArguments = RValue* (*)(void* context, RValue* args, int argc, int length);
ZKObjectBase* JS_PrepareScriptCall(CScriptRef* function, CCode* code, int* argc, RValue** args, JSPadArguments pad,
                                   void* context);

// Calls the function object with this (its bound this when it has one) into result: 0 or 2.
int JS_CallFunction(ZKObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args);

// An "Arguments" object: "length" argc (flags 6), the values as elements (flags 7), "callee" unless
// strict.
void JS_CreateArgumentsObject(RValue* out, CScriptRef* callee, int argc, RValue* args, bool strict);

// The construct hook of compiled script functions: a new plain object whose prototype is the
// function's linked slot (JS_SLOT_LINK), initialised by calling the function on it; the result is always that object.
void JS_ConstructScriptObject(RValue& result, CInstance* function, CInstance* other, int argc, RValue* args);

// Registered functions.
void JS_New(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);          // "@@new@@"
void JS_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);   // "@@instanceof@@"
void JS_Delete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);       // "@@delete@@"
void JS_ScriptRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);    // "@@script_ref@@"
void JS_This(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);        // "@@This@@"
void JS_Other(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);       // "@@Other@@"
void JS_Null(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);        // "@@Null@@"
void JS_GlobalScope(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);  // "@@GlobalScope@@"
