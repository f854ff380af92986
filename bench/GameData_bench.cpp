// The game data builder's run over the full catalogue (target: fast enough to run on every build).
#include <benchmark/benchmark.h>

#include "gamedata/Builder.h"
#include "gamedata/Catalogue.h"

static void BM_BuildGameData(benchmark::State& state) {
    gamedata::LoadOptions load;
    load.catalogueDir = std::string(ZK_SOURCE_DIR) + "/game";
    load.ledgerDir = std::string(ZK_SOURCE_DIR) + "/tools/gamedata/ledger";
    for (auto _ : state) {
        gamedata::Catalogue c = gamedata::LoadCatalogue(load);
        gamedata::BuildResult r = gamedata::Build(c, gamedata::BuildOptions{});
        benchmark::DoNotOptimize(r.dataFile.data());
    }
}
BENCHMARK(BM_BuildGameData)->Unit(benchmark::kMillisecond);
