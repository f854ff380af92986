// Loading the game's data file against reading it from disk (target: loading ready in less than
// twice the time of the read).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Code/Code_Function.h"
#include "Runner/Runner_GameData.h"
#include "Services/Console.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

namespace {
std::vector<uint8_t> ReadDataFile() {
    std::ifstream in(ZK_GAMEDATA_PATH, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

static void BM_ReadGameDataFile(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadDataFile().data());
}
BENCHMARK(BM_ReadGameDataFile)->Unit(benchmark::kMillisecond);

static void BM_LoadGameDataFile(benchmark::State& state) {
    Options_Reset();
    RunWide_Init();
    g_OptHeadless = true;
    Console_ApplyOptions();
    for (auto _ : state) {
        std::vector<uint8_t> block = ReadDataFile();
        bool ok = Code_Load(block.data(), block.size()) && LoadGameData(block.data(), block.size());
        if (!ok) {
            state.SkipWithError("the game data did not load");
            break;
        }
        // A load registers the built-ins afresh: the table the last one filled goes with it, as at
        // shut-down, or every pass would append another whole table and copy all the earlier ones.
        Code_LoadRelease();
        Function_FreeAll();
    }
    RunWide_Release();
}
BENCHMARK(BM_LoadGameDataFile)->Unit(benchmark::kMillisecond);
