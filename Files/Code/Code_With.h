#pragma once
// "with" blocks of compiled code, and the engine-wide with work list that gathers a block's
// instances without duplicates before the visit starts.
#include <cstdint>

#include "Object/Instance_Link.h"

class CInstance;

// The with work list, through each instance's withLink. Empty outside the begin operations.
extern InstanceLinkList g_WithList;

// Detaches every node (each points to itself again, its list cleared) and leaves the list empty.
void WithList_Reset();
// Takes the instance out of the list when it is in it, then appends it; answers whether it was in it.
bool WithList_MoveToEnd(CInstance* instance);
void WithList_Append(CInstance* instance);
// Takes the instance out of the list (nothing when it is not in it).
void WithList_Remove(CInstance* instance);
int WithList_Count();

// The compiled code's loop record. The array holds pointers: slot 0 is null and slot i holds the
// instance visited after the one in slot i + 1; the cursor points just past the last slot.
struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** array;
    CInstance** cursor;
};

// Starts a with block over the target: -1 and -6 self, -2 other, -3 all active instances of the
// room, 0 to 99999 the active instances of that object and its descendants (with the waiting ones
// of exactly that object), from 100000 the active instance with that id. Answers the count: above 0
// the body runs first with the new self (other is the saved self); 0 for nothing to visit; -1 for
// -4, -5 and -7. The instances are fixed here: the body's creations and destructions do not change
// the visit, which runs from the last instance gathered to the first.
int WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int target);
// Makes self the next instance and answers true, or answers false at the end.
bool WithIterator_Next(WithIterator* it, CInstance** self);
// Frees the array and restores self and other.
void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other);
