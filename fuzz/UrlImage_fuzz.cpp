// libFuzzer target: arbitrary response bytes handed to both image-download completions, as a server
// of any kind could send them, under a 200 status so that every decoder the bytes name is tried.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Background/Background_Main.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options_Reset();
    g_OptHeadless = true;
    RunWide_Init();
    Sprite_Init();
    Background_Init();
    // A block of exactly the input's size, so that any read past it is caught.
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(block, data, size);
    int map = -1;
    const SpriteUrlRequest sprite{Sprite_CreateEmpty(), 2, 1, 1, 0xFu};
    Sprite_OnUrlLoaded(sprite, "https://fuzz/s", 200, block, static_cast<int64_t>(size), &map);
    DS_DestroyMap(map);
    const BackgroundUrlRequest background{Background_CreateEmpty(), 0x7u};
    Background_OnUrlLoaded(background, "https://fuzz/b", 200, block, static_cast<int64_t>(size), &map);
    DS_DestroyMap(map);
    Sprite_Free();
    Background_Free();
    RunWide_Release();
    MM_Free(block);
    return 0;
}
