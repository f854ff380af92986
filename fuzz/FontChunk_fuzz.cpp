// libFuzzer target: arbitrary bytes as a FONT chunk body (offsets count from the first byte), every
// font it yields measured and drawn on the recording device.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Code/Code_DataView.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options_Reset();
    RunWide_Init();
    g_GROptions.backend = GR_Backend::Recording;
    g_GRWindow.clientW = g_GRWindow.windowedW = 64;
    g_GRWindow.clientH = g_GRWindow.windowedH = 64;
    GR_D3D_Init(64, 64, 0);
    // An aligned copy, as the loaded data block is.
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(block, data, size);
    DataView v;
    v.base = block;
    v.size = size;
    Font_Load(v, 0, size);
    static const uint16_t kText[] = {'A', 'g', 0x25AF, ' ', 0xFFFF, 0};
    for (int i = 0; i < Font_GetCount(); ++i)
        if (CFontQV* f = Font_Find(i)) {
            f->GetStringWidth(kText);
            f->DrawString(0, 0, kText, 0xFFFFFF, 1);
            f->DrawStringExtColour(0, 0, kText, 1, 1, 45, 1, 2, 3, 4, 1);
        }
    GR_Draw_Flush();
    Font_Free();
    RunWide_Release();
    MM_Free(block);
    return 0;
}
