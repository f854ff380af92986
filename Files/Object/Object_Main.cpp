#include "Object/Object_Main.h"

#include "Runner/Runner_Console.h"

// No object table exists yet, so no index names an object.
const char* Object_GetName(int) { return "<undefined>"; }

void Object_Init() {}

bool Object_Load(const DataView&, size_t, size_t) { return true; }

bool Object_Prepare() {
    // The table is empty: there is nothing to prepare.
    dbg_csol->Output("Preparing %d objects:\n", 0);
    return true;
}
