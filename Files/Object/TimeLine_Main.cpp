#include "Object/TimeLine_Main.h"

// No time lines are loaded yet, so no index names one.
const char* TimeLine_GetName(int) { return "<undefined>"; }
