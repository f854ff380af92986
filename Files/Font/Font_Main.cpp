#include "Font/Font_Main.h"

#include "Code/Code_ChunkList.h"
#include "Font/Font_Class.h"
#include "Sprite/Sprite_Registry.h"

namespace {
CResourceTable<CFontQV> g_fonts(__FILE__, __LINE__);
int g_pageSize = 1024;
bool g_enableAA = true;

void Destroy(CFontQV* f) { delete f; }
}  // namespace

CFontQV* Font_Find(int index) { return g_fonts.Find(index); }
bool Font_Exists(int index) { return g_fonts.Exists(index); }
const char* Font_GetName(int index) { return g_fonts.GetName(index); }
int Font_GetCount() { return g_fonts.count; }
int Font_FindByName(const char* name) { return g_fonts.FindByName(name); }

void Font_Init() {
    Font_Free();
    g_pageSize = 1024;
    g_enableAA = true;
}

bool Font_Load(const DataView& block, size_t offset, size_t length) {
    return ResourceTable_Load(
        g_fonts, block, offset, length,
        [&](const DataView& v, size_t record) {
            auto* f = new CFontQV();
            f->LoadFromChunk(v, record, offset, offset + length);
            return f;
        },
        Destroy);
}

void Font_Free() {
    g_fonts.Free(Destroy);
    Font_ReleaseFreeType();
}

void Font_InitTextures() {
    for (int i = 0; i < g_fonts.count; ++i)
        if (CFontQV* f = g_fonts.Find(i)) f->CreateTexture();
}

int Font_AddTrueType(const char* fileName, int size, bool bold, bool italic, int first, int last) {
    auto* f = new CFontQV();
    f->CreateTrueType(fileName, size, bold, italic, first, last);
    return g_fonts.Append(f, fileName);
}

int Font_AddSprite(int sprite, const char* characters, bool proportional, int separation) {
    if (!Sprite_Exists(sprite)) return -1;
    auto* f = new CFontQV();
    f->InitFromSprite(sprite, characters, proportional, separation);
    return g_fonts.Append(f, Sprite_GetName(sprite));
}

void Font_SetTexturePageSize(int size) { g_pageSize = size; }
int Font_GetTexturePageSize() { return g_pageSize; }
void Font_SetEnableAA(bool on) { g_enableAA = on; }
bool Font_GetEnableAA() { return g_enableAA; }
