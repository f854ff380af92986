// libFuzzer target: a saved game loaded from arbitrary bytes into an empty run; whatever is accepted
// is saved and loaded again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_GameSave.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Options_Reset();
    g_OptHeadless = true;
    RunWide_Init();
    // A zero-size input still gets a one-byte block, so the allocator is never asked for zero
    // bytes.
    auto* memory = static_cast<uint8_t*>(MM_Alloc(size ? size : 1));
    if (size) std::memcpy(memory, data, size);
    const int in = Buffer_CreateOverData(memory, static_cast<int>(size), true);
    // The save-and-reload round trip runs only when the load and its pending work both succeed.
    if (Game_LoadBuffer(in) && Game_ProcessPending()) {
        const int out = Buffer_Create(1024, BUFFER_GROW, 1);
        Game_SaveBuffer(out);
        // Rewound to the start so that the second load reads the save from its first byte.
        Buffer_Find(out)->Seek(BUFFER_SEEK_START, 0);
        if (Game_LoadBuffer(out)) Game_ProcessPending();
        Buffer_Free(out);
    }
    Buffer_Free(in);
    // Pending load work, the room store, the current room and the layers are cleared before the
    // run-wide release, so the next input starts from an empty run.
    Game_ClearPending();
    Run_ReleaseRoomStore(nullptr);
    g_RunRoom = nullptr;
    Layer_ReleaseSystem();
    RunWide_Release();
    return 0;
}
