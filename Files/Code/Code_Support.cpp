/*
 * Keeps run-wide records for the value runtime: a growable stack of owner objects, and a stack of
 * locals objects kept for reuse between calls while script objects are off. A call takes locals
 * through VM_TakeLocals and ends them with VM_GiveBackLocals. VM_KeepLocals turns a kept object
 * into an ordinary registered one when something holds it past the call. Support_Init resets the
 * mode and the depth, and Support_Release deletes the waiting objects and the stack array.
 */
#include "Code/Code_Support.h"

#include "Code/Code_KeptLocals.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Platform/MemoryManager.h"

bool g_ScriptObjectsInUse = false;
KeptLocals g_KeptLocals;
const HeldValues* g_HeldValues = nullptr;

namespace {
ZKObjectBase** g_ownerStack = nullptr;
int g_ownerDepth = 0;
int g_ownerCapacity = 0;
}

void OwnerStack_Push(ZKObjectBase* object) {
    if (!g_ScriptObjectsInUse) return;
    if (g_ownerDepth == g_ownerCapacity) {
        // Capacity doubles from 1 (1, 2, 4, 8), so n pushes cost about log2(n) reallocations.
        int capacity = g_ownerCapacity == 0 ? 1 : g_ownerCapacity * 2;
        g_ownerStack = static_cast<ZKObjectBase**>(
            MM_Realloc(g_ownerStack, sizeof(ZKObjectBase*) * static_cast<size_t>(capacity)));
        g_ownerCapacity = capacity;
    }
    g_ownerStack[g_ownerDepth++] = object;
}

void OwnerStack_Pop() {
    if (g_ownerDepth > 0) --g_ownerDepth;
}

ZKObjectBase* OwnerStack_Top() { return g_ownerDepth > 0 ? g_ownerStack[g_ownerDepth - 1] : nullptr; }
ZKObjectBase* OwnerStack_At(int i) { return i >= 0 && i < g_ownerDepth ? g_ownerStack[i] : nullptr; }
int OwnerStack_Depth() { return g_ownerDepth; }
int OwnerStack_Capacity() { return g_ownerCapacity; }

ZKObjectBase* VM_CreateLocals(int count) {
    ZKObjectBase* locals = ZKObjectBase_New(count, VALUE_UNSET, true);
    locals->className = "Locals";
    locals->scopeLink = nullptr;
    return locals;
}

ZKObjectBase* VM_TakeLocals(int count) {
    // With script objects on, or for a call with no locals, each take makes a new object.
    if (g_ScriptObjectsInUse || count <= 0) return VM_CreateLocals(count);
    // The top of the stack is made ready for the plain take: there, with room for the slots.
    ZKObjectBase* locals = g_KeptLocals.top;
    if (!locals) {
        // The constructor neither registers the object nor allocates its slots (made below).
        locals = new ZKObjectBase(0, VALUE_UNSET);
        locals->className = "Locals";
        locals->flags |= OBJECT_FLAG_CALL_LOCALS;
        locals->poolNext = nullptr;
        g_KeptLocals.top = locals;
    }
    if (locals->slotCapacity < count) {
        locals->slots = static_cast<RValue*>(MM_Realloc(locals->slots, sizeof(RValue) * static_cast<size_t>(count)));
        // Only slots beyond the old capacity are set unset; slots below it keep whatever the last
        // give-back left in them.
        for (int32_t i = locals->slotCapacity; i < count; ++i) locals->slots[i] = RValue_MakeUnset();
        locals->slotCapacity = count;
    }
    return VM_TakeLocalsInline(count);
}

void VM_GiveBackLocals(ZKObjectBase* locals) {
    if (!locals) return;
    if (!(locals->flags & OBJECT_FLAG_CALL_LOCALS)) {
        ZKObjectBase::Free(locals);
        return;
    }
    // Released before the object is back on the stack: a release that runs code takes another.
    const int32_t n = locals->FixedSlotCount();
    // Only slots whose kind needs releasing are touched; numbers are left as they were.
    for (int32_t i = 0; i < n; ++i)
        if (RValue_NeedsFree(&locals->slots[i])) {
            RValue_Free(&locals->slots[i]);
            locals->slots[i] = RValue_MakeUndefined();
        }
    // Nothing else should have grown on it; if something did, it goes with the slots.
    if (locals->slotMap || locals->regex || locals->regexStudy) locals->FreeSlots();
    VM_GiveBackLocalsInline(locals);
}

void VM_KeepLocals(ZKObjectBase* locals) {
    if (!locals || !(locals->flags & OBJECT_FLAG_CALL_LOCALS)) return;
    locals->flags &= ~OBJECT_FLAG_CALL_LOCALS;
    // The object stops counting as taken from the stack and is stamped with the current collection
    // stamp before it enters the object table.
    --g_KeptLocals.inUse;
    locals->createdStamp = g_CollectionStamp;
    ObjectTable_Register(locals);
}

int VM_KeptLocalsFree() {
    int n = 0;
    for (const ZKObjectBase* locals = g_KeptLocals.top; locals; locals = locals->poolNext) ++n;
    return n;
}
int VM_KeptLocalsInUse() { return g_KeptLocals.inUse; }

void Support_Init() {
    g_ScriptObjectsInUse = false;
    g_ownerDepth = 0;
}

void Support_Release() {
    // Only objects linked from the top through poolNext are deleted here.
    while (ZKObjectBase* locals = g_KeptLocals.top) {
        g_KeptLocals.top = locals->poolNext;
        delete locals;
    }
    g_KeptLocals.inUse = 0;
    MM_Free(g_ownerStack);
    g_ownerStack = nullptr;
    g_ownerDepth = g_ownerCapacity = 0;
    g_ScriptObjectsInUse = false;
}
