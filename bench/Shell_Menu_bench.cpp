// The main menu with n level files (a temporary game folder, recording device): one keystroke's
// rebuild of the rows (user event 8 with an empty field: n rows destroyed with their 2n buttons,
// n rows and 2n buttons made), target under 16 ms at n = 1,000; and the menu's start (folder
// scan, list, rows), target under 50 ms at n = 1,000. Each is checked once outside the timed loop
// (n rows, 2n + 2 buttons).
#include <benchmark/benchmark.h>

#include <string>

#include "GameRig.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr const char* kLevel = "{\"MAIN\":{\"WIDTH\":192,\"HEIGHT\":27}}";

bool OpenMenu(gamerig::GameRig& rig, int levels) {
    for (int i = 0; i < levels; ++i) rig.PutLevelFile("level" + std::to_string(i), kLevel);
    if (!rig.Start()) return false;
    rig.GoTo(R::rm_mainmenu);
    rig.Step(30);   // past the freeze: the rows are active
    return true;
}

bool Built(const gamerig::GameRig& rig, int levels) {
    return static_cast<int>(rig.Instances(R::obj_mainmenu_level).size()) == levels &&
           static_cast<int>(rig.Instances(R::obj_button_fixed).size()) == 2 * levels + 2;
}

gamerig::Options Controller() {
    gamerig::Options o{CompiledModule_Describe};
    o.controller = true;
    return o;
}

void BM_MenuRebuild(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    gamerig::GameRig rig(Controller());
    if (!OpenMenu(rig, n)) return state.SkipWithError("the game did not start");
    CInstance* menu = rig.Instances(R::obj_mainmenu)[0];
    kit::EventUser(menu, menu, 8);
    rig.Step();
    if (!Built(rig, n)) return state.SkipWithError("rows or buttons missing after a rebuild");
    for (auto _ : state) {
        kit::EventUser(menu, menu, 8);
        // The destroyed rows and buttons leave the room at the end of the step.
        state.PauseTiming();
        rig.Step();
        state.ResumeTiming();
    }
    state.counters["instances"] = static_cast<double>(3 * n);
}

void BM_MenuCreate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    gamerig::GameRig rig(Controller());
    if (!OpenMenu(rig, n)) return state.SkipWithError("the game did not start");
    for (auto _ : state) {
        state.PauseTiming();
        rig.GoTo(R::rm_gameover);
        state.ResumeTiming();
        rig.GoTo(R::rm_mainmenu);
    }
    rig.Step(30);
    if (!Built(rig, n)) state.SkipWithError("rows or buttons missing after the menu's start");
}

BENCHMARK(BM_MenuRebuild)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuCreate)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
