// BM_BlockField/n: one step of a section holding n question blocks with their solids and a coin on
// 40 % of them (every coin is paired with every block in the collision phase), the player standing,
// in the headless rig with the real game module (recording device). 40 steps run first; target under
// 2 ms a step at n = 1,500, the others reported. The scene is checked once outside the timed loop:
// the player stands where a run without blocks puts it.
// BM_PSwitchSwap: the one step in which a pressed P-switch swaps 1,000 bricks and 1,000 coins, with
// the level controller; the press and the steps before its end, and the end of the switch time,
// run untimed. Target under 8 ms (one dropped frame at most). BM_PSwitchSection: an ordinary step of
// the same section, reported beside it. Checked once outside the timed loop: after the swap the coins
// stand at the former brick cells and the bricks at the former coin cells, with no go-between left.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "GameBench.h"
#include "GameRig.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kWidth = 500, kHeight = 27;

using gamebench::Fail;
using gamebench::Rig;

// Blocks on every other row from row 4 down, each fifth-of-two block with a coin on it; the player
// at column 5 on a two-row floor.
std::string Field(int n) {
    gamerig::LevelSection s;
    s.rows.assign(kHeight, std::string(kWidth, ' '));
    s.legend = {{'#', "TILES=8,1"}, {'c', "OBJECTS=COIN"}, {'?', "OBJECTS=QUESTION BLOCK"}, {'V', "OBJECTS=VORLO"}};
    for (int k = 0; k < n; ++k) {
        const int row = 4 + 2 * (k / kWidth), col = k % kWidth;
        s.rows[row][col] = '?';
        if (k % 5 < 2) s.rows[row - 1][col] = 'c';
    }
    s.rows[25].assign(kWidth, '#');
    s.rows[26].assign(kWidth, '#');
    s.rows[23][5] = 'V';
    return gamerig::LevelText({s});
}

std::pair<double, double> PlayerAt(gamerig::GameRig& rig) {
    CInstance* p = rig.Instances(R::obj_vorlo).at(0);
    return {rig.Get(p, "x").Real(), rig.Get(p, "y").Real()};
}

void BM_BlockField(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    rig.StartLevel(Field(0));
    rig.Step(40);
    const std::pair<double, double> reference = PlayerAt(rig);
    rig.StartLevel(Field(n));
    const size_t coins = static_cast<size_t>((n / 5) * 2 + std::min(n % 5, 2));
    if (rig.Instances(R::obj_block).size() != static_cast<size_t>(n) || rig.Instances(R::obj_coin).size() != coins)
        Fail("the field was not built as asked");
    rig.Step(40);
    if (PlayerAt(rig) != reference) Fail("the player does not stand where the reference run put it");
    gamebench::Steps(state, rig);
    state.counters["instances"] = static_cast<double>(g_RunRoom ? g_RunRoom->activeInstances.count : 0);
}
BENCHMARK(BM_BlockField)->Arg(250)->Arg(1500)->Arg(2500)->Unit(benchmark::kMillisecond)->Iterations(60);

// 1,000 bricks on rows 4 and 6 and 1,000 coins on rows 8 and 10, the player on the floor.
constexpr int kSwapWidth = 500;
std::string SwapSection() {
    gamerig::LevelSection s;
    s.rows.assign(kHeight, std::string(kSwapWidth, ' '));
    s.legend = {{'#', "TILES=8,1"}, {'c', "OBJECTS=COIN"}, {'b', "OBJECTS=BRICK"}, {'V', "OBJECTS=VORLO"}};
    for (int row : {4, 6}) s.rows[row].assign(kSwapWidth, 'b');
    for (int row : {8, 10}) s.rows[row].assign(kSwapWidth, 'c');
    s.rows[25].assign(kSwapWidth, '#');
    s.rows[26].assign(kSwapWidth, '#');
    s.rows[23][5] = 'V';
    return gamerig::LevelText({s});
}

using Cells = std::set<std::pair<double, double>>;
Cells CellsOf(gamerig::GameRig& rig, int object) {
    Cells out;
    for (CInstance* i : rig.Instances(object)) out.insert({rig.Get(i, "x").Real(), rig.Get(i, "y").Real()});
    return out;
}

CInstance* StartSwapSection(gamerig::GameRig& rig) {
    CInstance* ctrl = rig.StartLevel(SwapSection());
    if (!ctrl) Fail("the section did not start");
    rig.Step(10);
    if (rig.Instances(R::obj_brick).size() != 1000 || rig.Instances(R::obj_coin).size() != 1000)
        Fail("the section was not built as asked");
    return ctrl;
}

// A fresh switch pressed; the steps before the end of its press animation.
void Press(gamerig::GameRig& rig) {
    CInstance* sw = rig.Create(R::obj_pswitch, 80, 300);
    kit::EventUser(sw, sw, 1);
    rig.Step(3);
}

void BM_PSwitchSwap(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    CInstance* ctrl = StartSwapSection(rig);
    const Cells bricks = CellsOf(rig, R::obj_brick), coins = CellsOf(rig, R::obj_coin);
    Press(rig);
    rig.Step();
    if (CellsOf(rig, R::obj_coin) != bricks || CellsOf(rig, R::obj_brick) != coins ||
        !rig.Instances(R::obj_coinchange).empty() || rig.Get(ctrl, "switchon").Real() != 1)
        Fail("the switch did not swap every brick and coin once");
    rig.Set(ctrl, "alarm", kit::Value(1), 10);
    rig.Step();
    if (CellsOf(rig, R::obj_coin) != coins) Fail("the end of the switch time did not swap back");
    for (auto _ : state) {
        state.PauseTiming();
        Press(rig);
        state.ResumeTiming();
        rig.Step();
        state.PauseTiming();
        rig.Set(ctrl, "alarm", kit::Value(1), 10);
        rig.Step();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PSwitchSwap)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PSwitchSection(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    StartSwapSection(rig);
    gamebench::Steps(state, rig);
}
BENCHMARK(BM_PSwitchSection)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
