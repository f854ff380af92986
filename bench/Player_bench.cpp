// The player's frame with the real game module in the headless rig: BM_PlayerStep times its Step
// (which fires the movement controller, user event 2), the engine's motion of it and its End Step,
// running with Z held on a section with a slope and walls, turning every 120 frames (target under
// 50 µs a frame). BM_PlayerSwim does the same in water over the whole section (user event 3), and
// BM_PlayerClimb climbs a vine up and down, 60 frames each way (user event 4), with the same target.
// The keys change through real frames outside the timing; the scene is checked once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GameBench.h"
#include "GameRig.h"
#include "kit/Kit.h"
#include "Object/Instance.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kRunKey = 'Z', kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kTurnEvery = 120, kClimbEvery = 60;

using gamebench::Fail;

// A floor 40 cells wide between two walls, a slope rising right onto a raised floor in the middle.
CInstance* StartScene(gamerig::GameRig& rig) {
    gamerig::LevelSection s;
    s.rows.assign(14, std::string(40, ' '));
    s.rows[12].assign(40, '#');
    s.rows[13].assign(40, '#');
    for (int r = 6; r < 12; ++r) s.rows[r][1] = s.rows[r][38] = '#';
    s.rows[11][22] = s.rows[11][23] = s.rows[11][24] = '#';
    s.rows[10][12] = 'V';
    s.legend = {{'#', "TILES=8,1"}, {'V', "OBJECTS=VORLO"}};
    rig.StartLevel(gamerig::LevelText({s}));
    rig.Create(R::obj_slope_r, 320, 176);   // from the floor at its left up to the raised floor's top
    const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
    return players.empty() ? nullptr : players[0];
}

void Frame(CInstance* p) {
    qvl_Object_obj_vorlo_Step_0(p, p);
    p->ApplyFrictionGravity();
    p->SetPosition(p->x + p->hspeed, p->y + p->vspeed);
    qvl_Object_obj_vorlo_Step_2(p, p);
}

// The timed frames: the player moves with `first` held, swapping to `second` and back every `every`
// frames through a real frame outside the timing. Answers the key held at the end.
int TimeFrames(benchmark::State& state, gamerig::GameRig& rig, CInstance* p, int first, int second, int every) {
    int frames = 0;
    int held = first;
    for (auto _ : state) {
        Frame(p);
        if (++frames % every == 0) {
            state.PauseTiming();
            rig.Release(held);
            held = held == first ? second : first;
            rig.Press(held);
            rig.Step();
            state.ResumeTiming();
        }
    }
    return held;
}

void BM_PlayerStep(benchmark::State& state) {
    gamerig::GameRig rig(gamerig::Options{CompiledModule_Describe});
    if (!rig.Start()) Fail("the game did not start");
    CInstance* p = StartScene(rig);
    if (!p) Fail("no player in the scene");
    rig.Press(kRunKey);
    rig.Press(kRight);
    rig.Step();
    const float startX = p->x;
    for (int k = 0; k < 60; ++k) Frame(p);
    if (!(p->x > startX + 60) || rig.Instances(R::obj_vorlo).size() != 1) Fail("the player did not run");

    const int held = TimeFrames(state, rig, p, kRight, kLeft, kTurnEvery);
    state.counters["x"] = p->x;
    rig.Release(kRunKey);
    rig.Release(held);
}
BENCHMARK(BM_PlayerStep)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// Water over the whole scene: the player swims right and left along the bottom.
void BM_PlayerSwim(benchmark::State& state) {
    gamerig::GameRig rig(gamerig::Options{CompiledModule_Describe});
    if (!rig.Start()) Fail("the game did not start");
    CInstance* p = StartScene(rig);
    if (!p) Fail("no player in the scene");
    CInstance* water = rig.Create(R::obj_swim, 0, 0);
    rig.Set(water, "image_xscale", kit::Value(40));
    rig.Set(water, "image_yscale", kit::Value(12));
    rig.Press(kRight);
    rig.Step(2);
    for (int k = 0; k < 60; ++k) Frame(p);
    if (rig.Instances(R::obj_vorlo).size() != 1) Fail("the player is gone");
    if (!kit::Cond(rig.Get(p, "isswim"))) Fail("the player does not swim");

    const int held = TimeFrames(state, rig, p, kRight, kLeft, kTurnEvery);
    state.counters["x"] = p->x;
    rig.Release(held);
}
BENCHMARK(BM_PlayerSwim)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// A vine from the top of the scene to the floor: the player climbs up and down it.
void BM_PlayerClimb(benchmark::State& state) {
    gamerig::GameRig rig(gamerig::Options{CompiledModule_Describe});
    if (!rig.Start()) Fail("the game did not start");
    CInstance* p = StartScene(rig);
    if (!p) Fail("no player in the scene");
    CInstance* vine = rig.Create(R::obj_climb, p->x - 8, 0);
    rig.Set(vine, "image_yscale", kit::Value(12));
    rig.Step();
    rig.Set(p, "y", kit::Value(90));
    rig.Set(p, "state", kit::Value(3));
    rig.Press(kUp);
    rig.Step();
    if (!kit::Eq(rig.Get(p, "state"), 3)) Fail("the player does not climb");

    const int held = TimeFrames(state, rig, p, kUp, kDown, kClimbEvery);
    if (!kit::Eq(rig.Get(p, "state"), 3)) Fail("the player let go of the vine");
    state.counters["y"] = p->y;
    rig.Release(held);
}
BENCHMARK(BM_PlayerClimb)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
