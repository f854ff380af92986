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
// BM_NetCrawlers/N: N net climbers, red and hyper kinds and net sparks crawling over one large net,
// turning at its edges. BM_LittleSparks/N: N little sparks each running around its own block.
// Targets: N = 200 under 2 ms a step, each within 1.5 times a pudro (BM_PudroFrame).
// BM_SprookSnakes/N: N ghost snakes bouncing in a walled arena, each with its trail; BM_Murvos/N: N
// murvos bobbing and drifting. Targets: N = 200 under 2 ms a step, each within 1.5 times a pudro.
// BM_RingSection/N: the level controller building a section with N ghost rings (10 N ring ghosts
// made at room start). Target: the time per ring at N = 100 within 1.5 times that at N = 10.
// BM_FishFrame/N: N sleeping fish all awake, chasing the player in a crowd around it. BM_BubbleFrame/N:
// N lava bubbles cycling over one long pool far right of the view (they are never put to sleep).
// Targets for both: N = 200 under 2 ms a step, each within 1.5 times a pudro. BM_BallRiderSoak: one
// ball rider over a section closed by walls for 36,000 steps, a ball thrown every 150 steps and
// none ever removed; the counters give the balls at the end and the last frame's time.
// BM_FireSnakes/N: N fire snakes (five instances each: the head and its four tail flames) hopping on
// the floor; BM_Fumbrels/N: N fire-spitting flowers of the three kinds in turn, volleying (their
// fires in the air). Targets: N = 200 under 2 ms a step, each instance within 1.5 times a pudro;
// the snakes' longest step at N = 400 within 2.5 times that at 200.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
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
    gamebench::Steps(state, rig);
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
    gamebench::Steps(state, rig);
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
    gamebench::Steps(state, rig);
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Ghosts)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// ---- Net crawlers and sparks ----

// N crawlers of the four kinds, 40 px apart over a net 8 cells high above the floor, each started
// as the level controller's Room Start pass starts it. Checked: all there and moving.
void BM_NetCrawlers(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const double width = kFirst + kApart * n + 200;
    Scene(rig, width);
    CInstance* net = rig.Create(R::obj_climb_net, 0, 32);
    rig.Set(net, "image_xscale", kit::Value(width / 16));
    rig.Set(net, "image_yscale", kit::Value(8));
    const int kinds[] = {R::obj_netkrenno, R::obj_netkrenno_red, R::obj_netspark, R::obj_netkrenno_hyper};
    std::vector<CInstance*> made;
    for (int k = 0; k < n; ++k) {
        CInstance* c = rig.Create(kinds[k % 4], kFirst + kApart * k, 48 + 16 * (k % 5));
        kit::EventPerform(c, c, 7, 4);
        made.push_back(c);
    }
    rig.Step(30);
    if (Count(rig, {kinds[0], kinds[1], kinds[2], kinds[3]}) != static_cast<size_t>(n)) Fail("the scene is not as built");
    for (CInstance* c : made)
        if (rig.Get(c, "speed").Real() == 0 && rig.Get(c, "turnaround").Real() == 0) Fail("a crawler stands");
    gamebench::Steps(state, rig);
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NetCrawlers)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// N little sparks, each on top of its own 2 × 2-cell block, 80 px apart. Checked: all there, and
// the first one's lap turns where the recorded run turns, relative to its block.
void BM_LittleSparks(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const double apart = 80, by = 80;
    const double width = kFirst + apart * n + 200;
    Scene(rig, width);
    std::vector<CInstance*> sparks;
    for (int k = 0; k < n; ++k) {
        const double bx = kFirst + apart * k;
        CInstance* block = rig.Create(R::obj_solid, bx, by);
        rig.Set(block, "image_xscale", kit::Value(2));
        rig.Set(block, "image_yscale", kit::Value(2));
        sparks.push_back(rig.Create(R::obj_littlespark, bx + 8, by - 16));
    }
    // Right, down the far face, left underneath, up the near face, right again: its box 3 px into
    // the block once past the first corner.
    const double lap[][3] = {{kFirst + 27, by - 14, 270}, {kFirst + 27, by + 27, 180}, {kFirst - 11, by + 27, 90},
                             {kFirst - 11, by - 11, 0},   {kFirst + 27, by - 11, 270}};
    CInstance* first = sparks[0];
    size_t turn = 0;
    for (int k = 0; k < 300 && turn < 5; ++k) {
        const double x = first->x, y = first->y, dir = rig.Get(first, "direction").Real();
        rig.Step();
        const double now = rig.Get(first, "direction").Real();
        if (now == dir) continue;
        if (x != lap[turn][0] || y != lap[turn][1] || now != lap[turn][2]) Fail("the spark's lap is not the recorded one");
        ++turn;
    }
    if (turn < 5 || Count(rig, {R::obj_littlespark}) != static_cast<size_t>(n)) Fail("the scene is not as built");
    gamebench::Steps(state, rig);
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LittleSparks)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// ---- Ghost snakes, murvos and rings ----

// N snakes in an arena right of the player, walled at x 192 and x `width` - 16, under a ceiling
// along y 0 to 15 and over the floor at 192, each flying one of the four diagonals. Checked: all of
// them there, inside the arena, still at 1 px a step each way, each with a trail four pieces long.
void BM_SprookSnakes(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const double left = 192, width = 16 * 60;
    Scene(rig, width);
    for (const double x : {left, width - 16}) rig.Set(rig.Create(R::obj_solid, x, 0), "image_yscale", kit::Value(12));
    rig.Set(rig.Create(R::obj_solid, left, 0), "image_xscale", kit::Value((width - left) / 16));
    for (int k = 0; k < n; ++k) {
        CInstance* s = rig.Create(R::obj_sprooksnake, left + 28 + (k * 37) % 700, 100 + (k * 13) % 60);
        rig.Set(s, "hspeed", kit::Value(k % 2 ? 1 : -1));
        rig.Set(s, "vspeed", kit::Value(k % 4 < 2 ? 1 : -1));
    }
    rig.Step(60);
    const std::vector<CInstance*> snakes = rig.Instances(R::obj_sprooksnake);
    if (snakes.size() != static_cast<size_t>(n)) Fail("a snake is gone");
    for (CInstance* s : snakes) {
        if (s->x < left + 16 || s->x > width - 32 || s->y < 16 || s->y > 176) Fail("a snake left the arena");
        if (std::fabs(rig.Get(s, "hspeed").Real()) != 1 || std::fabs(rig.Get(s, "vspeed").Real()) != 1) Fail("a snake changed speed");
    }
    if (rig.Instances(R::obj_sprooksnake_trail).size() != static_cast<size_t>(4 * n)) Fail("the trails are not four pieces long");
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_sprooksnake).size() != static_cast<size_t>(n)) Fail("a snake went during the run");
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SprookSnakes)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// N murvos 10 px apart on two rows right of the player, drifting toward it (never reaching it in
// the run). Checked: all of them there, drifting.
void BM_Murvos(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const double first = 400, apart = 10;
    Scene(rig, first + apart * n + 400);
    for (int k = 0; k < n; ++k) rig.Create(R::obj_murvo, first + apart * k, k % 2 ? 40 : 100);
    rig.Step(30);
    const std::vector<CInstance*> murvos = rig.Instances(R::obj_murvo);
    if (murvos.size() != static_cast<size_t>(n)) Fail("a murvo is gone");
    for (CInstance* m : murvos)
        if (rig.Get(m, "hspeed").Real() != -0.5) Fail("a murvo does not drift toward the player");
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_murvo).size() != static_cast<size_t>(n)) Fail("a murvo went during the run");
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Murvos)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// A section of N rings, one every other cell along rows 2 to 10 of a 256-cell section. Checked once:
// no ring left and ten ghosts for each.
std::string RingSection(int rings) {
    gamerig::LevelSection s;
    s.rows.assign(14, std::string(256, ' '));
    s.rows[12].assign(256, '#');
    s.rows[10][5] = 'V';  // two cells tall, standing on the ground
    for (int k = 0; k < rings; ++k) s.rows[2 + 2 * (k / 120) % 10][4 + 2 * (k % 120)] = 'o';
    s.legend = {{'#', "TILES=8,1"}, {'V', "OBJECTS=VORLO"}, {'o', "OBJECTS=SPROOK CIRCLE"}};
    return gamerig::LevelText({s});
}

void BM_RingSection(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int rings = static_cast<int>(state.range(0));
    const std::string text = RingSection(rings);
    rig.StartLevel(text);
    if (!rig.Instances(R::obj_sprookcircle).empty() ||
        rig.Instances(R::obj_sprookcircle_sprook).size() != static_cast<size_t>(10 * rings))
        Fail("the rings were not built as asked");
    gamebench::TimeSectionBuilds(state, rig, text);
    state.counters["per_ring"] =
        benchmark::Counter(static_cast<double>(rings), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RingSection)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Swimmers and lava bubbles ----

void PerInstance(benchmark::State& state, int n) {
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// N fish woken around the player on its shelf, in rows of 25, 6 px apart, just under the shelf (the
// player stands near the room's top: fish above it would start outside the room), all within the
// 80 px a fish sees upwards.
void BM_FishFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 1200);
    CInstance* player = rig.Instances(R::obj_vorlo)[0];
    rig.Set(player, "disablecontrols", kit::Value(1));
    const double px = player->x, py = player->y;
    std::vector<CInstance*> fish;
    for (int k = 0; k < n; ++k)
        fish.push_back(rig.Create(R::obj_ripglornfish, px - 72 + 6 * (k % 25), py + 48 + 8 * (k / 25)));
    rig.Step(20);
    if (rig.Instances(R::obj_ripglornfish).size() != static_cast<size_t>(n)) Fail("the fish are not all there");
    for (CInstance* f : fish)
        if (rig.Get(f, "chase").Real() != 1) Fail("a fish sleeps");
    gamebench::Steps(state, rig);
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
    gamebench::Steps(state, rig);
    PerInstance(state, n);
}
BENCHMARK(BM_BubbleFrame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// The growth a level author can cause: the balls of a ball rider are never removed while the
// player stays in its zone. The soak runs outside the timed loop; the one timed step is the last.
void BM_BallRiderSoak(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int steps = 36000;
    Scene(rig, 384);
    for (double x : {-16.0, 384.0}) gamebench::Solid(rig, x, 0, 1, 14);
    CInstance* player = rig.Instances(R::obj_vorlo)[0];
    rig.Set(player, "disablecontrols", kit::Value(1));
    // The player shut in a box on the floor (walls either side, a roof over it): in the rider's zone,
    // so it keeps throwing, and out of reach of the rider and its balls, so the level goes on.
    rig.Set(player, "y", kit::Value(160));
    gamebench::Solid(rig, 64, 144, 1, 3);
    gamebench::Solid(rig, 112, 144, 1, 3);
    gamebench::Solid(rig, 80, 144, 2, 1);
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
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(Count(rig, {R::obj_firesnake, R::obj_firesnake_part}));
    state.counters["per_instance"] = benchmark::Counter(static_cast<double>(5 * n),
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FireSnakes)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(300);

// Checked: every flower there and fires in the air from their volleys.
void BM_Fumbrels(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> kinds = {R::obj_fumbrel_red, R::obj_fumbrel_green, R::obj_fumbrel_blue};
    Row(rig, kinds, n, 100);
    if (Count(rig, kinds) != static_cast<size_t>(n)) Fail("the flowers are not as built");
    if (rig.Instances(R::obj_fumbrelfire).empty()) Fail("no fire in the air");
    gamebench::Steps(state, rig);
    state.counters["active"] = static_cast<double>(Count(rig, kinds));
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Fumbrels)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
