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
//
// BM_FishFrame/N: N sleeping fish all awake, chasing the player in a crowd around it. BM_BubbleFrame/N:
// N lava bubbles cycling over one long pool far right of the view (they are never put to sleep).
// Targets for both: N = 200 under 2 ms a step, each within 1.5 times a pudro. BM_BallRiderSoak: one
// ball rider over a section closed by walls for 36,000 steps, a ball thrown every 150 steps and
// none ever removed; the counters give the balls at the end and the last frame's time.
#include <benchmark/benchmark.h>

#include <chrono>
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

// ---- Swimmers and lava bubbles ----

void PerInstance(benchmark::State& state, int n) {
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// N fish woken around the player on its shelf, in rows of 20, 8 px apart.
void BM_FishFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 1200);
    CInstance* player = rig.Instances(R::obj_vorlo)[0];
    rig.Set(player, "disablecontrols", kit::Value(1));
    const double px = player->x, py = player->y;
    std::vector<CInstance*> fish;
    for (int k = 0; k < n; ++k)
        fish.push_back(rig.Create(R::obj_ripglornfish, px - 76 + 8 * (k % 20), py - 60 + 8 * (k / 20)));
    rig.Step(20);
    if (rig.Instances(R::obj_ripglornfish).size() != static_cast<size_t>(n)) Fail("the fish are not all there");
    for (CInstance* f : fish)
        if (rig.Get(f, "chase").Real() != 1) Fail("a fish sleeps");
    for (auto _ : state) rig.Step();
    PerInstance(state, n);
}
BENCHMARK(BM_FishFrame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// N bubbles three cells above a pool of lava cells, 40 px apart, from x 2000 on; the view stays at
// the left.
void BM_BubbleFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const double first = 2000, width = first + kApart * n + 200;
    gamebench::FloorScene(rig, 24, 2, width);
    if (g_RunRoom) g_RunRoom->width = static_cast<int>(width);
    for (double x = first - 40; x < first + kApart * n; x += 16) rig.Create(R::obj_lava, x, 176);
    std::vector<CInstance*> bubbles;
    for (int k = 0; k < n; ++k) bubbles.push_back(rig.Create(R::obj_magmo, first + kApart * k, 128));
    rig.Step(120);
    if (rig.Instances(R::obj_magmo).size() != static_cast<size_t>(n)) Fail("the bubbles are not all there");
    if (rig.Get(nullptr, "view_xview", 0).Real() + rig.Get(nullptr, "view_wview", 0).Real() >= first)
        Fail("the pool is in view");
    for (CInstance* b : bubbles)
        if (rig.Get(b, "ready").Real() != 1 && b->y > 128) Fail("a bubble fell past the lava");
    for (auto _ : state) rig.Step();
    PerInstance(state, n);
}
BENCHMARK(BM_BubbleFrame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// The growth a level author can cause: the balls of a ball rider are never removed while the
// player stays in its zone. The soak runs outside the timed loop; the one timed step is the last.
void BM_BallRiderSoak(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int steps = 36000;
    Scene(rig, 384);
    for (double x : {-16.0, 384.0}) {
        CInstance* wall = rig.Create(R::obj_solid, x, 0);
        rig.Set(wall, "image_yscale", kit::Value(14));
    }
    CInstance* player = rig.Instances(R::obj_vorlo)[0];
    rig.Set(player, "disablecontrols", kit::Value(1));
    rig.Create(R::obj_nimbal_ball, 200, 16);
    rig.Step(steps - 1);
    const size_t balls = rig.Instances(R::obj_nimbal_egg).size();
    if (rig.Instances(R::obj_nimbal_ball).size() != 1 || balls < static_cast<size_t>(steps / 150 - 2))
        Fail("the rider did not throw a ball every 150 steps");
    double last = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rig.Step();
        last = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["balls"] = static_cast<double>(rig.Instances(R::obj_nimbal_egg).size());
    state.counters["last_frame_ms"] = last;
}
BENCHMARK(BM_BallRiderSoak)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
