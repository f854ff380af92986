// The compiled module of the run-loop fixture runner: the step handler writes "step <k> of <id>"
// to the debug console, k counting that instance's steps, and ends the game at its third step.
// The first instance's first step also adds a high score. A waiter adds one when it is created and
// never ends the game; it writes "game end of <id>" in its Game End event.
#include <map>

#include "Code/Code_CallStack.h"
#include "Code/Code_CompiledModule.h"
#include "Function/Function_Game.h"
#include "Object/Instance.h"
#include "Run/Run_HighScore.h"
#include "Services/Console.h"

namespace {

std::map<int, int> g_steps;

void Step(CInstance* self, CInstance*) {
    const int k = ++g_steps[self->id];
    dbg_csol->Output("step %d of %d\n", k, self->id);
    // The high-score table is loaded at start and written at shut-down: the first step adds 500
    // above the best score the start loaded.
    if (k == 1 && self->id == 100001) HighScore_Add("ada", 500 + HighScore_GetValue(1));
    if (k == 3) F_GameEnd();
}

void WaiterCreate(CInstance*, CInstance*) { HighScore_Add("eve", 300); }

void WaiterGameEnd(CInstance* self, CInstance*) { dbg_csol->Output("game end of %d\n", self->id); }

CompiledFunction g_functions[] = {
    {"qvl_fixture_step", Step},
    {"qvl_fixture_waiter_create", WaiterCreate},
    {"qvl_fixture_waiter_game_end", WaiterGameEnd},
};
CompiledVariable* g_noVariables[] = {nullptr};
CompiledBuiltin* g_noBuiltins[] = {nullptr};

}  // namespace

void CompiledModule_Describe(CompiledModuleDescriptor* d) {
    *d = CompiledModuleDescriptor{};
    d->functionCount = 3;
    d->functions = g_functions;
    d->variables = g_noVariables;
    d->builtins = g_noBuiltins;
    d->callStackHead = &g_CallStackHead;
}
