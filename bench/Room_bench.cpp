// Rooms: culling by activation (BM_Cull: N instances, 2,000 deactivated each step and those within a
// moving view + 32 px re-activated; target under 1 ms per step at 10k), building a level's tiles
// (BM_LevelBuildTiles: add T tiles, then sort once; target under 10 ms at 20k) and starting a room
// of N instances of unsorted depths (BM_RoomStart, reported). Each is checked once against a
// brute-force result outside the timed loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "Code/Code_DataView.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_Globals.h"
#include "datafile/DataFileWriter.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The run-wide state, an object of each of `depths` depths and an empty current room.
void MakeWorld(int objects) {
    RunWide_Init();
    for (int i = 0; i < objects; ++i) {
        CObject* o = Object_Construct(i);
        o->depth = (i * 37) % 11 - 5;
        Object_Insert(o);
    }
    g_RunRoom = new CRoom();
}

void FreeWorld() { RunWide_Release(); }

bool InView(const CInstance* p, float left, float width) { return p->x >= left - 32 && p->x < left + width + 32; }

// One step of a moving view: instances outside it sleep, those inside wake up. As the activation
// built-ins do, each change is listed for the run loop, which moves the instance between the lists.
void CullStep(float left, float width) {
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next)
        if (!InView(p, left, width)) {
            p->SetDeactivated(true);
            ActivationList->Add(p);
        }
    for (CInstance* p = g_RunRoom->deactivatedInstances.first; p; p = p->next)
        if (InView(p, left, width)) {
            p->SetDeactivated(false);
            ActivationList->Add(p);
        }
    Run_ProcessDeferredLists();
}

float CullX(int i, float level) { return i < 2000 ? level * static_cast<float>(i) / 2000 : level / 40; }

// The active count of a view at `left` worked out from the positions alone.
int CullExpected(int n, float level, float left, float width) {
    int expected = 0;
    for (int i = 0; i < n; ++i) {
        const float x = CullX(i, level);
        expected += x >= left - 32 && x < left + width + 32;
    }
    return expected;
}

void BM_Cull(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    MakeWorld(1);
    // 2,000 enemies spread along the level; the rest stay in view.
    const float level = 40000, width = level / 20;  // a view holds about 5 % of the enemies
    for (int i = 0; i < n; ++i) Room_CreateInstance(g_RunRoom, CullX(i, level), 0, 0);
    float left = 0;
    CullStep(left, width);
    if (g_RunRoom->activeInstances.count != CullExpected(n, level, left, width)) Fail("BM_Cull: active count differs from the brute force");
    for (auto _ : state) {
        left += 16;
        if (left > level) left = 0;
        CullStep(left, width);
    }
    // The view has moved on, so the lists must have followed it both ways.
    if (g_RunRoom->activeInstances.count != CullExpected(n, level, left, width) ||
        g_RunRoom->activeInstances.count + g_RunRoom->deactivatedInstances.count != n)
        Fail("BM_Cull: active count after the run differs from the brute force");
    FreeWorld();
}
BENCHMARK(BM_Cull)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_LevelBuildTiles(benchmark::State& state) {
    const int t = static_cast<int>(state.range(0));
    std::mt19937 rng(11);
    std::vector<RoomTile> tiles(static_cast<size_t>(t));
    for (RoomTile& tile : tiles) tile.depth = static_cast<float>(rng() % 64);
    {
        CRoom room;
        for (const RoomTile& tile : tiles) Room_AddTile(&room, tile);
        Room_SortTiles(&room);
        std::vector<RoomTile> expected = room.tiles;
        // Insertion order by id, then deepest first, equal depths in id order.
        std::sort(expected.begin(), expected.end(), [](const RoomTile& a, const RoomTile& b) {
            return a.depth != b.depth ? a.depth > b.depth : a.id < b.id;
        });
        for (size_t i = 0; i < expected.size(); ++i)
            if (expected[i].id != room.tiles[i].id) Fail("BM_LevelBuildTiles: order differs from the brute force");
    }
    for (auto _ : state) {
        CRoom room;
        for (const RoomTile& tile : tiles) Room_AddTile(&room, tile);
        Room_SortTiles(&room);
        benchmark::DoNotOptimize(room.tiles.data());
    }
}
BENCHMARK(BM_LevelBuildTiles)->Arg(2000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RoomStart(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    MakeWorld(0);
    delete g_RunRoom;
    g_RunRoom = nullptr;
    std::vector<zkdata::ObjectEntry> objects;
    for (int i = 0; i < 8; ++i) objects.push_back(zkdata::ObjectEntry{.name = "o" + std::to_string(i), .depth = (i * 5) % 8});
    zkdata::RoomEntry room{.name = "r"};
    for (int i = 0; i < n; ++i) {
        zkdata::RoomInstanceRecord r;
        r.object = (i * 7) % 8;
        r.id = 100001 + i;
        room.instances.push_back(r);
    }
    zkdata::DataFileWriter w;
    w.GeneralChunk(zkdata::General{});
    w.ObjectChunk(16, objects);
    w.RoomChunk({room});
    w.StringPoolChunk();
    std::vector<uint8_t> block = w.Finish();
    const DataView v{block.data(), block.size(), block.data()};
    const size_t objt = zkdata::FindChunk(block, "OBJT").value(), rooms = zkdata::FindChunk(block, "ROOM").value();
    if (!Object_Load(v, objt + 8, zkdata::ReadU32(block, objt + 4)) || !Room_Load(v, rooms + 8, zkdata::ReadU32(block, rooms + 4)))
        Fail("BM_RoomStart: the fixture does not load");
    Run_RoomStart(0, false);
    float last = -1e9f;
    int count = 0;
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next, ++count) {
        if (p->depth < last) Fail("BM_RoomStart: the active list is not in depth order");
        last = p->depth;
    }
    if (count != n) Fail("BM_RoomStart: instance count differs");
    Run_RoomEnd(false);
    for (auto _ : state) {
        Run_RoomStart(0, false);
        Run_RoomEnd(false);
    }
    Run_GameEnd();
    Room_Free();
    FreeWorld();
}
BENCHMARK(BM_RoomStart)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
