#pragma once
// Script exceptions: the thrown value, the try records of the interpreter's call levels, the search
// for a handler along the interpreter's frames, the resume at that handler, and the seven error
// types with their constructors and prototypes.
//
// A throw stores a counted copy of the value and looks for the innermost try record, starting with
// the running frame's current call level and going outward (call levels without one are unwound).
// When one is found its frame jumps to the catch (else the finally) block and the exception is
// pending: the frame's loop resumes there after the instruction that threw, with the value pushed
// one slot below the level's call record; every newer frame's run ends first, and the native code
// that started such a run sees status 2. With no handler anywhere, the exception is reported as a
// fatal error ("Unable to find a handler for exception %s\n%s\n") and the running frame's run ends;
// a value that converts to no text is dropped and the run goes on.
#include <cstdint>

struct RValue;
struct VMFrame;
class CInstance;
class ZKObjectBase;
class CScriptRef;

// One active try block of a call level, newest first (VMCallRecord::handlerRecord).
struct JSTryRecord {
    JSTryRecord* next;
    int32_t catchOffset;     // byte offset of the catch block, -1 none
    int32_t finallyOffset;   // byte offset of the finally block, -1 none
};

// Set while a handler is armed and its frame has not resumed there; the interpreter's loops test it
// where a handler returns.
extern bool g_JSExceptionPending;

// The value most recently thrown (unset before any throw). A view: the state keeps its reference.
const RValue* JS_PendingException();
// Set by a throw, cleared when a catch block ends.
bool JS_ExceptionActive();
// The frame holding the armed handler (null when none).
VMFrame* JS_HandlingFrame();
// How many exceptions went uncaught: a caller of script code compares it before and after.
uint32_t JS_UncaughtCount();
// How many exceptions have been thrown in this process.
uint32_t JS_ThrowCount();
// Back to idle: the value released, nothing pending or active.
void JS_ResetExceptions();
// Nothing pending or active, the value kept: for when no script that could handle or pass on an
// exception is running any more.
void JS_EndActiveException();
// Marks the thrown value for the collector (bits as ZKObjectBase::Mark) while it is active: from the
// throw until a catch block ends it, a finally block passing it on included.
void JS_MarkPendingException(uint32_t* bits, int32_t bitCount);

// Throws a copy of the value.
void JS_ThrowValue(const RValue* value);
// Finds and arms a handler for the pending value, or reports it.
void JS_DispatchException();
// The interpreter's resume after an instruction while g_JSExceptionPending is set: the handling frame
// answers its new stack pointer (the value copied one slot below the resume position); any other
// frame's run is ended (its stack pointer answered unchanged).
uint8_t* JS_ResumeInFrame(VMFrame* frame, uint8_t* sp);

// Build an error object of the type with the formatted message and throw it. The caller returns
// right after (with status 2 where it has one).
void JS_ThrowTypeError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void JS_ThrowSyntaxError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void JS_ThrowRangeError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void JS_ThrowReferenceError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Frees a call level's list of try records (null does nothing).
void JS_FreeHandlerRecord(void* record);

// Error objects: a plain object of className "Error" with "message" (argument 0's text or ""),
// "name" and "callstack" (flags 0), the linked slot (JS_SLOT_LINK) an object whose "constructor" is the error.
void JS_CreateErrorObject(const char* name, ZKObjectBase* prototype, RValue& result, int argc, RValue* args);
void JS_Error_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_EvalError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RangeError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ReferenceError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_SyntaxError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_TypeError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_URIError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Error.prototype.toString: "name: message", or the one that is not empty.
void JS_Error_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A type's prototype (kept in *holder) and constructor; answers the constructor.
CScriptRef* JS_CreateErrorType(const char* name, void (*construct)(RValue&, CInstance*, CInstance*, int, RValue*),
                               ZKObjectBase** holder, ZKObjectBase* parent);
// The seven types, and their names on the global object.
void JS_InitErrors();
// The prototype of a type by name ("Error", "TypeError", ...), null before JS_InitErrors.
ZKObjectBase* JS_ErrorPrototype(const char* name);
// Forgets the prototypes (the collector freed them).
void JS_ForgetErrorPrototypes();
// Marks the prototypes for the collector (bits as ZKObjectBase::Mark).
void JS_MarkErrorPrototypes(uint32_t* bits, int32_t bitCount);

// Registered functions.
void JS_Throw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);           // "@@throw@@"
void JS_TryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);         // catch, finally
void JS_TryUnhook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
