// 3D model speed: the first draw of a model tessellates it and makes its vertex buffers (the "first"
// rows, timed for their figure: that work grows with the model); later draws with the same texture
// and colour cost a colour check and at most three device draws, whatever the model's size (target
// for the later draws: under 50 µs of CPU at 1,000 and 100,000 vertices). A recolour rewrites the
// draw-colour vertices and makes the buffers again (reported). The recording device keeps no vertex
// bytes here, so only the engine's work is timed; each benchmark checks the first draw's vertex
// count once, outside the timed loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics/Graphics_3D_Model.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"

namespace {

// A triangle list of n vertices in the draw colour.
void Build(int m, int n) {
    const double kind = GR_PRIM_TRIANGLELIST;
    Model3D_AddCommand(m, MODEL_BEGIN, &kind, 1);
    for (int i = 0; i < n; ++i) {
        const double v[3] = {static_cast<double>(i % 100), static_cast<double>(i / 100), static_cast<double>(i % 7)};
        Model3D_AddCommand(m, MODEL_VERTEX, v, 3);
    }
    Model3D_AddCommand(m, MODEL_END, nullptr, 0);
}

// The vertices of the draws since the last look; the calls are forgotten.
int DrawnVertices(gpu::RecordingDevice* d) {
    int n = 0;
    for (const gpu::Call& c : d->calls())
        if (c.op == gpu::Op::Draw) n += c.b;
    d->clearCalls();
    return n;
}

void BM_ModelDraw(benchmark::State& state) {
    const int vertices = static_cast<int>(state.range(0));
    const bool first = state.range(1) != 0;
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(64, 64)) return state.SkipWithError("no device");
    gpu::RecordingDevice* d = r.Recording();
    d->keepDrawBytes(false);
    GR_Draw_SetColourWord(0xFFFFFFFFu);
    const int m = Model3D_Create();
    Build(m, vertices);
    GR_Draw_Flush();
    d->clearCalls();
    Model3D_Draw(m, 0, 0, 0, -1);
    if (DrawnVertices(d) != vertices / 3 * 3) return state.SkipWithError("the first draw differs from the model");
    int n = 0;
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            Model3D_Clear(m);
            Build(m, vertices);
            d->clearCalls();
            state.ResumeTiming();
        }
        Model3D_Draw(m, static_cast<float>(n & 7), 0, 0, -1);
        if (++n == 4096) {
            state.PauseTiming();
            d->clearCalls();
            n = 0;
            state.ResumeTiming();
        }
    }
    state.counters["vertices"] = vertices;
    Model3D_FreeAll();
}
BENCHMARK(BM_ModelDraw)
    ->ArgNames({"vertices", "first"})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_ModelRecolour(benchmark::State& state) {
    const int vertices = static_cast<int>(state.range(0));
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(64, 64)) return state.SkipWithError("no device");
    gpu::RecordingDevice* d = r.Recording();
    d->keepDrawBytes(false);
    const int m = Model3D_Create();
    Build(m, vertices);
    GR_Draw_SetColourWord(0xFFFFFFFFu);
    Model3D_Draw(m, 0, 0, 0, -1);
    const int before = g_GRBatchStats.buffersCreated;
    GR_Draw_SetColourWord(0xFF00FF00u);
    Model3D_Draw(m, 0, 0, 0, -1);
    if (g_GRBatchStats.buffersCreated - before != 1 || DrawnVertices(d) != 2 * (vertices / 3 * 3))
        return state.SkipWithError("a recolour differs from the reference");
    uint32_t colour = 0xFF000000u;
    int n = 0;
    for (auto _ : state) {
        colour += 2;
        GR_Draw_SetColourWord(colour);
        Model3D_Draw(m, 0, 0, 0, -1);
        if (++n == 4096) {
            state.PauseTiming();
            d->clearCalls();
            n = 0;
            state.ResumeTiming();
        }
    }
    Model3D_FreeAll();
}
BENCHMARK(BM_ModelRecolour)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
