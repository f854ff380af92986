// call.v: calls of function values (script and native function objects) from bytecode.
#include <cstring>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_Support.h"
#include "Code/Code_Main.h"
#include "Code/VM_Handlers.h"
#include "Services/ErrorReport.h"
#include "Script/Script_Class.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Call.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"

namespace {
// The values of a bound function's "[[BoundArgs]]" Array (none when it has none).
ZKObjectBase* BoundArguments(CScriptRef* ref) {
    RValue* bound = ref->FindSlotByName("[[BoundArgs]]");
    if (!bound || RValue_Kind(bound) != VALUE_OBJECT || !bound->pObj) return nullptr;
    ZKObjectBase* elements = JS_ElementsOf(bound->pObj);
    return elements && elements->slotCount > 0 ? elements : nullptr;
}

// Padding on the interpreter's stack: the arguments move down and undefined values fill the rest.
struct StackPad {
    VMFrame* frame;
    uint8_t* sp;
    bool failed = false;
};

RValue* PadOnStack(void* context, RValue* args, int argc, int length) {
    auto* pad = static_cast<StackPad*>(context);
    size_t extra = 16 * static_cast<size_t>(length - argc);
    uint8_t* moved = VM_Room(pad->sp, pad->frame, extra);
    if (!moved) {
        pad->failed = true;
        return args;
    }
    std::memmove(moved - extra, moved, 16 * static_cast<size_t>(argc));
    pad->sp = moved - extra;
    for (int i = argc; i < length; ++i) VM_Store(pad->sp + 16 * static_cast<size_t>(i), RValue_MakeUndefined());
    return reinterpret_cast<RValue*>(pad->sp);
}
// A call that runs nothing still leaves what every call leaves: its `count` values at sp are
// released and one undefined value stands in their place.
uint8_t* LeaveUndefined(uint8_t* sp, VMFrame* frame, int count) {
    for (int i = 0; i < count; ++i) VM_ReleaseValueAt(sp + 16 * static_cast<size_t>(i));
    uint8_t* end = sp + 16 * static_cast<size_t>(count);
    uint8_t* top = end - 16;
    if (count == 0) {
        if (!(top = VM_Room(end, frame, 16))) return frame->stackBase;
        top -= 16;
    }
    VM_Store(top, RValue_MakeUndefined());
    return top;
}
// A call refused before it takes its operands (a throw, or the error that ends the run) releases
// its `count` values at sp: a catch resumes over them and an ended run releases only what lies
// under them. The slots are left as numbers.
uint8_t* ReleaseRefused(uint8_t* sp, int count) {
    for (int i = 0; i < count; ++i) {
        uint8_t* at = sp + 16 * static_cast<size_t>(i);
        VM_ReleaseValueAt(at);
        VM_StoreReal(at, 0.0);
    }
    return sp;
}
}  // namespace

// Stack: the function value at the top, "this" under it, then the arguments.
uint8_t* VM_CallValue(uint8_t* sp, VMFrame* frame, int argc) {
    if (argc < 0 || !VM_CanPop(sp, frame, 32 + 16 * static_cast<size_t>(argc))) return sp;
    RValue fn, thisValue;
    std::memcpy(&fn, sp, 16);
    std::memcpy(&thisValue, sp + 16, 16);
    CScriptRef* ref = nullptr;
    if (RValue_Kind(&fn) == VALUE_OBJECT && fn.pObj && fn.pObj->objectKind == OBJECT_KIND_FUNCTION)
        ref = static_cast<CScriptRef*>(fn.pObj);
    if (!ref) {
        if (RValue_Kind(&fn) == VALUE_UNSET) {
            JS_ThrowReferenceError("Invalid callv target");
        } else if (g_VMBadRefsIgnore) {
            return LeaveUndefined(sp, frame, argc + 2);
        } else {
            JS_ThrowTypeError("Invalid callv target #2");
        }
        return ReleaseRefused(sp, argc + 2);
    }
    if (!ref->code && !ref->nativeFunction) {
        JS_ThrowTypeError("Invalid callv target #1");
        return ReleaseRefused(sp, argc + 2);
    }
    ZKObjectBase* self = nullptr;
    RValue converted = RValue_MakeUnset();   // a wrapper made for a primitive this
    ZKObjectBase* boundValues = nullptr;
    if (RValue_Kind(&ref->boundThis) == VALUE_OBJECT) {
        self = ref->boundThis.pObj;
        boundValues = BoundArguments(ref);
    } else if ((RValue_Kind(&thisValue) == VALUE_PTR || RValue_Kind(&thisValue) == VALUE_OBJECT) && thisValue.ptr) {
        self = thisValue.pObj;   // an instance passed by its pointer, or an object
    } else {
        if (F_JS_ToObject(&converted, &thisValue) != 0) {
            VMError(frame, "could not convert rvalue of kind=%d to object", static_cast<int>(RValue_Kind(&thisValue)));
            return ReleaseRefused(sp, argc + 2);
        }
        self = converted.pObj;
    }
    RValue_Free(&fn);
    RValue_Free(&thisValue);
    sp += 32;
    if (boundValues) {
        // The bound values go ahead of the call's own arguments, the first at the top.
        const int k = boundValues->slotCount;
        uint8_t* moved = VM_Room(sp, frame, 16 * static_cast<size_t>(k));
        if (!moved) return frame->stackBase;
        sp = moved - 16 * static_cast<size_t>(k);
        for (int i = 0; i < k; ++i) {
            RValue copy;
            VM_CopyValue(&copy, &boundValues->slots[i]);
            copy.flags = 0;
            VM_Store(sp + 16 * static_cast<size_t>(i), copy);
        }
        argc += k;
    }

    if (ref->code) {
        CCode* code = ref->code->GetCode();
        if (!code) return LeaveUndefined(sp, frame, argc);
        StackPad pad{frame, sp};
        RValue* args = reinterpret_cast<RValue*>(sp);
        ZKObjectBase* locals = JS_PrepareScriptCall(ref, code, &argc, &args, PadOnStack, &pad);
        if (pad.failed) {
            if (locals) ZKObjectBase::Free(locals);
            return frame->stackBase;
        }
        sp = pad.sp;
        int depth = frame->depth;
        uint8_t* top = VM_CallScript(ref->code, argc, sp, frame, locals, ref);
        if (frame->depth == depth) {
            if (locals) ZKObjectBase::Free(locals);
            return top;
        }
        // The return frees the locals unless the code keeps them or reads its Arguments object.
        if (!(code->m_argFlags & 3) && locals) frame->localsOwnedByCaller = false;
        frame->self = reinterpret_cast<CInstance*>(self);
        return top;
    }

    // Native function: called in place on the stack.
    uint8_t* end = sp + 16 * static_cast<size_t>(argc);
    uint8_t* args = sp;
    if ((reinterpret_cast<uintptr_t>(sp) & 7) != 0 && argc > 0) {
        if (!(args = VM_Room(sp, frame, 4))) return frame->stackBase;
        end = args + 16 * static_cast<size_t>(argc);
        std::memmove(args - 4, args, 16 * static_cast<size_t>(argc));
        args -= 4;
    }
    RValue result = RValue_MakeUndefined();
    OwnerStack_Push(nullptr);
    {
        // this may be a wrapper made just now, and the arguments lie where no level's walk looks.
        HoldValues operands(self, reinterpret_cast<RValue*>(args), argc, &result);
        ref->nativeFunction(result, reinterpret_cast<CInstance*>(self), frame->other, argc, reinterpret_cast<RValue*>(args));
    }
    OwnerStack_Pop();
    g_VMFrame = frame;
    RValue_Free(&converted);
    for (int i = 0; i < argc; ++i) VM_ReleaseValueAt(args + 16 * static_cast<size_t>(i));
    if (g_JSExceptionPending) {
        RValue_Free(&result);
        return sp;
    }
    uint8_t* top = end - 16;
    if (argc == 0) {
        if (!(top = VM_Room(end, frame, 16))) return frame->stackBase;
        top -= 16;
    }
    VM_Store(top, result);
    return top;
}
