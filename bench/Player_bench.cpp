// The player's frame with the real game module in the headless rig: BM_PlayerStep times its Step
// (which fires the movement controller, user event 2), the engine's motion of it and its End Step,
// running with Z held on a section with a slope and walls, turning every 120 frames (target under
// 50 µs a frame). The keys change through real frames outside the timing; the scene is checked once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GameRig.h"
#include "Object/Instance.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kRunKey = 'Z', kLeft = 37, kRight = 39, kTurnEvery = 120;

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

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

    int frames = 0;
    bool right = true;
    for (auto _ : state) {
        Frame(p);
        if (++frames % kTurnEvery == 0) {
            state.PauseTiming();
            rig.Release(right ? kRight : kLeft);
            right = !right;
            rig.Press(right ? kRight : kLeft);
            rig.Step();
            state.ResumeTiming();
        }
    }
    state.counters["x"] = p->x;
    rig.Release(kRunKey);
    rig.Release(right ? kRight : kLeft);
}
BENCHMARK(BM_PlayerStep)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
