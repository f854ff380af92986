/*
 * Decodes PNG data held in memory into 32-bit pixel blocks with libpng and keeps the last result
 * in a single cache entry. That entry answers repeated size and decode requests for the same data
 * pointer and length. When asked, every decode is also copied into a process-wide list matched by
 * byte content and scale. ReadPng does the libpng work for both the header-only path and the full
 * decode, and Reduce then halves the cached image in place when the global scale asks for it.
 * write_png_file encodes into a byte vector and hands it to the save-area writer.
 */
#include "Graphics_API/GR_PNG.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"

namespace {

// Sides above this are refused before any pixel memory is taken.
constexpr png_uint_32 kMaxSide = 16384;

// The last decoded image, keyed by the data it came from, so a decode of other data never answers
// with it even when the previous one was not released.
struct Cache {
    // Owned by the cache and freed by GR_PNG_Release, except when kept is set.
    uint32_t* pixels;
    int width, height;
    // Compared by address and size only, so the same bytes at another address decode again; kept
    // decodes compare content instead.
    const uint8_t* key;
    size_t keySize;
    // Set when Reduce ran on the pixels, so width and height are already divided by the global
    // scale.
    bool scaled;
    bool kept;  // the pixels belong to a kept decode, not to the cache
};
Cache g_cache;
// GR_PNG_SetGlobalScale keeps this at 1 or more, so dividing by it never meets zero.
int g_globalScale = 1;

// Decodes kept by their images' bytes for the rest of the process, when asked for: a process that
// starts the same game again and again decodes each texture page once.
struct Kept {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> pixels;
    int width, height, scale;
};
bool g_keepDecodes = false;
// A function-local static, built on first use and alive for the rest of the process.
std::vector<Kept>& KeptDecodes() {
    static std::vector<Kept> kept;
    return kept;
}
// Linear search that matches scale, length and every byte; the first match wins.
const Kept* FindKept(const uint8_t* data, size_t size, int scale) {
    for (const Kept& k : KeptDecodes())
        if (k.scale == scale && k.bytes.size() == size && std::memcmp(k.bytes.data(), data, size) == 0) return &k;
    return nullptr;
}
// Points the cache at the kept copy without copying it; kept = true stops GR_PNG_Release from
// freeing memory that the vector owns.
void UseKept(const Kept& k, const uint8_t* data, size_t size, bool scaled) {
    g_cache = Cache{const_cast<uint32_t*>(k.pixels.data()), k.width, k.height, data, size, scaled, true};
}

// cursor never exceeds size, so size - cursor in Read cannot wrap.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t cursor;
};

void Read(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // png_error does not return: it reaches OnError, which jumps back to the setjmp armed in
    // ReadPng.
    if (length > r->size - r->cursor) png_error(png, "read past the end of the image");
    std::memcpy(out, r->data + r->cursor, length);
    r->cursor += length;
}

// Jumps to whichever setjmp the running caller armed (ReadPng or PngStep), because libpng needs
// its error handler not to return.
void OnError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
// Warnings are dropped, so libpng prints nothing for them.
void OnWarning(png_structp, png_const_charp) {}

// Reads the header, or the whole image into the cache when `pixels` is asked for.
bool ReadPng(const uint8_t* data, size_t size, bool pixels, int* width, int* height) {
    // The eight signature bytes are checked here, so the reader starts at cursor 8 and libpng is
    // told they are already consumed.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        dbg_csol->Output("Not a PNG\n");
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Reader reader{data, size, 8};
    // Everything setjmp may come back to lives outside this frame's registers.
    static uint32_t* volatile block;
    static png_bytep* volatile rows;
    block = nullptr;
    rows = nullptr;
    // Reached a second time after any png_error: frees whatever block and rows hold at that moment
    // (null when not yet taken), then the libpng structs.
    if (setjmp(png_jmpbuf(png))) {
        MM_Free(block);
        MM_Free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        dbg_csol->Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    png_set_read_fn(png, &reader, Read);
    png_set_sig_bytes(png, 8);
    // libpng refuses larger sides inside png_read_info; the test after IHDR repeats the bound and
    // adds the zero case.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) png_error(png, "image size refused");
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    if (pixels) {
        // These transforms bring every colour type to 8-bit B, G, R, A bytes per pixel. 16-bit
        // samples are cut to 8, and palette and low-depth grey are expanded. tRNS becomes alpha,
        // or else an opaque 0xFF filler is added. Grey is copied to three channels, and red and
        // blue are swapped.
        if (depth == 16) png_set_strip_16(png);
        if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        else if (!(colour & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        png_set_bgr(png);
        // Lets png_read_image fill the rows from every interlace pass.
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        // After the update each row must be exactly 4 bytes per pixel, the layout that the row
        // pointers below assume.
        if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected row layout");
        // Every row is written by the decode, so the block is not cleared first.
        block = static_cast<uint32_t*>(MemoryManager::Alloc(static_cast<size_t>(w) * h * 4, __FILE__, __LINE__, false));
        rows = static_cast<png_bytep*>(MM_Alloc(sizeof(png_bytep) * h));
        // Row y starts y × w words into the single block.
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(block + static_cast<size_t>(y) * w);
        png_read_image(png, rows);
        png_read_end(png, nullptr);
        MM_Free(rows);
        rows = nullptr;
        // The cache takes the block before block is nulled, so the error path can no longer free
        // it.
        g_cache = Cache{block, *width, *height, data, size, false, false};
        block = nullptr;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Halves the cached image with a 2 × 2 box filter while the scale and both sides allow it.
void Reduce(int scale) {
    // Each pass halves both sides and the scale, dropping an odd last row or column. Example: 5 ×
    // 3 at scale 4 becomes 2 × 1 with scale 2, and the loop stops because the height is below 2.
    while (scale >= 2 && g_cache.width >= 2 && g_cache.height >= 2) {
        int w = g_cache.width / 2, h = g_cache.height / 2, sw = g_cache.width;
        uint32_t* p = g_cache.pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t s[4] = {p[(2 * y) * sw + 2 * x], p[(2 * y) * sw + 2 * x + 1],
                                       p[(2 * y + 1) * sw + 2 * x], p[(2 * y + 1) * sw + 2 * x + 1]};
                uint32_t out = 0;
                // Each of the four bytes is averaged on its own and truncated, so a sum of up to
                // 1020 never carries into the next channel.
                for (int c = 0; c < 32; c += 8) {
                    uint32_t sum = 0;
                    for (uint32_t v : s) sum += (v >> c) & 0xFF;
                    out |= (sum / 4) << c;
                }
                // The in-place write at y × w + x stays at or behind every source pixel still to
                // be read, since 2y × sw + 2x is never smaller.
                p[y * w + x] = out;
            }
        g_cache.width = w;
        g_cache.height = h;
        scale /= 2;
    }
}

}  // namespace

bool GR_PNG_GetSize(const uint8_t* data, size_t size, int* width, int* height, bool applyScale) {
    int w = -1, h = -1;
    // A scaled cache already holds divided sides, so only an unscaled one can answer here;
    // otherwise only the header is read.
    const bool cached = g_cache.pixels && !g_cache.scaled && g_cache.key == data && g_cache.keySize == size;
    bool ok = cached ? (w = g_cache.width, h = g_cache.height, true) : ReadPng(data, size, false, &w, &h);
    if (!ok) {
        *width = *height = -1;
        return false;
    }
    // Integer division: a 301-pixel side at scale 4 reports 75.
    int scale = applyScale ? g_globalScale : 1;
    *width = w / scale;
    *height = h / scale;
    // The cached image is released even when it answered the request.
    GR_PNG_Release();
    return true;
}

uint32_t* GR_PNG_Decode(const uint8_t* data, size_t size, int* width, int* height, bool applyScale) {
    int w, h;
    // The cache answers only for the same pointer, length and scaling choice; anything else
    // releases it first.
    const bool cached = g_cache.pixels && g_cache.key == data && g_cache.keySize == size && g_cache.scaled == applyScale;
    if (!cached) {
        GR_PNG_Release();
        const int scale = applyScale ? g_globalScale : 1;
        // Kept decodes are matched by content and by the scale actually applied, which is 1 when
        // unscaled.
        if (const Kept* k = g_keepDecodes ? FindKept(data, size, scale) : nullptr) {
            UseKept(*k, data, size, applyScale);
        } else {
            if (!ReadPng(data, size, true, &w, &h)) {
                *width = *height = -1;
                return nullptr;
            }
            // Reduce works on the cache in place, and scaled then records what was done.
            if (applyScale) Reduce(g_globalScale);
            g_cache.scaled = applyScale;
            // The kept entry copies the bytes and the reduced pixels; the cache's own block is
            // then freed and the cache points at the copy.
            if (g_keepDecodes) {
                const size_t count = static_cast<size_t>(g_cache.width) * g_cache.height;
                KeptDecodes().push_back(Kept{std::vector<uint8_t>(data, data + size),
                                             std::vector<uint32_t>(g_cache.pixels, g_cache.pixels + count),
                                             g_cache.width, g_cache.height, scale});
                GR_PNG_Release();
                UseKept(KeptDecodes().back(), data, size, applyScale);
            }
        }
    }
    *width = g_cache.width;
    *height = g_cache.height;
    return g_cache.pixels;
}

void GR_PNG_Release() {
    // After this g_cache.pixels is null, so every later cache test fails until a new decode.
    if (!g_cache.kept) MM_Free(g_cache.pixels);
    g_cache = Cache{};
}

void GR_PNG_KeepDecodes(bool keep) { g_keepDecodes = keep; }

void GR_PNG_SetGlobalScale(int scale) { g_globalScale = scale >= 1 ? scale : 1; }
int GR_PNG_GetGlobalScale() { return g_globalScale; }

namespace {
void WriteToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    // Encoded output accumulates in memory; no file is touched until the whole image is encoded.
    out->insert(out->end(), data, data + length);
}
// Memory output has nothing to flush.
void FlushNothing(png_structp) {}

// One libpng step under its own error return; false (with the step's console text) when it failed.
template <typename Step>
bool PngStep(png_structp png, const char* failure, Step step) {
    // Each step arms its own return point, so a png_error inside step jumps back here while this
    // frame is still live.
    if (setjmp(png_jmpbuf(png))) {
        dbg_csol->Output("%s", failure);
        return false;
    }
    step();
    return true;
}
}  // namespace

bool write_png_file(const char* name, const uint8_t* pixels, int width, int height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return false;
    // The name comes from a script: the file is encoded here and written by the save-area writer,
    // which places it inside the save area and creates nothing through a link.
    char path[2048];
    // A name that the save area cannot hold is refused before any encoding.
    if (!LoadSave_ResolveSavePath(path, sizeof path, name)) return false;
    // Null handlers leave libpng's default error path, which jumps to the setjmp armed by the
    // running PngStep.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        dbg_csol->Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    std::vector<uint8_t> bytes;
    png_infop info = png_create_info_struct(png);
    png_bytep* rows = nullptr;
    // Once ok is false, each later && skips its step, so the chain stops at the first failure and
    // its console line.
    bool ok = info != nullptr;
    if (!ok) dbg_csol->Output("[write_png_file] png_create_info_struct failed\n");
    ok = ok && PngStep(png, "[write_png_file] Error during init_io\n",
                       [&] { png_set_write_fn(png, &bytes, WriteToBytes, FlushNothing); });
    ok = ok && PngStep(png, "[write_png_file] Error during writing header\n", [&] {
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
    });
    if (ok) {
        // Rows point into the caller's buffer with a stride of width × 4 bytes; only the pointer
        // table is allocated.
        rows = static_cast<png_bytep*>(MM_Alloc(sizeof(png_bytep) * static_cast<size_t>(height)));
        for (int y = 0; y < height; ++y)
            rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4);
    }
    ok = ok && PngStep(png, "[write_png_file] Error during writing bytes", [&] { png_write_image(png, rows); });
    ok = ok && PngStep(png, "[write_png_file] Error during end of write", [&] { png_write_end(png, nullptr); });
    MM_Free(rows);
    // info is null only when its creation failed.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // The encoded bytes are handed to the save-area writer under the script's name.
    return ok && LoadSave_WriteSaveFile(name, bytes.data(), bytes.size());
}
