// libFuzzer target: stored layers read from arbitrary bytes until one is refused; every layer read
// is written again and read back into a second room.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Buffer/IBuffer.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Options_Reset();
    g_OptHeadless = true;
    RunWide_Init();
    {
        IBuffer in(static_cast<int>(size), BUFFER_FIXED, 1);
        if (size) std::memcpy(in.data, data, size);
        CRoom room, again;
        while (in.position < in.size && ReadRoomLayers(&room, &in)) {
        }
        IBuffer out;
        for (CLayer* l = room.layers.first; l; l = l->next) RoomLayer_Write(l, &out);
        out.Seek(BUFFER_SEEK_START, 0);
        for (int i = 0; i < room.layers.count; ++i) ReadRoomLayers(&again, &out);
    }
    Layer_ReleaseSystem();
    RunWide_Release();
    return 0;
}
