#pragma once
// Object definitions as other parts of the engine look them up: the registry holds every definition
// under its index in a hash table of 512 buckets (key = index masked with 511).
#include <cstddef>

class CObject;
struct DataView;

// The object's name, or "<undefined>" when there is no such object.
const char* Object_GetName(int index);

// The definition under the index, or null (also for negative indices).
CObject* Object_Lookup(int index);
bool Object_Exists(int index);

// Enters a definition under its own index; the registry owns it from then on.
void Object_Insert(CObject* object);

// Makes the registry empty (deleting any definitions it held).
void Object_Init();
// Deletes every definition and the table (shut-down).
void Objects_Free();

// Reads the OBJT chunk (block, payload offset, payload length). For now it accepts the chunk and
// keeps nothing.
bool Object_Load(const DataView& block, size_t offset, size_t length);

// Prepares every object's events and links the parents: "Preparing %d objects:\n" and one line per
// object on the debug console. False at the first object that cannot be prepared.
bool Object_Prepare();
