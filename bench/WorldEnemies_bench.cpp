// A level frame full of the dream-world enemies in the headless rig (recording device, seeded): N of
// them, the kinds mixed (plain, blue and big walkers, the walking shooters, the bomb walker, the
// beaked hopper), walking on one long floor, each moving its head platform every step, the view
// widened over the whole floor so that none of them sleeps. The player stands on a shelf above the
// shooters' line. BM_DreamWorldFrame/N; BM_PudroFrame/N is the same scene with pudros, the
// reference for the cost of one instance. Targets: N = 200 under 2 ms a step, and each dream-world
// enemy within 1.5 times a pudro. The scene is checked once outside the timed loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "GameBench.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;
using gamebench::Rig;

constexpr double kFirst = 200, kApart = 40;

// The level, the player on its shelf and the view over the floor `width` px long.
void Scene(gamerig::GameRig& rig, double width) {
    gamebench::FloorScene(rig, 24, 2, width);
    CInstance* shelf = rig.Create(R::obj_solid, 64, 64);
    rig.Set(shelf, "image_xscale", kit::Value(3));
    gamebench::WideView(rig, width);
}

size_t Count(gamerig::GameRig& rig, const std::vector<int>& objects) {
    size_t n = 0;
    for (int o : objects) n += rig.Instances(o).size();
    return n;
}

// N enemies of `objects` in turn, 40 px apart from x 200 on, walking both ways; stepped past their
// walk start. Checked: all of them there, walking, with their platforms on their boxes.
void Fill(gamerig::GameRig& rig, const std::vector<int>& objects, int n, bool platforms) {
    Scene(rig, kFirst + kApart * n + 200);
    std::vector<CInstance*> made;
    for (int k = 0; k < n; ++k) {
        const int object = objects[static_cast<size_t>(k) % objects.size()];
        const bool big = object == R::obj_hushloguybig || object == R::obj_hushloguybig_b;
        // The pudro's box is the cell from its corner, the others' the body around x.
        const double x = kFirst + kApart * k - (object == R::obj_pudro ? 8 : 0);
        CInstance* e = rig.Create(object, x, big ? 160 : 176);
        rig.Set(e, "hspeed", kit::Value(k % 2 ? 0.5 : -0.5));
        made.push_back(e);
    }
    rig.Step(30);
    if (Count(rig, objects) != static_cast<size_t>(n) || rig.Instances(R::obj_vorlo).size() != 1)
        Fail("the scene is not as built");
    for (CInstance* e : made) {
        if (rig.Get(e, "hspeed").Real() == 0) Fail("an enemy stands");
        if (!platforms) continue;
        const int top = rig.Get(e, "mytop").Int();
        const std::vector<CInstance*> tops = rig.Instances(R::obj_solidtop);
        bool on = false;
        for (CInstance* t : tops)
            on |= t->id == top && t->x == rig.Get(e, "bbox_left").Real();
        if (!on) Fail("a platform is not on its enemy");
    }
}

void Frame(benchmark::State& state, const std::vector<int>& objects, bool platforms) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Fill(rig, objects, n, platforms);
    for (auto _ : state) rig.Step();
    state.counters["active"] = static_cast<double>(Count(rig, objects));
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DreamWorldFrame(benchmark::State& state) {
    Frame(state,
          {R::obj_hushloguy, R::obj_hushloguy_b, R::obj_puffnik, R::obj_bombguy, R::obj_flitzo, R::obj_puffnik_b,
           R::obj_hushloguybig, R::obj_hushloguybig_b},
          true);
}
BENCHMARK(BM_DreamWorldFrame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_PudroFrame(benchmark::State& state) { Frame(state, {R::obj_pudro}, false); }
BENCHMARK(BM_PudroFrame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
