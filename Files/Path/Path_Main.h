#pragma once
// The path registry: paths by index. Loading accepts the PATH chunk and keeps nothing of it yet.
#include <cstddef>

struct DataView;
struct CPath;

// The path under the index, or null.
CPath* Path_Find(int index);
// Puts a path (made with Path_New) at the next index and returns the index; the registry owns it.
int Path_Insert(CPath* path);

// Empties the registry (deleting its paths); Path_Free does the same at shut-down.
void Path_Init();
// Reads the PATH chunk (block, payload offset, payload length).
bool Path_Load(const DataView& block, size_t offset, size_t length);
void Path_Free();
