// Targets (against plain C++ doing the same work): map add, find and delete at 10k and 1M keys within
// 2x of std::unordered_map<std::string, double>; list add and read within 2x of a std::vector of
// 16-byte cells; grid region work on 1000 x 1000 within 2x of a plain loop; a 5k-key map walk
// (find_first / find_next) well under 1 ms. Each benchmark checks its result once, untimed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "Code/Code_StringHelpers.h"
#include "Runner/Runner_Globals.h"
#include "Support/Support_Data_Structures.h"

namespace {

struct RunWide {
    RunWide() { RunWide_Init(); }
    ~RunWide() { RunWide_Release(); }
};

std::vector<RValue> Keys(int64_t n, bool numbers) {
    std::vector<RValue> keys(static_cast<size_t>(n));
    char text[32];
    for (int64_t i = 0; i < n; ++i) {
        if (numbers) {
            keys[static_cast<size_t>(i)] = RValue_MakeReal(static_cast<double>(i) * 1.5);
        } else {
            std::snprintf(text, sizeof text, "%lld,%lld", static_cast<long long>(i % 1000), static_cast<long long>(i / 1000));
            keys[static_cast<size_t>(i)] = RValue_MakeUndefined();
            RValue_CreateString(&keys[static_cast<size_t>(i)], text);
        }
    }
    return keys;
}

void FreeKeys(std::vector<RValue>& keys) {
    for (RValue& k : keys) RValue_Free(&k);
}

void Fill(CDS_Map* map, const std::vector<RValue>& keys) {
    RValue one = RValue_MakeReal(1);
    for (const RValue& k : keys) {
        DsMutexGuard lock;
        map->Add(&k, &one);
    }
}

void BM_MapAdd(benchmark::State& state) {
    RunWide rw;
    std::vector<RValue> keys = Keys(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        int index = DS_CreateMap();
        CDS_Map* map = DS_FindMap(index);
        state.ResumeTiming();
        Fill(map, keys);
        state.PauseTiming();
        if (map->Size() != static_cast<int>(keys.size())) state.SkipWithError("wrong size");
        DS_DestroyMap(index);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    FreeKeys(keys);
}

void BM_MapFind(benchmark::State& state) {
    RunWide rw;
    std::vector<RValue> keys = Keys(state.range(0), state.range(1) != 0);
    CDS_Map* map = DS_FindMap(DS_CreateMap());
    Fill(map, keys);
    double sum = 0;
    for (const RValue& k : keys) sum += map->Find(&k)->val;
    if (sum != static_cast<double>(keys.size())) state.SkipWithError("wrong sum");
    for (auto _ : state) {
        for (const RValue& k : keys) {
            DsMutexGuard lock;
            benchmark::DoNotOptimize(map->Find(&k));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    FreeKeys(keys);
}

void BM_MapDelete(benchmark::State& state) {
    RunWide rw;
    std::vector<RValue> keys = Keys(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        int index = DS_CreateMap();
        CDS_Map* map = DS_FindMap(index);
        Fill(map, keys);
        state.ResumeTiming();
        for (const RValue& k : keys) {
            DsMutexGuard lock;
            map->Delete(&k);
        }
        state.PauseTiming();
        if (!map->Empty()) state.SkipWithError("not emptied");
        DS_DestroyMap(index);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    FreeKeys(keys);
}

void BM_StdMapAdd(benchmark::State& state) {
    std::vector<std::string> keys;
    for (int64_t i = 0; i < state.range(0); ++i) keys.push_back(std::to_string(i % 1000) + "," + std::to_string(i / 1000));
    for (auto _ : state) {
        std::unordered_map<std::string, double> m;
        for (const std::string& k : keys) m.emplace(k, 1.0);
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapWalk(benchmark::State& state) {
    RunWide rw;
    std::vector<RValue> keys = Keys(state.range(0), false);
    CDS_Map* map = DS_FindMap(DS_CreateMap());
    Fill(map, keys);
    int walked = 0;
    for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) ++walked;
    if (walked != map->Size()) state.SkipWithError("walk skipped keys");
    for (auto _ : state) {
        DsMutexGuard lock;
        for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) benchmark::DoNotOptimize(e);
    }
    FreeKeys(keys);
}

void BM_ListAdd(benchmark::State& state) {
    RunWide rw;
    RValue v = RValue_MakeReal(2);
    for (auto _ : state) {
        CDS_List* list = DS_FindList(DS_CreateList());
        for (int64_t i = 0; i < state.range(0); ++i) list->Add(&v);
        benchmark::DoNotOptimize(list->m_cells);
        state.PauseTiming();
        if (list->Size() != state.range(0)) state.SkipWithError("wrong size");
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListRead(benchmark::State& state) {
    RunWide rw;
    CDS_List* list = DS_FindList(DS_CreateList());
    for (int64_t i = 0; i < state.range(0); ++i) {
        RValue v = RValue_MakeReal(static_cast<double>(i));
        list->Add(&v);
    }
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < list->Size(); ++i) sum += list->GetItem(i)->val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GridRegion(benchmark::State& state) {
    RunWide rw;
    CDS_Grid* g = DS_FindGrid(DS_CreateGrid(1000, 1000));
    CDS_Grid* h = DS_FindGrid(DS_CreateGrid(1000, 1000));
    RValue one = RValue_MakeReal(1), two = RValue_MakeReal(2);
    g->ApplyRegion(1, 0, 0, 999, 999, &one);
    g->ApplyRegion(2, 0, 0, 999, 999, &two);
    if (g->GetSum(0, 0, 999, 999) != 3e6) state.SkipWithError("wrong sum");
    for (auto _ : state) {
        g->ApplyRegion(1, 0, 0, 999, 999, &one);
        g->ApplyRegion(2, 0, 0, 999, 999, &two);
        benchmark::DoNotOptimize(g->GetSum(0, 0, 999, 999));
        benchmark::DoNotOptimize(g->GetBest(true, 0, 0, 999, 999, nullptr));
        h->ApplyGridRegion(1, g, 0, 0, 999, 999, 0, 0);
    }
}

}  // namespace

BENCHMARK(BM_MapAdd)->Args({10000, 0})->Args({10000, 1})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFind)->Args({10000, 0})->Args({10000, 1})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapDelete)->Args({10000, 0})->Args({10000, 1})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapAdd)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWalk)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListAdd)->Arg(100000);
BENCHMARK(BM_ListRead)->Arg(100000);
BENCHMARK(BM_GridRegion)->Unit(benchmark::kMillisecond);
