// The room's depth-ordered instance list and the run-wide instance-id table.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "Object/Instance.h"
#include "Room/Room_Class.h"

CHash<CInstance>* g_InstanceIdTable = nullptr;

namespace {

using DepthTails = std::vector<std::pair<float, CInstance*>>;

// The first tail deeper than `depth`.
DepthTails::iterator DeeperThan(DepthTails& tails, float depth) {
    return std::upper_bound(tails.begin(), tails.end(), depth,
                            [](float d, const std::pair<float, CInstance*>& tail) { return d < tail.first; });
}

// The instance, just linked after every instance of its listDepth, is now the last of it.
void NoteTail(InstanceList* list, CInstance* instance) {
    DepthTails& tails = list->depthTails;
    const auto at = DeeperThan(tails, instance->listDepth);
    if (at != tails.begin() && std::prev(at)->first == instance->listDepth) std::prev(at)->second = instance;
    else tails.insert(at, {instance->listDepth, instance});
}

void LoseOrder(InstanceList* list) {
    list->depthOrdered = false;
    list->depthTails.clear();
}

void LinkAfter(InstanceList* list, CInstance* p, CInstance* instance) {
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
    instance->roomList = list;
    ++list->count;
}

}  // namespace

void InstanceList_InsertByDepth(InstanceList* list, CInstance* instance) {
    const float depth = instance->depth;
    CInstance* p = list->last;
    if (list->depthOrdered && !std::isnan(depth)) {
        // In an ordered list the walk back would stop at the last instance of the deepest listDepth
        // not deeper than this one.
        const auto at = DeeperThan(list->depthTails, depth);
        p = at == list->depthTails.begin() ? nullptr : std::prev(at)->second;
    } else {
        while (p && p->listDepth > depth) p = p->prev;
    }
    LinkAfter(list, p, instance);
    instance->listDepth = depth;
    if (!list->depthOrdered) return;
    if (std::isnan(depth)) LoseOrder(list);
    else NoteTail(list, instance);
}

void InstanceList_Append(InstanceList* list, CInstance* instance) {
    CInstance* last = list->last;
    LinkAfter(list, last, instance);
    if (!list->depthOrdered) return;
    if (std::isnan(instance->listDepth) || (last && instance->listDepth < last->listDepth)) LoseOrder(list);
    else NoteTail(list, instance);
}

void InstanceList_Remove(InstanceList* list, CInstance* instance) {
    // An instance that is not linked into this list (another room's, say) is left alone: unlinking
    // it would corrupt both.
    if (instance->roomList != list) return;
    if (list->depthOrdered) {
        DepthTails& tails = list->depthTails;
        const auto at = DeeperThan(tails, instance->listDepth);
        if (at != tails.begin() && std::prev(at)->second == instance) {
            CInstance* before = instance->prev;
            if (before && before->listDepth == instance->listDepth) std::prev(at)->second = before;
            else tails.erase(std::prev(at));
        }
    }
    if (instance->prev) instance->prev->next = instance->next;
    else list->first = instance->next;
    if (instance->next) instance->next->prev = instance->prev;
    else list->last = instance->prev;
    instance->next = nullptr;
    instance->prev = nullptr;
    instance->roomList = nullptr;
    if (--list->count == 0 && list->first == nullptr) {
        list->depthOrdered = true;
        list->depthTails.clear();
    }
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
    g_InstanceIdTable = new CHash<CInstance>(kInstanceIdTableBuckets, true);
}

void Instance_Release() {
    Instance_DeleteAll();
    delete g_InstanceIdTable;
    g_InstanceIdTable = nullptr;
}
