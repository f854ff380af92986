// Particle update and drawing. Target: 10,000 particles updated and drawn within 2 ms (release);
// the update of a game without particle systems, every frame, under 1 µs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Particle/Particle_Main.h"
#include "Support/Support_Random.h"

namespace {

// A system of n long-lived particles spread by an emitter, moving with gravity, wiggles and two colours.
int Fill(int n) {
    Particle_Reset();
    Random_SetSeed(42);
    const int s = Particle_SystemCreate();
    const int t = Particle_TypeCreate();
    Particle_TypeLife(t, 1000000, 1000000);
    Particle_TypeSpeed(t, 1, 2, 0, 0.5f);
    Particle_TypeDirection(t, 0, 360, 0, 10);
    Particle_TypeGravity(t, 0.01f, 270);
    Particle_TypeColour2(t, 0x0000FF, 0xFF0000);
    Particle_TypeAlpha3(t, 1, 0.5f, 0);
    const int e = Particle_EmitterCreate(s);
    Particle_EmitterRegion(s, e, 0, 640, 0, 480, 1, 1);
    Particle_EmitterBurst(s, e, t, n);
    return s;
}

void BM_ParticleUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int s = Fill(n);
    // Checked once: every particle stays (long lives) and moved by at least its least speed.
    const CParticle before = Particle_SystemFind(s)->particles[0];
    Particle_SystemUpdate(s);
    const CParticle& after = Particle_SystemFind(s)->particles[0];
    if (Particle_Count(s) != n || std::hypot(after.x - before.x, after.y - before.y) < 0.49f)
        return state.SkipWithError("the update differs");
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
