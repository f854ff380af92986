// The compiled module of the room fixture runner: event handlers and creation codes write one line
// each to the debug console, so a headless run's log shows the room-start sequence.
#include "Code/Code_CallStack.h"
#include "Code/Code_CompiledModule.h"
#include "Object/Instance.h"
#include "Run/Run_Event.h"
#include "Services/Console.h"

namespace {

void Event(CInstance* self, CInstance*) { dbg_csol->Output("event %d.%d %d\n", event_type, event_number, self->id); }
void PreCreateCode(CInstance* self, CInstance*) { dbg_csol->Output("pre-create code %d\n", self->id); }
void CreationCode(CInstance* self, CInstance*) { dbg_csol->Output("creation code %d\n", self->id); }
void RoomCode(CInstance*, CInstance*) { dbg_csol->Output("room creation code ran\n"); }

CompiledFunction g_functions[] = {
    {"qvl_fixture_event", Event},
    {"qvl_fixture_precreate", PreCreateCode},
    {"qvl_fixture_creation", CreationCode},
    {"qvl_fixture_room", RoomCode},
};
CompiledVariable* g_noVariables[] = {nullptr};
CompiledBuiltin* g_noBuiltins[] = {nullptr};

}  // namespace

void CompiledModule_Describe(CompiledModuleDescriptor* d) {
    *d = CompiledModuleDescriptor{};
    d->functionCount = 4;
    d->functions = g_functions;
    d->variables = g_noVariables;
    d->builtins = g_noBuiltins;
    d->callStackHead = &g_CallStackHead;
}
