#pragma once
// The path registry: paths by index with their names; each entry's body is read by the path itself.
#include <cstddef>

struct CPath;
struct DataView;

// The path under the index, or null.
CPath* Path_Find(int index);
bool Path_Exists(int index);
const char* Path_GetName(int index);      // "<undefined>" when there is no such path
int Path_GetCount();                      // slots, empty ones included
int Path_FindByName(const char* name);    // lowest index with the name, or -1
// Puts a path (made with Path_New) at the next index, without a name, and returns the index; the
// registry owns it.
int Path_Insert(CPath* path);

// A new path (no points, straight, closed, precision 4) named "__newpath%d"; its index.
int Path_Add();
// Deletes the path and empties its slot; false when no path is there.
bool Path_Remove(int index);
// A copy of the path (points, kind, closed flag, precision) at a new index named "__newpath%d";
// -1 when no path is there.
int Path_Duplicate(int index);
// Copies the source path into the destination slot, making a path there when the slot is empty.
// False when the source holds no path, the destination is outside the registry, or both are the
// same index (reported, not fatal).
bool Path_AssignIndex(int destination, int source);

// Empties the registry (deleting its paths); Path_Free does the same at shut-down.
void Path_Init();
// Reads the PATH chunk (block, payload offset, payload length); false when it or an entry is damaged.
bool Path_Load(const DataView& block, size_t offset, size_t length);
void Path_Free();
