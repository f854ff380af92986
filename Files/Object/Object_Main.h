#pragma once
// Object definitions as other parts of the engine look them up. The definitions themselves are not
// kept yet: loading accepts the OBJT chunk and keeps nothing.
#include <cstddef>

struct DataView;

// The object's name, or "<undefined>" when there is no such object.
const char* Object_GetName(int index);

// Empties the object table.
void Object_Init();
// Reads the OBJT chunk (block, payload offset, payload length).
bool Object_Load(const DataView& block, size_t offset, size_t length);

// Prepares every object's events and links the parents: "Preparing %d objects:\n" and one line per
// object on the debug console. False at the first object that cannot be prepared.
bool Object_Prepare();
