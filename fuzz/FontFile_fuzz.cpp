// libFuzzer target: arbitrary bytes as a TrueType font file, its first glyphs rendered into the glyph
// cache and drawn on the recording device.
#include <cstddef>
#include <cstdint>

#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options_Reset();
    RunWide_Init();
    g_GROptions.backend = GR_Backend::Recording;
    g_GRWindow.clientW = g_GRWindow.windowedW = 64;
    g_GRWindow.clientH = g_GRWindow.windowedH = 64;
    GR_D3D_Init(64, 64, 0);
    {
        CFontQV f;
        f.size = 12;
        f.antiAlias = size & 1 ? 3 : 0;
        if (f.LoadTrueTypeFromMemory(data, size)) {
            uint16_t text[17] = {};
            for (int i = 0; i < 16 && i < f.glyphCount; ++i) text[i] = f.glyphs[i]->code ? f.glyphs[i]->code : 32;
            f.DrawString(0, 0, text, 0xFFFFFF, 1);
            f.DrawStringExt(0, 0, text, 1, 1, 30, 0xFFFFFF, 1);
        }
        GR_Draw_Flush();
    }
    Font_Free();
    RunWide_Release();
    return 0;
}
