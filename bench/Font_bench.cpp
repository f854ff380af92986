// Font speed targets with DejaVu Sans 12 on the recording device: a glyph-cache miss (FreeType
// render and one-cell upload) within 50 µs, text on cached glyphs within 40 ns a character; the GL
// upload of one cell, reported only. Each benchmark checks its result once, outside the timed loop.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Debug/Debug_Overlay.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"

namespace {

// Reads the whole font file into bytes; if the file cannot be opened, the stream yields nothing
// and the vector comes back empty, which LoadFace treats as a missing font.
std::vector<uint8_t> ReadFace() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Size, anti-alias mode and the code range first..last must be set before LoadTrueTypeFromMemory.
// The range decides how many cells the cache gets, as BM_GlyphCacheMiss checks.
bool LoadFace(CFontQV* f, int first, int last) {
    std::vector<uint8_t> face = ReadFace();
    if (face.empty()) return false;
    f->size = 12;
    f->antiAlias = 3;
    f->first = first;
    f->last = last;
    return f->LoadTrueTypeFromMemory(face.data(), face.size());
}

// The cell of 'code' against FreeType's own anti-aliased bitmap of it.
bool CellMatchesFreeType(CFontQV* f, uint16_t code) {
    GlyphRecord* g = f->GetGlyph(code);
    FT_Face face = f->cache.face;
    if (!g || FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    // Rows from the cell's top to the glyph bitmap's top, in 26.6 fixed point rounded up to whole
    // pixels: ascender 704 and bearing 576 give (128 + 63) >> 6 = 2 rows.
    const long top = (face->size->metrics.ascender - face->glyph->metrics.horiBearingY + 63) >> 6;
    const DeviceTexture* t = f->cache.texture;
    for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c) {
            // Row-major index into the page, with the cell's origin g->x, g->y offset by the
            // bearing row and the bitmap column.
            uint32_t px = f->cache.PagePixels()[static_cast<size_t>(g->y + top + r) * t->width + g->x + c];
            // The expected page pixel is white RGB with FreeType's coverage byte as the top
            // (alpha) byte.
            if (px != (static_cast<uint32_t>(bm.buffer[r * bm.pitch + c]) << 24 | 0xFFFFFFu)) return false;
        }
    // An empty bitmap counts as a mismatch, so a glyph that draws nothing cannot pass the check.
    return bm.rows > 0;
}

void BM_GlyphCacheMiss(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(64, 64)) return state.SkipWithError("no device");
    gpu::RecordingDevice* d = r.Recording();
    CFontQV f;
    if (!LoadFace(&f, 32, 33)) return state.SkipWithError("DejaVu Sans is missing (fonts-dejavu-core)");
    // The range 32..33 holds two codes, and the check requires exactly two cells. The letters
    // looked up below fall outside those cells.
    if (f.cache.cellCount != 2 || !CellMatchesFreeType(&f, 'A'))
        return state.SkipWithError("the cell differs from FreeType's bitmap");
    // Two cells and 26 letters in turn: every lookup misses.
    int n = 0;
    for (auto _ : state) {
        // Cycles 'A'..'Z' in order. With only two cells, each letter has been displaced by the
        // time it comes round again.
        benchmark::DoNotOptimize(f.GetGlyph(static_cast<uint16_t>('A' + n % 26)));
        DebugOverlay_EndFrame();
        // Every 1024 lookups the recorded calls are cleared with the timer paused, so the clearing
        // is not in the measured time.
        if (++n % 1024 == 0) {
            state.PauseTiming();
            d->clearCalls();
            state.ResumeTiming();
        }
    }
    Font_Free();
}
BENCHMARK(BM_GlyphCacheMiss);

void BM_TextOnCachedGlyphs(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(64, 64)) return state.SkipWithError("no device");
    gpu::RecordingDevice* d = r.Recording();
    CFontQV f;
    if (!LoadFace(&f, 32, 128)) return state.SkipWithError("DejaVu Sans is missing (fonts-dejavu-core)");
    std::vector<uint16_t> text;
    // 'A' + i % 58 spans codes 65..122, inside the loaded range 32..128. The 64 characters are
    // followed by a 0 terminator.
    for (int i = 0; i < 64; ++i) text.push_back(static_cast<uint16_t>('A' + i % 58));
    text.push_back(0);
    // Reference: the last quad starts at the sum of the earlier advances plus its own offset.
    GR_Draw_Flush();
    d->clearCalls();
    f.DrawString(0, 0, text.data(), 0xFFFFFF, 1);
    GR_Draw_Flush();
    int pen = 0;
    // i + 2 < size stops before the last character and the terminator, so pen is the sum of the
    // first 63 advances.
    for (size_t i = 0; i + 2 < text.size(); ++i) pen += f.GetGlyph(text[i])->advance;
    const std::vector<uint8_t> bytes = d->drawVertices(d->drawCount() - 1);
    BatchVertex last;
    // Six vertices per quad: the last quad's first vertex starts 6 vertices from the end of the
    // final draw.
    std::memcpy(&last, bytes.data() + bytes.size() - 6 * sizeof(BatchVertex), sizeof last);
    if (last.x != static_cast<float>(pen + f.GetGlyph(text[text.size() - 2])->offset))
        return state.SkipWithError("vertices differ from the sum of advances");
    int n = 0;
    for (auto _ : state) {
        f.DrawString(0, 0, text.data(), 0xFFFFFF, 1);
        // Every 64 strings the batch is flushed, the frame's buffers are ended and the calls
        // cleared, all with the timer paused.
        if (++n == 64) {
            state.PauseTiming();
            GR_Draw_Flush();
            GR_Draw_EndFrameBuffers();
            d->clearCalls();
            n = 0;
            state.ResumeTiming();
        }
    }
    // Each DrawString draws 64 characters, so the items are characters.
    state.SetItemsProcessed(state.iterations() * 64);
    Font_Free();
}
BENCHMARK(BM_TextOnCachedGlyphs);

void BM_CellUploadGl(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::OpenGL);
    if (!r.Open(64, 64)) return state.SkipWithError("no GL device");
    CFontQV f;
    if (!LoadFace(&f, 32, 128)) return state.SkipWithError("DejaVu Sans is missing (fonts-dejavu-core)");
    if (!CellMatchesFreeType(&f, 'g')) return state.SkipWithError("the cell differs from FreeType's bitmap");
    GlyphCell* c = f.cache.first;
    // Uploads the same first cell's rectangle each iteration, so only the GL transfer is timed,
    // not the FreeType render.
    for (auto _ : state)
        benchmark::DoNotOptimize(GR_Texture_UpdateRect(f.cache.texture, c->x, c->y, f.cache.cellWidth, f.cache.cellHeight));
    Font_Free();
}
BENCHMARK(BM_CellUploadGl);

}  // namespace
