// Fireballs bouncing over a level section, with the game and its test objects (the parents' test
// module) in the headless rig. BM_ShotsFrame: N balls bouncing in place over the floor of a 192 x 27
// section built by the level controller (its terrain merged into runs as the game builds it), time
// per step with its frame render (target at most 1 ms at 50). The balls' places after 300 steps are
// checked once outside the timed loop against a single-precision replay of their bounce.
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
#include "kit/Kit.h"
#include "mechanisms/TestCreator.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kFloor = 400;   // the floor's top: rows 25 and 26 of the section

using gamebench::Fail;
using gamebench::Rig;

// A fireball's bounce in place on the floor: the physics parent's landing and ground test, then the
// ball's relaunch, then the engine's motion (the box is rows 4..11 below y).
struct Bounce {
    gamerig::Float32Motion m;
    int Bottom() const { return static_cast<int>(std::nearbyint(4.f + m.y)) + 7; }
    void Step() {
        if (m.vspeed > 0) {
            const int b = Bottom();
            if (static_cast<float>(b + static_cast<double>(m.vspeed)) >= kFloor)
                m.y = static_cast<float>(kFloor + std::floor(static_cast<double>(m.y) - b - 0.9));
        }
        if (m.vspeed > 4) m.SetV(4);
        const int b = Bottom();
        const bool stands = b + 1 >= kFloor && b - 4 < kFloor;
        m.gravity = stands ? 0.f : 0.25f;
        if (stands) {
            m.SetV(-2.5);
            m.y = static_cast<float>(static_cast<double>(m.y) - 1);
        }
        m.Step();
    }
};

void BM_ShotsFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    gamerig::LevelSection s;
    s.rows.assign(25, "");
    s.rows.push_back(std::string(192, '#'));
    s.rows.push_back(std::string(192, '#'));
    s.legend = {{'#', "TILES=8,1"}};
    if (!rig.StartLevel(gamerig::LevelText({s}))) Fail("the level did not start");
    // The view over the floor, still.
    rig.Set(nullptr, "view_object", kit::Value(-1), 0);
    rig.Set(nullptr, "view_xview", kit::Value(0), 0);
    rig.Set(nullptr, "view_yview", kit::Value(432 - 216), 0);
    // Thrown by the test creator as the player throws, each from its own height so the bounces
    // are out of step.
    CInstance* creator = rig.Create(R::obj_test_creator, 0, 0);
    std::vector<CInstance*> balls;
    std::vector<Bounce> replay;
    for (int k = 0; k < n; ++k) {
        const double x = 16 + (k * 352.0) / n, y = kFloor - 12 - 3 * (k % 9);
        testcreator::Arm(creator, {R::obj_fireball, x, y, [&](CInstance* i) { rig.Set(i, "hspeed", kit::Value(0)); }});
        rig.Set(creator, "alarm", kit::Value(1), 0);
        rig.Step();
        balls.push_back(testcreator::Made(creator));
        for (Bounce& b : replay) b.Step();
        Bounce b;
        b.m.x = static_cast<float>(x);
        b.m.y = static_cast<float>(y);
        b.Step();
        replay.push_back(b);
    }
    rig.Step(300);
    for (Bounce& b : replay)
        for (int k = 0; k < 300; ++k) b.Step();
    if (rig.Instances(R::obj_fireball).size() != static_cast<size_t>(n)) Fail("a ball was lost");
    for (int k = 0; k < n; ++k)
        if (rig.Get(balls[k], "x").Real() != replay[k].m.x || rig.Get(balls[k], "y").Real() != replay[k].m.y)
            Fail("a ball is not where its replay is");
    for (auto _ : state) rig.Step();
    state.counters["balls"] = static_cast<double>(rig.Instances(R::obj_fireball).size());
}
BENCHMARK(BM_ShotsFrame)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
