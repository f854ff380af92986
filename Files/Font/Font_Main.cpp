/*
 * Keeps the font registry, a resource table of CFontQV objects. Font_Load fills it from the FONT
 * chunk, Font_Add and the sprite variants append to it at run time, and Font_Free empties it and
 * then releases FreeType. Every path that removes a font destroys it through Destroy; replacing
 * and deleting flush the draw batch first. A sprite font built from a first code turns the
 * sprite's frame count into a UTF-8 string of consecutive codes and then takes the same path as
 * the explicit-string variant. The page size and anti-aliasing switches are plain module state
 * that Font_Init puts back to their defaults.
 */
#include "Font/Font_Main.h"

#include <string>

#include "Code/Code_ChunkList.h"
#include "Code/Code_Constant.h"
#include "Font/Font_Class.h"
#include "Graphics_API/GR_Batch.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Text.h"

namespace {
CResourceTable<CFontQV> g_fonts(__FILE__, __LINE__);
// Read when TrueType fonts are added; Font_Init restores 1024 and Font_SetTexturePageSize stores
// any value without a range check.
int g_pageSize = 1024;
bool g_enableAA = true;

void Destroy(CFontQV* f) { delete f; }

// Passed to AppendGenerated as the number of slots to add when the table needs room.
constexpr int32_t kGrowStep = 5;

// One character per frame of the sprite from code `first` on, in UTF-8; false without the sprite or
// when a code falls outside what the text can hold.
bool SpriteCharacters(int sprite, int first, std::string* out) {
    const CSprite* s = Sprite_Find(sprite);
    if (s == nullptr) return false;
    // A zero or negative frame count counts as no frames, which gives an empty string and a font
    // without characters.
    const int64_t frames = s->frameCount > 0 ? s->frameCount : 0;
    // The last code is first + frames - 1, computed in 64 bits so it cannot overflow. For example,
    // first 65 with 3 frames gives codes 65..67 and passes, while first 65535 with 2 frames
    // reaches 65536 and is refused.
    if (first < 0 || int64_t{first} + frames - 1 > 0xFFFF) return false;
    out->clear();
    // Holds the encoding of one 16-bit code; UTF8_EncodeChar advances pos past the bytes it
    // writes, and only those bytes are appended.
    char buf[4];
    for (int64_t i = 0; i < frames; ++i) {
        char* pos = buf;
        UTF8_EncodeChar(pos, static_cast<uint16_t>(first + i));
        out->append(buf, static_cast<size_t>(pos - buf));
    }
    return true;
}

CFontQV* FromSprite(int sprite, const char* characters, bool proportional, int separation) {
    // Null tells the callers to answer -1 or false; a null character string is built as an empty
    // one.
    if (!Sprite_Exists(sprite)) return nullptr;
    auto* f = new CFontQV();
    f->InitFromSprite(sprite, characters ? characters : "", proportional, separation);
    return f;
}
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
            // Each record's offsets are bounded by this chunk's payload [offset, offset + length).
            // A record that fails to load still returns its empty font, so the slot is filled
            // rather than left null.
            f->LoadFromChunk(v, record, offset, offset + length);
            return f;
        },
        Destroy);
}

void Font_Free() {
    g_fonts.Free(Destroy);
    // Runs after every font has been destroyed, so no font still holds a FreeType face when the
    // library goes.
    Font_ReleaseFreeType();
}

void Font_InitTextures() {
    // Needs the graphics device; empty slots are skipped.
    for (int i = 0; i < g_fonts.count; ++i)
        if (CFontQV* f = g_fonts.Find(i)) f->CreateTexture();
}

int Font_Add(const char* fileName, int size, bool bold, bool italic, int first, int last) {
    auto* f = new CFontQV();
    f->CreateTrueType(fileName, size, bold, italic, first, last);
    // The font is appended even when the file did not open, so a valid index always comes back.
    return g_fonts.AppendGenerated(f, "__newfont", kGrowStep);
}

int Font_AddSprite(int sprite, int first, bool proportional, int separation) {
    std::string characters;
    if (!SpriteCharacters(sprite, first, &characters)) return -1;
    return Font_AddSpriteExt(sprite, characters.c_str(), proportional, separation);
}

int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation) {
    CFontQV* f = FromSprite(sprite, characters, proportional, separation);
    return f ? g_fonts.AppendGenerated(f, "__newfont", kGrowStep) : -1;
}

bool Font_ReplaceSprite(int font, int sprite, int first, bool proportional, int separation) {
    std::string characters;
    if (!SpriteCharacters(sprite, first, &characters)) return false;
    return Font_ReplaceSpriteExt(font, sprite, characters.c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int font, int sprite, const char* characters, bool proportional, int separation) {
    // The unsigned cast folds negative indices into the range test: -1 becomes 0xFFFFFFFF, which
    // is never below the count.
    if (static_cast<uint32_t>(font) >= static_cast<uint32_t>(g_fonts.count)) return false;
    // The new font is built first; the old one goes only once it exists.
    CFontQV* f = FromSprite(sprite, characters, proportional, separation);
    if (f == nullptr) return false;
    // An empty slot in range is filled without anything to destroy; the slot keeps its name either
    // way.
    if (g_fonts.records[font] != nullptr) {
        GR_Draw_Flush();
        Destroy(g_fonts.records[font]);
    }
    g_fonts.records[font] = f;
    return true;
}

bool Font_Delete(int font) {
    if (!g_fonts.Exists(font)) return false;
    GR_Draw_Flush();  // queued text may still use the font's texture
    return g_fonts.Clear(font, Destroy);
}

void Font_SetTexturePageSize(int size) { g_pageSize = size; }
int Font_GetTexturePageSize() { return g_pageSize; }
void Font_SetEnableAA(bool on) { g_enableAA = on; }
bool Font_GetEnableAA() { return g_enableAA; }

namespace {
// Names in game code resolve to this registry's indices through the constant table.
[[maybe_unused]] const bool g_nameLookupEntered = (Code_Constant_SetAssetFinder(ASSET_NAME_FONT, Font_FindByName), true);
}  // namespace
