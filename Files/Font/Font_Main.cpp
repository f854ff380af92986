#include "Font/Font_Main.h"

#include "Code/Code_ChunkList.h"
#include "Font/Font_Class.h"

namespace {
CResourceTable<CFontQV> g_fonts(__FILE__, __LINE__);

void Destroy(CFontQV* f) { delete f; }
}  // namespace

CFontQV* Font_Find(int index) { return g_fonts.Find(index); }
bool Font_Exists(int index) { return g_fonts.Exists(index); }
const char* Font_GetName(int index) { return g_fonts.GetName(index); }
int Font_GetCount() { return g_fonts.count; }
int Font_FindByName(const char* name) { return g_fonts.FindByName(name); }

void Font_Init() { Font_Free(); }

bool Font_Load(const DataView& block, size_t offset, size_t length) {
    return ResourceTable_Load(
        g_fonts, block, offset, length, [](const DataView&, size_t) { return new CFontQV(); }, Destroy);
}

void Font_Free() { g_fonts.Free(Destroy); }

void Font_InitTextures() {}
