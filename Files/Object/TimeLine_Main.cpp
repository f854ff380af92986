#include "Object/TimeLine_Main.h"

// No time lines are loaded yet, so no index names one.
const char* TimeLine_GetName(int) { return "<undefined>"; }

void TimeLine_Init() {}

bool TimeLine_Load(const DataView&, size_t, size_t) { return true; }

void TimeLine_Free() {}

bool TimeLine_Prepare() { return true; }
