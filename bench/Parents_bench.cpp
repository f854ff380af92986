// A level frame full of enemies, with the game and its test objects (the parents' test module) in
// the headless rig (recording device, seeded). BM_LevelFrame: N test enemies walking on a long flat
// floor with the player standing, time per step with its frame render (target under 2 ms at 200).
// BM_LevelFrameCulled: N enemies under the culled parent, ten in view and the rest beyond it, which
// the level controller keeps asleep (target under 1 ms at 10,000). Each scene is checked once outside
// the timed loop: the enemies active and asleep.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GameBench.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;
using gamebench::Rig;

// The play room with the player standing at (88, 160) and one floor solid from x 0 to `width`,
// top at 192, under everything.
void Scene(gamerig::GameRig& rig, double width) {
    gamebench::FloorScene(rig, 24, 11, width);   // a 384 x 224 room, the view's width
}

int Asleep(int object) {
    int n = 0;
    if (g_RunRoom)
        for (CInstance* i = g_RunRoom->deactivatedInstances.first; i; i = i->next) n += i->object_index == object;
    return n;
}

void Check(gamerig::GameRig& rig, int object, size_t active, int asleep) {
    if (rig.Instances(object).size() != active || Asleep(object) != asleep || rig.Instances(R::obj_vorlo).size() != 1)
        Fail("the scene is not as built");
}

void BM_LevelFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 40.0 * n + 400);
    for (int k = 0; k < n; ++k) {
        CInstance* e = rig.Create(R::obj_test_enemy, 200 + 40.0 * k, 176);
        rig.Set(e, "hspeed", kit::Value(k % 2 ? 0.5 : -0.5));
    }
    rig.Step(30);
    Check(rig, R::obj_test_enemy, static_cast<size_t>(n), 0);
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(rig.Instances(R::obj_test_enemy).size());
    state.counters["instances"] = static_cast<double>(g_RunRoom ? g_RunRoom->activeInstances.count : 0);
}
BENCHMARK(BM_LevelFrame)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_LevelFrameCulled(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 20.0 * n + 1000);
    for (int k = 0; k < n; ++k) {
        // Ten in the view (x 100 .. 280), the rest from x 1000 on.
        const double x = k < 10 ? 100 + 20.0 * k : 1000 + 20.0 * k;
        CInstance* e = rig.Create(R::obj_test_deactenemy, x, 176);
        rig.Set(e, "hspeed", kit::Value(k % 2 ? 0.25 : -0.25));
    }
    // The level's start banner keeps everything asleep and then wakes every enemy for one frame
    // (all 10,000 meet each other then); the timed frames come after it, once the culling holds.
    rig.Step(30);
    for (int k = 0; k < 600 && !rig.Instances(R::obj_vorlostart).empty(); ++k) rig.Step();
    rig.Step(2);
    Check(rig, R::obj_test_deactenemy, 10, n - 10);
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(rig.Instances(R::obj_test_deactenemy).size());
    state.counters["asleep"] = Asleep(R::obj_test_deactenemy);
}
BENCHMARK(BM_LevelFrameCulled)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
