#pragma once
// Turns a script's target value into a sequence of instances: -1 self, -2 other, -3 every instance
// of the room's active list, an id above 99,999 that instance, any other value an object index:
// the object's instances with its descendants', then exact matches of the step's object-change and
// activation lists. A value record on the caller's stack; nothing is allocated.
//
// It yields what the lists hold, destroyed and deactivated instances included (and, through the
// two step lists, instances already yielded): callers filter.
//     InstanceIterator it; InstanceIterator_Begin(&it, target, self, other);
//     for (CInstance* p; (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it)) ...
#include <cstdint>

#include "Platform/SLinkedList.h"

class CInstance;
class CObject;

enum : int {
    ITERATE_ALL = -2,
    ITERATE_SINGLE = -1,
    ITERATE_DESCENDANTS = 0,
    ITERATE_OBJECT_CHANGES = 1,
    ITERATE_ACTIVATIONS = 2,
    ITERATE_FINISHED = 3,
};

struct InstanceIterator {
    SLinkedList<CInstance>::Node* node = nullptr;  // state 0: the current node of instancesAll
    CInstance* active = nullptr;                   // state -2: the current instance of the active list
    CObject* object = nullptr;
    CInstance* single = nullptr;                   // state -1
    int target = 0;
    int state = ITERATE_FINISHED;
    int index = 0;                                 // states 1 and 2: place in the step list
};

void InstanceIterator_Begin(InstanceIterator* it, int target, CInstance* self, CInstance* other);
// The current instance, or null when the iteration is over; in the step lists it first moves past
// entries of other objects.
CInstance* InstanceIterator_Current(InstanceIterator* it);
void InstanceIterator_Next(InstanceIterator* it);
