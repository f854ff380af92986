// Vertex buffer speed, reported only: one element written by the release and by the validating
// writers (the release form is a capacity test, a store and three counter updates), and
// vertex_submit of 100,000 vertices on the recording device. Each checks its result once, outside
// the timed loop, against a brute-force packed array.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/Buffer_Vertex.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Function/Function_Families.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Texture.h"

namespace {

TRoutine Routine(const char* name) {
    // Returns nullptr when the name is not registered; callers call the result without checking
    // it.
    int id = -1;
    return Function_Find(name, &id) ? Function_Entry(id)->function : nullptr;
}

// Takes at most five values, the size of args; with no result given, the routine writes into a
// local that is then dropped.
void Call(TRoutine f, std::initializer_list<double> values, RValue* result = nullptr) {
    RValue args[5];
    int n = 0;
    for (double v : values) args[n++] = RValue_MakeReal(v);
    RValue r = RValue_MakeUndefined();
    f(result ? *result : r, nullptr, nullptr, n, args);
}

double Result(TRoutine f, std::initializer_list<double> values) {
    RValue r = RValue_MakeUndefined();
    Call(f, values, &r);
    // Only the real part of the result is returned.
    return r.val;
}

// Engine, families and a position (float2), colour, texcoord format: stride 20.
struct Setup {
    rig::EngineRig rig{GR_Backend::Recording};
    double format = -1;
    bool ok = false;
    Setup() {
        if (!rig.Open(64, 64)) return;
        // Functions are freed and the two families registered again, so each Setup starts from the
        // same table.
        Function_FreeAll();
        Function_VertexBuffer_Init();
        Function_VertexFormat_Init();
        Call(Routine("vertex_format_begin"), {});
        Call(Routine("vertex_format_add_position"), {});
        Call(Routine("vertex_format_add_colour"), {});
        Call(Routine("vertex_format_add_textcoord"), {});
        format = Result(Routine("vertex_format_end"), {});
        // A format id of zero or less counts as a failure.
        ok = format > 0;
    }
    ~Setup() {
        // Frees every vertex buffer and format, including the buffers the benchmarks create.
        GR_VertexBuffer_FreeAll();
        GR_VertexFormat_FreeAll();
        Function_FreeAll();
    }
};

// The vertex v as the writers store it.
void Packed(std::vector<uint8_t>& out, int v) {
    // Layout, stride 20: position floats at bytes 0 to 7, colour at 8 to 11 in native byte order,
    // texcoords at 12 to 19. For v = 3 the position is {3, 1}; the values match what writeVertex
    // passes.
    const float xy[2] = {static_cast<float>(v), 1}, uv[2] = {0.5f, 0.25f};
    const uint32_t argb = 0xFF0000FFu;
    const size_t at = out.size();
    out.resize(at + 20);
    std::memcpy(&out[at], xy, 8);
    std::memcpy(&out[at + 8], &argb, 4);
    std::memcpy(&out[at + 12], uv, 8);
}

void BM_VertexWriteElement(benchmark::State& state) {
    Setup s;
    if (!s.ok) return state.SkipWithError("no engine");
    const bool validate = state.range(0) != 0;
    // Selects the release (false) or validating (true) writers; it is set back to true at the end
    // so later benchmarks get the validating form.
    Function_VertexWrite_Init(validate);
    TRoutine position = Routine("vertex_position"), colour = Routine("vertex_argb"), tex = Routine("vertex_texcoord");
    TRoutine begin = Routine("vertex_begin");
    const double b = Result(Routine("vertex_create_buffer"), {});
    auto writeVertex = [&](int v) {
        Call(position, {b, static_cast<double>(v), 1});
        Call(colour, {b, static_cast<double>(0xFF0000FFu)});
        Call(tex, {b, 0.5, 0.25});
    };
    // Reference: 1,000 vertices against the packed array.
    Call(begin, {b, s.format});
    std::vector<uint8_t> expected;
    for (int v = 0; v < 1000; ++v) {
        writeVertex(v);
        Packed(expected, v);
    }
    const VertexBuffer* rec = GR_VertexBuffer_Find(static_cast<int>(b));
    // Compares the first 1000 × 20 = 20,000 bytes with the packed array.
    if (rec->vertexCount != 1000 || std::memcmp(rec->data, expected.data(), expected.size()) != 0)
        return state.SkipWithError("written bytes differ from the packed array");
    Call(begin, {b, s.format});
    int v = 0;
    for (auto _ : state) {
        Call(position, {b, static_cast<double>(v), 1});
        // After 1 << 20 = 1,048,576 vertices, about 20 MiB, the buffer is restarted untimed so it
        // does not keep growing.
        if (++v == 1 << 20) {
            state.PauseTiming();
            if (validate) {   // finish the vertex before starting over
                Call(colour, {b, 0});
                Call(tex, {b, 0, 0});
            }
            Call(begin, {b, s.format});
            v = 0;
            state.ResumeTiming();
        } else {
            Call(colour, {b, 0});
            Call(tex, {b, 0, 0});
        }
    }
    // Each iteration writes three elements: position, colour and texcoord.
    state.SetItemsProcessed(state.iterations() * 3);
    Function_VertexWrite_Init(true);
}
BENCHMARK(BM_VertexWriteElement)->Arg(0)->Arg(1);

void BM_VertexSubmit100k(benchmark::State& state) {
    Setup s;
    if (!s.ok) return state.SkipWithError("no engine");
    gpu::RecordingDevice* d = s.rig.Recording();
    std::vector<uint8_t> expected;
    for (int v = 0; v < 100000; ++v) Packed(expected, v);
    const int bytes = Buffer_Create(static_cast<int>(expected.size()), 0, 1);
    IBuffer* src = Buffer_Find(bytes);
    std::memcpy(src->data, expected.data(), expected.size());
    // Marks every copied byte as used.
    src->usedSize = static_cast<int>(expected.size());
    const double b = Result(Routine("vertex_create_buffer_from_buffer"), {static_cast<double>(bytes), s.format});
    TRoutine submit = Routine("vertex_submit");
    if (!GR_D3D_BeginFrame()) return state.SkipWithError("no frame");
    // Reference: the draws carry the packed array, split into whole triangles.
    d->clearCalls();
    Call(submit, {b, 4, -1});
    GR_Draw_Flush();
    std::vector<uint8_t> drawn;
    // The flush may split the submit into several draws, so their vertices are joined before
    // comparing.
    for (size_t i = 0; i < d->drawCount(); ++i) {
        std::vector<uint8_t> part = d->drawVertices(i);
        drawn.insert(drawn.end(), part.begin(), part.end());
    }
    // 100,000 is not a multiple of 3, so only 33,333 whole triangles are drawn: 99,999 vertices,
    // or 1,999,980 bytes.
    if (drawn.size() != 99999u * 20 || std::memcmp(drawn.data(), expected.data(), drawn.size()) != 0)
        return state.SkipWithError("drawn bytes differ from the packed array");
    for (auto _ : state) {
        Call(submit, {b, 4, -1});
        GR_Draw_Flush();
        state.PauseTiming();
        // Ending the frame buffers and clearing the calls stay outside the timing, so only submit
        // and flush are measured.
        GR_Draw_EndFrameBuffers();
        d->clearCalls();
        state.ResumeTiming();
    }
    GR_D3D_EndFrame(false);
    // The vertex buffer made from it is freed by Setup's destructor.
    Buffer_Free(bytes);
}
BENCHMARK(BM_VertexSubmit100k)->Unit(benchmark::kMicrosecond);

}  // namespace
