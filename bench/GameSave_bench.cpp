// Saving and loading a game of N instances with V instance variables each (BM_GameSave, BM_GameLoad:
// bytes per second and the size of the save). The round trip is checked once outside the timed loop:
// save, load and save again give equal bytes. No target is set; the figures are reported.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_VariableNames.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_GameSave.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_Globals.h"

namespace {

// One running room of n instances, each holding v numbers.
void MakeWorld(int n, int v) {
    // Sets up the run-wide state that FreeWorld's RunWide_Release tears down, so each benchmark
    // builds and frees its own world.
    RunWide_Init();
    std::vector<int> slots;
    // One slot per variable name, "v0" to "v(v-1)", shared by every instance; with v = 8 the names
    // run v0 to v7.
    for (int k = 0; k < v; ++k) slots.push_back(VariableName_GetSlot(false, ("v" + std::to_string(k)).c_str()));
    // A room array of one entry is handed to Run_AdoptRoomStore, and the globals below make its
    // only room the running one.
    auto** rooms = static_cast<CRoom**>(MM_Alloc(sizeof(CRoom*)));
    CRoom* room = rooms[0] = new CRoom();
    Run_AdoptRoomStore(rooms, 1);
    g_RunRoom = room;
    g_RunLoop.currentRoom = 0;
    for (int i = 0; i < n; ++i) {
        // Ids start at 100001 and x is the index: instance 3 gets id 100004 at x 3.
        auto* p = new CInstance(static_cast<float>(i), 0, 100001 + i, -1, false);
        for (int k = 0; k < v; ++k) {
            RValue* slot = p->GetSlot(slots[static_cast<size_t>(k)]);
            // The slot's old value is freed before it is overwritten; instance 2, variable 1 then
            // holds 2 * 0.5 + 1 = 2.
            RValue_Free(slot);
            *slot = RValue_MakeReal(i * 0.5 + k);
        }
        // Each instance goes into both the room's active list and the id table.
        InstanceList_InsertByDepth(&room->activeInstances, p);
        g_InstanceIdTable->Insert(p->id, p);
    }
}

void FreeWorld() {
    // Anything a load left pending is cleared before the room store and layers go.
    Game_ClearPending();
    Run_ReleaseRoomStore(nullptr);
    g_RunRoom = nullptr;
    Layer_ReleaseSystem();
    RunWide_Release();
}

// Saves from the buffer's start and copies the bytes up to the position the save left, which is
// the save's size.
std::vector<uint8_t> Saved(int index) {
    IBuffer* b = Buffer_Find(index);
    b->Seek(BUFFER_SEEK_START, 0);
    Game_SaveBuffer(index);
    return std::vector<uint8_t>(b->data, b->data + b->position);
}

void CheckRoundTrip(int index) {
    const std::vector<uint8_t> first = Saved(index);
    Buffer_Find(index)->Seek(BUFFER_SEEK_START, 0);
    // Load only takes effect through Game_ProcessPending; the second save must match the first
    // byte for byte.
    if (!Game_LoadBuffer(index) || !Game_ProcessPending() || Saved(index) != first) {
        std::fprintf(stderr, "the saved game does not load back to the same bytes\n");
        std::abort();
    }
}

void BM_GameSave(benchmark::State& state) {
    MakeWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int index = Buffer_Create(131072, BUFFER_GROW, 1);
    CheckRoundTrip(index);
    IBuffer* b = Buffer_Find(index);
    for (auto _ : state) {
        b->Seek(BUFFER_SEEK_START, 0);
        Game_SaveBuffer(index);
    }
    // The position left by the last save is the size of one save.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * b->position);
    state.counters["bytes"] = b->position;
    Buffer_Free(index);
    FreeWorld();
}
BENCHMARK(BM_GameSave)->Args({100, 8})->Args({1000, 8})->Args({1000, 32});

void BM_GameLoad(benchmark::State& state) {
    MakeWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int index = Buffer_Create(131072, BUFFER_GROW, 1);
    CheckRoundTrip(index);
    // The save size is taken from a fresh save, since each timed load reads a whole save.
    const int64_t bytes = static_cast<int64_t>(Saved(index).size());
    IBuffer* b = Buffer_Find(index);
    for (auto _ : state) {
        b->Seek(BUFFER_SEEK_START, 0);
        Game_LoadBuffer(index);
        if (!Game_ProcessPending()) state.SkipWithError("load refused");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["bytes"] = static_cast<double>(bytes);
    Buffer_Free(index);
    FreeWorld();
}
BENCHMARK(BM_GameLoad)->Args({100, 8})->Args({1000, 8})->Args({1000, 32});

}  // namespace
