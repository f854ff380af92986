#pragma once
// Script objects: the global object and, later, every object that scripts make. This is the first
// form: an object with its slot count, its slots' starting kind and its kind fields; the slots, the
// object table and the collector come with the object base.
#include <cstdint>

constexpr uint32_t kValueKindUnset = 0xFFFFFF;  // a slot never set

struct ZKObjectBase {
    int32_t slotCount = 0;
    int32_t slotCapacity = 0;
    uint32_t defaultSlotKind = kValueKindUnset;
    int32_t generation = 0;  // 3 for the global object
    int32_t objectKind = 0;  // 0 script object, 1 instance, 3 function object
    uint32_t flags = 1;      // bit 0: extensible
};

// A new object with n slots of the given starting kind.
ZKObjectBase* ZKObjectBase_New(int n, uint32_t defaultKind, bool fixedArray);
void ZKObjectBase_Free(ZKObjectBase* object);

// The global object, made when the game data is loaded; null before.
extern ZKObjectBase* g_pGlobal;
// Makes the global object with n unset slots (freeing one made before).
ZKObjectBase* GlobalObject_Create(int n);
// Frees the global object and clears the pointer.
void GlobalObject_Release();
