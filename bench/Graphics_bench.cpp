// Graphics speed targets: a batched quad (allocation and six vertices) within 30 ns on the
// recording device with each storage method; a state set within 5 ns unchanged and 10 ns changed;
// at least 10,000 sprites per 16.7 ms frame on llvmpipe (pages in runs); page creation from a
// 2048 x 2048 PNG and "RAW " image, reported only. Each benchmark checks its result once, outside
// the timed loop, against a reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"
#include "images/ImageFiles.h"

namespace {

void WriteQuad(BatchVertex* v, float x) {
    for (int i = 0; i < 6; ++i) v[i] = BatchVertex{x + static_cast<float>(i & 1), static_cast<float>(i >> 1), 0, 0xFFFFFFFFu, 0, 0};
}

void BM_BatchQuad(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(64, 64)) return state.SkipWithError("no device");
    gpu::RecordingDevice* d = r.Recording();
    GR_Draw_SetMethod(static_cast<int>(state.range(0)));
    const uint32_t white = 0xFFFFFFFFu;
    DeviceTexture* t = GR_Texture_CreateFromPixels(&white, 1, 1, nullptr);
    // Reference: two quads on one texture are one draw of twelve vertices.
    GR_Draw_Flush();
    d->clearCalls();
    WriteQuad(GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, t, 6), 0);
    WriteQuad(GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, t, 6), 1);
    GR_Draw_Flush();
    if (d->drawCount() != 1 || d->drawVertices(0).size() != 12 * sizeof(BatchVertex))
        return state.SkipWithError("batching differs from the reference");
    // Steady state: the pool of method 1 holds its buffers after a few frames.
    for (int frame = 0; frame < 6; ++frame) {
        for (int i = 0; i < 4096; ++i) WriteQuad(GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, t, 6), static_cast<float>(i));
        GR_Draw_Flush();
        GR_Draw_EndFrameBuffers();
        d->clearCalls();
    }
    int n = 0;
    for (auto _ : state) {
        WriteQuad(GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, t, 6), static_cast<float>(n));
        if (++n == 4096) {
            // The recording device keeps every draw's bytes: let them go now and then.
            state.PauseTiming();
            GR_Draw_Flush();
            GR_Draw_EndFrameBuffers();
            d->clearCalls();
            n = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BatchQuad)->Arg(0)->Arg(1)->Arg(2);

void BM_StateSet(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(64, 64)) return state.SkipWithError("no device");
    const bool changed = state.range(0) != 0;
    GR_State_SetRenderState(GR_RS_ALPHATESTREF, 3);
    if (GR_State_GetRenderState(GR_RS_ALPHATESTREF) != 3 || !GR_State_AnyDirty())
        return state.SkipWithError("the set did not record the value");
    uint32_t v = 3;
    for (auto _ : state) {
        if (changed) v ^= 1;
        GR_State_SetRenderState(GR_RS_ALPHATESTREF, v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StateSet)->Arg(0)->Arg(1);

// Sprites per frame on llvmpipe: 16 x 16 entries from 4 pages at 384 x 216, in runs of one page or
// interleaved page by page. One iteration is one frame, finished by reading a pixel back.
void BM_SpritesPerFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("LP_NUM_THREADS", "4", 0);
    const bool interleaved = state.range(0) != 0;
    const int sprites = static_cast<int>(state.range(1));
    rig::EngineRig r;
    if (!r.Open(384, 216)) return state.SkipWithError("no OpenGL device");
    int pages[4];
    std::vector<TexturePageEntry> entries;
    for (int p = 0; p < 4; ++p) {
        std::vector<uint32_t> px(64 * 64, 0xFF000000u | (0xFFu << (8 * (p % 3))));
        pages[p] = GR_Texture_CreatePageFromPixels(64, 64, px.data(), px.size() * 4);
        for (int e = 0; e < 16; ++e)
            entries.push_back(TexturePageEntry{static_cast<int16_t>((e % 4) * 16), static_cast<int16_t>((e / 4) * 16), 16,
                                               16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(pages[p])});
    }
    auto frame = [&] {
        GR_D3D_BeginFrame();
        GR_D3D_Clear(0, 1, 0, 0x7);
        for (int i = 0; i < sprites; ++i) {
            int page = interleaved ? i % 4 : i * 4 / sprites;
            TexturePageEntry* e = &entries[static_cast<size_t>(page * 16 + (i / 4) % 16)];
            GR_TPE_Draw(e, static_cast<float>((i * 7) % 368), static_cast<float>((i * 13) % 200));
        }
        uint32_t corner = GR_Screen_GetPixel(0, 0);   // waits for the frame's drawing
        gpu::FrameStats stats = g_D3D.device->frameStats();
        GR_D3D_EndFrame(false);
        benchmark::DoNotOptimize(corner);
        return stats;
    };
    for (int i = 0; i < 3; ++i) frame();   // warm-up
    gpu::FrameStats ref = frame();
    if (ref.verticesSubmitted < static_cast<uint32_t>(sprites) * 6)
        return state.SkipWithError("the frame drew fewer sprites than asked");
    double ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        frame();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["draws"] = ref.drawCalls;
    state.counters["switches"] = ref.textureSwitches;
    state.counters["ms"] = ms / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_SpritesPerFrame)->Args({0, 10000})->Args({1, 10000})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageFromImage(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(64, 64)) return state.SkipWithError("no device");
    const bool png = state.range(0) != 0;
    std::vector<uint8_t> rgba(2048u * 2048 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 31 / 7);
    std::vector<uint8_t> data = png ? zkimage::Png(2048, 2048, rgba) : zkimage::Raw(2048, 2048, 0, rgba);
    int ref = GR_Texture_CreatePage(data.data(), data.size(), 0, false);
    if (!GR_Texture_GetObject(ref) || GR_Texture_GetPage(ref)->width != 2048)
        return state.SkipWithError("the page was not made");
    GR_Texture_FreePage(ref);
    for (auto _ : state) {
        int id = GR_Texture_CreatePage(data.data(), data.size(), 0, false);
        state.PauseTiming();
        GR_Texture_FreePage(id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageFromImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The matrix builders the views call several times a frame: a regression guard, no target. Each
// result is checked once against known elements before timing.
void BM_MatrixBuildLookAt(benchmark::State& state) {
    const float eye[3] = {160, 120, -16000}, target[3] = {160, 120, 0}, up[3] = {0, 1, 0};
    float m[16];
    GR_Matrix_BuildLookAt(m, eye, target, up);
    if (m[0] != 1 || m[5] != 1 || m[14] != 16000) return state.SkipWithError("look-at differs from the reference");
    for (auto _ : state) {
        GR_Matrix_BuildLookAt(m, eye, target, up);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatrixBuildLookAt);

void BM_MatrixBuild(benchmark::State& state) {
    float m[16];
    GR_Matrix_Build(m, 10, 20, 30, 0, 0, -1.5707964f, 2, 1, 1);
    if (std::abs(m[4] - 2) > 1e-6f || std::abs(m[1] + 1) > 1e-6f) return state.SkipWithError("build differs");
    float a = 0;
    for (auto _ : state) {
        GR_Matrix_Build(m, 10, 20, 30, a, 0.5f, 0.25f, 2, 1, 1);
        a += 0.001f;
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatrixBuild);

}  // namespace
