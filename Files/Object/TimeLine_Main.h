#pragma once
// Time lines as other parts of the engine look them up. The time lines themselves are not kept yet:
// loading accepts the TMLN chunk and keeps nothing.
#include <cstddef>

struct DataView;

// The time line's name, or "<undefined>" when there is no such time line.
const char* TimeLine_GetName(int index);

void TimeLine_Init();
// Reads the TMLN chunk (block, payload offset, payload length).
bool TimeLine_Load(const DataView& block, size_t offset, size_t length);
// Frees every time line (release of the data file).
void TimeLine_Free();
// Prepares every time line's moments; false at the first that cannot be prepared.
bool TimeLine_Prepare();
