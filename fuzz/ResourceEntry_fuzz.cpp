// libFuzzer target: a SPRT and a BGND entry read from arbitrary bytes at both data-file majors, then
// their masks unpacked and every frame looked up; a vector sprite draws every frame on the recording
// device, with anti-aliasing on, and has its shapes tested at a few points.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Animation/Animation_Vector.h"
#include "Background/Background_Class.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Code/Code_DataView.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Vector.h"

namespace {

void DrawVector(CSprite& sprite) {
    if (!g_D3D.device) {
        g_GROptions.backend = GR_Backend::Recording;
        g_GRWindow.clientW = g_GRWindow.windowedW = 64;
        g_GRWindow.clientH = g_GRWindow.windowedH = 64;
        if (!GR_D3D_Init(64, 64, 0)) return;
    }
    Vector_SetAntiAlias(true);
    for (int f = -1; f <= static_cast<int>(sprite.vector->timeline.frames.size()); ++f)
        sprite.DrawVectorFrame(f, 1, 2, 10, 10, 2, 1, 30, 0xFFFFFF, 1);
    for (const VectorItem& item : sprite.vector->items) {
        sprite.DrawShape(static_cast<int32_t>(item.id), 0, 1, 5, 5, 1, 1, 0, 0xFFFFFF, 0, 1);
        for (float p : {0.0f, 3.0f, 10.0f}) sprite.ShapeCollision(static_cast<int32_t>(item.id), 0, 0, 45, 1, 1, p, p);
    }
    sprite.DrawShape(-2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    GR_Draw_Flush();
}

}  // namespace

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
            if (sprite.vector != nullptr) DrawVector(sprite);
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
