// The play room with the real game module in the headless rig (recording device, seeded):
// BM_SectionBuild times the room start through the real section build (targets: a 192 × 27 section
// full of tiles under 30 ms, 1000 × 27 under 150 ms, linear in entries; 2,000 objects reported);
// BM_LevelStep times one step with its frame render of a generated 400 × 27 level (two-row ground,
// 1,000 coins, 400 question blocks, the player standing on the ground, or running right along it)
// after 60 warm-up steps (target under 2 ms a step) and reports the instance count; BM_StormFrame times one step with its frame render of a
// raining 60-cell-wide section of 27, 100 or 1,000 rows, the view at its top, once the number of
// drops falling has settled (target under 0.5 ms at 27 rows; the taller ones reported with their
// drop counts, since every drop lives until it passes below the room). Each scene is checked once
// outside the timed loop. The build of a very large level has a program of its own (bench_large_level).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GameBench.h"
#include "GameRig.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;
using gamebench::Rig;

using gamebench::Count;

gamerig::LevelSection Section(int w, int h) { return gamebench::EmptySection(w, h, {{'#', "TILES=8,1"}, {'c', "OBJECTS=COIN"}, {'?', "OBJECTS=QUESTION BLOCK"}, {'V', "OBJECTS=VORLO"}}); }

std::string Scene(int which) {
    if (which == 0 || which == 1) {
        gamerig::LevelSection s = Section(which == 0 ? 192 : 1000, 27);
        for (std::string& row : s.rows) row.assign(row.size(), '#');
        return gamerig::LevelText({s});
    }
    gamerig::LevelSection s = Section(192, 27);
    for (int k = 0; k < 2000; ++k) s.rows[k / 192][k % 192] = 'c';
    return gamerig::LevelText({s});
}

void BM_SectionBuild(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int which = static_cast<int>(state.range(0));
    const std::string text = Scene(which);
    rig.StartLevel(text);   // the size's restart, once
    const size_t expected = which == 2 ? 2000 : static_cast<size_t>(which == 0 ? 192 : 1000);
    if (Count(rig, which == 2 ? R::obj_coin : R::obj_solid) != expected) Fail("the section was not built as asked");
    gamebench::TimeSectionBuilds(state, rig, text);
    state.counters["instances"] = static_cast<double>(g_RunRoom ? g_RunRoom->activeInstances.count : 0);
}
BENCHMARK(BM_SectionBuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LevelStep(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const bool running = state.range(0) != 0;
    gamerig::LevelSection s = Section(400, 27);
    s.rows[25].assign(400, '#');
    s.rows[26].assign(400, '#');
    for (int k = 0; k < 1000; ++k) s.rows[10 + k / 400][k % 400] = 'c';
    for (int k = 0; k < 400; ++k) s.rows[20][k] = '?';
    s.rows[23][10] = 'V';   // two cells tall: on rows 23 and 24, standing on the ground
    // Without the intro card, whose pause would keep the player from running in the warm-up.
    rig.StartLevel(gamerig::LevelText({s}), gamerig::LevelStart{.introCard = false});
    if (Count(rig, R::obj_coin) != 1000 || Count(rig, R::obj_block) != 400 || Count(rig, R::obj_vorlo) != 1)
        Fail("the level was not built as asked");
    const size_t logged = rig.Log().size();
    rig.Step(40);
    CInstance* const player = rig.Instances(R::obj_vorlo).at(0);
    const double x = rig.Num(player, "x"), y = rig.Num(player, "y");
    if (running) rig.Press(0x27);   // Right
    rig.Step(20);
    // The scene is the one asked for only while the player stays on the ground: no restart, the same
    // height, and (running) some way to the right.
    for (size_t i = logged; i < rig.Log().size(); ++i)
        if (rig.Log()[i].find("restart") != std::string::npos) Fail("the room restarted during the warm-up");
    if (Count(rig, R::obj_vorlo) != 1 || rig.Instances(R::obj_vorlo).at(0) != player) Fail("the player is not the one placed");
    if (rig.Num(player, "y") != y) Fail("the player does not stand on the ground");
    if (running != (rig.Num(player, "x") > x + 8)) Fail(running ? "the player does not run" : "the player does not stand still");
    gamebench::Steps(state, rig);
    if (rig.Num(player, "y") != y) Fail("the player left the ground during the timed steps");
    if (running) rig.Release(0x27);
    state.counters["instances"] = static_cast<double>(g_RunRoom ? g_RunRoom->activeInstances.count : 0);
}
BENCHMARK(BM_LevelStep)->ArgName("running")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_StormFrame(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int rows = static_cast<int>(state.range(0));
    // The player stands on a two-row ledge near the top, so the view stays there and every drop falls
    // through the whole room.
    gamerig::LevelSection s = Section(60, rows);
    s.rows[10].assign(60, '#');
    s.rows[11].assign(60, '#');
    s.rows[9][10] = 'V';
    s.keys["RAIN"] = "1";
    rig.StartLevel(gamerig::LevelText({s}));
    if (Count(rig, R::obj_stormmaker) != 1 || Count(rig, R::obj_vorlo) != 1) Fail("the storm was not built as asked");
    // Three drops a step, each falling at least 3 * sin 45 px a step: after this many steps the
    // first ones have left the room and as many go as come.
    const int settle = rows * 16 / 2 + 120;
    rig.Step(settle);
    const size_t before = Count(rig, R::obj_rain);
    rig.Step(120);
    const size_t drops = Count(rig, R::obj_rain);
    if (drops < 3u * 100 || drops > before + before / 10 || drops + drops / 10 < before) {
        std::fprintf(stderr, "%zu drops, %zu before\n", drops, before);
        Fail("the rain did not settle");
    }
    if (Count(rig, R::obj_vorlo) != 1) Fail("the player did not stay");
    gamebench::Steps(state, rig);
    state.counters["drops"] = static_cast<double>(Count(rig, R::obj_rain));
    state.counters["instances"] = static_cast<double>(g_RunRoom ? g_RunRoom->activeInstances.count : 0);
}
BENCHMARK(BM_StormFrame)->Arg(27)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
