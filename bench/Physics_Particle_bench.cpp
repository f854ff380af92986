// Particles of a physics world: their step with n particles resting on a static floor (one sub-step
// a step, 0.1 metres a pixel, radius 0.1 m), beside the same world stepped without particles; and
// their drawing as sprite quads on the recording device, beside the same number of quads written
// straight into the batch. Targets (release): 10,000 particles step in at most 5 ms and draw in at
// most 1 ms. The scene is checked once to keep every centre out of the floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Physics/Physics_Fixture.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

namespace {

constexpr float kTop = 50.0f;   // the floor's top face, metres
constexpr float kRadius = 0.1f;

void Fail(const char* what) {
    std::fprintf(stderr, "particle benchmark check failed: %s\n", what);
    std::abort();
}

// A world with a floor 200 m wide whose top is at kTop, and n particles in rows just above it,
// settled by a second of steps.
CPhysicsWorld* Scene(int n) {
    auto* w = new CPhysicsWorld(0.1f, 60);
    b2BodyDef def;
    def.position.Set(100.0f, kTop + 1.0f);
    b2PolygonShape box;
    box.SetAsBox(100.0f, 1.0f);
    w->world->CreateBody(&def)->CreateFixture(&box, 0.0f);
    w->particles.radius = kRadius;
    const int row = 500;
    for (int k = 0; k < n; ++k)
        w->particles.Create(0, b2Vec2(0.5f + 0.3f * static_cast<float>(k % row), kTop - 0.2f - 0.3f * (k / row)),
                            b2Vec2(0, 0), 0xFFFFFFFFu, 0);
    for (int s = 0; s < 60; ++s) w->Step(60, false, nullptr);
    return w;
}

void CheckResting(const CPhysicsWorld& w) {
    for (const b2Vec2& p : w.particles.position)
        if (p.y > kTop && p.x > 0.0f && p.x < 200.0f) Fail("a centre lies inside the floor");
}

void BM_PhysicsParticleStep(benchmark::State& state) {
    RunWide_Init();
    CPhysicsWorld* w = Scene(static_cast<int>(state.range(0)));
    CheckResting(*w);
    for (auto _ : state) w->Step(60, false, nullptr);
    CheckResting(*w);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    delete w;
    RunWide_Release();
}
BENCHMARK(BM_PhysicsParticleStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The peer: the same world and floor without particles.
void BM_PhysicsParticleStepFloorOnly(benchmark::State& state) {
    RunWide_Init();
    CPhysicsWorld* w = Scene(0);
    for (auto _ : state) w->Step(60, false, nullptr);
    delete w;
    RunWide_Release();
}
BENCHMARK(BM_PhysicsParticleStepFloorOnly)->Unit(benchmark::kMillisecond);

int SpriteForDraw() {
    auto* s = new CSprite();
    std::vector<uint32_t> px(8 * 8, 0xFFFFFFFFu);
    if (!s->CreateFromPixels(px.data(), 8, 8, 1, false, false, false, 4, 4, true)) Fail("sprite");
    return Sprite_AddRecord(s);
}

void BM_PhysicsParticleDraw(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(640, 480)) Fail("device");
    const int n = static_cast<int>(state.range(0));
    CPhysicsWorld w(0.1f, 60);
    for (int k = 0; k < n; ++k)
        w.particles.Create(0, b2Vec2(0.1f * (k % 600), 0.1f * (k / 600)), b2Vec2(0, 0), 0xFFFFFFFFu, 0);
    const int sprite = SpriteForDraw();
    for (auto _ : state) {
        w.DrawParticles(0, 0, sprite, 0);
        GR_Draw_Flush();
        r.Recording()->clearCalls();
    }
    state.SetItemsProcessed(state.iterations() * n);
    Sprite_Free();
}
BENCHMARK(BM_PhysicsParticleDraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The peer: the same number of quads written into the batch with no particle to read.
void BM_PhysicsParticleDrawQuadsOnly(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(640, 480)) Fail("device");
    const int n = static_cast<int>(state.range(0));
    const int sprite = SpriteForDraw();
    const TexturePageEntry* e = Sprite_Find(sprite)->FrameEntry(0);
    DeviceTexture* texture = GR_Texture_GetObject(GR_Texture_FromPageField(static_cast<uint16_t>(e->texture_page)));
    for (auto _ : state) {
        BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, texture, 6 * n);
        for (int k = 0; k < 6 * n; ++k) v[k] = BatchVertex{static_cast<float>(k), 0, 0, 0xFFFFFFFFu, 0, 0};
        GR_Draw_Flush();
        r.Recording()->clearCalls();
    }
    state.SetItemsProcessed(state.iterations() * n);
    Sprite_Free();
}
BENCHMARK(BM_PhysicsParticleDrawQuadsOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
