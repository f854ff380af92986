// libFuzzer target: any bytes as the debug side file: its chunks are taken as the loader takes them
// and the placed instances' names are looked up as the debugger's game structure does.
#include <cstddef>
#include <cstdint>

#include "Debug/Debug_Link.h"
#include "FuzzStartUp.h"
#include "Runner/Runner_Load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp startUp;
    GameFile_ReadDebugInfo(data, size);
    Debug_SetDebugInfoFile(data, size);
    for (uint32_t n = 0; n < 64; ++n) (void)Debug_PlacedInstanceName(n);
    Debug_SetDebugInfoFile(nullptr, 0);
    g_DebugInfo = DebugInfoFile{};
    return 0;
}
