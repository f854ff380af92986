// libFuzzer target: JPEG, GIF, BMP and PNG decoding of arbitrary bytes, each decoder tried on every
// input whatever its signature, and a run-time sprite and background made from the data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Background/Background_Class.h"
#include "Graphics/Graphics_Decode.h"
#include "Graphics_API/GR_PNG.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Sprite/Sprite_Class.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options_Reset();
    g_OptHeadless = true;
    RunWide_Init();
    // A block of exactly the input's size, so that any read past it is caught.
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(block, data, size);
    int w = 0, h = 0;
    MM_Free(JPEG_Decode(block, size, &w, &h));
    MM_Free(GIF_Decode(block, size, &w, &h));
    MM_Free(Image_DecodeOther(block, size, &w, &h));
    GR_PNG_Decode(block, size, &w, &h, false);
    GR_PNG_Release();
    {
        CSprite sprite;
        sprite.LoadJPEG(block, size, 2, true, true, true, true, 0, 0, false);
        sprite.LoadGIF(block, size, 1, true, false, false, true, 0, 0, true);
        CBackground background;
        background.LoadFromData("fuzz", block, size, true, true, false, false);
    }
    RunWide_Release();
    MM_Free(block);
    return 0;
}
