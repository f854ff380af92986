/*
 * Runs the "with" blocks of compiled code: WithIterator_Begin saves self and other in the
 * iterator, gathers the target's instances into an array allocated for the block and makes self
 * the first one to visit; WithIterator_Next walks the array backwards until its null slot 0;
 * WithIterator_End frees it and puts self and other back. Object targets are gathered through the
 * engine-wide work list g_WithList, which BeginObject resets first and TakeWorkList empties again,
 * so the list holds nodes only while a block begins.
 */
#include "Code/Code_With.h"

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Iterator.h"
#include "Object/Object_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"

InstanceLinkList g_WithList = {nullptr, nullptr};

// --- work list ------------------------------------------------------------------------------------
// The ends of the list point at their own instance, as in every instance link list.

void WithList_Remove(CInstance* instance) {
    InstanceLink& link = instance->withLink;
    if (link.owner != &g_WithList) return;
    // An end points at itself, so a self-pointer here means there is no neighbour on that side.
    CInstance* next = link.next == instance ? nullptr : link.next;
    CInstance* prev = link.prev == instance ? nullptr : link.prev;
    // When the removed node was the last one, prev becomes the new end and must point at itself.
    if (prev) prev->withLink.next = next ? next : prev;
    else g_WithList.first = next;
    if (next) next->withLink.prev = prev ? prev : next;
    else g_WithList.last = prev;
    // The node is left as a detached one, so a second Remove returns at the owner test.
    link.next = link.prev = instance;
    link.owner = nullptr;
}

bool WithList_MoveToEnd(CInstance* instance) {
    InstanceLink& link = instance->withLink;
    // Read before Remove clears the owner.
    bool was = link.owner == &g_WithList;
    WithList_Remove(instance);
    link.owner = &g_WithList;
    link.next = instance;
    if (g_WithList.last) {
        link.prev = g_WithList.last;
        g_WithList.last->withLink.next = instance;
    } else {
        link.prev = instance;
        g_WithList.first = instance;
    }
    g_WithList.last = instance;
    return was;
}

void WithList_Append(CInstance* instance) { WithList_MoveToEnd(instance); }

void WithList_Reset() {
    // Every node is detached, not only the ends: a node left marked as listed would later be unlinked
    // through neighbours that have moved on.
    while (g_WithList.first) WithList_Remove(g_WithList.first);
}

int WithList_Count() {
    int n = 0;
    // The walk stops after the last node, whose next points at itself.
    for (CInstance* p = g_WithList.first; p; p = p->withLink.next == p ? nullptr : p->withLink.next) ++n;
    return n;
}

// --- compiled-code iterator -----------------------------------------------------------------------

namespace {

// Every gather skips marked or deactivated instances.
bool IsActive(const CInstance* i) { return !i->marked && !i->deactivated; }

CInstance** NewArray(int count) {
    return static_cast<CInstance**>(
        MemoryManager::Alloc(sizeof(CInstance*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
}

// A visit of one instance: an array holding only the end marker.
int BeginOne(WithIterator* it, CInstance** self, CInstance** other, CInstance* visit, CInstance* newOther) {
    it->array = NewArray(1);
    it->array[0] = nullptr;
    // The cursor sits past slot 0, so the first Next reads the null and ends: the body runs once,
    // for the instance given.
    it->cursor = it->array + 1;
    *self = visit;
    *other = newOther;
    return 1;
}

// Moves the work list into the iterator's array, emptying the list; answers the count.
int TakeWorkList(WithIterator* it, CInstance** self, CInstance** other) {
    int count = WithList_Count();
    if (count == 0) return 0;
    it->array = NewArray(count);
    CInstance* previous = nullptr;
    int i = 0;
    // Each slot takes the instance removed before it: a list A, B, C gives the array [null, A, B]
    // with self C, and Next then yields B and then A.
    while (CInstance* p = g_WithList.first) {
        WithList_Remove(p);
        it->array[i++] = previous;
        previous = p;
    }
    it->cursor = it->array + count;
    *self = previous;
    *other = it->savedSelf;
    return count;
}

int BeginObject(WithIterator* it, CInstance** self, CInstance** other, int objectIndex) {
    // An unknown object answers 0 without touching the work list.
    if (!Object_Lookup(objectIndex)) return 0;
    WithList_Reset();
    InstanceIterator walk;
    InstanceIterator_Begin(&walk, objectIndex, *self, *other);
    for (CInstance* p; (p = InstanceIterator_Current(&walk)); InstanceIterator_Next(&walk))
        if (IsActive(p)) WithList_Append(p);
    return TakeWorkList(it, self, other);
}

int BeginAll(WithIterator* it, CInstance** self, CInstance** other) {
    if (!g_RunRoom) return 0;
    int count = 0;
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next)
        if (IsActive(p)) ++count;
    if (count == 0) return 0;
    it->array = NewArray(count);
    CInstance* previous = nullptr;
    int i = 0;
    // The bound i < count keeps the writes inside the array sized by the first pass.
    for (CInstance* p = g_RunRoom->activeInstances.first; p && i < count; p = p->next) {
        if (!IsActive(p)) continue;
        it->array[i++] = previous;
        previous = p;
    }
    it->cursor = it->array + count;
    *self = previous;
    *other = it->savedSelf;
    return count;
}

}  // namespace

int WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int target) {
    it->savedSelf = *self;
    it->savedOther = *other;
    it->array = nullptr;
    it->cursor = nullptr;
    switch (target) {
    case -1:
    // Self visits itself, and other becomes that same self.
    case -6: return BeginOne(it, self, other, it->savedSelf, it->savedSelf);
    case -2: return BeginOne(it, self, other, it->savedOther, it->savedSelf);
    case -3: return BeginAll(it, self, other);
    case -4:
    case -5:
    // No array is made for these targets, so Next answers false at once.
    case -7: return -1;
    default: break;
    }
    // Any other negative target visits nothing.
    if (target < -7) return 0;
    // Below 100000 the target is an object index; from 100000 it is an instance id.
    if (target < 100000) return BeginObject(it, self, other, target);
    CInstance* instance = Instance_FindById(target);
    if (!instance || !IsActive(instance)) return 0;
    return BeginOne(it, self, other, instance, it->savedSelf);
}

bool WithIterator_Next(WithIterator* it, CInstance** self) {
    if (!it->array || it->cursor <= it->array) return false;
    CInstance* next = *--it->cursor;
    if (!next) return false;
    *self = next;
    return true;
}

void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other) {
    MemoryManager::Free(it->array);
    it->array = nullptr;
    it->cursor = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}
