// Targets (against plain C++ doing the same work): map add, find and delete at 10k and 1M keys within
// 2x of std::unordered_map<std::string, double> (BM_Std*); list add and read within 2x of a
// std::vector of 16-byte cells (BM_Vector*); grid region work on 1000 x 1000 within 2x of a plain
// column-major loop (BM_PlainGridRegion); a 5k-key map walk (find_first / find_next) well under
// 1 ms. Each benchmark checks its result once, untimed; the walk against the order zlib's CRC-32
// gives (bucket = low byte of the uninverted CRC, insertion order inside a bucket).
// BM_MapNames/1: 16,384 keys of 48 letters that share one CRC-32 added, found and deleted, /0 the
// same count of other keys of that length. Target: /1 within 5x of /0.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Code/Code_StringHelpers.h"
#include "Files/Support/CrcSharingNames.h"
#include "Runner/Runner_Globals.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Calls RunWide_Init on construction and RunWide_Release when the benchmark function returns, once
// per run.
struct RunWide {
    RunWide() { RunWide_Init(); }
    ~RunWide() { RunWide_Release(); }
};

// Unique text for every non-negative i: 1234 gives "234,1" and 1000 gives "0,1".
std::string KeyText(int64_t i) { return std::to_string(i % 1000) + "," + std::to_string(i / 1000); }

// Number keys are i * 1.5 (0, 1.5, 3, ...), all distinct. String keys carry KeyText(i).
std::vector<RValue> Keys(int64_t n, bool numbers) {
    std::vector<RValue> keys(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        RValue& k = keys[static_cast<size_t>(i)];
        if (numbers) {
            k = RValue_MakeReal(static_cast<double>(i) * 1.5);
        } else {
            // Starts the value as undefined before RValue_CreateString fills it.
            k = RValue_MakeUndefined();
            RValue_CreateString(&k, KeyText(i).c_str());
        }
    }
    return keys;
}

// The same texts as the string RValue keys, for the std::unordered_map baselines.
std::vector<std::string> StdKeys(int64_t n) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) keys.push_back(KeyText(i));
    return keys;
}

// Frees the key values made by Keys; each benchmark that calls Keys calls this at its end.
void FreeKeys(std::vector<RValue>& keys) {
    for (RValue& k : keys) RValue_Free(&k);
}

// Adds every key with the value 1, taking the store lock per call as the built-ins do.
void Fill(CDS_Map* map, const std::vector<RValue>& keys) {
    // Every value is 1, so the sum over all finds equals the key count.
    RValue one = RValue_MakeReal(1);
    for (const RValue& k : keys) {
        // The guard is taken and dropped around each single Add, and that cost falls inside the
        // timed part.
        DsMutexGuard lock;
        map->Add(&k, &one);
    }
}

// range(0) is the key count; a nonzero range(1) picks number keys over string keys. Only Fill is
// timed; making and destroying the map are not.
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
    // Created and filled once, untimed; every iteration only looks keys up.
    CDS_Map* map = DS_FindMap(DS_CreateMap());
    Fill(map, keys);
    double sum = 0;
    // Untimed check: each key's value is 1, so the sum must equal the key count.
    for (const RValue& k : keys) sum += map->Find(&k)->val;
    if (sum != static_cast<double>(keys.size())) state.SkipWithError("wrong sum");
    for (auto _ : state) {
        for (const RValue& k : keys) {
            // Locked per lookup, as Fill locks per add.
            DsMutexGuard lock;
            benchmark::DoNotOptimize(map->Find(&k));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    FreeKeys(keys);
}

// Creating and filling the map are untimed; only the deletes are timed.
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

// range(0) picks 16,384 names that share one CRC-32 or as many ordinary names. Creating the map,
// adding, finding and deleting are all timed; only the check and the destroy are not.
void BM_MapNames(benchmark::State& state) {
    RunWide rw;
    const std::vector<std::string> names = state.range(0) ? crc_names::Sharing(16384) : crc_names::Ordinary(16384);
    std::vector<RValue> keys(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        keys[i] = RValue_MakeUndefined();
        RValue_CreateString(&keys[i], names[i].c_str());
    }
    for (auto _ : state) {
        int index = DS_CreateMap();
        CDS_Map* map = DS_FindMap(index);
        Fill(map, keys);
        double sum = 0;
        for (const RValue& k : keys) {
            DsMutexGuard lock;
            sum += map->Find(&k)->val;
        }
        for (const RValue& k : keys) {
            DsMutexGuard lock;
            map->Delete(&k);
        }
        state.PauseTiming();
        if (sum != static_cast<double>(keys.size()) || !map->Empty()) state.SkipWithError("wrong sum or not emptied");
        DS_DestroyMap(index);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
    FreeKeys(keys);
}

// Baseline for BM_MapAdd: the same texts, each stored with 1.0.
void BM_StdMapAdd(benchmark::State& state) {
    std::vector<std::string> keys = StdKeys(state.range(0));
    for (auto _ : state) {
        std::unordered_map<std::string, double> m;
        for (const std::string& k : keys) m.emplace(k, 1.0);
        state.PauseTiming();
        if (m.size() != keys.size()) state.SkipWithError("wrong size");
        // Assigning an empty map frees its nodes while timing is paused.
        m = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMapFind(benchmark::State& state) {
    std::vector<std::string> keys = StdKeys(state.range(0));
    std::unordered_map<std::string, double> m;
    for (const std::string& k : keys) m.emplace(k, 1.0);
    double sum = 0;
    for (const std::string& k : keys) sum += m.find(k)->second;
    if (sum != static_cast<double>(keys.size())) state.SkipWithError("wrong sum");
    for (auto _ : state)
        for (const std::string& k : keys) benchmark::DoNotOptimize(m.find(k));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMapDelete(benchmark::State& state) {
    std::vector<std::string> keys = StdKeys(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so reset frees the map outside the timing.
        auto m = std::make_unique<std::unordered_map<std::string, double>>();
        for (const std::string& k : keys) m->emplace(k, 1.0);
        state.ResumeTiming();
        for (const std::string& k : keys) m->erase(k);
        state.PauseTiming();
        if (!m->empty()) state.SkipWithError("not emptied");
        m.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Walks a map of range(0) string keys with FindFirst and FindNext.
void BM_MapWalk(benchmark::State& state) {
    RunWide rw;
    std::vector<RValue> keys = Keys(state.range(0), false);
    CDS_Map* map = DS_FindMap(DS_CreateMap());
    Fill(map, keys);
    // The order the layout promises, from zlib's CRC-32 (its final inversion undone).
    std::vector<std::pair<uint32_t, size_t>> want;
    for (size_t i = 0; i < keys.size(); ++i) {
        const char* t = RValue_GetCString(&keys[i]);
        // zlib's crc32 with seed 0 over the key text; its final inversion is undone below.
        uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(t), static_cast<uInt>(std::strlen(t))));
        // After XOR with 0xFFFFFFFF the low byte is the bucket, paired with the key's insertion
        // index.
        want.emplace_back((crc ^ 0xFFFFFFFFu) & 0xFFu, i);
    }
    // The stable sort keeps insertion order among keys of the same bucket.
    std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t walked = 0;
    // Counts how many walked entries in a row match the model's order, stopping at the first key
    // that differs.
    for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key), ++walked)
        if (walked >= want.size() || std::strcmp(RValue_GetCString(&e->key), RValue_GetCString(&keys[want[walked].second])) != 0)
            break;
    if (walked != want.size()) state.SkipWithError("walk order differs from the model");
    // One lock for the whole walk, unlike the per-call locking in the other map benchmarks.
    for (auto _ : state) {
        DsMutexGuard lock;
        for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) benchmark::DoNotOptimize(e);
    }
    FreeKeys(keys);
}

// Creating the list and the adds are timed; DS_FreeAll runs with timing paused.
void BM_ListAdd(benchmark::State& state) {
    RunWide rw;
    RValue v = RValue_MakeReal(2);
    for (auto _ : state) {
        CDS_List* list = DS_FindList(DS_CreateList());
        for (int64_t i = 0; i < state.range(0); ++i) list->Add(&v);
        // Keeps the adds from being optimised away.
        benchmark::DoNotOptimize(list->m_cells);
        state.PauseTiming();
        if (list->Size() != state.range(0)) state.SkipWithError("wrong size");
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reference cell: 16 bytes, like a script value.
struct Cell {
    double val;
    uint32_t flags;
    uint32_t kind;
};

void BM_VectorAdd(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Cell> cells;
        // No reserve, so the vector grows as the list does, one push at a time.
        for (int64_t i = 0; i < state.range(0); ++i) cells.push_back(Cell{2, 0, 0});
        benchmark::DoNotOptimize(cells.data());
        state.PauseTiming();
        if (static_cast<int64_t>(cells.size()) != state.range(0)) state.SkipWithError("wrong size");
        // Releases the storage while timing is paused.
        cells = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Reads by index through GetItem.
double ListSum(const CDS_List* list) {
    double sum = 0;
    for (int i = 0; i < list->Size(); ++i) sum += list->GetItem(i)->val;
    return sum;
}

void BM_ListRead(benchmark::State& state) {
    RunWide rw;
    CDS_List* list = DS_FindList(DS_CreateList());
    for (int64_t i = 0; i < state.range(0); ++i) {
        RValue v = RValue_MakeReal(static_cast<double>(i));
        list->Add(&v);
    }
    double n = static_cast<double>(state.range(0));
    // The values 0..n-1 sum to n(n-1)/2. For 100,000 that is 4,999,950,000, exact in a double.
    if (ListSum(list) != n * (n - 1) / 2) state.SkipWithError("wrong sum");
    for (auto _ : state) benchmark::DoNotOptimize(ListSum(list));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VectorRead(benchmark::State& state) {
    std::vector<Cell> cells;
    for (int64_t i = 0; i < state.range(0); ++i) cells.push_back(Cell{static_cast<double>(i), 0, 0});
    for (auto _ : state) {
        double sum = 0;
        for (const Cell& c : cells) sum += c.val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

constexpr int kGrid = 1000;

void BM_GridRegion(benchmark::State& state) {
    RunWide rw;
    // Two 1000 x 1000 grids; h receives g's region.
    CDS_Grid* g = DS_FindGrid(DS_CreateGrid(kGrid, kGrid));
    CDS_Grid* h = DS_FindGrid(DS_CreateGrid(kGrid, kGrid));
    RValue one = RValue_MakeReal(1), two = RValue_MakeReal(2);
    // The check after this lambda expects every cell of g to hold 3 after the two region passes:
    // the sum is 3e6 over 1e6 cells and the best value is 3. The copy into h gives h the same 3e6.
    auto work = [&] {
        g->ApplyRegion(1, 0, 0, kGrid - 1, kGrid - 1, &one);
        g->ApplyRegion(2, 0, 0, kGrid - 1, kGrid - 1, &two);
        double sum = g->GetSum(0, 0, kGrid - 1, kGrid - 1);
        const RValue* best = g->GetBest(true, 0, 0, kGrid - 1, kGrid - 1, nullptr);
        h->ApplyGridRegion(1, g, 0, 0, kGrid - 1, kGrid - 1, 0, 0);
        return sum + best->val;
    };
    if (work() != 3e6 + 3 || h->GetSum(0, 0, kGrid - 1, kGrid - 1) != 3e6) state.SkipWithError("wrong sum");
    for (auto _ : state) benchmark::DoNotOptimize(work());
}

// The same five passes as plain loops over column-major 16-byte cells.
void BM_PlainGridRegion(benchmark::State& state) {
    std::vector<Cell> g(static_cast<size_t>(kGrid) * kGrid), h(g.size());
    auto work = [&] {
        for (int x = 0; x < kGrid; ++x)
            for (int y = 0; y < kGrid; ++y) g[static_cast<size_t>(x + y * kGrid)] = Cell{1, 0, 0};
        for (int x = 0; x < kGrid; ++x)
            for (int y = 0; y < kGrid; ++y) {
                Cell& c = g[static_cast<size_t>(x + y * kGrid)];
                // Every cell has kind 0, so each one goes from 1 to 3.
                if (c.kind == 0) c.val += 2;
            }
        // best starts below any cell value.
        double sum = 0, best = -1e300;
        for (int x = 0; x < kGrid; ++x)
            for (int y = 0; y < kGrid; ++y) sum += g[static_cast<size_t>(x + y * kGrid)].val;
        for (int x = 0; x < kGrid; ++x)
            for (int y = 0; y < kGrid; ++y) best = std::max(best, g[static_cast<size_t>(x + y * kGrid)].val);
        for (int x = 0; x < kGrid; ++x)
            for (int y = 0; y < kGrid; ++y) h[static_cast<size_t>(x + y * kGrid)] = g[static_cast<size_t>(x + y * kGrid)];
        return sum + best;
    };
    // Sum 3e6 plus best 3, as in BM_GridRegion.
    if (work() != 3e6 + 3) state.SkipWithError("wrong sum");
    for (auto _ : state) benchmark::DoNotOptimize(work());
}

}  // namespace

// range(1) 0 runs string keys, 1 number keys, at 10k and 1M each.
BENCHMARK(BM_MapAdd)->Args({10000, 0})->Args({10000, 1})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapAdd)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFind)->Args({10000, 0})->Args({10000, 1})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapFind)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapDelete)->Args({10000, 0})->Args({10000, 1})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapDelete)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapNames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The 5,000-key run is the one the 1 ms target applies to.
BENCHMARK(BM_MapWalk)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListAdd)->Arg(100000);
BENCHMARK(BM_VectorAdd)->Arg(100000);
BENCHMARK(BM_ListRead)->Arg(100000);
BENCHMARK(BM_VectorRead)->Arg(100000);
BENCHMARK(BM_GridRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGridRegion)->Unit(benchmark::kMillisecond);
