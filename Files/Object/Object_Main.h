#pragma once
// Object definitions as other parts of the engine look them up: the registry holds every definition
// under its index in a hash table of 512 buckets (key = index masked with 511), and keeps the object
// count (the OBJT chunk's slots plus the objects added since).
#include <cstddef>
#include <cstdint>

#include "Object/Object_EventLists.h"  // the per-event lists built from the definitions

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

// A new definition under the next index (the count), named "__newobject" and the index; its index.
int Object_Add();
// Takes the definition out of every lookup (it no longer exists, its name is not found, no instance
// can be made of it and walks up the parents end before it) and rebuilds the per-event lists. The
// record stays allocated, for live instances and children still point at it, and is freed at
// shut-down. The count does not change. False when no object is there.
bool Object_Delete(int index);

// Makes the registry empty (deleting any definitions it held) with a count of 0.
void Object_Init();
// Deletes every definition and the table (shut-down).
void Object_Free();

// Reads the OBJT chunk (block, payload offset, payload length): the count becomes the number of
// slots, every non-empty slot a definition read from its record, with its name; then the parents
// are linked. False when the chunk or an entry is damaged; the debug console names the object.
// Whether the loaded objects carry the marker bit (the top bit of a small sprite word); the overlay's
// panel shows it.
bool Object_DataMarked();
void Object_SetDataMarked(bool marked);
bool Object_Load(const DataView& block, size_t offset, size_t length);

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

