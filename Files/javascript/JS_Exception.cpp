/*
 * Keeps one script exception at a time: the thrown value, whether it is active, whether a handler
 * is armed (pending), the frame that holds that handler and where that frame resumes. A throw
 * copies the value and calls the dispatch, which walks frames from the running one outward and,
 * within each, call levels from the current one outward, looking for the level whose newest try
 * record has a target. When it finds one, it unwinds everything newer, jumps the frame there and
 * arms the resume that JS_ResumeInFrame carries out. The registered try, catch and finally
 * functions push and pop the records and end or pass on the exception. The seven error types and
 * their prototypes are also built here.
 */
#include "javascript/JS_Exception.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/VM.h"
#include "Code/VM_Frame.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Object.h"

bool g_JSExceptionPending = false;

namespace {
// The counted copy of the last thrown value; it stays here after a catch ends and is released only
// by the next throw or by a reset.
RValue g_value = RValue_MakeUnset();
// Set by each throw. Cleared when a catch ends, when the dispatch finds no handler, or on a reset
// or end; a finally block passes the exception on only while this is set.
bool g_active = false;
VMFrame* g_handlingFrame = nullptr;
// Measured after the unwinding, so the resume finds the handling level's base again as the top
// minus this distance.
intptr_t g_resumeDistance = 0;   // from the top of the handling frame's block
uint32_t g_throwCount = 0;
uint32_t g_uncaughtCount = 0;

// Indexed by the enum below and filled by JS_InitErrors; null before that and after
// JS_ForgetErrorPrototypes.
ZKObjectBase* g_prototypes[7] = {};
const char* const kTypeNames[7] = {"Error",          "EvalError",   "RangeError", "ReferenceError",
                                   "SyntaxError",    "TypeError",   "URIError"};
// Same order as kTypeNames, so one index picks both a type's name and its prototype.
enum { kError, kEvalError, kRangeError, kReferenceError, kSyntaxError, kTypeError, kURIError };

// One past the last byte of the frame's stack block, the fixed point that g_resumeDistance is
// measured from.
uint8_t* TopOf(VMFrame* f) { return f->stack + f->stackSize; }

// The record of the call level under `base` in the frame.
VMCallRecord* RecordAt(uint8_t* base) { return reinterpret_cast<VMCallRecord*>(base); }

// A catch is preferred over a finally. When both offsets are -1 the answer is -1, and the dispatch
// treats that record as having no handler.
int32_t TargetOf(const JSTryRecord* record) {
    return record->catchOffset != -1 ? record->catchOffset : record->finallyOffset;
}

// Text of a value's own string slot, or null.
const char* OwnText(ZKObjectBase* object, const char* name) {
    RValue* slot = object->FindSlotByName(name);
    return slot && RValue_Kind(slot) == VALUE_STRING ? RValue_GetCString(slot) : nullptr;
}

// The uncaught report: the value's text; without one, an object's own "name" and "message" joined
// as Error.prototype.toString joins them (error objects made while the runtime is off have no
// prototype to convert them).
void ReportUncaught() {
    ++g_uncaughtCount;
    std::string text;
    RValue t = RValue_MakeUnset();
    // The conversion counts only when it returns status 0 and yields a string; anything else falls
    // back to the own-property text below.
    bool haveText = F_JS_ToString(&t, &g_value) == 0 && RValue_Kind(&t) == VALUE_STRING;
    if (haveText) text = RValue_GetCString(&t) ? RValue_GetCString(&t) : "";
    RValue_Free(&t);
    ZKObjectBase* object = RValue_Kind(&g_value) == VALUE_OBJECT ? g_value.pObj : nullptr;
    if (!haveText && object) {
        const char* name = OwnText(object, "name");
        const char* message = OwnText(object, "message");
        // Neither property is a string, so the exception is dropped without a report; it is still
        // counted as uncaught.
        if (!name && !message) return;
        std::string n = name ? name : "", m = message ? message : "";
        // For example, name "TypeError" with message "" gives "TypeError", and name "" with
        // message "bad" gives "bad".
        text = n.empty() ? m : m.empty() ? n : n + ": " + m;
        haveText = true;
    }
    if (!haveText) return;
    const char* callstack = object ? OwnText(object, "callstack") : nullptr;
    ZKError("Unable to find a handler for exception %s\n%s\n", text.c_str(), callstack ? callstack : "NO CALLSTACK");
    // The report returned (a relaunched pass, suppressed errors): the run that threw cannot go on.
    if (g_VMFrame && g_VMFrameOps.finish) g_VMFrameOps.finish(g_VMFrame);
}

void ThrowError(int type, const char* fmt, va_list ap) {
    // The message is cut at 1023 characters.
    char text[1024];
    std::vsnprintf(text, sizeof text, fmt, ap);
    RValue message = RValue_MakeUnset();
    RValue_CreateString(&message, text);
    RValue error = RValue_MakeUnset();
    JS_CreateErrorObject(kTypeNames[type], g_prototypes[type], error, 1, &message);
    // The throw keeps its own copy, so both temporaries are released right after, whether or not a
    // handler was found.
    JS_ThrowValue(&error);
    RValue_Free(&message);
    RValue_Free(&error);
}

ZKObjectBase* AsObject(CInstance* i) { return reinterpret_cast<ZKObjectBase*>(i); }
}  // namespace

const RValue* JS_PendingException() { return &g_value; }
bool JS_ExceptionActive() { return g_active; }
VMFrame* JS_HandlingFrame() { return g_handlingFrame; }
uint32_t JS_UncaughtCount() { return g_uncaughtCount; }
uint32_t JS_ThrowCount() { return g_throwCount; }

void JS_ResetExceptions() {
    RValue_Free(&g_value);
    g_value = RValue_MakeUnset();
    g_active = false;
    g_JSExceptionPending = false;
    g_handlingFrame = nullptr;
    g_resumeDistance = 0;
}

void JS_EndActiveException() {
    g_active = false;
    g_JSExceptionPending = false;
    g_handlingFrame = nullptr;
}

void JS_MarkPendingException(uint32_t* bits, int32_t bitCount) {
    // Marking is needed only while a catch or finally block may still read the value; once idle,
    // the value is kept but left unmarked.
    if (g_active || g_JSExceptionPending) RValue_MarkObject(&g_value, bits, bitCount);
}

void JS_ThrowValue(const RValue* value) {
    ++g_throwCount;
    RValue copy;
    RValue_Copy(&copy, value);   // before releasing: the value may be the pending one
    // The plain struct assignment takes over the copy's reference, so no second release is needed.
    RValue_Free(&g_value);
    g_value = copy;
    g_active = true;
    JS_DispatchException();
}

void JS_DispatchException() {
    // Find the innermost frame and call level with a try record that has a target; nothing is
    // unwound until one is found, so an uncaught exception leaves every frame as it was.
    VMFrame* found = nullptr;
    int levelsInFound = 0;
    // Frames run from the newest (g_VMFrame) to the oldest through older, and the loop stops at
    // the first frame that yields a handler.
    for (VMFrame* f = g_VMFrame; f && !found; f = f->older) {
        uint8_t* base = f->stackBase;
        // depth counts the call levels below the current one, so the walk stops at the frame's
        // outermost level.
        int depth = f->depth, levels = 0;
        while (base) {
            VMCallRecord* record = RecordAt(base);
            // The first level in a frame that holds any record ends the search in that frame. Only
            // if that record has a target is the frame chosen; otherwise the search goes on in the
            // next older frame.
            if (record->handlerRecord) {
                if (TargetOf(static_cast<JSTryRecord*>(record->handlerRecord)) != -1) {
                    found = f;
                    levelsInFound = levels;
                }
                break;
            }
            if (depth == 0) break;
            // Steps to the calling level; levels counts how many levels the handling frame must
            // later unwind.
            base = VM_CallerBase(record);
            --depth;
            ++levels;
        }
    }
    if (!found) {
        g_JSExceptionPending = false;
        g_handlingFrame = nullptr;
        ReportUncaught();
        // Reported or dropped, the exception is over (kept active until then: its text may run
        // script that collects): a finally block reached later, in this run when the report returns
        // or in the next, has none to pass on.
        g_active = false;
        return;
    }
    // Newer frames give back every call level (their runs end when they resume); the handling frame
    // unwinds to the level of the try record.
    // The items on the stacks of the levels given up, and of the handling level (the resume leaves
    // only the thrown value there), are released on the way.
    for (VMFrame* f = g_VMFrame; f != found; f = f->older) {
        // Each newer frame releases its live items and is unwound down to depth 0, so none of its
        // levels survives.
        VM_ReleaseExecutingItems(f);
        while (f->depth > 0) VM_UnwindCall(f);
    }
    VM_ReleaseExecutingItems(found);
    // After levelsInFound unwinds, found->stackBase is the level that holds the record, and the
    // next line reads the record through that base.
    for (int i = 0; i < levelsInFound; ++i) VM_UnwindCall(found);
    auto* record = static_cast<JSTryRecord*>(RecordAt(found->stackBase)->handlerRecord);
    // For example, a stack at 0x1000 of size 0x800 with its base at 0x1600 gives a distance of
    // 0x200, and the resume writes at 0x1800 - 0x200 - 16 = 0x15F0.
    g_resumeDistance = TopOf(found) - found->stackBase;
    VM_Jump(found, TargetOf(record));
    g_handlingFrame = found;
    // Armed only after the jump, so the interpreter's test sees a frame that already points at the
    // handler.
    g_JSExceptionPending = true;
}

uint8_t* JS_ResumeInFrame(VMFrame* frame, uint8_t* sp) {
    // Any frame other than the handling one that reaches the resume while the handler is armed is
    // newer, so its run is ended and its stack pointer is left as it was.
    if (frame != g_handlingFrame) {
        if (g_VMFrameOps.finish) g_VMFrameOps.finish(frame);
        return sp;
    }
    uint8_t* at = TopOf(frame) - g_resumeDistance - 16;
    RValue copy;
    VM_CopyValue(&copy, &g_value);
    // The copy is written as 16 raw bytes, so the slot gets its own reference while g_value keeps
    // its own.
    std::memcpy(at, &copy, 16);
    // Only the armed resume is cleared; the exception stays active until a catch ends it.
    g_JSExceptionPending = false;
    return at;
}

void JS_ThrowTypeError(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    ThrowError(kTypeError, fmt, ap);
    va_end(ap);
}

void JS_ThrowSyntaxError(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    ThrowError(kSyntaxError, fmt, ap);
    va_end(ap);
}

void JS_ThrowRangeError(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    ThrowError(kRangeError, fmt, ap);
    va_end(ap);
}

void JS_ThrowReferenceError(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    ThrowError(kReferenceError, fmt, ap);
    va_end(ap);
}

void JS_FreeHandlerRecord(void* record) {
    auto* r = static_cast<JSTryRecord*>(record);
    // Frees the whole list, newest record first, following next.
    while (r) {
        JSTryRecord* next = r->next;
        MM_Free(r);
        r = next;
    }
}

// --- error types ----------------------------------------------------------------------------------

void JS_CreateErrorObject(const char* name, ZKObjectBase* prototype, RValue& result, int argc, RValue* args) {
    // Argument 0's text is the message; when that text is null, the empty string is stored.
    ZKStringArg message = ZKGetString(argc, args, 0);
    ZKObjectBase* error = JS_NewPlainObject(&result);
    // Held on the owner stack until the holder object is made and linked, so the error is not
    // reachable only through result while that happens.
    OwnerStack_Push(error);
    error->prototype = prototype;
    error->className = "Error";
    error->AddStringProperty("message", message.c_str() ? message.c_str() : "", 0);
    error->AddStringProperty("name", name, 0);
    error->AddStringProperty("callstack", "", 0);
    RValue holderValue;
    ZKObjectBase* holder = JS_NewPlainObject(&holderValue);
    holder->AddObjectProperty("constructor", error, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    // Only objects that have the link slot get the holder; the slot's old value is released before
    // the holder replaces it.
    if (RValue* link = error->GetSlot(JS_SLOT_LINK)) {
        RValue_Free(link);
        *link = holderValue;
        link->flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
        // Records the store of holder into error for the collector.
        GC_WriteBarrier(error, holder);
    }
    OwnerStack_Pop();
}

#define JS_ERROR_CONSTRUCTOR(function, type)                                              \
    void function(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {      \
        JS_CreateErrorObject(kTypeNames[type], g_prototypes[type], result, argc, args); \
    }
// Each constructor passes its own type's name and prototype; self and other are ignored.
JS_ERROR_CONSTRUCTOR(JS_Error_Construct, kError)
JS_ERROR_CONSTRUCTOR(JS_EvalError_Construct, kEvalError)
JS_ERROR_CONSTRUCTOR(JS_RangeError_Construct, kRangeError)
JS_ERROR_CONSTRUCTOR(JS_ReferenceError_Construct, kReferenceError)
JS_ERROR_CONSTRUCTOR(JS_SyntaxError_Construct, kSyntaxError)
JS_ERROR_CONSTRUCTOR(JS_TypeError_Construct, kTypeError)
JS_ERROR_CONSTRUCTOR(JS_URIError_Construct, kURIError)
#undef JS_ERROR_CONSTRUCTOR

void JS_Error_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* object = AsObject(self);
    // Only objects with className "Error" qualify. The prototypes are named "[[Error]]", so
    // calling toString on a prototype itself throws TypeError.
    if (!object || !object->className || std::strcmp(object->className, "Error") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string parts[2];
    const char* names[2] = {"name", "message"};
    for (int i = 0; i < 2; ++i) {
        RValue v, text = RValue_MakeUnset();
        JS_GetProperty(object, &v, names[i]);
        int status = F_JS_ToString(&text, &v);
        if (status == 0 && RValue_GetCString(&text)) parts[i] = RValue_GetCString(&text);
        RValue_Free(&text);
        // Status 2 means the conversion threw; the function returns with result unchanged and the
        // exception already dispatched.
        if (status == 2) return;
    }
    // For example, "RangeError" and "bad" give "RangeError: bad", and an empty name with "bad"
    // gives "bad".
    std::string joined = parts[0].empty() ? parts[1] : parts[1].empty() ? parts[0] : parts[0] + ": " + parts[1];
    RValue_Free(&result);
    RValue_CreateString(&result, joined.c_str());
}

CScriptRef* JS_CreateErrorType(const char* name, void (*construct)(RValue&, CInstance*, CInstance*, int, RValue*),
                               ZKObjectBase** holder, ZKObjectBase* parent) {
    RValue prototypeValue;
    ZKObjectBase* prototype = JS_NewPlainObject(&prototypeValue);
    *holder = prototype;
    prototype->className = "[[Error]]";
    prototype->prototype = parent;
    constexpr uint32_t kFlags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
    prototype->AddStringProperty("name", name, kFlags);
    prototype->AddStringProperty("message", "", kFlags);
    prototype->AddObjectProperty("toString", JS_CreateNativeFunction(JS_Error_ToString, 0, false), kFlags);
    CScriptRef* constructor = JS_CreateNativeFunction(construct, 0, false);
    // Set as the construct entry as well, so both a call and a construction build the error
    // object.
    constructor->construct = construct;
    prototype->AddObjectProperty("constructor", constructor, 0);
    // The constructor's link slot points to the prototype, the counterpart of the prototype's
    // "constructor" property.
    if (RValue* link = constructor->GetSlot(JS_SLOT_LINK)) {
        *link = RValue_MakeObject(prototype);
        link->flags = kFlags;
    }
    return constructor;
}

void JS_InitErrors() {
    using Construct = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
    const Construct constructs[7] = {JS_Error_Construct,       JS_EvalError_Construct, JS_RangeError_Construct,
                                     JS_ReferenceError_Construct, JS_SyntaxError_Construct, JS_TypeError_Construct,
                                     JS_URIError_Construct};
    CScriptRef* constructors[7];
    // Index 0 runs first, so Error's prototype exists before the other six are chained to it;
    // Error itself chains to Object.prototype.
    for (int i = 0; i < 7; ++i)
        constructors[i] = JS_CreateErrorType(kTypeNames[i], constructs[i], &g_prototypes[i],
                                             i == 0 ? g_JSObjectPrototype : g_prototypes[kError]);
    // Without a global object the types are still built and reachable through JS_ErrorPrototype,
    // just not named globally.
    if (g_pGlobal)
        for (int i = 0; i < 7; ++i) g_pGlobal->AddObjectProperty(kTypeNames[i], constructors[i], 0);
}

ZKObjectBase* JS_ErrorPrototype(const char* name) {
    // Exact, case-sensitive match against the seven names; any other name gives null.
    for (int i = 0; i < 7; ++i)
        if (std::strcmp(name, kTypeNames[i]) == 0) return g_prototypes[i];
    return nullptr;
}

void JS_ForgetErrorPrototypes() {
    // Called after the collector has freed the prototypes, so that nothing keeps using dangling
    // pointers; lookups answer null afterwards.
    for (ZKObjectBase*& p : g_prototypes) p = nullptr;
}

void JS_MarkErrorPrototypes(uint32_t* bits, int32_t bitCount) {
    for (ZKObjectBase* p : g_prototypes)
        if (p) p->Mark(bits, bitCount);
}

// --- registered functions -------------------------------------------------------------------------

void JS_Throw(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RValue undefined = RValue_MakeUndefined();
    // With no argument the thrown value is undefined.
    JS_ThrowValue(argc > 0 ? &args[0] : &undefined);
}

void JS_TryHook(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    VMFrame* frame = g_VMFrame;
    if (!frame || !frame->stackBase) return;
    auto* record = static_cast<JSTryRecord*>(MM_Alloc(sizeof(JSTryRecord)));
    // Argument 0 is the catch offset and argument 1 the finally offset; a missing one is -1.
    record->catchOffset = argc > 0 ? RValue_GetInt32(&args[0]) : -1;
    record->finallyOffset = argc > 1 ? RValue_GetInt32(&args[1]) : -1;
    for (int32_t target : {record->catchOffset, record->finallyOffset})
        if (target != -1 && !VM_IsCatchStart(frame, target)) {
            MM_Free(record);
            VMError(frame, "try block's handler at %d is no place a catch block can start", target);
            return;
        }
    VMCallRecord* level = RecordAt(frame->stackBase);
    record->next = static_cast<JSTryRecord*>(level->handlerRecord);
    // Pushed onto the current call level's list as its newest record, the one that TargetOf reads
    // during a dispatch.
    level->handlerRecord = record;
}

void JS_TryUnhook(RValue&, CInstance*, CInstance*, int, RValue*) {
    VMFrame* frame = g_VMFrame;
    if (!frame || !frame->stackBase) return;
    VMCallRecord* level = RecordAt(frame->stackBase);
    auto* record = static_cast<JSTryRecord*>(level->handlerRecord);
    // With no record on the current level, nothing is popped.
    if (!record) return;
    level->handlerRecord = record->next;
    MM_Free(record);
}

void JS_FinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Ends the exception without releasing the value; JS_PendingException still returns it until
    // the next throw or reset.
    g_active = false;
    g_handlingFrame = nullptr;
}

void JS_FinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Not active means the try block completed normally or a catch already ended the exception, so
    // there is nothing to pass on.
    if (!g_active) return;
    // Searches again from the current frame and level, either arming an outer handler or reporting
    // the exception as uncaught; either way the value is then copied into result.
    JS_DispatchException();
    RValue_Free(&result);
    RValue_Copy(&result, &g_value);
}
