#include "Support/Support_Platform.h"

#include <cstdlib>

#include "Code/Code_StringHelpers.h"

char* Platform_GetEnvironmentVariable(const char* name) {
    if (!name || !*name) return nullptr;
    return ZKStrDup(std::getenv(name));
}

bool Vertex_NeedsByteSwap() { return false; }

void Platform_RegisterConstants() {}
