#include "Code/Code_Support.h"

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Platform/MemoryManager.h"

bool g_ScriptObjectsInUse = false;

namespace {
// The kept call locals not in use, linked through poolNext, most recently given back first.
ZKObjectBase* g_keptLocals = nullptr;
int g_keptFree = 0;
int g_keptInUse = 0;
ZKObjectBase** g_ownerStack = nullptr;
int g_ownerDepth = 0;
int g_ownerCapacity = 0;
}

void OwnerStack_Push(ZKObjectBase* object) {
    if (!g_ScriptObjectsInUse) return;
    if (g_ownerDepth == g_ownerCapacity) {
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
int OwnerStack_Depth() { return g_ownerDepth; }
int OwnerStack_Capacity() { return g_ownerCapacity; }

ZKObjectBase* VM_CreateLocals(int count) {
    ZKObjectBase* locals = ZKObjectBase_New(count, VALUE_UNSET, true);
    locals->className = "Locals";
    locals->scopeLink = nullptr;
    return locals;
}

ZKObjectBase* VM_TakeLocals(int count) {
    if (g_ScriptObjectsInUse || count <= 0) return VM_CreateLocals(count);
    ZKObjectBase* locals = g_keptLocals;
    if (locals) {
        g_keptLocals = locals->poolNext;
        locals->poolNext = nullptr;
        --g_keptFree;
        if (locals->slotCapacity < count) {
            locals->slots = static_cast<RValue*>(MM_Realloc(locals->slots, sizeof(RValue) * static_cast<size_t>(count)));
            locals->slotCapacity = count;
        }
    } else {
        // The constructor neither registers the object nor allocates its slots.
        locals = new ZKObjectBase(count, VALUE_UNSET);
        locals->slots = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(count)));
        locals->className = "Locals";
        locals->flags |= OBJECT_FLAG_CALL_LOCALS;
    }
    ++g_keptInUse;
    locals->slotCount = count;
    for (int i = 0; i < count; ++i) {
        locals->slots[i].v64 = 0;
        locals->slots[i].flags = 0;
        locals->slots[i].kind = VALUE_UNSET;
    }
    return locals;
}

void VM_GiveBackLocals(ZKObjectBase* locals) {
    if (!locals) return;
    if (!(locals->flags & OBJECT_FLAG_CALL_LOCALS)) {
        ZKObjectBase::Free(locals);
        return;
    }
    // Released before the object is back on the stack: a release that runs code takes another.
    const int32_t n = locals->FixedSlotCount();
    for (int32_t i = 0; i < n; ++i)
        if (RValue_NeedsFree(&locals->slots[i])) {
            RValue_Free(&locals->slots[i]);
            locals->slots[i] = RValue_MakeUndefined();
        }
    locals->slotCount = 0;
    // Nothing else should have grown on it; if something did, it goes with the slots.
    if (locals->slotMap || locals->regex || locals->regexStudy) locals->FreeSlots();
    locals->prototype = nullptr;
    locals->scopeLink = nullptr;
    --g_keptInUse;
    ++g_keptFree;
    locals->poolNext = g_keptLocals;
    g_keptLocals = locals;
}

void VM_KeepLocals(ZKObjectBase* locals) {
    if (!locals || !(locals->flags & OBJECT_FLAG_CALL_LOCALS)) return;
    locals->flags &= ~OBJECT_FLAG_CALL_LOCALS;
    --g_keptInUse;
    locals->createdStamp = g_CollectionStamp;
    ObjectTable_Register(locals);
}

int VM_KeptLocalsFree() { return g_keptFree; }
int VM_KeptLocalsInUse() { return g_keptInUse; }

void Support_Init() {
    g_ScriptObjectsInUse = false;
    g_ownerDepth = 0;
}

void Support_Release() {
    while (ZKObjectBase* locals = g_keptLocals) {
        g_keptLocals = locals->poolNext;
        delete locals;
    }
    g_keptFree = 0;
    g_keptInUse = 0;
    MM_Free(g_ownerStack);
    g_ownerStack = nullptr;
    g_ownerDepth = g_ownerCapacity = 0;
    g_ScriptObjectsInUse = false;
}
