// The room's depth-ordered instance list and the run-wide instance-id table.
#include "Object/Instance.h"
#include "Room/Room_Class.h"

CHash<CInstance>* g_InstanceIdTable = nullptr;

void InstanceList_InsertByDepth(InstanceList* list, CInstance* instance) {
    ++list->count;
    CInstance* p = list->last;
    while (p && p->listDepth > instance->depth) p = p->prev;
    if (p) {
        instance->prev = p;
        instance->next = p->next;
        if (p->next) p->next->prev = instance;
        else list->last = instance;
        p->next = instance;
    } else {
        instance->prev = nullptr;
        instance->next = list->first;
        if (list->first) list->first->prev = instance;
        else list->last = instance;
        list->first = instance;
    }
    instance->listDepth = instance->depth;
    instance->roomList = list;
}

void InstanceList_Remove(InstanceList* list, CInstance* instance) {
    // An instance that is not linked into this list (another room's, say) is left alone: unlinking
    // it would corrupt both.
    if (instance->roomList != list) return;
    if (instance->prev) instance->prev->next = instance->next;
    else list->first = instance->next;
    if (instance->next) instance->next->prev = instance->prev;
    else list->last = instance->prev;
    instance->next = nullptr;
    instance->prev = nullptr;
    instance->roomList = nullptr;
    --list->count;
}

void InstanceList_RemoveWith(InstanceList* list, CInstance* instance, int mode) {
    InstanceList_Remove(list, instance);
    if (mode == kDisposeDelete) delete instance;
    else if (mode == kDisposeFree) MemoryManager::Free(instance);
}

CInstance* Instance_FindById(int id) {
    if (id < 0 || !g_InstanceIdTable) return nullptr;
    return g_InstanceIdTable->Find(id);
}

void Instance_DeleteAll() {
    if (g_InstanceIdTable) g_InstanceIdTable->Clear(kDisposeDelete);
}

void Instance_Init() {
    Instance_Release();
    g_InstanceIdTable = new CHash<CInstance>(kInstanceIdTableBuckets);
}

void Instance_Release() {
    Instance_DeleteAll();
    delete g_InstanceIdTable;
    g_InstanceIdTable = nullptr;
}
