// libFuzzer target: a room's layer list read from arbitrary bytes (the list offset is the block's
// first word), the layers copied into a second room, then both rooms cleared.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Code/Code_DataView.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options_Reset();
    g_OptHeadless = true;
    RunWide_Init();
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(block, data, size);
    const DataView v{block, size, nullptr};
    uint32_t list = 0;
    v.U32(0, &list);
    {
        CRoom room, copy;
        BuildRoomLayers(&room, v, list);
        CopyRoomLayers(&copy, &room);
        for (CLayer* l = copy.layers.first; l; l = l->next)
            for (CLayerElement* e = l->elements.first; e; e = e->next) FindLayerElement(&copy, e->id, nullptr);
    }
    Layer_ReleaseSystem();
    RunWide_Release();
    MM_Free(block);
    return 0;
}
