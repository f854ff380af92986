#pragma once
// The path registry: paths by index.
#include <cstddef>

struct CPath;
struct DataView;

// The path under the index, or null.
CPath* Path_Find(int index);
// Puts a path (made with Path_New) at the next index and returns the index; the registry owns it.
int Path_Insert(CPath* path);

// Empties the registry (deleting its paths); Path_Free does the same at shut-down.
void Path_Init();
// Reads the PATH chunk (block, payload offset, payload length). For now it accepts the chunk and
// keeps nothing.
bool Path_Load(const DataView& block, size_t offset, size_t length);
void Path_Free();
