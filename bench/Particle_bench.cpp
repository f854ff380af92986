// Particle update and drawing. Target: 10,000 particles updated and drawn within 2 ms (release);
// the update of a game without particle systems, every frame, under 1 µs.
#include <benchmark/benchmark.h>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Files/Particle/ParticleGolden.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Particle/Particle_Main.h"
#include "Support/Support_Random.h"

namespace {

// A system of n long-lived particles spread by an emitter, moving with gravity, wiggles and two
// colours: the golden scenario made for the benchmark, with a burst of n.
const golden::GoldenScenario& Scenario() { return golden::kGoldenScenarios[3]; }

int Fill(int n) {
    Particle_Reset();
    Random_SetSeed(Scenario().seed);
    const int s = Particle_SystemCreate();
    golden::Replay(s, Scenario(), n);
    return s;
}

void BM_ParticleUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int s = Fill(n);
    // Checked once against the model: after one update the first particles are the golden ones
    // (a larger burst continues the same draws) and every particle stays.
    Particle_SystemUpdate(s);
    const golden::GoldenSnapshot& once = Scenario().snapshots[0];
    if (once.steps != 1 || Particle_Count(s) != n) return state.SkipWithError("the update differs");
    for (int i = 0; i < once.count && i < n; ++i)
        if (!golden::Differences(Particle_SystemFind(s)->particles[static_cast<size_t>(i)], once.particles[i]).empty())
            return state.SkipWithError("the update differs from the model");
    for (auto _ : state) Particle_SystemUpdate(s);
    state.SetItemsProcessed(state.iterations() * n);
    Particle_Shutdown();
}
BENCHMARK(BM_ParticleUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ParticleDraw(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(64, 64)) return state.SkipWithError("no device");
    gpu::RecordingDevice* d = r.Recording();
    GR_BuiltinImages_Register();
    const int n = static_cast<int>(state.range(0));
    const int s = Fill(n);
    Particle_CreateTextures();
    // Checked once: six vertices a particle.
    GR_Draw_Flush();
    d->clearCalls();
    Particle_SystemDraw(s);
    GR_Draw_Flush();
    size_t bytes = 0;
    for (size_t i = 0; i < d->drawCount(); ++i) bytes += d->drawVertices(i).size();
    if (bytes != static_cast<size_t>(n) * 6 * sizeof(BatchVertex)) return state.SkipWithError("the drawing differs");
    d->clearCalls();
    for (auto _ : state) {
        Particle_SystemDraw(s);
        state.PauseTiming();
        GR_Draw_Flush();
        GR_Draw_EndFrameBuffers();
        d->clearCalls();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    Particle_Shutdown();
}
BENCHMARK(BM_ParticleDraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ParticleUpdateAllEmpty(benchmark::State& state) {
    Particle_Reset();
    for (auto _ : state) Particle_UpdateAll();
}
BENCHMARK(BM_ParticleUpdateAllEmpty);

}  // namespace
