#pragma once
// Object definitions as other parts of the engine look them up: the registry holds every definition
// under its index in a hash table of 512 buckets (key = index masked with 511), and keeps the object
// count (the OBJT chunk's slots plus the objects added since).
#include <cstddef>
#include <cstdint>

#include "Code/Code_CompiledModule.h"

class CObject;
struct DataView;

// The object's name, or "<undefined>" when there is no such object.
const char* Object_GetName(int index);

// The definition under the index, or null (also for negative indices).
CObject* Object_Lookup(int index);
bool Object_Exists(int index);
// The number of object slots, empty ones included.
int Object_GetCount();
// The first object with exactly this name in table order (bucket 0 to 511, each bucket in insertion
// order: index 3 before 515 before 4), or -1.
int Object_FindByName(const char* name);

// Enters a definition under its own index; the registry owns it from then on.
void Object_Insert(CObject* object);

// Makes the registry empty (deleting any definitions it held) with a count of 0.
void Object_Init();
// Deletes every definition and the table (shut-down).
void Object_Free();

// Reads the OBJT chunk (block, payload offset, payload length): the count becomes the number of
// slots, every non-empty slot a definition with its name; then the parents are linked. False when
// the chunk or an entry is damaged.
bool Object_Load(const DataView& block, size_t offset, size_t length);

// Events: types 0-14, numbers 0-255.
constexpr int kEventTypeCount = 15;
constexpr int kEventNumberCount = 256;

// Sets (or, with a null handler, removes) the object's own handler of an event.
void Object_SetEvent(CObject* object, int type, int number, CompiledEventFn handler);
// The object's own handler, or null.
CompiledEventFn Object_GetOwnEvent(const CObject* object, int type, int number);
// The handler of the object or its nearest ancestor that has one, or null; *owner (when asked)
// becomes the object whose handler it is.
CompiledEventFn Object_FindEvent(const CObject* object, int type, int number, const CObject** owner = nullptr);
bool Object_HasEvent(const CObject* object, int type, int number);

// The per-event object lists: for every (type, number), the indices of the objects that have a
// handler for it, their own or inherited, in ascending index order. Rebuilt from the object table.
void Object_RebuildEventLists();
int Object_EventListCount(int type, int number);

// A walk over one per-event list that stays valid while handlers rebuild the lists: the lists the
// walk started on are kept until the last walk over them ends.
class ObjectEventWalk {
public:
    ObjectEventWalk(int type, int number);
    ~ObjectEventWalk();
    ObjectEventWalk(const ObjectEventWalk&) = delete;
    ObjectEventWalk& operator=(const ObjectEventWalk&) = delete;
    int count() const { return m_count; }
    int32_t operator[](int i) const { return m_items[i]; }

private:
    const int32_t* m_items;
    int m_count;
};

// A parent index names an object when it is 0 .. 99,999 read as unsigned (so -100, no parent, is not).
bool Object_IsParentIndex(int32_t index);
// Every definition with a parent index gets the parent found under it; a missing parent leaves the
// pointer as it was.
void Object_LinkParents();
// Empties every definition's two instance lists.
void Object_ClearAllInstanceLists();

// "Preparing %d objects:\n", then in table order "\tObjects %d: %s\n" for each object while its
// events are prepared with event_object set to its index; then the parents are linked again.
// False at the first object that cannot be prepared, and when an object is its own ancestor; else
// the per-event lists are rebuilt.
bool Object_Prepare();

// Frees the per-event object lists (shut-down); a later rebuild starts from nothing.
void Object_FreeEventLists();
