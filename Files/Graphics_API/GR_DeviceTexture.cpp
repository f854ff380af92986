/*
 * Keeps every texture record on one list, each record holding a 4-byte-per-pixel memory copy and,
 * once made, the device texture (plus a depth buffer for render targets). Records are made at
 * once, or on demand: then they keep only their image data or pixels, and Setup builds the device
 * objects at the first bind, target set, upload or prefetch. GR_Target_Push and GR_Target_Pop save
 * and restore the device's four colour targets and depth target in an 8-level stack.
 * GR_Texture_Free refuses any record still saved on that stack. Binds record the record per stage
 * and count device-texture switches.
 */
#include "Graphics_API/GR_DeviceTexture.h"

#include <cstring>

#include "Graphics/Graphics_Decode.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"

// Rises only when a bind sets a non-null device texture that differs from the last one set; only
// GR_DeviceTexture_Init resets it here.
int g_GRTextureSwitches = 0;

namespace {

// GR_Target_Push fails once this many levels are saved.
constexpr int kStackLevels = 8;
// Code written into the creation-failure console messages.
constexpr uint32_t kInvalidCall = 0x8876086Cu;

// One saved stack level: the device's colour and depth targets, and the records that were current.
// GR_Target_Pop restores from it, and GR_Texture_Free checks the records.
struct TargetLevel {
    gpu::Texture* targets[4];
    gpu::DepthBuffer* depth;
    DeviceTexture* textures[4];
};

// `current` holds the records set as colour targets 0-3. `depth` is the number of saved levels.
// `lastSet` is the device texture last bound, used only for switch counting. noTargetDepth is
// stored inverted, so a zeroed State means target depth is on.
struct State {
    DeviceTexture* head;
    DeviceTexture* current[4];
    TargetLevel stack[kStackLevels];
    int depth;
    gpu::Texture* lastSet;
    DeviceTexture* bound[9];    // the record each stage was last bound to (null: none)
    const uint8_t* builtins;
    uint32_t builtinCount;
    uint64_t builtinBytes;
    bool noTargetDepth;
};
State g_tex;

uint8_t* ConvertRaw(const uint8_t* data);

bool OnDemand() { return g_OptCreateTexturesOnDemand; }

// Ordinary textures get the managed pool flag under plain D3D9, else the default one; render
// targets always get the default flag (see CreateFilled).
uint32_t PoolFlag() { return g_D3D.plainD3D9 ? GR_TEX_POOL_MANAGED : GR_TEX_POOL_DEFAULT; }

// The device format of a code; false for codes that make no colour texture.
bool DeviceFormat(int code, gpu::PixelFormat* out) {
    // Codes 0-4 and A8R8G8B8 all become BGRA8, and DXT5 falls back to BGRA8 without device DXT
    // support. The depth codes 7 and 8, and any other code, return false, so MakeDeviceObjects
    // refuses them.
    switch (code) {
    case 0: case 1: case 2: case 3: case 4: case GR_TEXFMT_A8R8G8B8: *out = gpu::PixelFormat::BGRA8; return true;
    case GR_TEXFMT_DXT5:
        *out = g_D3D.device && g_D3D.device->caps().dxt ? gpu::PixelFormat::DXT5 : gpu::PixelFormat::BGRA8;
        return true;
    case GR_TEXFMT_R16F: *out = gpu::PixelFormat::R16F; return true;
    case GR_TEXFMT_R32F: *out = gpu::PixelFormat::R32F; return true;
    case GR_TEXFMT_A4R4G4B4: *out = gpu::PixelFormat::BGRA4444; return true;
    default: return false;
    }
}

// Smallest power of two not below side, capped at limit: side 100 with limit 8192 gives 128. With
// limit 6000 and side 5000, p reaches 8192 and the cap returns 6000.
int PowerOfTwoSide(int side, int limit) {
    int p = 1;
    while (p < side && p < limit) p *= 2;
    return p > limit ? limit : p;
}

// A zeroed record with one mip level and no pixels or device objects, pushed onto the list head.
DeviceTexture* NewRecord(int width, int height, int format) {
    auto* t = static_cast<DeviceTexture*>(MM_Alloc(sizeof(DeviceTexture)));
    std::memset(t, 0, sizeof *t);
    t->width = width;
    t->height = height;
    t->format = format;
    t->mipLevels = 1;
    t->next = g_tex.head;
    g_tex.head = t;
    return t;
}

// Cleared unless the caller writes every pixel at once.
void AllocPixels(DeviceTexture* t, bool clear = true) {
    // Always 4 bytes per pixel whatever the format, plus 16 bytes so the start can be moved up to
    // alignment. For example, a block address ending in 0x4 puts the pixels 12 bytes in.
    size_t bytes = static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4 + 16;
    t->pixelBlock = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, clear));
    auto a = reinterpret_cast<uintptr_t>(t->pixelBlock);
    t->pixels = t->pixelBlock + ((16 - (a & 15)) & 15);
}

// The device objects of a record: a render target gets its depth buffer; false when the device
// refuses.
bool MakeDeviceObjects(DeviceTexture* t) {
    // The depth buffer is made only when the texture was made and the record lacks GR_TEX_NODEPTH.
    // The result depends only on the texture, so a refused depth buffer still returns true.
    gpu::Device* d = g_D3D.device;
    if (!d) return false;
    gpu::TextureSpec spec;
    spec.width = t->width;
    spec.height = t->height;
    bool target = (t->flags & GR_TEX_RENDERTARGET) != 0;
    if (!DeviceFormat(t->format, &spec.format)) return false;
    spec.colourTarget = target;
    spec.samples = target ? g_D3D.multisample : 0;
    t->texture = d->createTexture(spec);
    if (t->texture && target && !(t->flags & GR_TEX_NODEPTH)) {
        gpu::DepthFormat df = g_D3D.pp.enableAutoDepthStencil ? g_D3D.pp.autoDepthStencilFormat : gpu::DepthFormat::D24S8;
        t->depth = d->createDepthBuffer(t->width, t->height, df, spec.samples);
    }
    return t->texture != nullptr;
}

// Always writes the whole texture from its origin, with the given source row pitch.
bool Upload(DeviceTexture* t, const uint8_t* src, int rowBytes) {
    return g_D3D.device->upload(t->texture, 0, 0, t->width, t->height, src, rowBytes);
}

// The device objects of an on-demand record, with its pixels.
void Setup(DeviceTexture* t) {
    // Nothing is done when device objects exist or there is no device. "RAW " data is converted
    // again each time, PNG data is decoded again, and stored pixels are uploaded. A record with
    // none of these is made as a render target, because on-demand render targets are created
    // without pixels.
    if (t->texture || !g_D3D.device) return;
    if (t->image && t->imageSize >= 4 && std::memcmp(t->image, "RAW ", 4) == 0) {
        if (!MakeDeviceObjects(t)) {
            dbg_csol->Output("SetupD3DTexture failed - %08x\n", kInvalidCall);
            return;
        }
        // The converted pixels are copied into the pixel memory, so later GR_Texture_UpdateRect
        // calls have a source.
        uint8_t* px = ConvertRaw(t->image);
        if (!t->pixels) AllocPixels(t);
        std::memcpy(t->pixels, px, static_cast<size_t>(t->width) * t->height * GR_Texture_BytesPerPixel(t->format));
        MM_Free(px);
        Upload(t, t->pixels, t->width * GR_Texture_BytesPerPixel(t->format));
    } else if (t->image) {
        int w, h;
        // The record takes the decoded size. The decoded pixels are not kept, and are given back
        // through GR_PNG_Release rather than MM_Free.
        uint32_t* px = GR_PNG_Decode(t->image, t->imageSize, &w, &h, true);
        if (!px) return;
        t->width = w;
        t->height = h;
        if (!MakeDeviceObjects(t)) dbg_csol->Output("SetupD3DTexture failed - %08x\n", kInvalidCall);
        else Upload(t, reinterpret_cast<const uint8_t*>(px), w * 4);
        GR_PNG_Release();
    } else if (t->pixels) {
        if (!MakeDeviceObjects(t)) dbg_csol->Output("SetupD3DTexture failed - %08x\n", kInvalidCall);
        else Upload(t, t->pixels, t->width * GR_Texture_BytesPerPixel(t->format));
    } else {
        t->flags |= GR_TEX_RENDERTARGET;
        if (!MakeDeviceObjects(t)) dbg_csol->Output("SetupD3DTexture failed - %08x\n", kInvalidCall);
    }
}

void ReleaseDeviceObjects(DeviceTexture* t) {
    // Clearing lastSet means a later device texture that reuses this address is still counted as a
    // switch when bound. The record itself stays, so Setup can make it again.
    if (g_tex.lastSet == t->texture) g_tex.lastSet = nullptr;
    if (g_D3D.device) {
        if (t->texture) g_D3D.device->destroy(t->texture);
        if (t->depth) g_D3D.device->destroy(t->depth);
    }
    t->texture = nullptr;
    t->depth = nullptr;
}

void Forget(DeviceTexture* t) {
    // The batcher stops using it as its batch texture, and it stops being any current colour
    // target.
    GR_Draw_ForgetTexture(t);
    for (DeviceTexture*& c : g_tex.current)
        if (c == t) c = nullptr;
}

// Little-endian read, needing no alignment.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The pixels of checked "RAW " data in device order: 32-bit pixels swap their first and third
// bytes, 16-bit words reverse their nibbles. The data itself stays as it is, so the same image can
// be made again.
uint8_t* ConvertRaw(const uint8_t* data) {
    // Header layout: "RAW ", width, height and kind at byte offsets 4, 8 and 12, with pixels from
    // 16. Kind 0 means 4 bytes per pixel, anything else 2. Nothing is checked here;
    // GR_Texture_CreateFromImage validates the header first.
    uint32_t w = ReadU32(data + 4), h = ReadU32(data + 8), kind = ReadU32(data + 12);
    size_t n = static_cast<size_t>(w) * h, bytes = n * (kind == 0 ? 4 : 2);
    auto* out = static_cast<uint8_t*>(MM_Alloc(bytes));
    const uint8_t* p = data + 16;
    uint8_t* q = out;
    if (kind == 0) {
        for (size_t i = 0; i < n; ++i, p += 4, q += 4) {
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = p[3];
        }
    } else {
        for (size_t i = 0; i < n; ++i, p += 2, q += 2) {
            auto v = static_cast<uint16_t>(p[0] | p[1] << 8);
            // Reverses the four nibbles: 0x1234 becomes 0x4321.
            v = static_cast<uint16_t>((v & 0xF) << 12 | ((v >> 4) & 0xF) << 8 | ((v >> 8) & 0xF) << 4 | v >> 12);
            q[0] = static_cast<uint8_t>(v);
            q[1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return out;
}

bool IsPng(const uint8_t* data, size_t size) {
    // Only the first four bytes are compared.
    return size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
}

}  // namespace

void GR_DeviceTexture_Init() {
    // Every record is freed before the state is zeroed; by then the list is already empty.
    GR_DeviceTexture_FreeAll();
    g_tex = State{};
    g_GRTextureSwitches = 0;
}

void GR_DeviceTexture_FreeAll() {
    // The stack is emptied first because GR_Texture_Free returns without unlinking a record still
    // saved on it, and this loop would then repeat that record forever.
    g_tex.depth = 0;
    while (DeviceTexture* t = g_tex.head) GR_Texture_Free(t);
}

void GR_DeviceTexture_ReleaseDeviceObjects() {
    for (DeviceTexture* t = g_tex.head; t; t = t->next) ReleaseDeviceObjects(t);
    g_tex.lastSet = nullptr;
}

int GR_Texture_BytesPerPixel(int format) { return format == GR_TEXFMT_A4R4G4B4 ? 2 : 4; }

int GR_Texture_MaxSize() {
    // Device caps take precedence over the stored caps. A zero side gives 8192, otherwise the
    // smaller side is returned.
    int w = g_D3D.caps.maxTextureWidth, h = g_D3D.caps.maxTextureHeight;
    if (g_D3D.device) {
        w = g_D3D.device->caps().maxTextureWidth;
        h = g_D3D.device->caps().maxTextureHeight;
    }
    if (w == 0 || h == 0) return 8192;
    return w < h ? w : h;
}

void GR_Texture_SetTargetDepth(bool on) { g_tex.noTargetDepth = !on; }
bool GR_Texture_GetTargetDepth() { return !g_tex.noTargetDepth; }

namespace {
// A texture of at least width × height; `filledWidth` × `filledHeight` pixels of 32 bits are
// uploaded into it at once, so its pixels are cleared only when they leave some unwritten (a
// texture page is most of what a start writes: clearing it first would double that).
DeviceTexture* CreateFilled(int width, int height, uint32_t flags, int format, int filledWidth, int filledHeight) {
    // Only non-target textures made immediately are rounded to powers of two. filled is judged on
    // the final size: 100×60 pixels round up to 128×64 and are cleared, while on demand they stay
    // 100×60 and are not cleared. GR_Texture_Create passes 0×0, so it always clears.
    if (width <= 0 || height <= 0) return nullptr;
    bool target = (flags & GR_TEX_RENDERTARGET) != 0;
    if (!target && !OnDemand()) {
        int limit = GR_Texture_MaxSize();
        width = PowerOfTwoSide(width, limit);
        height = PowerOfTwoSide(height, limit);
    }
    DeviceTexture* t = NewRecord(width, height, format);
    if (target) t->flags |= GR_TEX_RENDERTARGET | (g_tex.noTargetDepth ? GR_TEX_NODEPTH : 0u);
    const bool filled = GR_Texture_BytesPerPixel(format) == 4 && width <= filledWidth && height <= filledHeight;
    // On-demand render targets get no pixel memory; Setup later recognises them by that.
    if (!(target && OnDemand())) AllocPixels(t, !filled);
    // On demand, no device objects are made here, so creation cannot fail at this step.
    if (!OnDemand() && !MakeDeviceObjects(t)) {
        // Without a device (headless runs) there is nothing to report.
        if (g_D3D.device) dbg_csol->Output("CreateTexture failed - %08x\n", kInvalidCall);
        GR_Texture_Free(t);
        return nullptr;
    }
    t->flags |= target ? GR_TEX_POOL_DEFAULT : PoolFlag();
    return t;
}
}  // namespace

DeviceTexture* GR_Texture_Create(int width, int height, uint32_t flags, int format) {
    return CreateFilled(width, height, flags, format, 0, 0);
}

DeviceTexture* GR_Texture_CreateFromPixels(const uint32_t* pixels, int width, int height, TextureImageInfo* info) {
    // Null pixels make filled false, so the memory is cleared; the upload then returns false but
    // the texture is still returned. The info width and height are the record's, which may be
    // rounded, and 6 is GR_TEXFMT_A8R8G8B8.
    DeviceTexture* t = CreateFilled(width, height, 0, GR_TEXFMT_A8R8G8B8, pixels ? width : 0, pixels ? height : 0);
    if (!t) return nullptr;
    if (info) *info = TextureImageInfo{t->width, t->height, 32, 0, 6, -1, 6};
    // Only the overlap of the caller's width × height and the record is copied, at the record's
    // row pitch.
    GR_Texture_Upload(t, 0, width, height, pixels);
    return t;
}

DeviceTexture* GR_Texture_CreateFromImage(const uint8_t* data, size_t size, TextureImageInfo* info, int format) {
    // The data is not owned. On demand the record points into it, so it must outlive the record.
    if (!data || size < 4) return nullptr;
    TextureImageInfo scratch{};
    if (!info) info = &scratch;
    if (std::memcmp(data, "RAW ", 4) == 0) {
        if (size < 16) return nullptr;
        uint32_t w = ReadU32(data + 4), h = ReadU32(data + 8), kind = ReadU32(data + 12);
        if (kind > 1 || w == 0 || h == 0 || w > 16384 || h > 16384) return nullptr;
        uint64_t bpp = kind == 0 ? 4 : 2;
        // The pixels must all be inside the data.
        if (static_cast<uint64_t>(w) * h * bpp > size - 16) return nullptr;
        *info = TextureImageInfo{static_cast<int>(w), static_cast<int>(h), kind == 0 ? 32 : 16, 0,
                                 kind == 0 ? GR_TEXFMT_A8R8G8B8 : GR_TEXFMT_A4R4G4B4, -1,
                                 kind == 0 ? GR_TEXFMT_A8R8G8B8 : GR_TEXFMT_A4R4G4B4};
        int code = info->format;
        // On demand the "RAW " size is kept unrounded and no pixels are converted until Setup.
        if (OnDemand()) {
            DeviceTexture* t = NewRecord(static_cast<int>(w), static_cast<int>(h), code);
            t->image = data;
            t->imageSize = size;
            t->flags |= PoolFlag();
            return t;
        }
        // Made at once, the texture may be rounded up, and the converted w×h pixels then fill its
        // top-left corner.
        DeviceTexture* t = GR_Texture_Create(static_cast<int>(w), static_cast<int>(h), 0, code);
        if (t) {
            uint8_t* px = ConvertRaw(data);
            GR_Texture_Upload(t, 0, static_cast<int>(w), static_cast<int>(h), px);
            MM_Free(px);
        }
        return t;
    }
    // Without a device and not on demand no texture can be made (its creation is refused), so the
    // image is not decoded only to be dropped: a headless load would spend most of its time there.
    if (!OnDemand() && !g_D3D.device) return nullptr;
    if (!IsPng(data, size)) {
        int w = 0, h = 0;
        // Data that is neither "RAW " nor PNG goes through Image_DecodeOther as plain 32-bit
        // pixels.
        uint32_t* px = Image_DecodeOther(data, size, &w, &h);
        if (!px) return nullptr;
        DeviceTexture* t = GR_Texture_CreateFromPixels(px, w, h, info);
        MM_Free(px);
        return t;
    }
    // DXT5 is chosen only when the compress option is on and the device reports DXT support.
    int code = g_OptCompressTextures && g_D3D.device && g_D3D.device->caps().dxt ? GR_TEXFMT_DXT5 : GR_TEXFMT_A8R8G8B8;
    (void)format;
    if (OnDemand()) {
        int w, h;
        // On demand only the PNG size is read; decoding waits for Setup.
        if (!GR_PNG_GetSize(data, size, &w, &h, true)) {
            dbg_csol->Output("an error occured\n");
            return nullptr;
        }
        DeviceTexture* t = NewRecord(w, h, code);
        t->image = data;
        t->imageSize = size;
        t->flags |= PoolFlag();
        *info = TextureImageInfo{w, h, 32, 0, GR_TEXFMT_A8R8G8B8, 0, GR_TEXFMT_A8R8G8B8};
        return t;
    }
    int w, h;
    uint32_t* px = GR_PNG_Decode(data, size, &w, &h, true);
    if (!px) return nullptr;
    // filled is w×h because the decoded image covers itself. A size rounded up to powers of two is
    // still cleared by CreateFilled.
    DeviceTexture* t = CreateFilled(w, h, 0, code, w, h);
    if (t) {
        *info = TextureImageInfo{w, h, 32, 1, code, 0, code};
        GR_Texture_Upload(t, 0, w, h, px);
    }
    // Runs whether or not creation succeeded, after the upload has consumed the pixels.
    GR_PNG_Release();
    return t;
}

bool GR_Texture_Upload(DeviceTexture* t, int level, int width, int height, const void* pixels) {
    if (!t || !pixels || width <= 0 || height <= 0) return false;
    // The copy into pixel memory happens before any level or device check, so the memory copy
    // holds the data even when the call returns false. For example, 100×60 pixels into a 128×64
    // record copy 60 rows of 400 bytes each, at a 512-byte pitch.
    if (!t->pixels) AllocPixels(t);
    int bpp = GR_Texture_BytesPerPixel(t->format);
    int cols = width < t->width ? width : t->width, rows = height < t->height ? height : t->height;
    const auto* src = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < rows; ++y)
        std::memcpy(t->pixels + static_cast<size_t>(y) * t->width * bpp, src + static_cast<size_t>(y) * width * bpp,
                    static_cast<size_t>(cols) * bpp);
    if (OnDemand() && !t->texture) Setup(t);
    if (!t->texture || !g_D3D.device) return false;
    // One level is kept; lower levels have nothing to receive them.
    if (level != 0) return false;
    return Upload(t, t->pixels, t->width * bpp);
}

bool GR_Texture_UpdateRect(DeviceTexture* t, int x, int y, int width, int height) {
    if (!t || !t->pixels) return false;
    // Without device objects there is nothing to send, and that counts as success. The rectangle
    // is clipped to the record: x = -5 with width 20 on a 10-wide record gives columns 0 to 10.
    if (!t->texture || !g_D3D.device) return true;
    int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int64_t x1 = static_cast<int64_t>(x) + width, y1 = static_cast<int64_t>(y) + height;
    if (x1 > t->width) x1 = t->width;
    if (y1 > t->height) y1 = t->height;
    if (x1 <= x0 || y1 <= y0) return true;
    int bpp = GR_Texture_BytesPerPixel(t->format);
    // The source starts at the clipped corner, and rows keep the full record pitch.
    const uint8_t* src = t->pixels + (static_cast<size_t>(y0) * t->width + static_cast<size_t>(x0)) * bpp;
    return g_D3D.device->upload(t->texture, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                                static_cast<int>(y1 - y0), src, t->width * bpp);
}

void GR_Texture_Free(DeviceTexture* t) {
    if (!t) return;
    // A record saved on the target stack is reported and kept. Records that are only current
    // targets are cleared by Forget below.
    for (int level = 0; level < g_tex.depth; ++level)
        for (DeviceTexture* s : g_tex.stack[level].textures)
            if (s == t) {
                Error_Report("Cannot free this surface - call surface_reset_target before calling surface_free\n",
                             false);
                return;
            }
    Forget(t);
    ReleaseDeviceObjects(t);
    for (DeviceTexture*& b : g_tex.bound)
        if (b == t) b = nullptr;
    MM_Free(t->pixelBlock);
    for (DeviceTexture** p = &g_tex.head; *p; p = &(*p)->next)
        if (*p == t) {
            *p = t->next;
            break;
        }
    MM_Free(t);
}

void GR_Texture_Flush(DeviceTexture* t) {
    // Only on demand, because only then can Setup remake the device objects later from the kept
    // image data or pixels. Saved stack records are cleared so GR_Target_Pop does not make the
    // flushed record current again.
    if (!t || !OnDemand()) return;
    Forget(t);
    for (int level = 0; level < g_tex.depth; ++level)
        for (DeviceTexture*& s : g_tex.stack[level].textures)
            if (s == t) s = nullptr;
    ReleaseDeviceObjects(t);
}

void GR_Texture_Prefetch(DeviceTexture* t) {
    // Prefetch acts only on demand; GR_Texture_Ensure below runs Setup whatever the mode.
    if (t && OnDemand() && !t->texture) Setup(t);
}

void GR_Texture_Ensure(DeviceTexture* t) {
    if (t && !t->texture) Setup(t);
}

void GR_Texture_Resolve(DeviceTexture* t) {
    if (!t || !t->texture || !g_D3D.device) return;
    // GR_Target_Set and GR_Target_Pop set the resolve flag; binding clears it by resolving before
    // the texture is sampled.
    t->flags &= ~GR_TEX_RESOLVE;
    g_D3D.device->resolve(t->texture);
}

void GR_Texture_Bind(int stage, DeviceTexture* t) {
    // Stages 0-8 only. A null record unbinds the stage, is recorded as null and is not counted as
    // a switch.
    if (stage < 0 || stage > 8 || !g_D3D.device) return;
    gpu::Texture* dt = nullptr;
    if (t) {
        if (OnDemand() && !t->texture) Setup(t);
        if (t->flags & GR_TEX_RESOLVE) GR_Texture_Resolve(t);
        dt = t->texture;
    }
    g_D3D.device->bindTexture(stage, dt);
    g_tex.bound[stage] = t;
    if (dt && dt != g_tex.lastSet) {
        ++g_GRTextureSwitches;
        g_tex.lastSet = dt;
    }
}

DeviceTexture* GR_Texture_Bound(int stage) { return stage >= 0 && stage <= 8 ? g_tex.bound[stage] : nullptr; }

void GR_Texture_SetStageBlend(bool modulate) {
    if (!g_D3D.device) return;
    g_D3D.device->setStageCombine(modulate ? gpu::Combine::Modulate : gpu::Combine::TextureOnly);
}

// ---------------------------------------------------------------------------------------------
// Render targets

bool GR_Target_Set(int index, DeviceTexture* t) {
    gpu::Device* d = g_D3D.device;
    if (!d) return false;
    // The flush draws pending batched vertices into the previous target before it changes. Setup
    // runs before the index check, so an on-demand target is made even when the index is then
    // rejected.
    GR_Draw_Flush();
    if (t && OnDemand() && !t->texture) Setup(t);
    if (index < 0 || index >= g_D3D.renderTargetCount || index > 3) return false;
    d->setColourTarget(index, t ? t->texture : nullptr);
    // Only target 0 carries a depth buffer; a null record or a target without depth clears the
    // depth target.
    if (index == 0) d->setDepthTarget(t ? t->depth : nullptr);
    g_tex.current[index] = t;
    if (t) t->flags |= GR_TEX_RESOLVE;
    // False when a record was given but its device texture could not be made.
    return !t || t->texture != nullptr;
}

bool GR_Target_Push() {
    gpu::Device* d = g_D3D.device;
    if (!d || g_tex.depth >= kStackLevels) return false;
    // Saves only; the device's targets are left as they are, and there is no flush.
    TargetLevel& l = g_tex.stack[g_tex.depth];
    for (int i = 0; i < 4; ++i) {
        l.targets[i] = d->colourTarget(i);
        l.textures[i] = g_tex.current[i];
    }
    l.depth = d->depthTarget();
    ++g_tex.depth;
    return true;
}

bool GR_Target_Pop() {
    gpu::Device* d = g_D3D.device;
    if (!d || g_tex.depth == 0) return false;
    // Pending draws go to the level being left. Each saved record is made current again, marked
    // for resolve and cleared from the level, so it can be freed afterwards.
    GR_Draw_Flush();
    --g_tex.depth;
    TargetLevel& l = g_tex.stack[g_tex.depth];
    for (int i = 0; i < 4; ++i) {
        d->setColourTarget(i, l.targets[i]);
        DeviceTexture* t = l.textures[i];
        g_tex.current[i] = t;
        if (t) {
            if (OnDemand() && !t->texture) Setup(t);
            t->flags |= GR_TEX_RESOLVE;
        }
        l.textures[i] = nullptr;
    }
    d->setDepthTarget(l.depth);
    return true;
}

void GR_Target_PopAll() {
    // GR_Target_Pop fails only without a device or with an empty stack, so the loop always ends.
    while (g_tex.depth > 0)
        if (!GR_Target_Pop()) break;
    // Without a device the stack still ends empty.
    g_tex.depth = 0;
}

int GR_Target_Depth() { return g_tex.depth; }

void GR_Target_Discard() {
    // No device calls are made: the device's targets stay wherever they are.
    for (int level = 0; level < g_tex.depth; ++level)
        for (DeviceTexture*& t : g_tex.stack[level].textures) t = nullptr;
    g_tex.depth = 0;
}

void GR_Target_UseBackBuffer() {
    for (DeviceTexture*& c : g_tex.current) c = nullptr;
    gpu::Device* d = g_D3D.device;
    if (!d) return;
    d->setColourTarget(0, d->backBuffer());
    for (int i = 1; i < 4; ++i) d->setColourTarget(i, nullptr);
    d->setDepthTarget(d->backBufferDepth());
}

DeviceTexture* GR_Target_Current(int index) { return index >= 0 && index < 4 ? g_tex.current[index] : nullptr; }

// ---------------------------------------------------------------------------------------------
// Built-in images

void GR_Texture_RegisterBuiltins(const uint8_t* table) {
    // builtinBytes is the sum of all entry sizes, with no header or offsets counted;
    // GR_Texture_InBuiltinImages takes that span from the table start.
    g_tex.builtins = table;
    g_tex.builtinCount = table ? ReadU32(table) : 0;
    g_tex.builtinBytes = 0;
    for (uint32_t i = 0; i < g_tex.builtinCount; ++i) g_tex.builtinBytes += ReadU32(table + 4 + 8 * i);
}

DeviceTexture* GR_Texture_CreateBuiltin(int index) {
    if (!g_tex.builtins || index < 0 || static_cast<uint32_t>(index) >= g_tex.builtinCount) return nullptr;
    // Entry i keeps its size at byte 4 + 8i and its offset at 8 + 8i, so entry 2 reads them at
    // bytes 20 and 24.
    uint32_t size = ReadU32(g_tex.builtins + 4 + 8 * index), offset = ReadU32(g_tex.builtins + 8 + 8 * index);
    TextureImageInfo info;
    return GR_Texture_CreateFromImage(g_tex.builtins + offset, size, &info, 0);
}

bool GR_Texture_InBuiltinImages(const void* p) {
    auto* b = static_cast<const uint8_t*>(p);
    return g_tex.builtins && b >= g_tex.builtins && b < g_tex.builtins + g_tex.builtinBytes;
}
