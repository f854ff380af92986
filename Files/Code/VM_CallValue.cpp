// call.v: calls of function values (script and native function objects) from bytecode.
#include <cstring>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_Support.h"
#include "Code/Code_Main.h"
#include "Code/VM_Handlers.h"
#include "Services/ErrorReport.h"
#include "Script/Script_Class.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"

namespace {
int DeclaredLength(CScriptRef* ref) {
    RValue* length = ref->FindSlotByName("length");
    if (!length) return 0;
    uint32_t k = RValue_Kind(length);
    if (k == VALUE_REAL) return length->val > 0 && length->val < 4096 ? static_cast<int>(length->val) : 0;
    if (k == VALUE_INT32) return length->v32 > 0 && length->v32 < 4096 ? length->v32 : 0;
    return 0;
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
            RValue_Free(&fn);
            return sp + 16;
        } else {
            JS_ThrowTypeError("Invalid callv target #2");
        }
        return sp;
    }
    if (!ref->code && !ref->nativeFunction) {
        JS_ThrowTypeError("Invalid callv target #1");
        return sp;
    }
    ZKObjectBase* self = nullptr;
    if (RValue_Kind(&ref->boundThis) == VALUE_OBJECT) {
        self = ref->boundThis.pObj;
    } else if (RValue_Kind(&thisValue) == VALUE_PTR && thisValue.ptr) {
        self = thisValue.pObj;   // an instance passed by its pointer
    } else {
        RValue object = RValue_MakeUnset();
        if (F_JS_ToObject(&object, &thisValue) != 0) {
            VMError(frame, "could not convert rvalue of kind=%d to object", static_cast<int>(RValue_Kind(&thisValue)));
            return sp;
        }
        self = object.pObj;
    }
    RValue_Free(&fn);
    RValue_Free(&thisValue);
    sp += 32;

    if (ref->code) {
        CCode* code = ref->code->GetCode();
        int flags = code ? code->m_argFlags : 0;
        // Missing declared parameters are passed as undefined.
        int length = DeclaredLength(ref);
        if (length > argc) {
            size_t extra = 16 * static_cast<size_t>(length - argc);
            uint8_t* moved = VM_Room(sp, frame, extra);
            if (!moved) return frame->stackBase;
            std::memmove(moved - extra, moved, 16 * static_cast<size_t>(argc));
            sp = moved - extra;
            for (int i = argc; i < length; ++i) VM_Store(sp + 16 * static_cast<size_t>(i), RValue_MakeUndefined());
            argc = length;
        }
        ZKObjectBase* locals = nullptr;
        if (!(flags & 4)) {
            int count = code ? (code->m_locals > 0 ? code->m_locals : (code->m_pVM ? code->m_pVM->m_locals : 0)) : 0;
            locals = VM_CreateLocals(count);
            if (RValue_Kind(&ref->scope) == VALUE_OBJECT) locals->prototype = ref->scope.pObj;
        }
        int depth = frame->depth;
        uint8_t* top = VM_CallScript(ref->code, argc, sp, frame, locals, ref);
        if (frame->depth == depth) {
            if (locals) ZKObjectBase::Free(locals);
            return top;
        }
        if (!(flags & 2) && locals) frame->localsOwnedByCaller = false;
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
    ref->nativeFunction(result, reinterpret_cast<CInstance*>(self), frame->other, argc, reinterpret_cast<RValue*>(args));
    OwnerStack_Pop();
    g_VMFrame = frame;
    for (int i = 0; i < argc; ++i) VM_ReleaseValueAt(args + 16 * static_cast<size_t>(i));
    uint8_t* top = end - 16;
    if (argc == 0) {
        if (!(top = VM_Room(end, frame, 16))) return frame->stackBase;
        top -= 16;
    }
    VM_Store(top, result);
    return top;
}
