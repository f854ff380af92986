#pragma once
// The path registry: paths by index.

struct CPath;

// The path under the index, or null.
CPath* Path_Find(int index);
// Puts a path (made with Path_New) at the next index and returns the index; the registry owns it.
int Path_Insert(CPath* path);

// Empties the registry (deleting its paths); Path_Free does the same at shut-down.
void Path_Init();
void Path_Free();
