// The BGND entry and the background draws. The entry comes from outside the program: the tile-frame
// table must fit in the block before the background refers to it.
#include "Background/Background_Class.h"

#include "Code/Code_DataView.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Runner/Runner_Console.h"

namespace {
float ToRadians(float degrees) { return static_cast<float>(degrees * 3.1415927 / 180.0); }
}  // namespace

void CBackground::Reset() {
    width = height = 0;
    transparent = smooth = preload = false;
    entry = nullptr;
    tileWidth = tileHeight = borderX = borderY = tileColumns = 0;
    framesPerTile = tileCount = 0;
    tileWord0 = tileWord1 = 0;
    tileFrames = nullptr;
}

bool CBackground::LoadFromChunk(const DataView& v, size_t record, int major) {
    Reset();
    DataCursor c(v, record, v.size);
    c.Skip(4);  // name, read by the registry
    transparent = c.S32() != 0;
    smooth = c.S32() != 0;
    preload = c.S32() != 0;
    const uint32_t entryOffset = c.U32();
    if (c.ok && major >= 2) {
        const int32_t version = c.S32();
        if (version > 1) {
            tileWidth = c.S32();
            tileHeight = c.S32();
            borderX = c.S32();
            borderY = c.S32();
            tileColumns = c.S32();
            framesPerTile = c.S32();
            tileCount = c.S32();
            c.Skip(4);
            tileWord0 = c.U32();
            tileWord1 = c.U32();
            const uint64_t cells = (tileCount > 0 && framesPerTile > 0)
                                       ? static_cast<uint64_t>(tileCount) * static_cast<uint64_t>(framesPerTile)
                                       : 0;
            if (tileCount < 0 || framesPerTile < 0 || cells > (v.size / 4) || !c.Fits(cells * 4))
                c.ok = false;
            else if (cells > 0)
                tileFrames = v.base + c.pos;
        }
    }
    if (!c.ok) {
        dbg_csol->Output("Damaged BGND entry at %zu\n", record);
        Reset();
        return false;
    }
    entry = GR_TPE_FromOffset(v, entryOffset, "BGND");
    if (entry != nullptr) {
        width = entry->bounding_width;
        height = entry->bounding_height;
    }
    return true;
}

void CBackground::Draw(float x, float y) {
    if (entry) GR_TPE_Draw(entry, x, y);
}

void CBackground::DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    if (entry) GR_TPE_DrawExt(entry, 0, 0, x, y, xscale, yscale, ToRadians(angle), colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) {
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0 || !entry) return;
    GR_TPE_DrawExt(entry, 0, 0, x, y, w / static_cast<float>(width), h / static_cast<float>(height), 0, colour,
                   alpha);
}

void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                           uint32_t colour, float alpha) {
    if (entry) GR_TPE_DrawPart(entry, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
}

void CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    if (entry)
        GR_TPE_DrawGeneral(entry, left, top, w, h, x, y, xscale, yscale, ToRadians(angle), c1, c2, c3, c4, alpha);
}

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float rx, float ry,
                            float rw, float rh, uint32_t colour, float alpha) {
    if (entry) GR_TPE_DrawTiled(entry, 0, 0, x, y, xscale, yscale, htiled, vtiled, rx, ry, rw, rh, colour, alpha);
}
