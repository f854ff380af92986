#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/MemoryManager.h"

// Small requests: a pop from a pool's free list with the pools on, a C-heap block with its header
// and bookkeeping without them. Arguments: block size, pools on (1) or off (0).
static void BM_SmallAllocFree(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    state.range(1) ? MemoryManager::EnablePools() : MemoryManager::DisablePools();
    for (auto _ : state) {
        void* p = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(p);
        MemoryManager::Free(p);
    }
    MemoryManager::DisablePools();
}
BENCHMARK(BM_SmallAllocFree)->ArgsProduct({{8, 64, 256, 16384}, {1, 0}})->ArgNames({"size", "pools"});

// Many live blocks at once: the page registry and the tracked-block table both hold many entries.
static void BM_SmallBatch(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    state.range(1) ? MemoryManager::EnablePools() : MemoryManager::DisablePools();
    std::vector<void*> blocks(4096);
    for (auto _ : state) {
        for (void*& p : blocks) p = MemoryManager::Alloc(size, __FILE__, __LINE__, true);
        for (void* p : blocks) MemoryManager::Free(p);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
    MemoryManager::DisablePools();
}
BENCHMARK(BM_SmallBatch)->ArgsProduct({{16, 128}, {1, 0}})->ArgNames({"size", "pools"});
