// Vector shape drawing into the recording batch. Target: the 65,536-point shape with anti-aliasing
// fringes within 4 ms a draw (release), and no allocation in any draw. Each size is checked once,
// outside the timed loop, against the vertex count it must give.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Animation/Animation_Vector.h"
#include "Code/Code_DataView.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Matrix.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Vector.h"
#include "datafile/VectorSpriteWriter.h"

namespace {
// Counts every call to the global operator new below, from any code in the process; relaxed order
// is enough for a plain count.
std::atomic<int64_t> g_allocations{0};
}

// Replaces the global allocator for the whole binary; a zero-byte request asks malloc for 1 byte
// so that a null return always means failure.
void* operator new(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both deletes free with std::free to match the malloc in operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// A strip of n points (two rows) as n - 2 fill triangles, with its n boundary edges and offsets.
zkdata::VectorSpriteEntry Strip(int n) {
    using namespace zkdata;
    VectorList l;
    l.fillStyle = 0;
    // Point k of a row is at index row * half + i. With n = 4, half is 2: triangles (0,1,2) and
    // (1,3,2), edges (0,1), (2,3), (0,2) and (1,3). That gives n - 2 triangles and n edges, and
    // indices up to 65535 fit in uint16_t.
    const int half = n / 2;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < half; ++i) {
            l.fillPoints.push_back({static_cast<float>(i) * 4.0f, static_cast<float>(row) * 200.0f});
            // Each point's offset points away from the strip: up on the top row, down on the
            // bottom.
            l.fillOffsets.push_back({0.0f, row == 0 ? -1.0f : 1.0f});
        }
    for (int i = 0; i + 1 < half; ++i) {
        const auto a = static_cast<uint16_t>(i), b = static_cast<uint16_t>(i + 1);
        const auto c = static_cast<uint16_t>(half + i), d = static_cast<uint16_t>(half + i + 1);
        l.fillTriangles.push_back({a, b, c});
        l.fillTriangles.push_back({b, d, c});
        l.fillEdges.push_back({a, b});
        l.fillEdges.push_back({c, d});
    }
    // The two end edges close the outline on the left and right sides.
    l.fillEdges.push_back({0, static_cast<uint16_t>(half)});
    l.fillEdges.push_back({static_cast<uint16_t>(half - 1), static_cast<uint16_t>(n - 1)});
    VectorStyleGroup g;
    VectorFillStyle solid;
    solid.colour = 0xFF336699u;
    g.fills.push_back(solid);
    g.lists.push_back(l);
    VectorSpriteEntry e;
    e.body.version = 8;
    VectorCharacter c;
    c.id = 1;
    c.groups.push_back(g);
    e.body.characters.push_back(c);
    e.body.frames.push_back(VectorFrameDef{{}, {VectorPlaced{}}});
    return e;
}

void BM_VectorShapeDraw(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(64, 64)) return state.SkipWithError("no device");
    gpu::RecordingDevice* d = r.Recording();
    const int n = static_cast<int>(state.range(0));
    const bool aa = state.range(1) != 0;
    zkdata::DataFileWriter w;
    // The same 2 is passed to LoadFromChunk below; the record's offset is taken before the string
    // pool and Finish are written.
    const zkdata::Label rec = zkdata::VectorSpriteChunk(w, 2, {Strip(n)})[0];
    const uint32_t at = w.OffsetOf(rec);
    w.StringPoolChunk();
    std::vector<uint8_t> bytes = w.Finish();
    // v points into bytes, which stays alive until the function returns.
    DataView v;
    v.base = bytes.data();
    v.size = bytes.size();
    CSprite s;
    if (!s.LoadFromChunk(v, at, 2)) return state.SkipWithError("the sprite does not load");
    Vector_ResetSettings();
    Vector_SetAntiAlias(aa);

    // Checked once: three vertices a triangle, six an edge with fringes.
    const VectorTriangleList& list = s.vector->items[0].subshapes[0].lists[0];
    // Counted from the loaded list rather than from n: at 4096 points, 4094 triangles give 12,282
    // vertices, and 4096 edges add 24,576 with anti-aliasing, 36,858 in all.
    const size_t expected = 3 * size_t{list.Count(kVectorFillTriangles)} +
                            (aa ? 6 * size_t{list.Count(kVectorFillEdges)} : 0);
    // Flushing and clearing first keeps earlier pending draws out of the count.
    GR_Draw_Flush();
    d->clearCalls();
    s.DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    GR_Draw_Flush();
    size_t vertices = 0;
    for (const gpu::Call& c : d->calls())
        if (c.op == gpu::Op::Draw) vertices += static_cast<size_t>(c.b);
    if (vertices != expected) return state.SkipWithError("the drawing differs");
    d->clearCalls();

    int64_t allocations = 0;
    for (auto _ : state) {
        // Only the draw itself is timed and counted; the flush, the frame end and the clearing
        // happen with timing paused and outside the allocation window.
        const int64_t before = g_allocations.load(std::memory_order_relaxed);
        s.DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        GR_Draw_Flush();
        GR_Draw_EndFrameBuffers();
        // Clearing each iteration keeps the recorded call list from growing across the run.
        d->clearCalls();
        state.ResumeTiming();
    }
    state.counters["allocations_per_call"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    // Checked after the loop, so a draw that allocates still reports its counter but is marked as
    // failed.
    if (allocations != 0) state.SkipWithError("a draw allocated");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(expected));
    // Settings are reset so anti-aliasing does not carry into the next case.
    Vector_ResetSettings();
}
BENCHMARK(BM_VectorShapeDraw)
    ->ArgNames({"points", "aa"})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Args({65536, 0})
    ->Args({65536, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
