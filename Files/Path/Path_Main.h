#pragma once
// Paths from the data file. This is the registry's first form: it does not exist yet, so loading
// accepts the PATH chunk and keeps nothing.
#include <cstddef>

struct DataView;

void Path_Init();
// Reads the PATH chunk (block, payload offset, payload length).
bool Path_Load(const DataView& block, size_t offset, size_t length);
// Frees every path (release of the data file).
void Path_Free();
