// libFuzzer target: texture creation from arbitrary image bytes ("RAW ", PNG or anything else),
// made at once and on demand, without a device as in headless runs.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_PNG.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options_Reset();
    g_OptHeadless = true;
    RunWide_Init();
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(block, data, size);
    for (bool onDemand : {false, true}) {
        g_OptCreateTexturesOnDemand = onDemand;
        TextureImageInfo info;
        DeviceTexture* t = GR_Texture_CreateFromImage(block, size, &info, GR_TEXFMT_A8R8G8B8);
        GR_Texture_Ensure(t);
        GR_Texture_Free(t);
    }
    int w, h;
    GR_PNG_Decode(block, size, &w, &h, true);
    GR_PNG_Release();
    RunWide_Release();
    MM_Free(block);
    return 0;
}
