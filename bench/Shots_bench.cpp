// The player's shots over a level section, with the game and its test objects (the parents' test
// module) in the headless rig. BM_ShotsFrame/kind/N: N shots in flight over the view of a 192 x 27
// section built by the level controller (its terrain merged into runs as the game builds it), time
// per step with its frame render. Kind 0: fireballs bouncing in place (target at most 1 ms at 50).
// With 200 of them (each under 2 ms, a shot's cost within 1.5 times a pudro's in BM_EnemyFrame/0/200):
// kind 1 super balls zigzagging in a chamber over the view, kind 2 hammers held in the air where
// thrown, kind 3 shurikens spinning in place, kind 4 boomerangs thrown standing (level again at their
// starting height from their loop's end), kind 5 mini bombs resting on the floor. Lives and fuses
// are lengthened so that all stay. The shots' places after the untimed steps are checked once,
// outside the timed loop, against a single-precision replay of their flight. BM_ThrowablesFrame: the
// thrown bricks (see below).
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

// A super ball in the chamber over the view: walls' faces at x 32 and 368, the ceiling's at 256,
// the floor's top at 400; its box is x - 3 .. x + 2, y - 3 .. y + 2.
struct Zigzag {
    int x, y, h = 2, v = 2;
    void Step() {
        if ((h > 0 && x + 2 + h >= 368) || (h < 0 && x - 3 + h <= 31)) h = -h;
        if ((v > 0 && y + 2 + v >= kFloor) || (v < 0 && y - 3 + v <= 255)) v = -v;
        x += h;
        y += v;
    }
};

// A boomerang thrown with no speed: up 32 px, level, down 32 px with a snap at step 101 to its start.
float BoomerangY(float y0, int moves) {
    float y = y0;
    for (int step = 0; step < moves; ++step) {
        const float v = step < 32 ? -1.f : step < 71 ? 0.f : step < 101 ? 1.f : 0.f;
        if (step == 101) y = y0;
        y = static_cast<float>(static_cast<double>(y) + v);
    }
    return y;
}

enum Kind { kFireballs, kSuperBalls, kHammers, kShurikens, kBoomerangs, kBombs };

// The 192 x 27 section: `rows` over two rows of ground, the view over the floor, still.
void FloorSection(gamerig::GameRig& rig, std::vector<std::string> rows) {
    gamerig::LevelSection s;
    s.rows = std::move(rows);
    s.rows.push_back(std::string(192, '#'));
    s.rows.push_back(std::string(192, '#'));
    s.legend = {{'#', "TILES=8,1"}};
    if (!rig.StartLevel(gamerig::LevelText({s}))) Fail("the level did not start");
    rig.Set(nullptr, "view_object", kit::Value(-1), 0);
    rig.Set(nullptr, "view_xview", kit::Value(0), 0);
    rig.Set(nullptr, "view_yview", kit::Value(432 - 216), 0);
}

void BM_ShotsFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    std::vector<std::string> rows(25, "");
    if (kind == kSuperBalls) {
        rows[15] = " " + std::string(22, '#');
        for (int r = 16; r < 25; ++r) rows[r] = " #                     #";
    }
    FloorSection(rig, rows);
    const int objects[] = {R::obj_fireball, R::obj_superball, R::obj_hammer, R::obj_shuriken, R::obj_boomerang_b, R::obj_minibomb};
    const int object = objects[kind];
    // Thrown by the test creator as the player throws, each from its own height so the flights are
    // out of step.
    CInstance* creator = rig.Create(R::obj_test_creator, 0, 0);
    std::vector<CInstance*> shots;
    std::vector<Bounce> replay;
    std::vector<Zigzag> zigzags;
    std::vector<int> thrownAt;
    for (int k = 0; k < n; ++k) {
        // Integral places on even pixels for the super balls' zigzag.
        const double x = kind == kFireballs ? 16 + (k * 352.0) / n : 40 + 2 * ((k * 150) / n);
        const double y = kFloor - 12 - (kind == kFireballs ? 3 : 2) * (k % 9);
        const double hspeed = kind == kSuperBalls ? 2 : 0;
        testcreator::Arm(creator, {object, x, y, [&](CInstance* i) { rig.Set(i, "hspeed", kit::Value(hspeed)); }});
        rig.Set(creator, "alarm", kit::Value(1), 0);
        rig.Step();
        CInstance* shot = testcreator::Made(creator);
        if (!shot) Fail("a shot was not made");
        shots.push_back(shot);
        thrownAt.push_back(rig.StepNumber());
        if (kind == kSuperBalls || kind == kBombs) rig.Set(shot, "alarm", kit::Value(1000000), 0);
        // Hammers held in the air where they were thrown: a hammer's cost is its step and its motion.
        if (kind == kHammers) {
            rig.Set(shot, "gravity", kit::Value(0));
            rig.Set(shot, "vspeed", kit::Value(0));
        }
        if (kind == kFireballs) {
            for (Bounce& b : replay) b.Step();
            Bounce b;
            b.m.x = static_cast<float>(x);
            b.m.y = static_cast<float>(y);
            b.Step();
            replay.push_back(b);
        }
        if (kind == kSuperBalls) {
            for (Zigzag& z : zigzags) z.Step();
            zigzags.push_back({static_cast<int>(x), static_cast<int>(y)});
            zigzags.back().Step();
        }
    }
    const std::vector<double> heights = [&] {
        std::vector<double> out;
        for (CInstance* i : shots) out.push_back(rig.Get(i, "y").Real());
        return out;
    }();
    rig.Step(300);
    if (rig.Instances(object).size() != static_cast<size_t>(n)) Fail("a shot was lost");
    for (Bounce& b : replay)
        for (int k = 0; k < 300; ++k) b.Step();
    for (Zigzag& z : zigzags)
        for (int k = 0; k < 300; ++k) z.Step();
    for (int k = 0; k < n; ++k) {
        const double x = rig.Get(shots[k], "x").Real(), y = rig.Get(shots[k], "y").Real();
        const int moves = rig.StepNumber() - thrownAt[k] + 1;
        bool there = true;
        if (kind == kFireballs) there = x == replay[k].m.x && y == replay[k].m.y;
        if (kind == kSuperBalls) there = x == zigzags[k].x && y == zigzags[k].y;
        if (kind == kHammers) there = y == heights[k];
        if (kind == kShurikens) there = y == heights[k] && rig.Get(shots[k], "image_angle").Real() == 60.0 * moves;
        if (kind == kBoomerangs) there = y == BoomerangY(static_cast<float>(kFloor - 12 - 2 * (k % 9)), moves);
        if (kind == kBombs) there = rig.Get(shots[k], "bbox_bottom").Real() == kFloor - 1 && rig.Get(shots[k], "hspeed").Real() == 0;
        if (!there) Fail("a shot is not where its replay is");
    }
    gamebench::Steps(state, rig);
    state.counters["shots"] = static_cast<double>(rig.Instances(object).size());
}
BENCHMARK(BM_ShotsFrame)
    ->Args({kFireballs, 10})
    ->Args({kFireballs, 50})
    ->Args({kFireballs, 200})
    ->Args({kSuperBalls, 200})
    ->Args({kHammers, 200})
    ->Args({kShurikens, 200})
    ->Args({kBoomerangs, 200})
    ->Args({kBombs, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

// A green brick sliding in the chamber over the view: walls' faces at x 16 and 368, turned by the
// wall it is about to meet before it moves (its box is x .. x + 15), and pushed out of a wall it has
// run into.
struct Shuttle {
    int x, h;
    void Step() {
        if ((h > 0 && x + 16 >= 368) || (h < 0 && x - 1 <= 15)) {
            h = -h;
            while (x + 15 >= 368) --x;
            while (x <= 15) ++x;
        }
        x += h;
    }
};

// BM_ThrowablesFrame/N: N free green bricks thrown along the floor of a chamber over the view,
// turning at its walls (bumping, flashing) for ever, their lives lengthened; half of them start the
// other way. Target: under 2 ms a step at 200, a brick's cost within 1.5 times a pudro's in
// BM_EnemyFrame/0/200. Their places after the untimed steps are checked once against the replay.
void BM_ThrowablesFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> rows(25, "");
    for (int r = 20; r < 25; ++r) rows[r] = "#                      #";
    FloorSection(rig, rows);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "x", kit::Value(1000));
    std::vector<CInstance*> bricks;
    std::vector<Shuttle> replay;
    for (int k = 0; k < n; ++k) {
        const int x = 20 + 3 * ((k * 100) / n), h = k % 2 ? 3 : -3;
        CInstance* b = rig.Create(R::obj_thrownbrick, x, kFloor - 16);
        rig.Set(b, "sprite_index", kit::Value(R::spr_greenbrick_th));
        rig.Set(b, "hspeed", kit::Value(h));
        rig.Set(b, "alarm", kit::Value(1000000), 0);
        rig.Set(b, "alarm", kit::Value(1000000), 1);
        bricks.push_back(b);
        replay.push_back({x, h});
    }
    rig.Step(300);
    if (rig.Instances(R::obj_thrownbrick).size() != static_cast<size_t>(n)) Fail("a brick was lost");
    for (size_t k = 0; k < bricks.size(); ++k) {
        for (int s2 = 0; s2 < 300; ++s2) replay[k].Step();
        if (rig.Get(bricks[k], "x").Real() != replay[k].x || rig.Get(bricks[k], "y").Real() != kFloor - 16) {
            std::fprintf(stderr, "brick %zu at (%g, %g), its replay at (%d, %g)\n", k, rig.Get(bricks[k], "x").Real(),
                         rig.Get(bricks[k], "y").Real(), replay[k].x, kFloor - 16.0);
            Fail("a brick is not where its replay is");
        }
    }
    gamebench::Steps(state, rig);
    state.counters["bricks"] = static_cast<double>(rig.Instances(R::obj_thrownbrick).size());
}
BENCHMARK(BM_ThrowablesFrame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
