#pragma once
// Per-event object lists and the collision pair list: for each (event type, event number) the
// objects that react to it, their own handler or an inherited one, in ascending index order, so the
// per-frame dispatchers never search every object's table. Rebuilt at game start and whenever a
// parent or an event changes.
//
// A rebuild may happen inside a handler while a dispatcher walks a list (object_set_parent in a
// step event). Walks therefore hold the storage they began with: a rebuild during a walk builds
// into fresh storage, and the old storage is released when its last walk ends.
#include <cstdint>

class CObject;
struct EventListStore;

// One record per unordered pair of objects of which at least one has a collision handler for the
// other, in the orientation of the first find.
struct CollisionPair {
    int32_t first;
    int32_t second;
    CObject* firstObject;
    CObject* secondObject;  // null when the second index names an empty slot
    uint8_t active;
};

// Holds the storage a walk reads; value records, no allocation.
class EventListHold {
public:
    EventListHold();
    ~EventListHold();
    EventListHold(const EventListHold&) = delete;
    EventListHold& operator=(const EventListHold&) = delete;

protected:
    EventListStore* m_store;
};

// The objects of one (type, number) list as they stood when the walk began.
class ObjectEventWalk : EventListHold {
public:
    ObjectEventWalk(int type, int number);
    int count() const { return m_count; }
    int32_t operator[](int i) const { return m_items[i]; }
    const int32_t* begin() const { return m_items; }
    const int32_t* end() const { return m_items + m_count; }

private:
    const int32_t* m_items = nullptr;
    int m_count = 0;
};

// The collision pair list as it stood when the walk began.
class CollisionPairWalk : EventListHold {
public:
    CollisionPairWalk();
    int count() const { return m_count; }
    const CollisionPair& operator[](int i) const { return m_pairs[i]; }
    const CollisionPair* begin() const { return m_pairs; }
    const CollisionPair* end() const { return m_pairs + m_count; }

private:
    const CollisionPair* m_pairs = nullptr;
    int m_count = 0;
};

// The number of objects listed for (type, number); 0 outside the lists.
int Object_EventListCount(int type, int number);
// Whether the lists of the type have been built (an empty list then means no object reacts).
bool Object_EventListsBuilt(int type);

// Highest event number listed for a type (-1: the type gets no lists). Key events run to 255 so the
// side-specific modifier keys and the punctuation keys have lists too.
int Object_EventListMaxNumber(int type);

// Rebuilds every list and the pair list.
void Object_RebuildEventLists();
// Refills the lists of one type for numbers 0 .. maxNumber (counts of the type reset first).
void Object_BuildEventList(int type, int maxNumber);
// Remakes the pair list, built when feature-mask bit 57 is set, an object uses physics or the
// collision tree is off; flag 0x8 goes on both objects of every reacting pair either way.
void Object_BuildCollisionPairs();
// Frees the lists (shut-down); storage a walk still holds goes when that walk ends.
void Object_FreeEventLists();
