// BM_LargeLevelBuild/N: the room start of a section 1,000 cells wide filled with N coins row by row (the
// player at its top left corner), with the real game module in the headless rig; the level text is decoded
// outside the timing ("decode_ms" reports the decode). The room is first set to the section's size with a
// level of the same size and one coin, so the timed start builds at once (target: linear in the coins; a
// million reported). "faults" counts the page faults of the timed build: memory touched for the first
// time is most of its cost, and the count, unlike the time, does not move with the machine's load. A
// program of its own: a million instances leave the heap in a state the other rows of the play room,
// interleaved with it, would be timed in.
//
// BM_LargeLevelEditorOpen/N: the editor opened on the same level (its tiles and a placeholder for each
// entry; reported). BM_LargeLevelTreeSweep/N: the part of it that looks through every value of the
// level for numbers JSON cannot write (target: linear, a million entries well under the placeholders'
// time).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "GameBench.h"
#include "GameRig.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

using gamebench::Fail;
using gamebench::Rig;

using gamebench::Count;

gamerig::LevelSection Section(int w, int h) { return gamebench::EmptySection(w, h, {{'c', "OBJECTS=COIN"}, {'V', "OBJECTS=VORLO"}}); }

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A section 1,000 cells wide with n coins row by row under the player.
std::string CoinLevel(int n) {
    constexpr int kColumns = 1000;
    gamerig::LevelSection s = Section(kColumns, (n + kColumns - 1) / kColumns + 1);
    s.rows[0][0] = 'V';
    for (int k = 0; k < n; ++k) s.rows[1 + k / kColumns][k % kColumns] = 'c';
    return gamerig::LevelText({s});
}

void BM_LargeLevelBuild(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    constexpr int kColumns = 1000;
    const int rows = (n + kColumns - 1) / kColumns + 1;
    gamerig::LevelSection s = Section(kColumns, rows);
    s.rows[0][0] = 'V';
    s.rows[0][1] = 'c';
    rig.StartLevel(gamerig::LevelText({s}));   // the size's restart, with one coin
    if (Count(rig, R::obj_coin) != 1 || !g_RunRoom || g_RunRoom->width != 16 * kColumns) Fail("the level's size was not set");
    const std::string text = CoinLevel(n);
    double decode = 0;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.LevelGlobals();
        const auto start = std::chrono::steady_clock::now();
        rig.PutLevelData(text);
        decode = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
        const long before = MinorFaults();
        rig.GoTo(R::rm_template);
        faults = MinorFaults() - before;
    }
    state.counters["decode_ms"] = decode;
    state.counters["faults"] = static_cast<double>(faults);
    if (Count(rig, R::obj_coin) != static_cast<size_t>(n) || Count(rig, R::obj_vorlo) != 1) Fail("the level was not built as asked");
    state.counters["instances"] = static_cast<double>(g_RunRoom ? g_RunRoom->activeInstances.count : 0);
}

void BM_LargeLevelEditorOpen(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const std::string text = CoinLevel(n);
    for (auto _ : state) {
        state.PauseTiming();
        rig.GoTo(R::rm_gameover);   // the room before goes outside the timing
        rig.LevelGlobals();
        rig.PutLevelData(text);
        kit::SetGlobal(V::levelname, kit::Value("large"));
        kit::SetGlobal(V::rememberview, 0, 0);
        kit::SetGlobal(V::rememberview, 0, 1);
        state.ResumeTiming();
        rig.GoTo(R::rm_editor);
    }
    if (Count(rig, R::obj_editor_object) != static_cast<size_t>(n) + 1) Fail("the editor did not open the level as asked");
}

void BM_LargeLevelTreeSweep(benchmark::State& state) {
    gamerig::GameRig& rig = Rig();
    const int n = static_cast<int>(state.range(0));
    const int map = rig.PutLevelData(CoinLevel(n));
    if (map < 0) Fail("the level did not decode");
    std::vector<std::string> dropped;
    for (auto _ : state) level::DropNonFinite(map, "", &dropped);
    if (!dropped.empty()) Fail("the level held a number JSON cannot write");
}

BENCHMARK(BM_LargeLevelBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LargeLevelEditorOpen)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LargeLevelTreeSweep)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
