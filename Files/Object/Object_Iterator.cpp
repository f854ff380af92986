/*
 * Turns a target value into a small state machine. Begin picks the state, Current reads the
 * instance that state points at, and Next advances it. For object targets the walk passes from the
 * object's instancesAll list to the object-change list and then to the activation list. In the two
 * step-list states, Current scans forward by index to the next exact match, while Next only moves
 * one past the entry Current stopped at.
 */
#include "Object/Object_Iterator.h"

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Deferred.h"

namespace {
// A null instance gives a finished iterator, so an absent self or other yields nothing.
void Single(InstanceIterator* it, CInstance* instance) {
    it->single = instance;
    it->state = instance ? ITERATE_SINGLE : ITERATE_FINISHED;
}

void StartList(InstanceIterator* it, int state) {
    it->state = state;
    it->index = 0;
}

// State 1 reads the object-change list; any other state reads the activation list.
List<CInstance>* StepList(int state) { return state == ITERATE_OBJECT_CHANGES ? ObjectChangeList : ActivationList; }
}  // namespace

// Every field is reset first, so a reused iterator carries nothing over; the default state is
// finished.
void InstanceIterator_Begin(InstanceIterator* it, int target, CInstance* self, CInstance* other) {
    *it = InstanceIterator{};
    it->target = target;
    if (target == -1) return Single(it, self);
    if (target == -2) return Single(it, other);
    if (target == -3) {
        // Without a running room there is nothing to walk.
        it->active = g_RunRoom ? g_RunRoom->activeInstances.first : nullptr;
        it->state = it->active ? ITERATE_ALL : ITERATE_FINISHED;
        return;
    }
    // Values above 99,999 are instance ids; an id with no instance gives an empty iteration.
    if (target > 99999) return Single(it, Instance_FindById(target));
    it->object = Object_Lookup(target);  // null also for -4 and below
    // An unknown object leaves the state at finished from the reset.
    if (!it->object) return;
    it->node = it->object->instancesAll.first;
    // A first node without an item counts as the end of the list, so the walk goes straight to the
    // step lists.
    if (it->node && it->node->item) it->state = ITERATE_DESCENDANTS;
    else StartList(it, ITERATE_OBJECT_CHANGES);
}

CInstance* InstanceIterator_Current(InstanceIterator* it) {
    switch (it->state) {
    case ITERATE_SINGLE: return it->single;
    case ITERATE_ALL: return it->active;
    case ITERATE_DESCENDANTS: return it->node->item;
    case ITERATE_OBJECT_CHANGES:
    case ITERATE_ACTIVATIONS:
        // Covers both step lists: at the end of the object-change list it restarts at index 0 of
        // the activation list, and at the end of that it finishes; a null list counts as empty.
        while (it->state != ITERATE_FINISHED) {
            const List<CInstance>* list = StepList(it->state);
            for (; list && it->index < list->count; ++it->index) {
                CInstance* p = list->items[it->index];
                // Only exact matches count here, so a child object's instances in these lists are
                // not yielded.
                if (p && p->object_index == it->target) return p;
            }
            if (it->state == ITERATE_OBJECT_CHANGES) StartList(it, ITERATE_ACTIVATIONS);
            else it->state = ITERATE_FINISHED;
        }
        return nullptr;
    default: return nullptr;
    }
}

void InstanceIterator_Next(InstanceIterator* it) {
    switch (it->state) {
    case ITERATE_SINGLE: it->state = ITERATE_FINISHED; break;
    case ITERATE_ALL:
        // Begin only enters this state with a non-null active instance, and it ends when the
        // list's end is reached.
        it->active = it->active->next;
        if (!it->active) it->state = ITERATE_FINISHED;
        break;
    case ITERATE_DESCENDANTS:
        it->node = it->node->next;
        // The same rule as Begin: a node without an item ends the descendant walk.
        if (!it->node || !it->node->item) StartList(it, ITERATE_OBJECT_CHANGES);
        break;
    case ITERATE_OBJECT_CHANGES:
    // Steps past the match Current returned; the next Current call scans on from there.
    case ITERATE_ACTIVATIONS: ++it->index; break;
    default: break;
    }
}
