#pragma once
// Device textures: the device's texture together with the pixels or image data it is made from, and
// for render targets the depth buffer drawn with it. Made from pixels, from the runner's "RAW "
// layout or from PNG data, optionally on demand; bound to stages 0-8; the render-target stack; the
// built-in image table.
#include <cstddef>
#include <cstdint>

#include "Host/Gpu/Gpu.h"

enum : uint32_t {
    GR_TEX_RESOLVE = 0x1,
    GR_TEX_RENDERTARGET = 0x2,     // creation flag and record flag
    GR_TEX_NODEPTH = 0x4,          // record flag: a render target made while surface depth was off
    GR_TEX_KEEP = 0x40,
    GR_TEX_POOL_DEFAULT = 0x10000,
    GR_TEX_POOL_MANAGED = 0x20000,
};
// Format codes.
enum : int { GR_TEXFMT_DEFAULT = 0, GR_TEXFMT_DXT5 = 5, GR_TEXFMT_A8R8G8B8 = 6, GR_TEXFMT_D32 = 7,
             GR_TEXFMT_D24S8 = 8, GR_TEXFMT_R16F = 9, GR_TEXFMT_R32F = 10, GR_TEXFMT_A4R4G4B4 = 11 };

struct DeviceTexture {
    int format;
    int width, height;
    int mipLevels;
    uint32_t flags;
    gpu::Texture* texture;      // null while not made
    gpu::DepthBuffer* depth;    // render targets only
    uint8_t* pixelBlock;        // owned, width × height × 4 + 16 bytes
    uint8_t* pixels;            // 16-byte aligned inside the block
    const uint8_t* image;       // on demand: the data the texture is made from
    size_t imageSize;
    DeviceTexture* next;
};

struct TextureImageInfo {
    int width, height;
    int depth;
    int mipLevels;
    int format;
    int resourceType;
    int fileFormat;
};

DeviceTexture* GR_Texture_Create(int width, int height, uint32_t flags, int format);
DeviceTexture* GR_Texture_CreateFromPixels(const uint32_t* pixels, int width, int height, TextureImageInfo* info);
// From "RAW " or PNG data (kept, not copied, when made on demand); other data gives no texture.
DeviceTexture* GR_Texture_CreateFromImage(const uint8_t* data, size_t size, TextureImageInfo* info, int format);
bool GR_Texture_Upload(DeviceTexture* texture, int level, int width, int height, const void* pixels);
bool GR_Texture_UpdateRect(DeviceTexture* texture, int x, int y, int width, int height);
void GR_Texture_Free(DeviceTexture* texture);
void GR_Texture_Flush(DeviceTexture* texture);
void GR_Texture_Prefetch(DeviceTexture* texture);
void GR_Texture_Ensure(DeviceTexture* texture);
void GR_Texture_Resolve(DeviceTexture* texture);
void GR_Texture_Bind(int stage, DeviceTexture* texture);
// The texture record a stage was last bound to through GR_Texture_Bind (null: none or freed).
DeviceTexture* GR_Texture_Bound(int stage);
void GR_Texture_SetStageBlend(bool modulate);
int GR_Texture_MaxSize();
// Whether render targets made from now on get a depth buffer (on at start-up); a target keeps what
// it was made with when the device remakes it.
void GR_Texture_SetTargetDepth(bool on);
bool GR_Texture_GetTargetDepth();
// Bytes per pixel of a format code in the pixel memory.
int GR_Texture_BytesPerPixel(int format);
// Textures switched by binds since the last frame begin (engine count).
extern int g_GRTextureSwitches;

bool GR_Target_Set(int index, DeviceTexture* texture);
bool GR_Target_Push();
bool GR_Target_Pop();
void GR_Target_PopAll();
int GR_Target_Depth();
// Drops the stack without restoring (frame end with more than one level).
void GR_Target_Discard();
DeviceTexture* GR_Target_Current(int index);
// The device draws into the back buffer again; no texture is a current target.
void GR_Target_UseBackBuffer();

// The built-in image table: a u32 count, then per entry its byte size and its offset from the
// table start.
void GR_Texture_RegisterBuiltins(const uint8_t* table);
DeviceTexture* GR_Texture_CreateBuiltin(int index);
bool GR_Texture_InBuiltinImages(const void* p);

// Run-wide set-up and release of the texture list and target stack.
void GR_DeviceTexture_Init();
void GR_DeviceTexture_FreeAll();
// Releases the device objects of every texture (the device goes away); records and pixels stay.
void GR_DeviceTexture_ReleaseDeviceObjects();
// The runner's compiled-in built-in image table.
const uint8_t* GR_BuiltinImageTable();
