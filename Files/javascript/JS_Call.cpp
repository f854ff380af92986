/*
 * Runs script and native functions, turns compiled scripts into function objects, and supplies the
 * operators new, instanceof, delete, this, other, null and the global scope. JS_CallFunction puts
 * a bound this and bound arguments in front, then either hands a script to RunScript, which
 * prepares locals and padded arguments through JS_PrepareScriptCall before the interpreter runs,
 * or calls the native function directly. JS_ScriptRef makes closures over the running frame's
 * locals and raises g_captureCount, which RunScript compares before and after a run to decide
 * whether an activation may be freed. Calls report 2 when an exception is pending or went
 * uncaught, else 0.
 */
#include "javascript/JS_Call.h"

#include <cstring>

#include "Code/Code_Array.h"
#include "Code/Code_GC.h"
#include "Code/Code_Main.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Code/VM.h"
#include "Platform/MemoryManager.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"
#include "Services/ProfileHook.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Function.h"
#include "javascript/JS_Object.h"

namespace {
// Declared lengths from 4096 up are treated as 0, so padding never asks for more than 4095 slots.
constexpr int kMaxDeclaredLength = 4096;

ZKObjectBase* AsObject(CInstance* i) { return reinterpret_cast<ZKObjectBase*>(i); }
CInstance* AsInstance(ZKObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

// Raised by each function reference that captures a call's locals: an activation captured during a
// call is left to the collector.
uint32_t g_captureCount = 0;

// A script call's status: an exception waits for its handler, or went uncaught during the call.
int StatusAfter(uint32_t uncaughtBefore) {
    // Any change in the uncaught count counts: 3 before and 4 after a call gives 2 even with
    // nothing pending.
    return g_JSExceptionPending || JS_UncaughtCount() != uncaughtBefore ? 2 : 0;
}

// Holds the block PadOnHeap allocates so RunScript can free it once the interpreter is done; it
// stays null when no padding was needed.
struct HeapPad {
    RValue* block = nullptr;
};

// Called only when length exceeds argc: the given values are copied bitwise and the rest set
// undefined, so argc 1 and length 3 give [a0, undefined, undefined].
RValue* PadOnHeap(void* context, RValue* args, int argc, int length) {
    auto* pad = static_cast<HeapPad*>(context);
    pad->block = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(length)));
    if (argc > 0) std::memcpy(pad->block, args, sizeof(RValue) * static_cast<size_t>(argc));
    for (int i = argc; i < length; ++i) pad->block[i] = RValue_MakeUndefined();
    return pad->block;
}

// Runs a compiled function with the arguments; the activation is freed unless the code keeps it
// (`keepMask` of its flags).
void RunScript(ZKObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args, int keepMask) {
    CCode* code = function->code->GetCode();
    // Without compiled code nothing runs and result keeps its value.
    if (!code) return;
    HeapPad pad;
    ZKObjectBase* locals = JS_PrepareScriptCall(function, code, &argc, &args, PadOnHeap, &pad);
    // Snapshot of the capture count: a function reference made during the run raises it, and then
    // the locals are not freed below.
    const uint32_t captures = g_captureCount;
    {
        ProfileHookScope section(1, code->m_index);
        // The locals stay on the owner stack for exactly the interpreter's run.
        if (locals) OwnerStack_Push(locals);
        VM_Exec(code, AsInstance(self), AsInstance(self), result, locals, argc, args, function);
        if (locals) OwnerStack_Pop();
    }
    MM_Free(pad.block);   // the padding is undefined values; the given ones stay the caller's
    if (locals && !(code->m_argFlags & keepMask) && captures == g_captureCount) ZKObjectBase::Free(locals);
}
}  // namespace

// Reads the function's "length" slot through its slot map; an int or real value counts, anything
// else or a missing slot gives 0. The value is truncated and kept only when strictly between 0 and
// 4096, so 2.5 gives 2, while -1 or 5000 give 0.
int JS_DeclaredLength(CScriptRef* function) {
    // The slot number for "length" is looked up once and cached; -1 marks it not yet found.
    static int s_lengthSlot = -1;
    if (s_lengthSlot < 0) s_lengthSlot = VariableName_GetSlot(false, "length");
    RValue* length = nullptr;
    if (function->slotMap) {
        int32_t i = function->slotMap->FindIndex(s_lengthSlot);
        if (i >= 0) length = function->slotMap->elements[i].value;
    }
    if (!length) return 0;
    double n = RValue_Kind(length) == VALUE_INT32 ? length->v32 : RValue_Kind(length) == VALUE_REAL ? length->val : 0;
    return n > 0 && n < kMaxDeclaredLength ? static_cast<int>(n) : 0;
}

ZKObjectBase* JS_PrepareScriptCall(CScriptRef* function, CCode* code, int* argc, RValue** args, JSPadArguments pad,
                                   void* context) {
    ZKObjectBase* locals = nullptr;
    // Flag 4 means the code runs without locals, so neither an activation nor an Arguments object
    // is made.
    if (!(code->m_argFlags & 4)) {
        // The code's own local count wins; else the VM's, else zero.
        int count = code->m_locals > 0 ? code->m_locals : (code->m_pVM ? code->m_pVM->m_locals : 0);
        locals = VM_CreateLocals(count);
        if (RValue_Kind(&function->scope) == VALUE_OBJECT && function->scope.pObj) {
            // Outer locals are read along prototypes by the interpreter and along the scope link by
            // the runtime: a closure finds them either way, however it is called.
            locals->prototype = function->scope.pObj;
            locals->scopeLink = function->scope.pObj;
        }
    }
    int length = JS_DeclaredLength(function);
    // When fewer arguments were passed than declared, args and argc are replaced by a padded copy,
    // which the caller sees through the pointers.
    if (length > *argc) {
        *args = pad(context, *args, *argc, length);
        *argc = length;
    }
    // Flag 1 puts a non-strict Arguments object in local slot 0, built over the padded arguments,
    // so its length is the padded count; the locals are on the owner stack while it is made.
    if ((code->m_argFlags & 1) && locals) {
        OwnerStack_Push(locals);
        RValue arguments = RValue_MakeUnset();
        JS_CreateArgumentsObject(&arguments, function, *argc, *args, false);
        if (RValue* slot0 = locals->SlotAt(0)) {
            // The slot's old value is released before the new object is stored and the barrier
            // recorded.
            RValue_Free(slot0);
            *slot0 = arguments;
            GC_WriteBarrier(locals, arguments.pObj);
        }
        OwnerStack_Pop();
    }
    return locals;
}

// A bound function swaps self for its bound this and, when "[[BoundArgs]]" holds elements,
// prepends them: bound [1, 2] called with (3) runs with (1, 2, 3) and argc 3. A function with
// neither code nor a native body runs nothing but still returns the status.
int JS_CallFunction(ZKObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args) {
    RValue* joined = nullptr;
    if (RValue_Kind(&function->boundThis) == VALUE_OBJECT && function->boundThis.pObj) {
        self = function->boundThis.pObj;
        // The bound arguments go first, as when bytecode calls the function (bitwise copies: the
        // callee's run does not release its arguments).
        RValue* bound = function->FindSlotByName("[[BoundArgs]]");
        ZKObjectBase* elements = bound && RValue_Kind(bound) == VALUE_OBJECT ? JS_ElementsOf(bound->pObj) : nullptr;
        if (elements && elements->slotCount > 0) {
            const int k = elements->slotCount;
            joined = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(k + argc)));
            std::memcpy(joined, elements->slots, sizeof(RValue) * static_cast<size_t>(k));
            if (argc > 0) std::memcpy(joined + k, args, sizeof(RValue) * static_cast<size_t>(argc));
            args = joined;
            argc += k;
        }
    }
    const uint32_t uncaught = JS_UncaughtCount();
    if (function->code) {
        // Activations of code that reads its Arguments object or keeps its locals are the collector's.
        RunScript(self, result, function, argc, args, 3);
    } else if (function->nativeFunction) {
        OwnerStack_Push(self);
        // self, the arguments and the result are held by a scope guard for the native call's
        // duration.
        HoldValues operands(self, args, argc, result);
        function->nativeFunction(*result, AsInstance(self), AsInstance(self), argc, args);
        OwnerStack_Pop();
    }
    // Only the joined array is freed; its values remain owned by the bound elements and the
    // caller.
    MM_Free(joined);
    return StatusAfter(uncaught);
}

// The Arguments object reports length argc but has max(callee's "length", argc) elements, the
// extras undefined: a callee length of 3 with one argument gives [a0, undefined, undefined] and
// length 1. The object is on the owner stack while it is built.
void JS_CreateArgumentsObject(RValue* out, CScriptRef* callee, int argc, RValue* args, bool strict) {
    ZKObjectBase* arguments = JS_NewPlainObject(out);
    OwnerStack_Push(arguments);
    arguments->className = "Arguments";
    arguments->flags |= OBJECT_FLAG_EXTENSIBLE;
    arguments->getOwnProperty = JS_ArgumentsGetOwnProperty;
    arguments->AddRealProperty("length", argc, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    RValue found;
    JS_FindProperty(callee, &found, "length");
    int n = RValue_Kind(&found) == VALUE_REAL ? static_cast<int>(found.val)
            : RValue_Kind(&found) == VALUE_INT32 ? found.v32 : 0;
    if (n < argc) n = argc;
    ZKObjectBase* elements = ZKObjectBase_New(n, VALUE_UNDEFINED, true);
    elements->slotCount = n;
    for (int i = 0; i < n; ++i) elements->slots[i] = RValue_MakeUndefined();
    if (RValue* elementsSlot = arguments->GetSlot(JS_SLOT_ELEMENTS)) {
        *elementsSlot = RValue_MakeObject(elements);
        GC_WriteBarrier(arguments, elements);
    }
    // Values are copied with RValue_Copy rather than bitwise, each element marked JS_ATTR_ALL,
    // with a barrier for object values.
    for (int i = argc - 1; i >= 0; --i) {
        RValue copy;
        RValue_Copy(&copy, &args[i]);
        elements->slots[i] = copy;
        elements->slots[i].flags = JS_ATTR_ALL;
        if (RValue_Kind(&copy) == VALUE_OBJECT && copy.pObj) GC_WriteBarrier(elements, copy.pObj);
    }
    // Only non-strict objects get "callee", configurable and writable.
    if (!strict) {
        RValue calleeValue = RValue_MakeObject(callee);
        calleeValue.flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
        JS_DefineOwnProperty(arguments, "callee", &calleeValue, false);
    }
    OwnerStack_Pop();
}

// Construction of a script function: the result is a fresh object whose prototype comes from the
// function's link slot when that holds an object, else null, and the function's code runs with
// that object as this. The code's return value is discarded, so the result is the new object; a
// non-function or a function without code yields the object unrun.
void JS_ConstructScriptObject(RValue& result, CInstance* functionObject, CInstance*, int argc, RValue* args) {
    ZKObjectBase* object = JS_NewPlainObject(&result);
    ZKObjectBase* f = AsObject(functionObject);
    if (!JS_IsFunction(f)) return;
    RValue* link = f->slots ? nullptr : f->GetSlot(JS_SLOT_LINK);
    object->prototype = link && RValue_Kind(link) == VALUE_OBJECT ? link->pObj : nullptr;
    auto* function = static_cast<CScriptRef*>(f);
    if (!function->code) return;
    OwnerStack_Push(object);
    RValue answer = RValue_MakeUndefined();
    JS_CallFunction(object, &answer, function, argc, args);
    RValue_Free(&answer);
    OwnerStack_Pop();
}

// args[0] is the constructor and the rest are its arguments, passed on without it. The checks run
// in order: unset gives a ReferenceError; a non-object or null, a non-function, or one without a
// construct hook gives a TypeError, leaving result untouched.
void JS_New(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc > 0 && RValue_Kind(&args[0]) == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    if (argc == 0 || RValue_Kind(&args[0]) != VALUE_OBJECT || !args[0].pObj) {
        JS_ThrowTypeError("Trying to construct something which isn't an object");
        return;
    }
    if (!JS_IsFunction(args[0].pObj)) {
        JS_ThrowTypeError("Trying to construct something that isn't a function");
        return;
    }
    auto* function = static_cast<CScriptRef*>(args[0].pObj);
    if (!function->construct) {
        JS_ThrowTypeError("Trying to construct something that does not have a constructor");
        return;
    }
    (void)self;
    OwnerStack_Push(function);
    function->construct(result, AsInstance(function), other, argc - 1, args + 1);
    OwnerStack_Pop();
}

void JS_InstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // args[1] is the left-hand value and args[0] the right-hand constructor.
    if (argc < 2 || RValue_Kind(&args[1]) == VALUE_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (RValue_Kind(&args[0]) == VALUE_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    // result is set false before the type checks, so every later failure answers false.
    RValue_Free(&result);
    result = RValue_MakeBool(false);
    if (RValue_Kind(&args[0]) != VALUE_OBJECT) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    ZKObjectBase* f = args[0].pObj;
    // A null object answers false with no error.
    if (!f) return;
    if (!JS_IsFunction(f)) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* function = static_cast<CScriptRef*>(f);
    if (!function->hasInstance) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // The hook answers 1 for true and 2 for a left side that is not an object, which throws;
    // anything else leaves false.
    int answer = function->hasInstance(function, &args[1]);
    if (answer == 2) JS_ThrowTypeError("Left-hand side of instanceof is not an object");
    else if (answer == 1) result = RValue_MakeBool(true);
}

// Releases args[0] in place, replacing it with undefined; the answer is always undefined.
void JS_Delete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) {
        RValue_Free(&args[0]);
        args[0] = RValue_MakeUndefined();
    }
    RValue_Free(&result);
    result = RValue_MakeUndefined();
}

// Builds a function object for the script found from the argument, with the standard function
// hooks, a "length" equal to the code's argument count (0 without code), and a fresh prototype
// object whose "constructor" points back. A missing argument or script leaves result untouched.
void JS_ScriptRef(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    CScript* script = Script_Find(RValue_GetInt32(&args[0]) - 100000);
    if (!script) return;
    RValue value;
    CScriptRef* function = RValue_NewScriptRef(&value);
    OwnerStack_Push(function);
    function->prototype = g_JSFunctionPrototype;
    function->className = "Function";
    function->objectKind = OBJECT_KIND_FUNCTION;
    function->getOwnProperty = JS_GetOwnPropertyDefault;
    function->deleteProperty = JS_DeletePropertyDefault;
    function->defineOwnProperty = JS_DefineOwnPropertyDefault;
    function->flags |= OBJECT_FLAG_EXTENSIBLE;
    function->hasInstance = JS_Function_HasInstance;
    function->construct = JS_ConstructScriptObject;
    function->code = script;
    // The running call's locals become the function's scope: a closure reads and writes them after
    // its maker returned (the collector keeps them while the function lives).
    ZKObjectBase* locals = g_VMFrame ? g_VMFrame->locals : nullptr;
    function->scope = RValue_MakeObject(locals);
    if (locals) {
        // Raising the count stops any RunScript now running with these locals from freeing them.
        ++g_captureCount;
        GC_WriteBarrier(function, locals);
        // The frame must not free locals a function now holds.
        g_VMFrame->localsOwnedByCaller = true;
        VM_KeepLocals(locals);
    }
    CCode* code = script->GetCode();
    function->AddRealProperty("length", code ? code->m_argc : 0, 0);
    RValue prototypeValue;
    ZKObjectBase* prototype = JS_NewPlainObject(&prototypeValue);
    prototype->className = "FunctionPrototype";
    prototype->AddObjectProperty("constructor", function, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    if (RValue* link = function->GetSlot(JS_SLOT_LINK)) {
        *link = prototypeValue;
        link->flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
        GC_WriteBarrier(function, prototype);
    }
    OwnerStack_Pop();
    // The new function replaces the old result only after its owner-stack entry is popped.
    RValue_Free(&result);
    result = value;
}

void JS_This(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result = RValue_MakeObject(AsObject(self));
}

void JS_Other(RValue& result, CInstance*, CInstance* other, int, RValue*) {
    RValue_Free(&result);
    result = RValue_MakeObject(AsObject(other));
}

void JS_Null(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result = RValue_MakeUndefined();
    // Null is made as an undefined value with its kind changed.
    result.kind = VALUE_NULL;
}

void JS_GlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result = RValue_MakeObject(g_pGlobal);
}
