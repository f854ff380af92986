// Frame render speed targets, on llvmpipe (offscreen, 4 threads) unless said otherwise:
// - the representative legacy room (400 tiles, 150 sprites on 4 pages, 100 glyph-sized quads) into
//   a 384 x 216 application surface shown interpolated x4 in a 1536 x 864 window (or as large as the
//   screen allows): at most 8 ms a frame (median), checked once against its probe pixels, draw
//   calls and texture switches;
// - 16 x 16 sprites, N of 500, 2,000 and 5,000 from 1, 4 or 16 pages: at least 2,000 a 16.7 ms frame;
// - tile-map cells written by GR_Tilemap_Draw on the recording device: at most 20 ns a cell, the
//   quads checked once against a cell-by-cell computation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Files/Graphics_API/RepresentativeRoom.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_Layers.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Room/Room_Layers.h"

namespace {

void UseLlvmpipe() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("LP_NUM_THREADS", "4", 0);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_RepresentativeRoom(benchmark::State& state) {
    UseLlvmpipe();
    rig::EngineRig r;
    constexpr int kScale = 4, kWW = rig::RepresentativeRoom::kW * kScale, kWH = rig::RepresentativeRoom::kH * kScale;
    if (!r.Open(kWW, kWH, GR_OPTION_INTERPOLATE | GR_OPTION_KEEP_ASPECT)) return state.SkipWithError("no OpenGL device");
    rig::RepresentativeRoom room;
    if (!room.Build()) return state.SkipWithError("the room's pages were not made");
    // The window may be held to the screen: the room shows at scale sc, centred. Probes: room
    // (2.5, 2.5) on the first sprite, room (12, 8) in the middle of the first glyph.
    const float bw = static_cast<float>(g_D3D.backBufferWidth), bh = static_cast<float>(g_D3D.backBufferHeight);
    const float sc = std::min(bw / rig::RepresentativeRoom::kW, bh / rig::RepresentativeRoom::kH);
    const float ox = (bw - sc * rig::RepresentativeRoom::kW) / 2, oy = (bh - sc * rig::RepresentativeRoom::kH) / 2;
    auto at = [&](float x, float y) {
        return GR_Screen_GetPixel(static_cast<int>(ox + x * sc), static_cast<int>(oy + y * sc));
    };
    uint32_t probe[2] = {0, 0};
    auto frame = [&](bool look) {
        GR_D3D_BeginFrame();
        GR_Frame_Render();
        GR_Draw_Flush();
        // Reading back waits for the frame's drawing.
        uint32_t corner = at(2.5f, 2.5f);
        if (look) {
            probe[0] = corner;
            probe[1] = at(12, 8);
        }
        gpu::FrameStats stats = g_D3D.device->frameStats();
        GR_D3D_EndFrame(false);
        benchmark::DoNotOptimize(corner);
        return stats;
    };
    for (int i = 0; i < 3; ++i) frame(false);
    const gpu::FrameStats ref = frame(true);
    if (ref.drawCalls > 40 || ref.textureSwitches > 20) return state.SkipWithError("too many draws or switches");
    // GR_Screen_GetPixel answers script colours (BGR) with the alpha byte on top.
    if ((probe[0] & 0xFFFFFF) != rig::RepresentativeRoom::Bgr(rig::RepresentativeRoom::kSpriteColour[0]) ||
        (probe[1] & 0xFFFFFF) != rig::RepresentativeRoom::Bgr(rig::RepresentativeRoom::kGlyphColour)) {
        char text[96];
        std::snprintf(text, sizeof text, "the frame differs from its probe pixels: %08X %08X", probe[0], probe[1]);
        return state.SkipWithError(text);
    }
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        frame(false);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["median_ms"] = Median(ms);
    state.counters["draws"] = ref.drawCalls;
    state.counters["switches"] = ref.textureSwitches;
    state.counters["window_w"] = bw;
}
BENCHMARK(BM_RepresentativeRoom)->Unit(benchmark::kMillisecond)->UseRealTime();

// N 16 x 16 sprites from P pages, in runs of one page; "per_frame" is how many fit in 16.7 ms.
void BM_SpritesByPages(benchmark::State& state) {
    UseLlvmpipe();
    const int sprites = static_cast<int>(state.range(0)), pages = static_cast<int>(state.range(1));
    rig::EngineRig r;
    if (!r.Open(384, 216)) return state.SkipWithError("no OpenGL device");
    std::vector<TexturePageEntry> entries;
    entries.reserve(static_cast<size_t>(pages));
    for (int p = 0; p < pages; ++p) {
        std::vector<uint32_t> px(16 * 16, 0xFF000000u | (0x40u + 12u * static_cast<uint32_t>(p)) << (8 * (p % 3)));
        const int page = GR_Texture_CreatePageFromPixels(16, 16, px.data(), px.size() * 4);
        entries.push_back(TexturePageEntry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(page)});
    }
    for (TexturePageEntry& e : entries) GR_TPE_Register(&e);
    auto frame = [&] {
        GR_D3D_BeginFrame();
        GR_D3D_Clear(0, 1, 0, 0x7);
        for (int i = 0; i < sprites; ++i)
            GR_TPE_Draw(&entries[static_cast<size_t>(i * pages / sprites)], static_cast<float>((i * 7) % 368),
                        static_cast<float>((i * 13) % 200));
        GR_Draw_Flush();
        benchmark::DoNotOptimize(GR_Screen_GetPixel(0, 0));
        gpu::FrameStats stats = g_D3D.device->frameStats();
        GR_D3D_EndFrame(false);
        return stats;
    };
    for (int i = 0; i < 3; ++i) frame();
    const gpu::FrameStats ref = frame();
    if (ref.verticesSubmitted < static_cast<uint32_t>(sprites) * 6 || ref.textureSwitches > static_cast<uint32_t>(pages) + 2)
        return state.SkipWithError("the frame is not the sprites in page runs");
    double ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        frame();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    const double perFrame = ms / static_cast<double>(state.iterations());
    state.counters["per_frame"] = perFrame > 0 ? 16.7 / perFrame * sprites : 0;
    state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_SpritesByPages)
    ->ArgsProduct({{500, 2000, 5000}, {1, 4, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 200 x 200 map of 2 x 2 tiles, all in view, written into the batch; the device's copy of the
// vertices is taken outside the timing.
void BM_TileCells(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(640, 480)) return state.SkipWithError("no device");
    gpu::RecordingDevice* d = r.Recording();
    Layer_InitSystem();
    const int set = Background_CreateEmpty();
    CBackground* b = Background_Find(set);
    b->CreateFromColour(16, 8, 0xFFFFFF, false);
    b->tileWidth = b->tileHeight = 2;
    b->tileColumns = 8;
    b->framesPerTile = 1;
    b->tileCount = 32;
    std::vector<uint32_t> frames(32);
    for (uint32_t t = 0; t < 32; ++t) frames[t] = t;
    b->tileFrames = reinterpret_cast<const uint8_t*>(frames.data());
    constexpr int kSide = 200;
    CLayerTilemapElement* map = Layer_NewTilemapElement();
    map->tileset = set;
    map->width = map->height = kSide;
    map->cells = new uint32_t[kSide * kSide];
    map->ownsCells = true;
    for (int i = 0; i < kSide * kSide; ++i) map->cells[i] = 1 + static_cast<uint32_t>(i % 31);
    const GR_VisibleRect view{0, 0, 640, 480};

    // Once, against each cell: the quad's top-left corner at the cell and on its tile.
    GR_Tilemap_Draw(view, nullptr, map, 0, 0, 0);
    std::vector<BatchVertex> v = rig::DrawnVertices(d);
    bool same = v.size() == static_cast<size_t>(kSide) * kSide * 6;
    for (int i = 0; same && i < kSide * kSide; ++i) {
        const BatchVertex& tl = v[static_cast<size_t>(i) * 6];
        const int tile = static_cast<int>(map->cells[i]);
        same = tl.x == static_cast<float>(i % kSide * 2) && tl.y == static_cast<float>(i / kSide * 2) &&
               tl.u == static_cast<float>(tile % 8 * 2) / 16 && tl.v == static_cast<float>(tile / 8 * 2) / 8;
    }
    if (!same) {
        Layer_FreeElement(map);
        return state.SkipWithError("the quads differ from the cells");
    }
    for (auto _ : state) {
        GR_Tilemap_Draw(view, nullptr, map, 0, 0, 0);
        state.PauseTiming();
        GR_Draw_Flush();
        d->clearCalls();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    Layer_FreeElement(map);
}
BENCHMARK(BM_TileCells)->Unit(benchmark::kMicrosecond);

}  // namespace
