// The step's input phase: the latch and the keyboard, joystick and mouse dispatch over H instances
// whose object handles a held key, the keyboard any-key event, the no-press and no-release events
// and the global held left button.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "IO/IO_Events.h"
#include "IO/IO_Main.h"
#include "IO/IO_Window.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Runner/Runner_Globals.h"

namespace {

int64_t g_events = 0;

void Count(CInstance*, CInstance*) { ++g_events; }

void InputPhase() {
    IO_StartStep();
    IO_DispatchKeyboardEvents();
    Joystick_DispatchEvents();
    IO_DispatchMouseEvents();
}

void BM_InputPhase(benchmark::State& state) {
    const int h = static_cast<int>(state.range(0));
    RunWide_Init();
    IO_Init();
    Object_Init();
    auto* object = new CObject(0);
    for (auto [type, number] : {std::pair{5, 65}, {5, 1}, {9, 0}, {10, 0}, {6, 50}})
        Object_SetEvent(object, type, number, Count);
    Object_Insert(object);
    Object_RebuildEventLists();
    std::vector<std::unique_ptr<CInstance>> instances;
    for (int i = 0; i < h; ++i) instances.emplace_back(new CInstance(0, 0, i + 1, 0, true));
    IO_StartStep();
    IO_OnKeyDown(65, 0, false);
    IO_OnMouseDown(1, 0, 0);

    // The reference: five events per instance and step once the key and button are held.
    InputPhase();
    g_events = 0;
    InputPhase();
    if (g_events != 5 * static_cast<int64_t>(h)) state.SkipWithError("the event log differs from the reference");

    g_events = 0;
    for (auto _ : state) InputPhase();
    state.counters["events"] = benchmark::Counter(static_cast<double>(g_events), benchmark::Counter::kAvgIterations);

    instances.clear();
    Object_Init();
    IO_End();
    RunWide_Release();
}
BENCHMARK(BM_InputPhase)->Arg(0)->Arg(100)->Arg(1000);

}  // namespace
