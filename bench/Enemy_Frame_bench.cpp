// A level frame full of the game's own ground enemies in the headless rig (recording device,
// seeded), the view widened over the whole floor so that none of them sleeps. BM_EnemyFrame/kind/N:
// kind 0 N pudros, kind 1 N walkers mixing pudros with green, red and hyper krennos, kind 2 N pipe
// plants in the floor going through their cycle. Targets: the krenno mix at N = 200 under 2 ms a
// step; 100 pipe plants cheaper than 100 pudros. Each scene is checked once outside the timed loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GameRig.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

gamerig::GameRig& Rig() {
    static std::unique_ptr<gamerig::GameRig> rig = [] {
        auto r = std::make_unique<gamerig::GameRig>(gamerig::Options{CompiledModule_Describe});
        if (!r->Start()) Fail("the game did not start");
        return r;
    }();
    return *rig;
}

// The play room with the player standing at (88, 160), one floor solid from x 0 to `width` (top at
// 192) and the view over all of it.
void Scene(gamerig::GameRig& rig, double width) {
    gamerig::LevelSection s;
    s.rows.assign(14, std::string(24, ' '));
    s.rows[11][5] = 'V';
    s.legend = {{'V', "OBJECTS=VORLO"}};
    if (!rig.StartLevel(gamerig::LevelText({s}))) Fail("the level did not start");
    CInstance* floor = rig.Create(R::obj_solid, 0, 192);
    rig.Set(floor, "image_xscale", kit::Value(width / 16));
    rig.Set(floor, "image_yscale", kit::Value(2));
    if (g_RunRoom) g_RunRoom->width = static_cast<int>(width);
    rig.Set(nullptr, "view_object", kit::Value(-1), 0);
    rig.Set(nullptr, "view_xview", kit::Value(0), 0);
    rig.Set(nullptr, "view_wview", kit::Value(width), 0);
}

size_t Active(gamerig::GameRig& rig, const std::vector<int>& objects) {
    size_t n = 0;
    for (int o : objects) n += rig.Instances(o).size();
    return n;
}

void BM_EnemyFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    Scene(rig, 40.0 * n + 400);
    const std::vector<int> walkers = {R::obj_pudro, R::obj_krenno, R::obj_krenno_red, R::obj_krenno_hyper};
    std::vector<int> objects;
    for (int k = 0; k < n; ++k) {
        const double x = 200 + 40.0 * k;
        if (kind == 2) {
            rig.Create(R::obj_morvashplant, x, 192);
            continue;
        }
        const int object = kind == 0 ? R::obj_pudro : walkers[k % walkers.size()];
        // The pudro's box is the cell from its corner, the krennos' the cell around their x.
        CInstance* e = rig.Create(object, object == R::obj_pudro ? x - 8 : x, 176);
        if (object != R::obj_krenno_hyper) rig.Set(e, "hspeed", kit::Value(k % 2 ? 0.5 : -0.5));
    }
    if (kind == 2) objects = {R::obj_morvashplant};
    else if (kind == 0) objects = {R::obj_pudro};
    else objects = walkers;
    rig.Step(30);
    if (Active(rig, objects) != static_cast<size_t>(n) || rig.Instances(R::obj_vorlo).size() != 1)
        Fail("the scene is not as built");
    for (auto _ : state) rig.Step();
    state.counters["active"] = static_cast<double>(Active(rig, objects));
}
BENCHMARK(BM_EnemyFrame)
    ->Args({0, 200})
    ->Args({1, 200})
    ->Args({0, 100})
    ->Args({2, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace
