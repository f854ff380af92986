#include "Code/Code_Support.h"

#include "Code/Code_ObjectBase.h"
#include "Platform/MemoryManager.h"

bool g_ScriptObjectsInUse = false;

namespace {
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

void Support_Init() {
    g_ScriptObjectsInUse = false;
    g_ownerDepth = 0;
}

void Support_Release() {
    MM_Free(g_ownerStack);
    g_ownerStack = nullptr;
    g_ownerDepth = g_ownerCapacity = 0;
    g_ScriptObjectsInUse = false;
}
