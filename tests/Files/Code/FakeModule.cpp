/*
 * A fake compiled module: one script and two event functions, each recording into g_calls a
 * running count, self, other and a tag. Reset must run first to give the variables and built-ins
 * their starting values. Describe then fills a descriptor with counts and with null-terminated
 * lists and the shared call stack head.
 */
#include "Files/Code/FakeModule.h"

#include "Code/Code_CallStack.h"

namespace fake_module {
Calls g_calls;

namespace {
// Wrapped by FromScript into the script form; it hands back the result it was given, unchanged.
RValue& ScrJump(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    g_calls = {g_calls.count + 1, self, other, "scr_jump"};
    return result;
}
void PlayerCreate(CInstance* self, CInstance* other) { g_calls = {g_calls.count + 1, self, other, "create"}; }
void PlayerStep(CInstance* self, CInstance* other) { g_calls = {g_calls.count + 1, self, other, "step"}; }
}  // namespace

CompiledFunction g_functions[3] = {
    {"qvl_Script_scr_jump", CompiledFunction::FromScript(ScrJump)},
    {"qvl_Object_obj_player_Create_0", PlayerCreate},
    {"qvl_Object_obj_player_Step_0", PlayerStep},
};
CompiledVariable g_score, g_lives, g_speed, g_x;
CompiledBuiltin g_abs, g_missing, g_scriptExecute;

namespace {
// The trailing nulls end both lists for whoever walks the descriptor.
CompiledVariable* g_variables[] = {&g_score, &g_lives, &g_speed, &g_x, nullptr};
CompiledBuiltin* g_builtins[] = {&g_abs, &g_missing, &g_scriptExecute, nullptr};
}  // namespace

void Reset() {
    g_calls = {};
    g_score = {"score", 0};
    g_lives = {"lives", 1};
    g_speed = {"speed", 2};  // own variable whose name is also a built-in variable
    g_x = {"x", -1};
    g_abs = {"abs", 77};
    g_missing = {"not_in_this_runner", 77};
    g_scriptExecute = {"script_execute", 77};
}

void Describe(CompiledModuleDescriptor* d) {
    *d = CompiledModuleDescriptor{};
    d->globalCount = 3;
    d->instanceCount = 3;
    d->functionCount = 3;
    d->variables = g_variables;
    d->builtins = g_builtins;
    d->functions = g_functions;
    d->callStackHead = &g_CallStackHead;
}
}  // namespace fake_module
