// The particle update against an independent model of it (Particle_model.py, single precision on
// the same WELL512 generator): the whole particle array after 1, 10 and 100 updates for a table of
// types covering every colour mode, gravity, step and death spawning, the four emitter shapes, the
// three distributions and the motion wiggles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Particle/Particle_Main.h"
#include "Runner/Runner_Globals.h"
#include "Support/Support_Random.h"

namespace {

struct GoldenOp {
    int op;
    int i[7];
    float f[6];
};
struct GoldenParticle {
    int type, age, lifetime;
    uint32_t colour;
    int startImage, phase;
    float x, y, speed, direction, angle, alpha, size;
};
struct GoldenSnapshot {
    int steps;
    const GoldenParticle* particles;
    int count;
};
struct GoldenScenario {
    const char* name;
    int seed;
    const GoldenOp* ops;
    int opCount;
    GoldenSnapshot snapshots[3];
};

#include "Particle_golden.inc"

enum Op { kType, kEmitter, kRegion, kStream, kBurst, kCreate, kLife, kSize, kSpeed, kDirection, kOrientation,
          kGravity, kAlpha3, kStep, kDeath, kColour1, kColour2, kColour3, kMix, kRGB, kHSV, kRandomImage };

// Replays a scenario's set-up through the engine; the model numbers types and emitters from 0 in
// the order they are made, the engine's indices are mapped.
void Replay(int system, const GoldenScenario& sc) {
    std::vector<int> types, emitters;
    for (int n = 0; n < sc.opCount; ++n) {
        const GoldenOp& o = sc.ops[n];
        const int* i = o.i;
        const float* f = o.f;
        const int t = o.op >= kLife ? types.at(static_cast<size_t>(i[0])) : -1;
        switch (o.op) {
            case kType: types.push_back(Particle_TypeCreate()); break;
            case kEmitter: emitters.push_back(Particle_EmitterCreate(system)); break;
            case kRegion: Particle_EmitterRegion(system, emitters.at(i[0]), f[0], f[1], f[2], f[3], i[1], i[2]); break;
            case kStream: Particle_EmitterStream(system, emitters.at(i[0]), types.at(i[1]), i[2]); break;
            case kBurst: Particle_EmitterBurst(system, emitters.at(i[0]), types.at(i[1]), i[2]); break;
            case kCreate: Particle_Create(system, f[0], f[1], types.at(i[0]), i[1]); break;
            case kLife: Particle_TypeLife(t, i[1], i[2]); break;
            case kSize: Particle_TypeSize(t, f[0], f[1], f[2], 0); break;
            case kSpeed: Particle_TypeSpeed(t, f[0], f[1], f[2], f[3]); break;
            case kDirection: Particle_TypeDirection(t, f[0], f[1], f[2], f[3]); break;
            case kOrientation: Particle_TypeOrientation(t, f[0], f[1], f[2], 0, false); break;
            case kGravity: Particle_TypeGravity(t, f[0], f[1]); break;
            case kAlpha3: Particle_TypeAlpha3(t, f[0], f[1], f[2]); break;
            case kStep: Particle_TypeStep(t, i[1], types.at(i[2])); break;
            case kDeath: Particle_TypeDeath(t, i[1], types.at(i[2])); break;
            case kColour1: Particle_TypeColour1(t, i[1]); break;
            case kColour2: Particle_TypeColour2(t, i[1], i[2]); break;
            case kColour3: Particle_TypeColour3(t, i[1], i[2], i[3]); break;
            case kMix: Particle_TypeColourMix(t, i[1], i[2]); break;
            case kRGB: Particle_TypeColourRGB(t, i[1], i[2], i[3], i[4], i[5], i[6]); break;
            case kHSV: Particle_TypeColourHSV(t, f[0], f[1], f[2], f[3], f[4], f[5]); break;
            case kRandomImage: Particle_TypeSprite(t, -1, true, false, true); break;
            default: FAIL() << "operation " << o.op;
        }
    }
}

// Transcendental functions may differ from the model's correctly rounded ones in the last place;
// over a hundred updates that stays far below a pixel, while a step done in the wrong order or
// with the wrong constant moves a particle by a good part of its speed.
::testing::AssertionResult Close(const char* what, float got, float want) {
    const float tolerance = 5e-5f * std::max(1.0f, std::fabs(want));
    if (std::fabs(got - want) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " " << got << " want " << want;
}

TEST(ParticleGolden, TheUpdateMatchesTheSinglePrecisionModel) {
    RunWide_Init();
    for (const GoldenScenario& sc : kGoldenScenarios) {
        SCOPED_TRACE(sc.name);
        Particle_Reset();
        Random_SetSeed(sc.seed);
        const int system = Particle_SystemCreate();
        Replay(system, sc);
        int done = 0;
        for (const GoldenSnapshot& snap : sc.snapshots) {
            while (done < snap.steps) {
                Particle_SystemUpdate(system);
                ++done;
            }
            SCOPED_TRACE("after " + std::to_string(snap.steps) + " updates");
            const std::vector<CParticle>& got = Particle_SystemFind(system)->particles;
            ASSERT_EQ(got.size(), static_cast<size_t>(snap.count));
            for (int n = 0; n < snap.count; ++n) {
                const CParticle& p = got[static_cast<size_t>(n)];
                const GoldenParticle& w = snap.particles[n];
                SCOPED_TRACE("particle " + std::to_string(n));
                // Whole-number fields follow the generator's draws exactly.
                ASSERT_EQ(p.type, w.type);
                ASSERT_EQ(p.age, w.age);
                ASSERT_EQ(p.lifetime, w.lifetime);
                ASSERT_EQ(p.phase, w.phase);
                EXPECT_EQ(p.startImage, w.startImage);
                EXPECT_EQ(p.colour, w.colour);
                EXPECT_TRUE(Close("x", p.x, w.x));
                EXPECT_TRUE(Close("y", p.y, w.y));
                EXPECT_TRUE(Close("speed", p.speed, w.speed));
                EXPECT_TRUE(Close("direction", p.direction, w.direction));
                EXPECT_TRUE(Close("angle", p.angle, w.angle));
                EXPECT_TRUE(Close("alpha", p.alpha, w.alpha));
                EXPECT_TRUE(Close("size", p.size, w.size));
            }
        }
    }
    Particle_Shutdown();
    RunWide_Release();
}

}  // namespace
