#include "Code/Code_ObjectBase.h"

ZKObjectBase* g_pGlobal = nullptr;

ZKObjectBase* ZKObjectBase_New(int n, uint32_t defaultKind, bool) {
    auto* object = new ZKObjectBase;
    object->slotCount = object->slotCapacity = n < 0 ? 0 : n;
    object->defaultSlotKind = defaultKind;
    return object;
}

void ZKObjectBase_Free(ZKObjectBase* object) { delete object; }

ZKObjectBase* GlobalObject_Create(int n) {
    GlobalObject_Release();
    g_pGlobal = ZKObjectBase_New(n, kValueKindUnset, false);
    g_pGlobal->generation = 3;
    return g_pGlobal;
}

void GlobalObject_Release() {
    ZKObjectBase_Free(g_pGlobal);
    g_pGlobal = nullptr;
}
