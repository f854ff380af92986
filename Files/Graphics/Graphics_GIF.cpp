// GIF decoding through giflib's record reader: only the first image is read, so its size is
// checked before anything is allocated for it, and later frames cost nothing.
#include <algorithm>
#include <cstring>

#include <gif_lib.h>

#include "Graphics/Graphics_Decode.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

namespace {

// The read cursor that giflib drives through ReadInput; pos never passes size, because each read
// moves it by at most what is left.
struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Copies up to count bytes from the cursor and returns how many were copied, fewer (down to 0)
// near the end, so reads never go past size.
int ReadInput(GifFileType* gif, GifByteType* out, int count) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    if (count <= 0) return 0;
    const size_t n = std::min(static_cast<size_t>(count), in->size - in->pos);
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

// A side from 1 to kBitmapMaxSide, checked on the screen and on the image before anything is
// allocated.
bool UsableSide(int v) { return v > 0 && v <= kBitmapMaxSide; }

// Reads up to the first image; the graphics-control extension before it gives the transparent index.
uint32_t* DecodeFirstImage(GifFileType* gif, int* width, int* height) {
    // The screen size, not the image size, sets the output, so the global map and the screen sides
    // are checked first; a file with only local colour maps gives null.
    const ColorMapObject* map = gif->SColorMap;
    if (map == nullptr || map->Colors == nullptr || !UsableSide(gif->SWidth) || !UsableSide(gif->SHeight))
        return nullptr;
    int transparent = -1;
    // Extensions are read and their sub-blocks drained until the first image descriptor; any other
    // record type gives null.
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return nullptr;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return nullptr;
            // In the graphics-control block ext[0] is its length, bit 0 of ext[1] the transparency
            // flag and ext[4] the index; a later control block before the image replaces an
            // earlier one.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4)
                transparent = (ext[1] & 1) ? ext[4] : -1;
            while (ext != nullptr)
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return nullptr;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return nullptr;  // the end with no image
        if (DGifGetImageDesc(gif) != GIF_OK) return nullptr;
        break;
    }
    const GifImageDesc& d = gif->Image;
    // Negative offsets are refused; parts that overhang the screen are clipped per row and per
    // column below.
    if (!UsableSide(d.Width) || !UsableSide(d.Height) || d.Left < 0 || d.Top < 0) return nullptr;
    const int sw = gif->SWidth, sh = gif->SHeight;
    const size_t count = static_cast<size_t>(sw) * static_cast<size_t>(sh);
    auto* out = static_cast<uint32_t*>(MM_Alloc(count * 4));
    // Zeroed so every pixel the image does not cover stays transparent black.
    std::memset(out, 0, count * 4);
    auto* line = static_cast<GifPixelType*>(MM_Alloc(static_cast<size_t>(d.Width)));
    // Interlaced images store rows in four passes.
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    // Interlaced, pass 0 reads rows 0, 8, 16..., pass 1 rows 4, 12..., pass 2 rows 2, 6, 10... and
    // pass 3 the odd rows; for a 5-row image the lines arrive for rows 0, 4, 2, 1, 3.
    const int passes = d.Interlace ? 4 : 1;
    bool ok = true;
    for (int p = 0; p < passes && ok; ++p) {
        const int start = d.Interlace ? kStart[p] : 0, step = d.Interlace ? kStep[p] : 1;
        for (int r = start; r < d.Height; r += step) {
            if (DGifGetLine(gif, line, d.Width) != GIF_OK) {
                ok = false;
                break;
            }
            // Rows below the screen are still read, since lines come strictly in order, and then
            // dropped.
            const int64_t y = static_cast<int64_t>(d.Top) + r;
            if (y >= sh) continue;
            uint32_t* dst = out + static_cast<size_t>(y) * sw;
            for (int c = 0; c < d.Width; ++c) {
                const int64_t x = static_cast<int64_t>(d.Left) + c;
                if (x >= sw) break;
                const int i = line[c];
                if (i >= map->ColorCount) continue;  // outside the map: transparent
                const GifColorType& col = map->Colors[i];
                const uint32_t rgb = static_cast<uint32_t>(col.Red) << 16 | static_cast<uint32_t>(col.Green) << 8 | col.Blue;
                // The transparent index keeps its colour with alpha 0: index 3, transparent 3 and
                // colour (10, 20, 30) give 0x000A141E; any other index gives 0xFF000000 | rgb.
                dst[x] = i == transparent ? rgb : 0xFF000000u | rgb;
            }
        }
    }
    MM_Free(line);
    // A failed line frees the partial output, so a truncated image gives null rather than part of
    // a picture.
    if (!ok) {
        MM_Free(out);
        return nullptr;
    }
    *width = sw;
    *height = sh;
    return out;
}

}  // namespace

// Sizes are zeroed first, so every failure leaves them 0; once opened, the file is closed whether
// decoding worked or not.
uint32_t* GIF_Decode(const uint8_t* data, size_t size, int* width, int* height) {
    int w = 0, h = 0;
    if (width) *width = 0;
    if (height) *height = 0;
    if (data == nullptr || size == 0) return nullptr;
    MemoryInput in{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, ReadInput, &error);
    if (gif == nullptr) return nullptr;
    uint32_t* out = DecodeFirstImage(gif, &w, &h);
    // The close error code is not looked at; only the decoded pixels decide the result.
    DGifCloseFile(gif, &error);
    if (out == nullptr) return nullptr;
    if (width) *width = w;
    if (height) *height = h;
    return out;
}
