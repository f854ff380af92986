// libFuzzer target: a SPRT and a BGND entry read from arbitrary bytes at both data-file majors, then
// their masks unpacked and every frame looked up.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Background/Background_Class.h"
#include "Code/Code_DataView.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Sprite/Sprite_Class.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options_Reset();
    g_OptHeadless = true;
    RunWide_Init();
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(block, data, size);
    DataView v;
    v.base = block;
    v.size = size;
    for (int major : {1, 2}) {
        CSprite sprite;
        if (sprite.LoadFromChunk(v, 0, major)) {
            sprite.UnpackMasks(0);
            for (int f = -1; f <= 2; ++f) {
                sprite.MaskForFrame(f);
                sprite.FrameEntry(f);
            }
        }
        CBackground background;
        background.LoadFromChunk(v, 0, major);
    }
    RunWide_Release();
    MM_Free(block);
    return 0;
}
