// A level frame full of the dream-world enemies in the headless rig (recording device, seeded): N of
// them, the kinds mixed (plain, blue and big walkers, the walking shooters, the bomb walker, the
// beaked hopper), walking on one long floor, each moving its head platform every step, the view
// widened over the whole floor so that none of them sleeps. The player stands on a shelf above the
// shooters' line. BM_DreamWorldFrame/N; BM_PudroFrame/N is the same scene with pudros, the
// reference for the cost of one instance. Targets: N = 200 under 2 ms a step, and each dream-world
// enemy within 1.5 times a pudro. The scene is checked once outside the timed loop.
//
// BM_CactusColumn/H: one desert cactus column H segments high standing in a tall room, only its top
// in view, so every frame the level controller puts the segments below the view to sleep and the
// top's chain wakes them again. Target: at most 1 ms at H = 128, growing linearly with H.
// BM_Ghosts/N: N small and big ghosts chasing the player's back across a wide view. Target: N = 200
// under 2 ms a step, each ghost within 1.5 times a pudro (BM_PudroFrame).
// BM_FireSnakes/N: N fire snakes (five instances each: the head and its four tail flames) hopping on
// the floor; BM_Fumbrels/N: N fire-spitting flowers of the three kinds in turn, volleying (their
// fires in the air). Targets: N = 200 under 2 ms a step, each instance within 1.5 times a pudro.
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

// ---- Cactus column ----

constexpr double kColumnX = 200;

void BM_CactusColumn(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int h = static_cast<int>(state.range(0));
    gamebench::FloorScene(rig, 24, 2, 384);
    // The room grown downward to hold the column; its floor at the bottom.
    const double floorTop = 16.0 * (h + 20);
    if (g_RunRoom) g_RunRoom->height = static_cast<int>(floorTop + 32);
    CInstance* floor = rig.Create(R::obj_solid, 0, floorTop);
    rig.Set(floor, "image_xscale", kit::Value(24));
    std::vector<CInstance*> column;
    for (int k = 0; k < h; ++k) column.push_back(rig.Create(R::obj_stakko, kColumnX, floorTop - 16 * (k + 1)));
    const double top = floorTop - 16 * h;
    rig.Set(nullptr, "view_object", kit::Value(-1), 0);
    rig.Set(nullptr, "view_xview", kit::Value(0), 0);
    rig.Set(nullptr, "view_yview", kit::Value(top - 200), 0);
    rig.Step(30);
    // Checked: every segment linked to the one below, only the top ones awake, the bottom walking.
    for (int k = 1; k < h; ++k)
        if (rig.Get(column[static_cast<size_t>(k)], "mebelow").Int() != column[static_cast<size_t>(k) - 1]->id)
            Fail("a segment is not linked");
    if (h > 4 && rig.Instances(R::obj_stakko).size() >= static_cast<size_t>(h)) Fail("nothing sleeps");
    const double x = column[0]->x;
    rig.Step();
    if (column[0]->x == x || column[static_cast<size_t>(h) - 1]->y != column[0]->y - 16 * (h - 1)) Fail("the column stands");
    for (auto _ : state) rig.Step();
    state.counters["segments"] = h;
}
BENCHMARK(BM_CactusColumn)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(300);

// ---- Ghosts ----

// N ghosts (every tenth a big one) to the right of the player, who faces left: all of them chase.
void BM_Ghosts(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const double first = 700, apart = 10;
    const double width = first + apart * n + 200;
    Scene(rig, width);
    std::vector<CInstance*> ghosts;
    for (int k = 0; k < n; ++k) {
        const bool big = k % 10 == 9;
        CInstance* g = rig.Create(big ? R::obj_bigsprook : R::obj_sprook, first + apart * k, big ? 20 : 20 + (k % 8) * 16);
        rig.Set(g, "ready", kit::Value(1));
        rig.Set(g, "alarm", kit::Value(-1), 0);
        ghosts.push_back(g);
    }
    CInstance* player = rig.Instances(R::obj_vorlo)[0];
    rig.Set(player, "disablecontrols", kit::Value(1));
    rig.Set(player, "direct", kit::Value(-1));
    rig.Step(5);
    for (CInstance* g : ghosts)
        if (rig.Get(g, "image_index").Real() != 1 || rig.Get(g, "speed").Real() != 1) Fail("a ghost does not chase");
    for (auto _ : state) rig.Step();
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Ghosts)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// ---- Fire snakes and fire-spitting flowers ----

// N of `objects` in turn on the floor, 40 px apart from x 200 on, stepped `settle` steps.
std::vector<CInstance*> Row(gamerig::GameRig& rig, const std::vector<int>& objects, int n, int settle) {
    Scene(rig, kFirst + kApart * n + 200);
    std::vector<CInstance*> made;
    for (int k = 0; k < n; ++k)
        made.push_back(rig.Create(objects[static_cast<size_t>(k) % objects.size()], kFirst + kApart * k, 176));
    rig.Step(settle);
    return made;
}

// Checked: every head with its four flames, and some of them in the air at the 10th step of a hop.
void BM_FireSnakes(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Row(rig, {R::obj_firesnake}, n, 110);
    if (Count(rig, {R::obj_firesnake}) != static_cast<size_t>(n) ||
        Count(rig, {R::obj_firesnake_part}) != static_cast<size_t>(4 * n))
        Fail("a snake is not whole");
    size_t air = 0;
    for (CInstance* s : rig.Instances(R::obj_firesnake)) air += s->y < 176;
    if (air != static_cast<size_t>(n)) Fail("the snakes are not hopping");
    for (auto _ : state) rig.Step();
    state.counters["active"] = static_cast<double>(Count(rig, {R::obj_firesnake, R::obj_firesnake_part}));
    state.counters["per_instance"] = benchmark::Counter(static_cast<double>(5 * n),
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FireSnakes)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// Checked: every flower there and fires in the air from their volleys.
void BM_Fumbrels(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> kinds = {R::obj_fumbrel_red, R::obj_fumbrel_green, R::obj_fumbrel_blue};
    Row(rig, kinds, n, 100);
    if (Count(rig, kinds) != static_cast<size_t>(n)) Fail("the flowers are not as built");
    if (rig.Instances(R::obj_fumbrelfire).empty()) Fail("no fire in the air");
    for (auto _ : state) rig.Step();
    state.counters["active"] = static_cast<double>(Count(rig, kinds));
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Fumbrels)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
