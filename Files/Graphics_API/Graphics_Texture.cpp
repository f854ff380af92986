#include "Graphics_API/Graphics_Texture.h"

#include "Platform/MemoryManager.h"

namespace {
struct Texture {
    const uint8_t* image;
    size_t available;
    uint32_t option;
    uint32_t flags;
    uint32_t scaled;
};
Texture* g_textures = nullptr;
int g_count = 0;
int g_capacity = 0;
}  // namespace

int GR_Texture_CreatePage(const uint8_t* image, size_t available, uint32_t option, bool flag) {
    if (g_count >= kTextureMaxCount) return -1;
    if (g_count == g_capacity) {
        int capacity = g_capacity == 0 ? 16 : g_capacity * 2;
        if (capacity > kTextureMaxCount) capacity = kTextureMaxCount;
        g_textures = static_cast<Texture*>(MM_Realloc(g_textures, sizeof(Texture) * static_cast<size_t>(capacity)));
        g_capacity = capacity;
    }
    g_textures[g_count] = Texture{image, image ? available : 0, option, flag ? 1u : 0u, 0};
    return g_count++;
}

bool GR_Texture_Exists(int id) { return id >= 0 && id < g_count; }

int GR_Texture_Count() { return g_count; }

void GR_Texture_SetScaled(int id, uint32_t value) {
    if (!GR_Texture_Exists(id)) return;
    g_textures[id].flags |= TEXTURE_FLAG_SCALED;
    g_textures[id].scaled = value;
}

uint32_t GR_Texture_GetFlags(int id) { return GR_Texture_Exists(id) ? g_textures[id].flags : 0; }

uint32_t GR_Texture_GetScaled(int id) { return GR_Texture_Exists(id) ? g_textures[id].scaled : 0; }

int GR_Texture_FromPageField(uint16_t field) {
    if (field == kTexturePageNoTexture || !GR_Texture_Exists(field)) return kTextureNone;
    return field;
}

void Textures_FreeAll() {
    MM_Free(g_textures);
    g_textures = nullptr;
    g_count = 0;
    g_capacity = 0;
}

void GR_BuiltinImages_Register() {}

int GR_Texture_CreateFromImage(const uint8_t*, size_t) { return kTextureNone; }
