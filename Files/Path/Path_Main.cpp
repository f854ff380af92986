#include "Path/Path_Main.h"

void Path_Init() {}

bool Path_Load(const DataView&, size_t, size_t) { return true; }

void Path_Free() {}
