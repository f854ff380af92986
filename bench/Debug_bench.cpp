// The profiler and the debugger link.
// BM_ProfilerSection: one Profiler_Begin/End pair while profiling; target under 100 ns.
// BM_DebugStatusReply, BM_DebugSnapshot: the status reply and a paused snapshot with every part
// asked for, over a room of 50 instances with globals; regression guards.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_VariableNames.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_GameData.h"
#include "Debug/Debug_VM.h"
#include "Debug/Debug_Wire.h"
#include "Debug/Profiler.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_Globals.h"
#include "Services/RunSettings.h"

namespace {

void BM_ProfilerSection(benchmark::State& state) {
    // A frame and an outer DoAStep section are opened before timing, so each timed pair is a
    // nested section. They are closed in reverse order after the loop.
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    Profiler_FrameBegin();
    Profiler_Begin(6, kProfDoAStep);
    for (auto _ : state) {
        Profiler_Begin(6, kProfHandleStep);
        Profiler_End();
    }
    Profiler_End();
    Profiler_FrameEnd();
    Profiler_Shutdown();
}
BENCHMARK(BM_ProfilerSection);

// A request packet: the 16-byte header and the payload words.
std::vector<uint8_t> Request(uint32_t command, std::vector<uint32_t> payload) {
    // The header is four words: the magic value, 44, the total byte length (16 plus 4 per payload
    // word), and the command. Request(1, {1, 1}) is 24 bytes. memcpy keeps host byte order.
    std::vector<uint32_t> words = {kDebugMagic, 44, static_cast<uint32_t>(16 + 4 * payload.size()), command};
    words.insert(words.end(), payload.begin(), payload.end());
    std::vector<uint8_t> bytes(4 * words.size());
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

struct Fixture {
    Fixture() {
        RunWide_Init();
        g_General.major = 2;
        GlobalObject_Create(16);
        for (int g = 0; g < 10; ++g) {
            // This creates ten globals, "global0" to "global9", holding the reals 0 to 9.
            const int slot = VariableName_GetSlot(true, ("global" + std::to_string(g)).c_str());
            *g_pGlobal->SlotAt(slot) = RValue_MakeReal(g);
        }
        g_RunRoom = new CRoom;
        for (int id = 0; id < 50; ++id) {
            // Fifty instances with ids 100000 to 100049 are placed at x equal to their index.
            auto* i = new CInstance(static_cast<float>(id), 0, 100000 + id, 0, false);
            InstanceList_InsertByDepth(&g_RunRoom->activeInstances, i);
        }
        Profiler_Init(nullptr, 0);
    }
    ~Fixture() {
        Profiler_Shutdown();
        // next is read before each instance is unlinked and deleted, because deletion invalidates
        // i.
        for (CInstance* i = g_RunRoom->activeInstances.first; i;) {
            CInstance* next = i->next;
            InstanceList_Remove(&g_RunRoom->activeInstances, i);
            delete i;
            i = next;
        }
        delete g_RunRoom;
        g_RunRoom = nullptr;
        Debug_ReleaseGameData();
        RunWide_Release();
    }
};

void BM_DebugStatusReply(benchmark::State& state) {
    Fixture f;
    const std::vector<uint8_t> request = Request(1, {1, 1});
    DebugWriter reply;
    for (auto _ : state) {
        // An empty profiler frame runs each round alongside the status reply.
        Profiler_FrameBegin();
        Profiler_FrameEnd();
        // Rewinding reuses one writer, so each reply starts at position zero.
        reply.Rewind();
        Debug_ProcessCommand(1, request.data(), static_cast<int>(request.size()), reply);
        benchmark::DoNotOptimize(reply.Position());
    }
}
BENCHMARK(BM_DebugStatusReply);

void BM_DebugSnapshot(benchmark::State& state) {
    Fixture f;
    // The snapshot is taken while paused, and pausing is undone after timing. The 0x7F payload
    // asks for every part, per the header comment.
    Debug_SetPaused(true);
    const std::vector<uint8_t> request = Request(11, {0x7F});
    DebugWriter reply;
    for (auto _ : state) {
        reply.Rewind();
        Debug_ProcessCommand(11, request.data(), static_cast<int>(request.size()), reply);
        benchmark::DoNotOptimize(reply.Position());
    }
    Debug_SetPaused(false);
}
BENCHMARK(BM_DebugSnapshot);

}  // namespace
