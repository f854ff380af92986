// Rebuilding the per-event object lists and the pair list for a game-sized object table: 550 objects
// in parent chains of depth 3, about 20 handlers each. Target: under 10 ms per rebuild. The lists
// are checked once, outside the timed loop, against a listing by Object_FindEvent.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <tuple>
#include <vector>

#include "Code/Code_Main.h"
#include "Object/Event_Class.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"

namespace {
// Object count; type-4 event numbers and collision pairs both range over these indices.
constexpr int kObjects = 550;

// The seed 57 makes the same table every run. Every third object (i % 3 == 0) starts a chain with
// parent -100 and the next two each take the one before as parent, so chains are 0, 1, 2 then 3,
// 4, 5. Type-4 numbers run over object indices, other types over 0 to the type's maximum, clamped
// to 0 when negative; a slot already filled is skipped, so an object holds at most 20 handlers.
void MakeObjects() {
    Object_Init();
    std::mt19937 rng(57);
    const int types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14};
    for (int i = 0; i < kObjects; ++i) {
        CObject* o = Object_Construct(i);
        o->parentIndex = i % 3 == 0 ? -100 : i - 1;
        for (int k = 0; k < 20; ++k) {
            const int type = types[rng() % std::size(types)];
            const int max = type == 4 ? kObjects - 1 : std::max(Object_EventListMaxNumber(type), 0);
            const size_t number = rng() % (static_cast<unsigned>(max) + 1);
            auto& list = o->events[type];
            if (list.size() <= number) list.resize(number + 1, nullptr);
            if (list[number]) continue;
            list[number] = new CEvent();
            list[number]->SetCode(new CCode(-1, 0));
        }
        Object_Insert(o);
    }
    Object_LinkParents();
}

// For every type and number, the walk must list exactly the objects Object_FindEvent finds, in
// index order. Pairs are built from type-4 handlers with each unordered pair kept once, the first
// seen in i-then-j order, and the built list must match that order too.
bool MatchesBruteForce() {
    for (int type = 0; type < OBJECT_EVENT_TYPES; ++type) {
        for (int n = 0; n <= Object_EventListMaxNumber(type); ++n) {
            std::vector<int> expected;
            for (int i = 0; i < kObjects; ++i)
                if (Object_FindEvent(Object_Lookup(i), type, n)) expected.push_back(i);
            ObjectEventWalk walk(type, n);
            if (std::vector<int>(walk.begin(), walk.end()) != expected) return false;
        }
    }
    std::vector<std::tuple<int, int>> pairs;
    for (int i = 0; i < kObjects; ++i)
        for (int j = 0; j < kObjects; ++j) {
            if (!Object_FindEvent(Object_Lookup(i), 4, j)) continue;
            bool seen = false;
            for (auto [a, b] : pairs) seen = seen || (a == std::min(i, j) && b == std::max(i, j)) || (a == i && b == j) || (a == j && b == i);
            if (!seen) pairs.emplace_back(i, j);
        }
    CollisionPairWalk walk;
    std::vector<std::tuple<int, int>> built;
    for (const CollisionPair& p : walk) built.emplace_back(p.first, p.second);
    return built == pairs;
}

// The lists are rebuilt once before the check, so the timed loop measures rebuilding over lists
// that already exist; ClobberMemory keeps each rebuild's writes from being elided.
void BM_RebuildEventLists(benchmark::State& state) {
    MakeObjects();
    Object_RebuildEventLists();
    if (!MatchesBruteForce()) {
        std::fprintf(stderr, "event lists differ from the brute-force listing\n");
        std::abort();
    }
    for (auto _ : state) {
        Object_RebuildEventLists();
        benchmark::ClobberMemory();
    }
    Object_FreeEventLists();
    Object_Free();
}
BENCHMARK(BM_RebuildEventLists)->Unit(benchmark::kMillisecond);
}  // namespace
