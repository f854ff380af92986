#include "Object/Object_Main.h"

// No object table exists yet, so no index names an object.
const char* Object_GetName(int) { return "<undefined>"; }

void Object_Init() {}

bool Object_Load(const DataView&, size_t, size_t) { return true; }
