#pragma once
// Texture pages and textured quads: the page table (ids reused lowest first), the texture page
// entries of the data file with the registry of live entries, the named embedded images, and the
// family of operations that turn a page or an entry into two textured triangles in the batch.
#include <cstddef>
#include <cstdint>

struct DeviceTexture;
class CBitmap32;
struct DataView;

constexpr int kTextureNone = -1;                    // draws nothing
constexpr uint16_t kTexturePageNoTexture = 0xFFFF;  // a texture page entry whose page does not exist
constexpr int kTextureMaxCount = 0xFFFF;            // ids stay below the marker in 16 bits
enum : uint32_t { TEXTURE_FLAG_SCALED = 0x10 };

struct TexturePage {
    DeviceTexture* texture;
    int16_t width, height;
    float texelWidth, texelHeight;
    uint8_t loaded;
    uint32_t flags;      // bit 0: the data file's flag; TEXTURE_FLAG_SCALED
    uint32_t scaled;
};

struct TexturePageEntry {
    int16_t x, y, width, height;
    int16_t target_x, target_y, target_width, target_height;
    int16_t bounding_width, bounding_height;
    int16_t texture_page;
};
static_assert(sizeof(TexturePageEntry) == 22, "texture page entries are 22 bytes");

struct EmbeddedImage {
    const char* name;
    TexturePageEntry* entry;
};

// Page management.
int GR_Texture_AllocSlot();
int GR_Texture_CreatePageEmpty(int width, int height, bool renderTarget, int formatSelector);
int GR_Texture_CreatePageFromTexture(DeviceTexture* texture, int width, int height);
int GR_Texture_CreatePageFromPixels(int width, int height, const void* data, size_t dataSize);
int GR_Texture_CreatePageFromAlpha(int width, int height, const uint8_t* coverage);
// A page holding a bitmap's pixels; -1 for an invalid bitmap or a full table.
int GR_Texture_CreatePageFromBitmap(const CBitmap32* bitmap);
// A page from TXTR image data (`available` bytes may be read; null for none): the flag word's bit 0
// is kept with the page. Answers the new id, or -1 when the table is full.
int GR_Texture_CreatePage(const uint8_t* image, size_t available, uint32_t option, bool flag);
void GR_Texture_FreePage(int id);
bool GR_Texture_Exists(int id);
int GR_Texture_Count();
TexturePage* GR_Texture_GetPage(int id);         // null unless loaded
// The page a script's texture argument stands for: a page id, or the handle of a live page entry
// (checked against the registry before it is read); -1 for anything else.
int GR_Texture_PageOfArgument(int64_t texture);
DeviceTexture* GR_Texture_GetObject(int id);
float GR_Texture_GetUVWidth(int id);
float GR_Texture_GetUVHeight(int id);
void GR_Texture_PreloadPage(int id);
void GR_Texture_FlushAll(bool all);
void GR_Texture_ClearPages();
void GR_Texture_FreeAll();
// Marks a texture as scaled (flag 0x10) and stores the value.
void GR_Texture_SetScaled(int id, uint32_t value);
uint32_t GR_Texture_GetFlags(int id);    // 0 for an id that does not exist
uint32_t GR_Texture_GetScaled(int id);
// The texture that a texture page entry's 16-bit field names: kTextureNone for the marker and for
// ids that do not exist.
int GR_Texture_FromPageField(uint16_t field);
// Frees every texture (shut-down; also the run-wide set-up).
void Textures_FreeAll();

// The registry of live entries: entries of the loaded data file and entries the runner makes.
void GR_TPE_Register(const TexturePageEntry* entry);
void GR_TPE_Unregister(const TexturePageEntry* entry);
bool GR_TPE_IsRegistered(const void* entry);
// The entry at an offset of the data block when it is registered, else null (with a console line
// naming `what`).
TexturePageEntry* GR_TPE_FromOffset(const DataView& v, uint32_t offset, const char* what);
void GR_TPE_ClearRegistry();
// Registers the entries a TPAG chunk body lists: those that lie whole inside the chunk at even
// offsets (the loader reports the others as damage).
void GR_TPE_RegisterChunk(const DataView& v, size_t offset, size_t length);

// Named embedded images (EMBI chunk body at offset, length bytes).
bool GR_EmbeddedImage_Load(const DataView& v, size_t offset, size_t length);
EmbeddedImage* GR_EmbeddedImage_Find(const char* name, bool partial);
int GR_EmbeddedImage_Count();

uint32_t GR_Colour_ToARGB(uint32_t bgr, float alpha);
// The corner-id switch (shader_enable_corner_id).
void GR_Texture_SetCornerIds(bool on);
bool GR_Texture_GetCornerIds();

// Textured quads. Angles in radians; colours are script colours; alpha 0..1.
bool GR_Texture_Draw(int page, float x, float y);
bool GR_TPE_Draw(TexturePageEntry* e, float x, float y);
bool GR_TPE_DrawPos(TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha);
bool GR_Texture_DrawExt(int page, float xorig, float yorig, float x, float y, float xs, float ys, float angle,
                        uint32_t colour, float alpha);
bool GR_TPE_DrawExt(TexturePageEntry* e, float xorig, float yorig, float x, float y, float xs, float ys, float angle,
                    uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int page, float left, float top, float width, float height, float x, float y, float xs,
                         float ys, float angle, uint32_t colour, float alpha);
bool GR_TPE_DrawPart(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                     float xs, float ys, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int page, float left, float top, float width, float height, float x, float y, float xs,
                            float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool GR_TPE_DrawGeneral(TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                        float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
bool GR_Texture_DrawTiled(int page, float xorig, float yorig, float x, float y, float xs, float ys, bool htiled,
                          bool vtiled, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha);
bool GR_TPE_DrawTiled(TexturePageEntry* e, float xorig, float yorig, float x, float y, float xs, float ys,
                      bool htiled, bool vtiled, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                      uint32_t colour, float alpha);
// Corners top-left, top-right, bottom-right, bottom-left; colours are ARGB words. With `cornerIds`
// the corner-id switch marks the vertices.
void GR_Draw_TexturedQuad(DeviceTexture* texture, const float xs[4], const float ys[4], float u0, float v0, float u1,
                          float v1, const uint32_t colours[4], bool cornerIds = false);

// Layer mode with a camera that is not 2D draws tiled entries once; set by the camera owner.
extern bool (*g_GRTiledDrawsOnce)();

// Run-wide set-up and release.
void GR_TexturePages_Init();
void GR_TexturePages_Release();

// Remembers the runner's table of built-in images.
void GR_BuiltinImages_Register();

// Reads a texture page entry's source rectangle back from its page into a new bitmap of the
// entry's bounding size divided by its integer scale e = target_width / width (below 1 counts as 1),
// placed at the target offset divided by e; gives e. Null for an entry of zero width or height or
// when the page cannot be read.
CBitmap32* Bitmap32_FromEntry(const TexturePageEntry& entry, int* scale);
