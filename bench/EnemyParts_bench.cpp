// Shells in a level frame, with the game in the headless rig (recording device). Shells are never
// culled, so a sliding shell far outside the view costs every step: BM_SlidingShells/N, N shells
// sliding far right of the view in a long section, against BM_Walkers/N, N walkers inside the
// culling band (N = 0 is the bare frame both subtract). Target: a sliding shell costs no more than
// 1.5 times a walker per step, and the cost grows linearly with N (compare the per-enemy counters).
// BM_ShellThroughWalkers: one shell knocking out 100 walkers. BM_Shots/N: N enemy shots (half
// bullets, half cannonballs) in view, held still so they live through the run, with 50 five-ball fire
// bars circling all along a long section (never culled); N = 0 is the fire bars alone. Target: under
// 1 ms of logic a frame at N = 100, a shot within 1.5 walkers (the per-enemy counters, each less
// its N = 0). BM_WheelWithWalkers/N: N platform wheels (eight instances each: four platforms that
// every walker tests as moving terrain, four riders spitting fire) over 100 walkers, all in view;
// N = 0 is the walkers alone. Target: the four wheels add under 1.5 ms of logic a frame. Each scene
// is checked once outside the timed loop: what is alive, and one shell's x, one ball's or one
// platform's position against its replay. BM_RingGhosts/N: N ghost rings (ten ghosts each, never
// culled) along a long section with the player at one end; BM_BallEggs/N: N ball eggs bouncing
// between two walls (they never hatch and never end). Target: under 1 ms of logic a frame for 20
// rings and for 300 eggs, a ghost or an egg within 1.5 walkers (the per-enemy counters, each less
// its N = 0); each checked once: the inventory, and one ghost's place against the replay.
// platform's position against its replay. BM_ThrowerWeapons/N and BM_FrozenBlocks/N: the throwers'
// weapons in flight and resting frozen blocks (targets at each). BM_Storm/N, BM_FireTails/N and
// BM_LeapingFish/N: lightning bolts with their spreading flames, fire biter tails behind leaders on
// circles, and leaping fish (targets at each).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CellMap.h"
#include "GameBench.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;
using gamebench::Rig;

// A section `cells` wide with the player standing near its left end and one floor solid, top at
// 192, under everything.
void Scene(gamerig::GameRig& rig, int cells) {
    gamebench::FloorScene(rig, cells, 10, 16.0 * cells);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", kit::Value(1));
    rig.Step(2);
}

CInstance* Slider(gamerig::GameRig& rig, double x, double hspeed) {
    CInstance* s = rig.Create(R::obj_shell, x, 176);
    rig.Set(s, "hspeed", kit::Value(hspeed));
    kit::EventUser(s, s, 15);
    return s;
}

// N walkers between two walls inside the culling band, so all of them stay awake.
void Walkers(gamerig::GameRig& rig, int n) {
    for (const double x : {104.0, 336.0}) rig.Set(rig.Create(R::obj_solid, x, 160), "image_yscale", kit::Value(2));
    for (int k = 0; k < n; ++k) {
        CInstance* e = rig.Create(R::obj_pudro, 120 + 2.0 * k, 176);
        rig.Set(e, "hspeed", kit::Value(k % 2 ? 0.5 : -0.5));
    }
}

void PerEnemy(benchmark::State& state, int n) {
    state.counters["per_enemy"] =
        benchmark::Counter(n > 0 ? static_cast<double>(n) : 1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Walkers(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 60);
    Walkers(rig, n);
    rig.Step(30);
    if (rig.Instances(R::obj_pudro).size() != static_cast<size_t>(n)) Fail("the walkers are not all awake");
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_pudro).size() != static_cast<size_t>(n)) Fail("a walker fell asleep");
    PerEnemy(state, n);
}
BENCHMARK(BM_Walkers)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_SlidingShells(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 1200);
    std::vector<CInstance*> shells;
    for (int k = 0; k < n; ++k) shells.push_back(Slider(rig, 2000 + 64.0 * k, 3));
    const float x0 = shells.empty() ? 0 : shells[0]->x;
    rig.Step(30);
    if (rig.Instances(R::obj_shell).size() != static_cast<size_t>(n)) Fail("a shell is gone");
    if (n > 0 && shells[0]->x != x0 + 3 * 30) Fail("the first shell is not where its replay is");
    gamebench::Steps(state, rig);
    PerEnemy(state, n);
}
BENCHMARK(BM_SlidingShells)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ShellThroughWalkers(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    Scene(rig, 60);
    Walkers(rig, 100);
    rig.Step(2);
    CInstance* shell = Slider(rig, 122, 3);
    gamebench::Steps(state, rig);
    if (rig.Get(shell, "hitpoint").Real() < 1) Fail("the shell knocked out nobody");
    state.counters["knocked_out"] = rig.Get(shell, "hitpoint").Real();
}
BENCHMARK(BM_ShellThroughWalkers)->Unit(benchmark::kMillisecond)->Iterations(300);

// Fire bars every 64 px along the section, five balls each made as the bar makes them; the first
// ball of the first bar.
CInstance* FireBars(gamerig::GameRig& rig, int bars) {
    CInstance* first = nullptr;
    for (int b = 0; b < bars; ++b)
        for (int k = 1; k <= 5; ++k) {
            CInstance* ball = rig.Create(R::obj_firebarball, 96 + 64.0 * b, 96 - 8.0 * k);
            rig.Set(ball, "hspeed", kit::Value(0.25 * k));
            rig.Set(ball, "ready", kit::Value(1));
            if (!first) first = ball;
        }
    return first;
}

void BM_Shots(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 400);
    CInstance* ball = FireBars(rig, 50);
    gamerig::Float32Motion replay;
    replay.x = ball->x;
    replay.y = ball->y;
    replay.SetH(0.25);
    // In view, above the player's head, standing: a bullet or a cannonball still runs its whole Step.
    for (int k = 0; k < n; ++k) {
        CInstance* shot = rig.Create(k % 2 ? R::obj_cannonball : R::obj_bullet, 120 + 2.0 * k, 40 + (k % 4) * 16);
        rig.Set(shot, "hspeed", kit::Value(0));
        rig.Set(shot, "vspeed", kit::Value(0));
    }
    const int steps = 30;
    for (int s = 0; s < steps; ++s) {
        replay.SetDirection(replay.direction - 1.7925);
        replay.Move();
    }
    rig.Step(steps);
    if (rig.Instances(R::obj_firebarball).size() != 250) Fail("a fire bar ball is gone");
    if (rig.Instances(R::obj_bullet).size() + rig.Instances(R::obj_cannonball).size() != static_cast<size_t>(n))
        Fail("a shot is gone");
    if (std::fabs(ball->x - replay.x) > 1e-3 || std::fabs(ball->y - replay.y) > 1e-3) Fail("the first ball is not where its replay is");
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_bullet).size() + rig.Instances(R::obj_cannonball).size() != static_cast<size_t>(n))
        Fail("a shot went during the run");
    PerEnemy(state, n);
}
BENCHMARK(BM_Shots)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_WheelWithWalkers(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 60);
    // The riders' fire would wear the player down over the run.
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "invincible", kit::Value(100000));
    Walkers(rig, 100);
    for (int k = 0; k < n; ++k) rig.Create(R::obj_malgrix, 130 + 60.0 * k, 80);
    std::vector<CInstance*> platforms = rig.Instances(R::obj_malgrix_platform);
    if (platforms.size() != static_cast<size_t>(4 * n) || rig.Instances(R::obj_malgrix_enemy).size() != platforms.size())
        Fail("a wheel is not whole");
    CInstance* platform = platforms.empty() ? nullptr : platforms[0];
    gamerig::Float32Motion replay;
    if (platform) {
        replay.x = platform->x;
        replay.y = platform->y;
        replay.SetSpeed(0.75);
        replay.SetDirection(rig.Get(platform, "direction").Real());
    }
    const int steps = 30;
    for (int s = 0; s < steps; ++s) {
        replay.SetDirection(replay.direction - 0.89625);
        replay.Step();
    }
    rig.Step(steps);
    if (rig.Instances(R::obj_pudro).size() != 100) Fail("the walkers are not all awake");
    if (rig.Instances(R::obj_malgrix_enemy).size() != static_cast<size_t>(4 * n)) Fail("a rider fell");
    if (platform && (std::fabs(platform->x - replay.x) > 1e-3 || std::fabs(platform->y - replay.y) > 1e-3))
        Fail("the first platform is not where its replay is");
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_pudro).size() != 100) Fail("a walker fell asleep");
    state.counters["wheels"] = n;
}
BENCHMARK(BM_WheelWithWalkers)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(300);

// Ghost rings every 256 px along a long section, far from the player at its left end; ring ghosts
// are never culled, so all 10 × N circle every step. The first ghost of the first ring.
CInstance* Rings(gamerig::GameRig& rig, int rings) {
    constexpr double kTrig[] = {0, 0.523598775598299, 1.0471975511966, 1.5707963267949, 2.0943951023932,
                                2.61799387799149, 3.14159265358979, 3.66519142918809, 4.18879020478639,
                                4.71238898038469};
    CInstance* first = nullptr;
    for (int r = 0; r < rings; ++r)
        for (const double t : kTrig) {
            CInstance* g = rig.Create(R::obj_sprookcircle_sprook, 800 + 256.0 * r, 96);
            rig.Set(g, "trig", kit::Value(t));
            rig.Set(g, "ready", kit::Value(1));
            if (!first) first = g;
        }
    return first;
}

void BM_RingGhosts(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int rings = static_cast<int>(state.range(0));
    Scene(rig, 400);
    CInstance* ghost = Rings(rig, rings);
    const int steps = 30;
    rig.Step(steps);
    if (rig.Instances(R::obj_sprookcircle_sprook).size() != static_cast<size_t>(10 * rings)) Fail("a ring ghost is gone");
    if (ghost) {
        // The runner's cos and sin in single precision, of the angle after `steps` turns.
        const float a = static_cast<float>(rig.Get(ghost, "trig").Real());
        const double want = 800 + static_cast<double>(static_cast<float>(std::cos(static_cast<double>(a)))) * 72;
        if (std::fabs(a - 0.02 * steps) > 1e-6 || std::fabs(ghost->x - want) > 1e-4) Fail("the first ghost is not where its replay is");
    }
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_sprookcircle_sprook).size() != static_cast<size_t>(10 * rings)) Fail("a ghost went during the run");
    PerEnemy(state, 10 * rings);
}
BENCHMARK(BM_RingGhosts)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(300);

// N ball eggs bouncing for ever between two walls 14 cells apart, as the ball rider throws them.
void BM_BallEggs(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 60);
    // Far right of the player, whom the spiked eggs would hurt; taller than a bounce (40 px).
    for (const double x : {600.0, 832.0}) rig.Set(rig.Create(R::obj_solid, x, 96), "image_yscale", kit::Value(6));
    for (int k = 0; k < n; ++k) {
        CInstance* e = rig.Create(R::obj_nimbal_egg, 616 + 0.6 * k, 150);
        rig.Set(e, "sprite_index", kit::Value(R::spr_nimbal_ball));
        rig.Set(e, "hspeed", kit::Value(k % 2 ? 1 : -1));
    }
    rig.Step(60);
    if (rig.Instances(R::obj_nimbal_egg).size() != static_cast<size_t>(n)) Fail("an egg is gone");
    if (!rig.Instances(R::obj_quenek).empty()) Fail("a ball egg hatched");
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_nimbal_egg).size() != static_cast<size_t>(n)) Fail("an egg went during the run");
    if (!rig.Instances(R::obj_quenek).empty()) Fail("a ball egg hatched during the run");
    PerEnemy(state, n);
}
BENCHMARK(BM_BallEggs)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(300);
// N of the throwers' weapons in flight, in thirds: hammers (held at the top of their arc, so they
// never fall out of the view), fires hopping on the spot and boomerangs looping on the spot; N = 0 is
// the bare frame. Target: under 2 ms a frame at N = 200, a weapon within 1.5 walkers (per_enemy).
void BM_ThrowerWeapons(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 60);
    std::vector<CInstance*> boomerangs;
    for (int k = 0; k < n; ++k) {
        const double x = 120 + 1.0 * (k / 3);
        if (k % 3 == 0) {
            CInstance* h = rig.Create(R::obj_zenkhammer, x, 100);
            rig.Set(h, "hspeed", kit::Value(0));
            rig.Set(h, "vspeed", kit::Value(0));
            rig.Set(h, "gravity", kit::Value(0));
        } else if (k % 3 == 1) {
            rig.Set(rig.Create(R::obj_zenkfire, x, 160), "hspeed", kit::Value(0));
        } else {
            boomerangs.push_back(rig.Create(R::obj_boomerang, x, 120));
        }
    }
    rig.Step(120);
    const size_t alive = rig.Instances(R::obj_zenkhammer).size() + rig.Instances(R::obj_zenkfire).size() +
                         rig.Instances(R::obj_boomerang).size();
    if (alive != static_cast<size_t>(n)) Fail("a weapon is gone");
    if (!boomerangs.empty() && boomerangs[0]->y != 120) Fail("the first boomerang is not back at its height");
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_zenkfire).size() != static_cast<size_t>(n / 3 + (n % 3 > 1))) Fail("a fire went out");
    PerEnemy(state, n);
}
BENCHMARK(BM_ThrowerWeapons)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// N frozen blocks resting on the floor in the view, each moving its slippery top onto itself every
// step (their end put off past the run); N = 0 is the bare frame. Target: under 2 ms a frame at
// N = 200, a block within 1.5 walkers (per_enemy).
void BM_FrozenBlocks(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 60);
    std::vector<CInstance*> blocks;
    for (int k = 0; k < n; ++k) {
        CInstance* b = rig.Create(R::obj_enemy_frozen, 120 + 1.0 * k, 176);
        rig.Set(b, "sprite_index", kit::Value(R::spr_square));
        kit::EventUser(b, b, 15);
        rig.Set(b, "alarm", kit::Value(100000), 2);
        blocks.push_back(b);
    }
    rig.Step(30);
    if (rig.Instances(R::obj_enemy_frozen).size() != static_cast<size_t>(n)) Fail("a block is gone");
    if (n > 0) {
        CInstance* top = nullptr;
        const int id = rig.Get(blocks[0], "mytop").Int();
        for (CInstance* t : rig.Instances(R::obj_slippery))
            if (t->id == id) top = t;
        if (!top || top->x != 120 || top->y != 176) Fail("the first block's top is not on it");
    }
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_enemy_frozen).size() != static_cast<size_t>(n)) Fail("a block is gone");
    PerEnemy(state, n);
}
BENCHMARK(BM_FrozenBlocks)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

// N bolts struck along a long floor, 90 px apart so their fires never meet, timed from the landing
// through the spread to the step before the first flames go out: a bolt for 29 steps, then its
// flames, one, three and five. N = 0 is the bare frame. Target: under 2 ms a frame at N = 200, an
// instance within 1.5 walkers (per_enemy counts the average number alive, 336 / 79 per bolt).
void BM_Storm(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 1200);
    gamebench::WideView(rig, 1200 * 16);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "invincible", kit::Value(100000));
    std::vector<CInstance*> bolts;
    for (int k = 0; k < n; ++k) bolts.push_back(rig.Create(R::obj_lightning, 160 + 90.0 * k, 192 - 16 - 40));
    gamerig::Float32Motion replay;
    replay.y = 192 - 16 - 40;
    replay.gravity = 0.3f;
    int landed = 0;
    while (n > 0 && rig.Get(bolts[0], "visible").Real() != 0 && landed < 60) {
        rig.Step();
        if (replay.vspeed > 4) replay.SetV(4);  // the shared fall's cap
        replay.Step();
        if (rig.Get(bolts[0], "visible").Real() != 0 && bolts[0]->y != replay.y) Fail("the first bolt is not where its replay is");
        ++landed;
    }
    if (n > 0 && (bolts[0]->y != 176 || landed >= 60)) Fail("the first bolt did not land on the floor");
    if (rig.Instances(R::obj_lightning).size() != static_cast<size_t>(n) || rig.Instances(R::obj_sumoflame).size() != static_cast<size_t>(n))
        Fail("not every bolt struck");
    gamebench::Steps(state, rig);
    if (!rig.Instances(R::obj_lightning).empty() || rig.Instances(R::obj_sumoflame).size() != static_cast<size_t>(5 * n))
        Fail("the fires did not spread");
    PerEnemy(state, n * 336 / 79);
}
BENCHMARK(BM_Storm)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(78);

// N tails of four flames, each chained as the biter chains it behind a leader circling 32 px round
// its centre at 1 px a step (a fire bar's ball), all in the view so none sleeps. N = 0 is the bare
// frame. Target: under 2 ms a frame at N = 50, a flame within 1.5 walkers (per_enemy).
void BM_FireTails(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 60);
    CInstance* lead = nullptr;
    for (int t = 0; t < n; ++t) {
        CInstance* leader = rig.Create(R::obj_firebarball, 150 + 20.0 * (t % 10), 40 + 24.0 * (t / 10));
        rig.Set(leader, "hspeed", kit::Value(1));
        rig.Set(leader, "ready", kit::Value(1));
        rig.Set(leader, "direct", kit::Value(1));  // the facing the flames copy, as a biter's
        if (!lead) lead = leader;
        int ahead = leader->id;
        for (int k = 0; k < 4; ++k) {
            CInstance* flame = rig.Create(R::obj_firemawgrit_tail, leader->x + 8, leader->y);
            rig.Set(flame, "parent", kit::Value(ahead));
            ahead = flame->id;
        }
    }
    gamerig::Float32Motion replay;
    if (lead) {
        replay.x = lead->x;
        replay.y = lead->y;
        replay.SetH(1);
    }
    const int steps = 30;
    for (int s = 0; s < steps; ++s) {
        replay.SetDirection(replay.direction - 1.7925);
        replay.Move();
    }
    rig.Step(steps);
    if (rig.Instances(R::obj_firemawgrit_tail).size() != static_cast<size_t>(4 * n)) Fail("a flame is asleep or gone");
    if (lead && (std::fabs(lead->x - replay.x) > 1e-3 || std::fabs(lead->y - replay.y) > 1e-3)) Fail("the first leader is not where its replay is");
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_firemawgrit_tail).size() != static_cast<size_t>(4 * n)) Fail("a flame fell asleep during the run");
    PerEnemy(state, 4 * n);
}
BENCHMARK(BM_FireTails)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(300);

// N fish leaping from the view's bottom edge as the generator makes them, 1.5 px apart across the
// view, in a room made deep enough that none falls out during the run. N = 0 is the
// bare frame. Target: under 2 ms a frame at N = 200, a fish within 1.5 walkers (per_enemy).
void BM_LeapingFish(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    Scene(rig, 60);
    if (g_RunRoom) g_RunRoom->height = 4000;
    // Out of the contact rule: fish leaping past the player's feet would count as stomped.
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "invincible", kit::Value(-1));
    rig.Seed(3);
    const double bottom = rig.Get(nullptr, "view_yview", 0).Real() + rig.Get(nullptr, "view_hview", 0).Real() - 4;
    const double left = rig.Get(nullptr, "view_xview", 0).Real();
    std::vector<CInstance*> fish;
    for (int k = 0; k < n; ++k) fish.push_back(rig.Create(R::obj_generatorfinbo, left + 1.5 * k, bottom));
    gamerig::Float32Motion replay;
    if (!fish.empty()) {
        replay.x = fish[0]->x;
        replay.y = fish[0]->y;
        replay.SetDirection(rig.Get(fish[0], "direction").Real());
        replay.SetSpeed(rig.Get(fish[0], "speed").Real());
        replay.gravity = 0.1f;
    }
    for (int s = 0; s < 60; ++s) {
        if (replay.vspeed > 4) replay.SetV(4);
        replay.Step();
    }
    rig.Step(60);
    if (rig.Instances(R::obj_generatorfinbo).size() != static_cast<size_t>(n)) Fail("a fish is gone");
    if (!fish.empty() && (fish[0]->x != replay.x || fish[0]->y != replay.y)) Fail("the first fish is not where its replay is");
    gamebench::Steps(state, rig);
    if (rig.Instances(R::obj_generatorfinbo).size() != static_cast<size_t>(n)) Fail("a fish fell out during the run");
    PerEnemy(state, n);
}
BENCHMARK(BM_LeapingFish)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
