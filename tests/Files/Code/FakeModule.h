#pragma once
// A small compiled game module for tests: one script and two event handlers, four variables (three
// of its own, one built-in) and three built-ins.
#include "Code/Code_CompiledModule.h"

namespace fake_module {
struct Calls {
    int count;
    CInstance* self;
    CInstance* other;
    const char* which;
};
extern Calls g_calls;
extern CompiledFunction g_functions[3];
extern CompiledVariable g_score, g_lives, g_speed, g_x;
extern CompiledBuiltin g_abs, g_missing, g_scriptExecute;

// Restores the ids and slots the module starts with and clears the call record.
void Reset();
void Describe(CompiledModuleDescriptor* d);
}  // namespace fake_module
