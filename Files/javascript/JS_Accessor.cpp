#include "javascript/JS_Accessor.h"

#include "Code/Code_ObjectBase.h"
#include "javascript/JS_Object.h"

namespace {
const RValue* AccessorSlot(const RValue* accessor, int slot) {
    if (!JS_IsAccessor(accessor)) return nullptr;
    const RValue* v = accessor->pObj->SlotAt(slot);
    if (!v) return nullptr;
    // Accessor slots hold their functions as accessor-kind values; object values are taken too.
    uint32_t kind = RValue_Kind(v);
    return JS_IsFunction(kind == VALUE_OBJECT || kind == VALUE_ACCESSOR ? v->pObj : nullptr) ? v : nullptr;
}
}  // namespace

bool JS_IsAccessor(const RValue* value) {
    uint32_t kind = RValue_Kind(value);
    return (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->pObj &&
           value->pObj->objectKind == OBJECT_KIND_ACCESSOR;
}

void JS_CallGetter(ZKObjectBase* self, RValue* result, const RValue* accessor) {
    *result = RValue_MakeUndefined();
    if (const RValue* getter = AccessorSlot(accessor, 0)) JS_CallValue(self, result, getter, 0, nullptr);
}

void JS_CallSetter(ZKObjectBase* object, RValue* value, const RValue* accessor) {
    const RValue* setter = AccessorSlot(accessor, 1);
    if (!setter) return;
    RValue result = RValue_MakeUndefined();
    JS_CallValue(object, &result, setter, 1, value);
    RValue_Free(&result);
}
