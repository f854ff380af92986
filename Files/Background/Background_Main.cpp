#include "Background/Background_Main.h"

#include "Background/Background_Class.h"
#include "Code/Code_ChunkList.h"
#include "Graphics_API/Graphics_Options.h"

namespace {
CResourceTable<CBackground> g_backgrounds(__FILE__, __LINE__);

void Destroy(CBackground* b) { delete b; }
}  // namespace

CBackground* Background_Find(int index) { return g_backgrounds.Find(index); }
bool Background_Exists(int index) { return g_backgrounds.Exists(index); }
const char* Background_GetName(int index) { return g_backgrounds.GetName(index); }
int Background_GetCount() { return g_backgrounds.count; }
int Background_FindByName(const char* name) { return g_backgrounds.FindByName(name); }

void Background_Init() { Background_Free(); }

bool Background_Load(const DataView& block, size_t offset, size_t length) {
    return ResourceTable_Load(
        g_backgrounds, block, offset, length,
        [](const DataView& v, size_t record) {
            // A damaged entry keeps its slot as an empty background; the background reports it.
            auto* b = new CBackground();
            b->LoadFromChunk(v, record, g_GROptions.dataMajorVersion);
            return b;
        },
        Destroy);
}

void Background_Free() { g_backgrounds.Free(Destroy); }

void Background_InitTextures() {
    for (int32_t i = 0; i < g_backgrounds.count; ++i) {
        CBackground* b = g_backgrounds.Find(i);
        if (b == nullptr || b->bitmap == nullptr) continue;
        b->CreateTexture();
        b->CreateFrameEntry();
    }
}
