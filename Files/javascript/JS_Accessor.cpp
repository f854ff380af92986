#include "javascript/JS_Accessor.h"

#include "Code/Code_ObjectBase.h"
#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "javascript/JS_Call.h"
#include "javascript/JS_Object.h"

namespace {
// The accessor's getter (0) or setter (1) slot, or null when the value is no accessor.
RValue* AccessorSlot(const RValue* accessor, int slot) {
    if (!JS_IsAccessor(accessor)) return nullptr;
    return accessor->pObj->SlotAt(slot);
}

// The function object a slot holds (accessor slots hold their functions as accessor-kind values;
// object values are taken too), or null.
CScriptRef* FunctionIn(const RValue* slot) {
    uint32_t kind = RValue_Kind(slot);
    if ((kind != VALUE_OBJECT && kind != VALUE_ACCESSOR) || !JS_IsFunction(slot->pObj)) return nullptr;
    return static_cast<CScriptRef*>(slot->pObj);
}

// The engine variable routine a "[[Call_Cpp_Builtin]]" function holds, or null.
void* CppBuiltinOf(CScriptRef* function) {
    RValue* p = function->FindSlotByName("[[Call_Cpp_Builtin]]");
    return p && RValue_Kind(p) == VALUE_PTR ? p->ptr : nullptr;
}

CInstance* AsInstance(ZKObjectBase* o) { return reinterpret_cast<CInstance*>(o); }
}  // namespace

bool JS_IsAccessor(const RValue* value) {
    uint32_t kind = RValue_Kind(value);
    return (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->pObj &&
           value->pObj->objectKind == OBJECT_KIND_ACCESSOR;
}

void JS_CallGetter(ZKObjectBase* self, RValue* result, const RValue* accessor) {
    RValue* slot = AccessorSlot(accessor, 0);
    if (!slot) return;
    if (RValue_Kind(slot) == VALUE_UNSET) {
        *result = RValue_MakeUndefined();
        return;
    }
    CScriptRef* getter = FunctionIn(slot);
    if (!getter) return;
    *result = RValue_MakeUndefined();
    if (getter->code || getter->nativeFunction) {
        JS_CallFunction(self, result, getter, 0, nullptr);
    } else if (void* routine = CppBuiltinOf(getter)) {
        reinterpret_cast<TGetVarRoutine>(routine)(AsInstance(self), 0, result);
    }
}

void JS_CallSetter(ZKObjectBase* object, RValue* value, RValue* accessor) {
    RValue* slot = AccessorSlot(accessor, 1);
    if (!slot) return;
    if (RValue_Kind(slot) == VALUE_UNSET) {
        // No setter: the assignment is dropped and the caller's accessor value is let go.
        *accessor = RValue_MakeUndefined();
        return;
    }
    CScriptRef* setter = FunctionIn(slot);
    if (!setter) return;
    if (setter->code || setter->nativeFunction) {
        RValue result = RValue_MakeUndefined();
        JS_CallFunction(object, &result, setter, 1, value);
        RValue_Free(&result);
    } else if (void* routine = CppBuiltinOf(setter)) {
        reinterpret_cast<TSetVarRoutine>(routine)(AsInstance(object), 0, value);
    }
}
