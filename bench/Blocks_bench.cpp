// BM_BlockField/n: one step of a section holding n question blocks with their solids and a coin on
// 40 % of them (every coin is paired with every block in the collision phase), the player standing,
// in the headless rig with the real game module (recording device). 40 steps run first; target under
// 2 ms a step at n = 1,500, the others reported. The scene is checked once outside the timed loop:
// the player stands where a run without blocks puts it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "GameRig.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kWidth = 500, kHeight = 27;

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

gamerig::GameRig& Rig() {
    static std::unique_ptr<gamerig::GameRig> rig = [] {
        auto r = std::make_unique<gamerig::GameRig>(gamerig::Options{CompiledModule_Describe});
        if (!r->Start()) Fail("the game did not start");
        return r;
    }();
    return *rig;
}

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
    for (auto _ : state) rig.Step();
    state.counters["instances"] = static_cast<double>(g_RunRoom ? g_RunRoom->activeInstances.count : 0);
}
BENCHMARK(BM_BlockField)->Arg(250)->Arg(1500)->Arg(2500)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
