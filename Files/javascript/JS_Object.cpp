#include "javascript/JS_Object.h"

#include <cstdlib>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_VariableNames.h"
#include "Services/ErrorReport.h"

namespace {

// The own lookup of an object without class hooks: its slot-map value when set.
void OwnLookup(ZKObjectBase* object, RValue* out, const char* name) {
    if (!object->slotMap) return;
    int id = VariableName_FindSlot(object == g_pGlobal, name);
    if (id < 0) return;
    int32_t index = object->slotMap->FindIndex(id);
    if (index < 0) return;
    const RValue* v = object->slotMap->elements[index].value;
    if (RValue_Kind(v) != VALUE_UNSET) *out = *v;
}

// The hook an object uses: the first one set along its chain, starting with itself.
JSGetOwnPropertyHook HookOf(const ZKObjectBase* object) {
    for (const ZKObjectBase* o = object; o; o = o->prototype)
        if (o->getOwnProperty) return o->getOwnProperty;
    return nullptr;
}

}  // namespace

void JS_FindProperty(ZKObjectBase* object, RValue* out, const char* name) {
    *out = RValue_MakeUnset();
    for (ZKObjectBase* o = object; o; o = o->prototype) {
        if (JSGetOwnPropertyHook hook = HookOf(o)) hook(o, out, name);
        else OwnLookup(o, out, name);
        if (RValue_Kind(out) != VALUE_UNSET) return;
    }
}

bool JS_IsFunction(const ZKObjectBase* object) { return object && object->objectKind == OBJECT_KIND_FUNCTION; }

bool JS_IsCallable(const RValue* value) {
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
        return false;
    case VALUE_OBJECT:
        return JS_IsFunction(value->pObj);
    default:
        ZKError("unhandled type for JS_IsCallable %d", static_cast<int>(RValue_Kind(value)));
        return false;
    }
}

int JS_CallValue(ZKObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args) {
    if (RValue_Kind(function) != VALUE_OBJECT || !JS_IsFunction(function->pObj)) return 1;
    auto* ref = static_cast<CScriptRef*>(function->pObj);
    if (!ref->nativeFunction) return 1;
    ZKObjectBase* thisObject =
        RValue_Kind(&ref->boundThis) == VALUE_OBJECT && ref->boundThis.pObj ? ref->boundThis.pObj : self;
    // Native functions take the engine's instance signature; script objects travel through it as they
    // are, and the function reads them back as objects.
    auto* asInstance = reinterpret_cast<CInstance*>(thisObject);
    ref->nativeFunction(*result, asInstance, asInstance, argc, args);
    return 0;
}

void JS_RegexRelease(void* regex, void* study) {
    // Nothing makes regular-expression data yet; when something does, it comes from the C heap.
    std::free(study);
    std::free(regex);
}
