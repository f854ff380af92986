// BM_ModifierSteps/s: step s (1 or 2; 3, with the modifiers gone, for reference) after the build of a section with 1,500 question blocks, 200
// item modifiers on them and 40 text modifiers on 20 doors and 20 warp markers naming 40
// destinations, in the headless rig with the real game module (recording device). The modifiers do
// their work in these two steps; target under 2 ms each. Checked once outside the timed loop: every
// modified block holds its item and every warp point its destination.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "GameBench.h"
#include "GameRig.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kWidth = 500, kHeight = 27, kBlocks = 1500, kItems = 200, kWays = 20;

using gamebench::Fail;
using gamebench::Rig;

std::string Cell(int col, int row, const std::string& text) {
    return "\"" + std::to_string(col) + "," + std::to_string(row) + "\":\"" + text + "\"";
}

// Blocks on rows 4, 6 and 8; the items on the first 200; doors on rows 14 and 15, warp markers on
// row 18, and their destinations on row 20, each way in its own column.
std::string Section() {
    gamerig::LevelSection s;
    s.rows.assign(kHeight, std::string(kWidth, ' '));
    s.legend = {{'#', "TILES=8,1"}, {'?', "OBJECTS=QUESTION BLOCK"}, {'V', "OBJECTS=VORLO"}, {'D', "MARKERS=DOOR"},
                {'W', "MARKERS=WARP MARKER"}};
    std::string mods;
    const auto add = [&](const std::string& m) { mods += (mods.empty() ? "" : ",") + m; };
    for (int k = 0; k < kBlocks; ++k) {
        const int row = 4 + 2 * (k / kWidth), col = k % kWidth;
        s.rows[row][col] = '?';
        if (k < kItems) add(Cell(col, row, "MUSHROOM"));
    }
    for (int k = 0; k < kWays; ++k) {
        const int col = 10 + 12 * k;
        s.rows[13][col] = 'D';
        s.rows[18][col] = 'W';
        add(Cell(col, 14, "TEXT:D" + std::to_string(k)));
        add(Cell(col, 18, "TEXT:W" + std::to_string(k)));
        add(Cell(col, 20, "DESTINATION:D" + std::to_string(k)));
        add(Cell(col + 1, 20, "DESTINATION:W" + std::to_string(k)));
    }
    s.rows[25].assign(kWidth, '#');
    s.rows[26].assign(kWidth, '#');
    s.rows[23][5] = 'V';
    s.keys["MODIFIERS"] = "{" + mods + "}";
    return gamerig::LevelText({s});
}

void Check(gamerig::GameRig& rig) {
    int full = 0;
    for (CInstance* b : rig.Instances(R::obj_block)) full += rig.Get(b, "sprout").Real() == 1 ? 1 : 0;
    if (full != kItems) Fail("not every modified block holds its item");
    int led = 0;
    for (CInstance* p : rig.Instances(R::obj_postchange)) led += rig.Get(p, "posty").Real() == 320 ? 1 : 0;
    if (led != 2 * kWays) Fail("not every warp point has its destination");
    if (!rig.Instances(R::obj_cc_modifier).empty() || !rig.Instances(R::obj_cc_text).empty())
        Fail("modifiers are left over");
}

void BM_ModifierSteps(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const std::string text = Section();
    rig.StartLevel(text);
    rig.Step(2);
    Check(rig);
    const int timed = static_cast<int>(state.range(0));
    for (auto _ : state) {
        rig.StartLevel(text);
        if (timed > 1) rig.Step(timed - 1);
        const auto start = std::chrono::steady_clock::now();
        rig.Step();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ModifierSteps)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
