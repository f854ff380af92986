#include "Object/Object_Main.h"

// No object table exists yet, so no index names an object.
const char* Object_GetName(int) { return "<undefined>"; }
