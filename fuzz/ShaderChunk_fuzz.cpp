// libFuzzer target: arbitrary bytes as a game data block whose first chunk is SHDR (its body at byte
// 16, offsets from the first byte); every shader it yields is set, given uniforms and reset on the
// recording device.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Code/Code_DataView.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/Graphics_Load.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Gpu/Gpu.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Options_Reset();
    RunWide_Init();
    g_OptHeadless = true;   // fatal reports of broken shaders show no dialog
    g_GROptions.backend = GR_Backend::Recording;
    g_GRWindow.clientW = g_GRWindow.windowedW = 64;
    g_GRWindow.clientH = g_GRWindow.windowedH = 64;
    GR_D3D_Init(64, 64, 0);
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(block, data, size);
    DataView v;
    v.base = block;
    v.size = size;
    if (size >= 16) Shader_Load(v, 16, size - 16);
    for (int i = 0; i < Shader_Count(); ++i) {
        const Shader* s = Shader_Get(i);
        if (!s || s->hasError) continue;
        GR_Shader_Set(i);
        const float f[4] = {1, 2, 3, 4};
        const int32_t n[4] = {1, 2, 3, 4};
        const float many[40] = {};
        for (int u = 0; s->program && u < static_cast<int>(s->program->uniforms.size()); ++u) {
            Shader_SetUniformF(u, 4, f);
            Shader_SetUniformI(u, 3, n);
            Shader_SetUniformFArray(u, 40, many);
            Shader_SetUniformMatrices(u, 2, many);
        }
        GR_Shader_Reset();
    }
    Shader_FreeAll();
    RunWide_Release();
    MM_Free(block);
    return 0;
}
