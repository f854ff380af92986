#pragma once
// The call path's own take and give-back of a call's kept locals: the plain case (a kept object
// with room, slots holding nothing to release) inline, everything else through VM_TakeLocals and
// VM_GiveBackLocals, with the same result.
#include "Code/Code_ObjectBase.h"
#include "Code/Code_Support.h"

// The stack of kept call locals not in use, linked through poolNext, most recently given back first,
// and the count of those taken and not given back. A kept object on the stack has every slot of its
// capacity unset, so a take only sizes it.
struct KeptLocals {
    ZKObjectBase* top = nullptr;
    int inUse = 0;
};
extern KeptLocals g_KeptLocals;

// For count > 0 locals while script objects are off (the callers have seen both).
inline ZKObjectBase* VM_TakeLocalsInline(int count) {
    ZKObjectBase* locals = g_KeptLocals.top;
    if (!locals || locals->slotCapacity < count) return VM_TakeLocals(count);
    g_KeptLocals.top = locals->poolNext;
    locals->poolNext = nullptr;
    ++g_KeptLocals.inUse;
    locals->slotCount = count;
    return locals;
}

inline void VM_GiveBackLocalsInline(ZKObjectBase* locals) {
    // Anything grown on the object (a slot map, a pattern) makes it the general case: one test for the three.
    const uintptr_t grown = reinterpret_cast<uintptr_t>(locals->slotMap) | reinterpret_cast<uintptr_t>(locals->regex) |
                            reinterpret_cast<uintptr_t>(locals->regexStudy);
    if (!(locals->flags & OBJECT_FLAG_CALL_LOCALS) || grown != 0) return VM_GiveBackLocals(locals);
    const int32_t n = locals->FixedSlotCount();
    for (int32_t i = 0; i < n; ++i) {
        if (RValue_NeedsFree(&locals->slots[i])) return VM_GiveBackLocals(locals);
        locals->slots[i] = RValue_MakeUnset();
    }
    locals->slotCount = 0;
    locals->prototype = nullptr;
    locals->scopeLink = nullptr;
    --g_KeptLocals.inUse;
    locals->poolNext = g_KeptLocals.top;
    g_KeptLocals.top = locals;
}
