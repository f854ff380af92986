// The compiled module of the run-loop fixture runner: the step handler writes "step <k> of <id>"
// to the debug console, k counting that instance's steps, and ends the game at its third step.
#include <map>

#include "Code/Code_CallStack.h"
#include "Code/Code_CompiledModule.h"
#include "Function/Function_Game.h"
#include "Object/Instance.h"
#include "Runner/Runner_Console.h"

namespace {

std::map<int, int> g_steps;

void Step(CInstance* self, CInstance*) {
    const int k = ++g_steps[self->id];
    dbg_csol->Output("step %d of %d\n", k, self->id);
    if (k == 3) F_GameEnd();
}

CompiledFunction g_functions[] = {{"qvl_fixture_step", Step}};
CompiledVariable* g_noVariables[] = {nullptr};
CompiledBuiltin* g_noBuiltins[] = {nullptr};

}  // namespace

void CompiledModule_Describe(CompiledModuleDescriptor* d) {
    *d = CompiledModuleDescriptor{};
    d->functionCount = 1;
    d->functions = g_functions;
    d->variables = g_noVariables;
    d->builtins = g_noBuiltins;
    d->callStackHead = &g_CallStackHead;
}
