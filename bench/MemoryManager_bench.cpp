#include <benchmark/benchmark.h>

#include "Platform/MemoryManager.h"

// Small requests must be a pop from a pool's free list once the pools are on.
static void BM_SmallAllocFree(benchmark::State& state) {
    MemoryManager::EnablePools();
    for (auto _ : state) {
        void* p = MemoryManager::Alloc(static_cast<size_t>(state.range(0)), __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(p);
        MemoryManager::Free(p);
    }
}
BENCHMARK(BM_SmallAllocFree)->Arg(8)->Arg(64)->Arg(256)->Arg(16384);
