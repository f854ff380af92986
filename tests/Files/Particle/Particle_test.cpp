// Particle types, systems and emitters: the update's edge cases, the cap on runaway spawning, and
// the vertices one particle puts into the batch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics_API/ParticleProbe.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Host/Gpu/GpuRecording.h"
#include "Particle/Particle_Main.h"
#include "Code/Code_DataView.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"
#include "Services/ErrorReport.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Random.h"
#include "datafile/DataFileWriter.h"

namespace {

class Particles : public ::testing::Test {
protected:
    // Seeding with 1234 makes every random draw in a test repeat from run to run; each test starts
    // with one system and one type.
    void SetUp() override {
        RunWide_Init();
        Particle_Reset();
        Random_SetSeed(1234);
        system_ = Particle_SystemCreate();
        type_ = Particle_TypeCreate();
    }
    void TearDown() override {
        Particle_Shutdown();
        RunWide_Release();
    }
    // .at(0) fails the test by throwing when the system is empty, instead of reading past the end.
    const CParticle& First() { return Particle_SystemFind(system_)->particles.at(0); }
    int system_ = -1, type_ = -1;
};

TEST_F(Particles, LifetimesEndInTheUpdateThatReachesThem) {
    // Lifetime 1 made before the update: gone in it, so no frame ever draws it.
    Particle_TypeLife(type_, 1, 1);
    // The count argument makes three identical particles.
    Particle_Create(system_, 0, 0, type_, 3);
    EXPECT_EQ(Particle_Count(system_), 3);
    Particle_SystemUpdate(system_);
    EXPECT_EQ(Particle_Count(system_), 0);
    // Lifetime 0: kept until the next update.
    Particle_TypeLife(type_, 0, 0);
    Particle_Create(system_, 0, 0, type_, 1);
    EXPECT_EQ(Particle_Count(system_), 1);
    Particle_SystemUpdate(system_);
    EXPECT_EQ(Particle_Count(system_), 0);
    // Lifetime 10 moves 9 times.
    Particle_TypeLife(type_, 10, 10);
    Particle_TypeSpeed(type_, 1, 1, 0, 0);
    Particle_Create(system_, 0, 0, type_, 1);
    // Speed 1 at direction 0 moves one pixel right per update, so 9 updates reach x = 9.
    for (int i = 0; i < 9; ++i) Particle_SystemUpdate(system_);
    ASSERT_EQ(Particle_Count(system_), 1);
    EXPECT_NEAR(First().x, 9.0f, 1e-4f);
    // The tenth update reaches the lifetime and removes it.
    Particle_SystemUpdate(system_);
    EXPECT_EQ(Particle_Count(system_), 0);
}

TEST_F(Particles, ColourAndAlphaFollowTheLifetime) {
    Particle_TypeLife(type_, 10, 10);
    // Colours keep red in the low byte: this fades from red to blue over the life of 10.
    Particle_TypeColour2(type_, 0x0000FF, 0xFF0000);
    Particle_TypeAlpha3(type_, 1, 0.5f, 0);
    Particle_Create(system_, 0, 0, type_, 1);
    EXPECT_EQ(First().colour, 0x0000FFu);
    EXPECT_FLOAT_EQ(First().alpha, 1);
    // Alpha runs 1 → 0.5 over the first half and 0.5 → 0 over the second. At age 1 that is 1 − 0.5
    // × 1/5 = 0.9, and at age 9 it is 0.5 − 0.5 × 4/5 = 0.1.
    const struct { int step; float alpha; } cases[] = {{1, 0.9f}, {5, 0.5f}, {9, 0.1f}};
    // `at` counts updates done so far, so each case carries on from the last.
    int at = 0;
    for (const auto& c : cases) {
        while (at < c.step) {
            Particle_SystemUpdate(system_);
            ++at;
        }
        EXPECT_NEAR(First().alpha, c.alpha, 1e-6f) << "step " << c.step;
        // 127.5 rounds to even, 128.
        if (c.step == 5) { EXPECT_EQ(First().colour, 0x800080u); }
    }
}

TEST_F(Particles, GravityTurnsARestingParticleDownAndSpeedsItUp) {
    Particle_TypeLife(type_, 100, 100);
    // Each update adds 0.5 of speed toward 270 degrees, which moves y up the screen's rows, that
    // is, downward.
    Particle_TypeGravity(type_, 0.5f, 270);
    Particle_Create(system_, 0, 0, type_, 1);
    for (int step = 1; step <= 3; ++step) {
        Particle_SystemUpdate(system_);
        EXPECT_NEAR(First().direction, 270.0f, 1e-3f) << step;
        EXPECT_NEAR(First().speed, 0.5f * step, 1e-5f) << step;
    }
    EXPECT_NEAR(First().x, 0.0f, 1e-4f);
    EXPECT_NEAR(First().y, 3.0f, 1e-4f) << "0.5 + 1 + 1.5 pixels down";
}

TEST_F(Particles, StepSpawningByChanceAndTheOwnTypeRefused) {
    const int child = Particle_TypeCreate();
    Particle_TypeLife(child, 2, 2);   // made in the pass, aged once there, gone in the next
    Particle_TypeLife(type_, 1000000, 1000000);
    // −4 is a chance of one in 4 per update, so 4000 updates expect about 1000 children; 850–1150
    // leaves room for chance.
    Particle_TypeStep(type_, -4, child);
    Particle_Create(system_, 0, 0, type_, 1);
    int made = 0;
    for (int i = 0; i < 4000; ++i) {
        Particle_SystemUpdate(system_);
        // The parent is the only long-lived particle and each child lives through one more update,
        // so the count less one is the children made in this update.
        made += Particle_Count(system_) - 1;
    }
    EXPECT_GT(made, 850);
    EXPECT_LT(made, 1150);
    // The own type: the report comes every step and nothing is made.
    Particle_TypeStep(type_, 1, type_);
    for (int i = 0; i < 3; ++i) {
        // Cleared before each update, so every step must report on its own.
        Error_SetLastText(nullptr);
        Particle_SystemUpdate(system_);
        ASSERT_NE(Error_LastText(), nullptr) << "step " << i;
        EXPECT_NE(std::string(Error_LastText()).find("Error: a particle cannot spawn another of the same type"),
                  std::string::npos);
    }
    EXPECT_EQ(Particle_Count(system_), 1);
}

TEST_F(Particles, ANegativeDeathNumberIsAChanceOfOneInItsMagnitude) {
    const int child = Particle_TypeCreate();
    Particle_TypeLife(child, 5, 5);
    Particle_TypeLife(type_, 1, 1);
    Particle_TypeDeath(type_, -2, child);
    // 2000 parents die in the first update; a chance of one in 2 expects about 1000 children, and
    // only children remain.
    Particle_Create(system_, 0, 0, type_, 2000);
    Particle_SystemUpdate(system_);
    EXPECT_GT(Particle_Count(system_), 850);
    EXPECT_LT(Particle_Count(system_), 1150);
    for (const CParticle& p : Particle_SystemFind(system_)->particles) EXPECT_EQ(p.type, child);
}

TEST_F(Particles, RunawaySpawningStopsAtTheCap) {
    // A type that dies into itself at once would make particles for ever inside one update.
    Particle_TypeLife(type_, 1, 1);
    Particle_TypeDeath(type_, 1, type_);
    Particle_Create(system_, 0, 0, type_, 1);
    // Without the cap this single update would never end.
    Particle_SystemUpdate(system_);
    EXPECT_EQ(Particle_Count(system_), 0) << "every one made in the pass died in it";
    // A burst of two thousand million allocates no more than the cap.
    Particle_TypeDeath(type_, 0, 0);
    Particle_TypeLife(type_, 10, 10);
    const int emitter = Particle_EmitterCreate(system_);
    Particle_EmitterRegion(system_, emitter, 0, 10, 0, 10, 0, 0);
    // The burst is cut to kParticleCap, and the capacity check shows no two-billion-element
    // storage was reserved.
    Particle_EmitterBurst(system_, emitter, type_, 2000000000);
    EXPECT_EQ(Particle_Count(system_), kParticleCap);
    EXPECT_LE(Particle_SystemFind(system_)->particles.capacity(), static_cast<size_t>(kParticleCap));
    // A full system takes no more through Particle_Create either.
    Particle_Create(system_, 0, 0, type_, 2000000000);
    EXPECT_EQ(Particle_Count(system_), kParticleCap);
}

TEST_F(Particles, RandomInRangeDrawsNothingForAnEmptyRange) {
    // {5, 5} is empty and {7, 3} is reversed; both must return min.
    const struct { float min, max; } cases[] = {{5, 5}, {7, 3}};
    for (const auto& c : cases)
        for (int distribution = 0; distribution < 3; ++distribution) {
            // Reseeding to 99 before and after shows whether the call consumed a draw: the next
            // value must match an untouched generator.
            Random_SetSeed(99);
            EXPECT_EQ(Particle_RandomInRange(c.min, c.max, distribution), c.min);
            const uint32_t next = Random_NextInt(1000000);
            Random_SetSeed(99);
            EXPECT_EQ(Random_NextInt(1000000), next) << "the generator moved";
        }
}

TEST_F(Particles, EmitterShapesKeepTheirPointsInside) {
    Particle_TypeLife(type_, 10, 10);
    const int emitter = Particle_EmitterCreate(system_);
    const struct { int shape, distribution; } cases[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 2}, {3, 2}};
    for (const auto& c : cases) {
        Particle_ClearParticles(system_);
        // The region is 0–100 square; u and v below put its centre at 0 with half-width 0.5.
        Particle_EmitterRegion(system_, emitter, 0, 100, 0, 100, c.shape, c.distribution);
        Particle_EmitterBurst(system_, emitter, type_, 2000);
        ASSERT_EQ(Particle_Count(system_), 2000);
        for (const CParticle& p : Particle_SystemFind(system_)->particles) {
            const float u = p.x / 100 - 0.5f, v = p.y / 100 - 0.5f;
            // (14, 14) gives u = v = −0.36 and u² + v² ≈ 0.26, outside the ellipse, so the corner
            // below it must stay empty.
            if (c.shape == 1) { ASSERT_FALSE(p.x < 14 && p.y < 14) << "the ellipse's corner"; }
            if (c.shape == 1) { ASSERT_LE(u * u + v * v, 0.25f + 1e-5f); }
            // Shape 2 must stay in the diamond |u| + |v| ≤ 0.5, and shape 3 on the diagonal x = y.
            if (c.shape == 2) { ASSERT_LE(std::fabs(u) + std::fabs(v), 0.5f + 1e-5f); }
            if (c.shape == 3) { ASSERT_FLOAT_EQ(p.x, p.y); }
        }
    }
    // A stream bursts on every update; a negative one is a chance.
    Particle_ClearParticles(system_);
    Particle_EmitterStream(system_, emitter, type_, 3);
    Particle_SystemUpdate(system_);
    EXPECT_EQ(Particle_Count(system_), 3);
    Particle_EmitterStream(system_, emitter, type_, 0);
    Particle_SystemUpdate(system_);
    // Stream 0 adds nothing; the first three live on because the lifetime is 10.
    EXPECT_EQ(Particle_Count(system_), 3);
}

TEST_F(Particles, AFixedSeedReplaysExactly) {
    Particle_TypeLife(type_, 20, 40);
    Particle_TypeSpeed(type_, 1, 3, -0.01f, 0.5f);
    Particle_TypeDirection(type_, 0, 360, 1, 10);
    Particle_TypeColourHSV(type_, 0, 255, 100, 200, 255, 255);
    const int emitter = Particle_EmitterCreate(system_);
    Particle_EmitterRegion(system_, emitter, 0, 50, 0, 50, 2, 1);
    Particle_EmitterStream(system_, emitter, type_, -2);
    auto run = [&] {
        // Reseeding and clearing inside the lambda gives both runs the same start.
        Random_SetSeed(7);
        Particle_ClearParticles(system_);
        for (int i = 0; i < 100; ++i) Particle_SystemUpdate(system_);
        return Particle_SystemFind(system_)->particles;
    };
    const std::vector<CParticle> a = run(), b = run();
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    // A byte comparison demands every field be identical, not merely close.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(CParticle)), 0);
}

TEST_F(Particles, AGivenColourIsKeptWithRedInTheLowByte) {
    Particle_CreateColour(system_, 0, 0, type_, 0x0000FF, 1);
    EXPECT_EQ(First().colour, 0x0000FFu);
}

TEST_F(Particles, UpdateAllSkipsSystemsWithoutAutomaticUpdate) {
    Particle_TypeLife(type_, 1, 1);
    const int other = Particle_SystemCreate();
    Particle_Create(system_, 0, 0, type_, 1);
    Particle_Create(other, 0, 0, type_, 1);
    Particle_SystemAutomaticUpdate(other, false);
    // The system id 1234 does not exist.
    Particle_SystemAutomaticUpdate(1234, false);   // no such system: ignored
    Particle_UpdateAll();
    // Only the automatic system ran; its lifetime-1 particle ended there.
    EXPECT_EQ(Particle_Count(system_), 0);
    EXPECT_EQ(Particle_Count(other), 1);
}

TEST_F(Particles, TablesReuseTheFirstEmptySlot) {
    const int t2 = Particle_TypeCreate();
    Particle_TypeDestroy(type_);
    // The freed slot is taken again first; the next create goes past t2 because t2's slot is still
    // in use.
    EXPECT_EQ(Particle_TypeCreate(), type_);
    EXPECT_EQ(Particle_TypeCreate(), t2 + 1);
    const int e0 = Particle_EmitterCreate(system_), e1 = Particle_EmitterCreate(system_);
    Particle_EmitterDestroy(system_, e0);
    EXPECT_EQ(Particle_EmitterCreate(system_), e0);
    EXPECT_EQ(Particle_EmitterCreate(system_), e1 + 1);
    // Creating on a system that does not exist answers −1.
    EXPECT_EQ(Particle_EmitterCreate(999), -1);
}

// ---- effects ----

EffectRoomInfo g_room{640, 480, 60, 60};
// Returns the global, so tests can change g_room between effect calls.
EffectRoomInfo TestRoom() { return g_room; }

class Effects : public Particles {
protected:
    // g_room is reset on each SetUp because tests change it.
    void SetUp() override {
        Particles::SetUp();
        saved_ = g_EffectRoomQuery;
        g_EffectRoomQuery = TestRoom;
        g_room = {640, 480, 60, 60};
    }
    void TearDown() override {
        g_EffectRoomQuery = saved_;
        Particles::TearDown();
    }
    // The effect system holding particles (the one made last for above, first for below).
    static const CParticleSystem* WithParticles() {
        // The fixture's own system holds no particles in these tests, so the first non-empty one
        // among ids 0 to 7 is an effect's.
        for (int i = 0; i < 8; ++i)
            if (const CParticleSystem* s = Particle_SystemFind(i); s && !s->particles.empty()) return s;
        return nullptr;
    }
    EffectRoomInfo (*saved_)() = nullptr;
};

TEST_F(Effects, TheSpeedFactorFollowsTheGameSpeedAndTheMeasuredRate) {
    // Rows give game speed, measured rate and expected factor; at 30 and 30 the factor is 1.
    const struct { int speed, fps; float e; } cases[] = {
        {60, 60, 0.5f}, {60, 40, 0.75f}, {30, 30, 1}, {60, 30, 1}, {100, 90, 0.3f}};
    for (const auto& c : cases) {
        g_room.gameSpeed = c.speed;
        g_room.fps = c.fps;
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.e) << c.speed << " " << c.fps;
    }
}

TEST_F(Effects, AnExplosionIsTwentyBurstParticlesAndABlackCoreLast) {
    // false puts the effect above, kind 0, size 0; g_room's 60 and 60 give the factor 0.5.
    Effect_Create(false, 0, 100, 50, 0, 0x0000FF);
    const CParticleSystem* s = WithParticles();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->particles.size(), 21u);
    EXPECT_EQ(s->depth, -100000.0f) << "above, in a room without layers";
    for (size_t i = 0; i < 20; ++i) {
        const CParticle& p = s->particles[i];
        EXPECT_GE(p.lifetime, 20);
        EXPECT_LE(p.lifetime, 30);
        EXPECT_FLOAT_EQ(p.speed, 1) << "speed 2 at half the factor";
        EXPECT_EQ(p.colour, 0x0000FFu) << "the given red keeps red in the low byte";
    }
    // The 21st particle is a black core with lifetime 30.
    EXPECT_EQ(s->particles[20].colour, 0u);
    EXPECT_EQ(s->particles[20].lifetime, 30);
    Effect_Clear();
    EXPECT_EQ(WithParticles(), nullptr);
}

TEST_F(Effects, KindsAndSizesMakeTheirCounts) {
    // Game speed and rate of 30 make the factor 1, so counts are not scaled.
    g_room = {640, 480, 30, 30};
    const struct { int kind, size; size_t count; } cases[] = {
        {1, 0, 1}, {2, 2, 1}, {3, 0, 75}, {3, 1, 150}, {3, 2, 250}, {4, 0, 6}, {5, 2, 16},
        {6, 0, 1}, {7, 1, 1}, {8, 2, 1}, {9, 0, 1}, {10, 0, 2}, {10, 2, 9}, {11, 1, 3}, {12, 0, 0}};
    for (const auto& c : cases) {
        // Kind 12 at size 0 makes no particle; WithParticles then answers nullptr and the count
        // reads 0.
        Effect_Create(true, c.kind, 10, 10, c.size, 0xFFFFFF);
        const CParticleSystem* s = WithParticles();
        EXPECT_EQ(s ? s->particles.size() : 0u, c.count) << c.kind << " size " << c.size;
        Effect_Clear();
    }
    // Effects made with true go to system 1 at depth 100000, the opposite of the above system's
    // −100000.
    EXPECT_EQ(Particle_SystemFind(1)->depth, 100000.0f);
    // A star of size 0 is 0.4: its maximum lies below the minimum.
    Effect_Create(true, 6, 10, 10, 0, 0xFFFFFF);
    EXPECT_FLOAT_EQ(WithParticles()->particles[0].size, 0.4f);
    // Lifetime 20 for the size-0 star.
    EXPECT_EQ(WithParticles()->particles[0].lifetime, 20);
}

// ---- drawing on the recording device ----

class ParticleDraw : public Particles {
protected:
    void SetUp() override {
        Particles::SetUp();
        // The recording backend captures draws, so vertices can be read back without a screen.
        g_GROptions.backend = GR_Backend::Recording;
        ASSERT_TRUE(GR_D3D_Init(640, 480, 0));
        ASSERT_TRUE(GR_D3D_BeginFrame());
        GR_BuiltinImages_Register();
        Particle_CreateTextures();
        // Sets the mark from which Vertices reads.
        probe::Clear();
    }
    void TearDown() override {
        GR_D3D_EndFrame(false);
        GR_D3D_Release();
        Particles::TearDown();
    }
    std::vector<BatchVertex> Vertices() {
        GR_Draw_Flush();
        std::vector<BatchVertex> out;
        gpu::RecordingDevice* d = probe::Recorder();
        // Reads every draw recorded since the mark, so counts add up until probe::Clear.
        for (size_t n = probe::Mark(); n < d->drawCount(); ++n) {
            std::vector<uint8_t> bytes = d->drawVertices(n);
            // Each vertex is copied out with memcpy rather than cast from the byte buffer; a
            // trailing partial vertex is dropped by the bound.
            for (size_t at = 0; at + sizeof(BatchVertex) <= bytes.size(); at += sizeof(BatchVertex)) {
                BatchVertex v;
                std::memcpy(&v, bytes.data() + at, sizeof v);
                out.push_back(v);
            }
        }
        return out;
    }
};

TEST_F(ParticleDraw, SixVerticesAroundTheTruncatedPositionRotatedByTheAngle) {
    Particle_TypeLife(type_, 10, 10);
    Particle_TypeColour1(type_, 0x112233);
    Particle_TypeAlpha1(type_, 0.5f);
    Particle_TypeSize(type_, 0.5f, 0.5f, 0, 0);
    // Shape particles draw about the truncated position (10, 20); at size 0.5 the quad spans ±16.
    Particle_Create(system_, 10.7f, 20.2f, type_, 1);
    const int rotated = Particle_TypeCreate();
    Particle_TypeLife(rotated, 10, 10);
    Particle_TypeOrientation(rotated, 30, 30, 0, 0, false);
    Particle_Create(system_, 100, 100, rotated, 1);
    Particle_SystemDraw(system_);
    const std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 12u);
    const float square[6][4] = {{-16, -16, 0, 0}, {16, -16, 1, 0}, {16, 16, 1, 1},
                                {16, 16, 1, 1},   {-16, 16, 0, 1}, {-16, -16, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, 10 + square[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, 20 + square[i][1]);
        EXPECT_FLOAT_EQ(v[i].u, square[i][2]);
        EXPECT_FLOAT_EQ(v[i].v, square[i][3]);
        // 0x112233 has red 0x33 in its low byte, and the vertex puts it at bit 16, with alpha 127.
        EXPECT_EQ(v[i].colour, 0x7F332211u) << "alpha 0.5 × 255 truncated over red, green, blue";
    }
    // 0.017453292 turns degrees into radians. The rotated particle keeps size 1, hence the offsets
    // ×2, and has no colour set, so it is opaque white.
    const float a = 30 * 0.017453292f, c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 6; ++i) {
        const float dx = square[i][0] * 2, dy = square[i][1] * 2;
        EXPECT_NEAR(v[6 + i].x, 100 + dx * c + dy * s, 1e-3f);
        EXPECT_NEAR(v[6 + i].y, 100 - dx * s + dy * c, 1e-3f);
        EXPECT_EQ(v[6 + i].colour, 0xFFFFFFFFu);
    }
}

TEST_F(ParticleDraw, APassEndsAtALifetimeZeroParticleAndSkipsADestroyedType) {
    Particle_TypeLife(type_, 10, 10);
    const int gone = Particle_TypeCreate(), zero = Particle_TypeCreate();
    Particle_TypeLife(zero, 0, 0);
    Particle_Create(system_, 0, 0, gone, 1);
    Particle_Create(system_, 0, 0, type_, 1);
    // The order is destroyed type, drawn, lifetime 0 (ends the pass), and one never reached.
    Particle_Create(system_, 0, 0, zero, 1);
    Particle_Create(system_, 0, 0, type_, 1);
    Particle_TypeDestroy(gone);
    Particle_SystemDraw(system_);
    EXPECT_EQ(Vertices().size(), 6u) << "the destroyed type skipped, the pass ended at lifetime 0";
}

TEST_F(ParticleDraw, AutomaticDrawAndDepthsChooseTheSystemsAtADepth) {
    Particle_TypeLife(type_, 10, 10);
    Particle_Create(system_, 0, 0, type_, 1);
    const int other = Particle_SystemCreate();
    Particle_Create(other, 0, 0, type_, 1);
    // 5 and 5.005 are less than 0.01 apart, so drawing at 5 takes both.
    Particle_SystemDepth(system_, 5);
    Particle_SystemDepth(other, 5.005f);
    EXPECT_FLOAT_EQ(Particle_MaxSystemDepth(), 5.005f);
    EXPECT_FLOAT_EQ(Particle_NextSystemDepth(5.005f), 5);
    // Nothing lies below 5.
    EXPECT_EQ(Particle_NextSystemDepth(5), kParticleNoDepth);
    Particle_DrawSystemsAtDepth(5);
    EXPECT_EQ(Vertices().size(), 12u) << "both lie within 0.01";
    probe::Clear();
    Particle_SystemAutomaticDraw(other, false);
    // Turning off automatic draw also drops `other` from the depth search.
    EXPECT_FLOAT_EQ(Particle_MaxSystemDepth(), 5);
    Particle_DrawSystemsAtDepth(5);
    // DrawLayerElement adds nothing here: the total stays at 6.
    Particle_DrawLayerElement(other);
    EXPECT_EQ(Vertices().size(), 6u);
    Particle_SystemDraw(other);
    // Vertices still reads from the same mark, so 12 is the earlier 6 plus 6 from `other`.
    EXPECT_EQ(Vertices().size(), 12u) << "drawn on request whatever its flag";
}

TEST_F(ParticleDraw, AdditiveBlendingSwitchesOnlyWhereTheFlagChangesAndEndsNormal) {
    const int additive = Particle_TypeCreate();
    Particle_TypeLife(type_, 10, 10);
    Particle_TypeLife(additive, 10, 10);
    Particle_TypeBlend(additive, true);
    for (int t : {type_, additive, additive, type_}) Particle_Create(system_, 0, 0, t, 1);
    // Flushing and clearing first keeps earlier draws out of the per-draw list.
    GR_Draw_Flush();
    probe::Clear();
    Particle_SystemDraw(system_);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_DESTBLEND), 6u) << "normal blending after the pass";
    GR_Draw_Flush();
    gpu::RecordingDevice* d = probe::Recorder();
    std::vector<size_t> perDraw;
    // Each change of the additive flag ends a batch, so normal, additive × 2, normal gives three
    // draws of 6, 12 and 6.
    for (size_t n = probe::Mark(); n < d->drawCount(); ++n) perDraw.push_back(d->drawVertices(n).size() / sizeof(BatchVertex));
    EXPECT_EQ(perDraw, (std::vector<size_t>{6, 12, 6})) << "the two additive particles share one batch";
    // A pass ending early also leaves normal blending.
    Particle_ClearParticles(system_);
    const int zero = Particle_TypeCreate();
    Particle_TypeLife(zero, 0, 0);
    Particle_Create(system_, 0, 0, additive, 1);
    Particle_Create(system_, 0, 0, zero, 1);
    // The zero-lifetime particle ends the pass right after the additive one.
    Particle_SystemDraw(system_);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_DESTBLEND), 6u);
}

struct Box {
    // Bounds start inverted, so the first vertex sets every one.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f, uLeft = 1e9f, uRight = -1e9f;
};
Box BoxOf(const std::vector<BatchVertex>& v, size_t first) {
    Box b;
    // Covers the quad of six vertices starting at `first`, stopping at the vector's end.
    for (size_t i = first; i < first + 6 && i < v.size(); ++i) {
        b.left = std::min(b.left, v[i].x);
        b.right = std::max(b.right, v[i].x);
        b.top = std::min(b.top, v[i].y);
        b.bottom = std::max(b.bottom, v[i].y);
        b.uLeft = std::min(b.uLeft, v[i].u);
        b.uRight = std::max(b.uRight, v[i].u);
    }
    return b;
}

// A sprite of three 8 × 8 frames side by side on one 32 × 8 page, origin (4, 4): the drawn u shows
// the frame.
class SpriteParticles : public ParticleDraw {
protected:
    void SetUp() override {
        ParticleDraw::SetUp();
        // Sprites outside the view would be culled and draw no vertices.
        GR_View_Set(0, 0, 640, 480, 0);   // sprites outside the view are culled
        std::vector<uint32_t> px(32 * 8, 0xFFFFFFFFu);
        page_ = GR_Texture_CreatePageFromPixels(32, 8, px.data(), px.size() * 4);
        // The sprite goes to the registry through Sprite_AddRecord, and Sprite_Free in TearDown
        // releases the records.
        auto* s = new CSprite;
        s->width = s->height = 8;
        s->xorigin = s->yorigin = 4;
        s->frameCount = 3;
        s->entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*) * 3));
        for (int i = 0; i < 3; ++i) {
            // Frame i starts at x = 8i on the 32-wide page, so its u starts at i/4; FrameAt
            // multiplies by 4 and rounds, so u 0.5 gives frame 2.
            frames_[i] = TexturePageEntry{static_cast<int16_t>(i * 8), 0, 8, 8, 0, 0, 8, 8, 8, 8,
                                          static_cast<int16_t>(page_)};
            GR_TPE_Register(&frames_[i]);
            s->entries[i] = &frames_[i];
        }
        // The radius is computed before the sprite is added to the registry.
        s->ComputeRadius();
        sprite_ = Sprite_AddRecord(s);
    }
    void TearDown() override {
        Sprite_Free();
        for (TexturePageEntry& e : frames_) GR_TPE_Unregister(&e);
        GR_Texture_FreePage(page_);
        ParticleDraw::TearDown();
    }
    // The frame of the quad at `first`: its least u in quarters of the page.
    static int FrameAt(const std::vector<BatchVertex>& v, size_t first) {
        return static_cast<int>(std::lround(BoxOf(v, first).uLeft * 4));
    }
    TexturePageEntry frames_[3];
    int page_ = -1, sprite_ = -1;
};

TEST_F(SpriteParticles, FramesFollowTheAnimateAndStretchRules) {
    const struct { bool animate, stretch; int updates, frame; const char* what; } cases[] = {
        {true, false, 0, 0, "a new particle shows its start image"},
        {true, false, 4, 1, "one frame a step: age 4 of 3 frames wraps to 1"},
        {true, true, 4, 2, "stretched over the life: 3 × 4 / 6"},
        {true, true, 5, 2, "3 × 5 / 6 truncated"},
        {false, false, 4, 0, "not animated: the start image"},
    };
    Particle_TypeLife(type_, 6, 6);
    for (const auto& c : cases) {
        Particle_ClearParticles(system_);
        // Arguments are sprite, animate, stretch, and random start image (off here).
        Particle_TypeSprite(type_, sprite_, c.animate, c.stretch, false);
        Particle_Create(system_, 100, 100, type_, 1);
        for (int i = 0; i < c.updates; ++i) Particle_SystemUpdate(system_);
        probe::Clear();
        Particle_SystemDraw(system_);
        const std::vector<BatchVertex> v = Vertices();
        ASSERT_EQ(v.size(), 6u) << c.what;
        EXPECT_EQ(FrameAt(v, 0), c.frame) << c.what;
    }
}

TEST_F(SpriteParticles, AStretchedFrameOfALongLifeDoesNotOverflow) {
    // Three frames spread over two billion steps: 3 × age passes the 32-bit range long before the
    // end of the life.
    Particle_TypeLife(type_, 2000000000, 2000000000);
    Particle_TypeSprite(type_, sprite_, true, true, false);
    Particle_Create(system_, 100, 100, type_, 1);
    // The age is set directly through this reference instead of running two billion updates;
    // drawing neither adds nor removes particles, so the reference stays valid.
    CParticle& p = Particle_SystemFind(system_)->particles.at(0);
    ASSERT_EQ(p.lifetime, 2000000000);
    // 3 × 7e8 / 2e9 = 1.05 gives 1; 3 × 1.5e9 = 4.5e9 exceeds 32 bits and must still give 2.25 →
    // 2; 3 × 1999999999 / 2e9 truncates to 2.
    const struct { int age, frame; } cases[] = {{700000000, 1}, {1500000000, 2}, {1999999999, 2}};
    for (const auto& c : cases) {
        p.age = c.age;
        probe::Clear();
        Particle_SystemDraw(system_);
        const std::vector<BatchVertex> v = Vertices();
        ASSERT_EQ(v.size(), 6u) << c.age;
        EXPECT_EQ(FrameAt(v, 0), c.frame) << c.age;
    }
}

TEST_F(SpriteParticles, ARandomStartImageChoosesTheFrameOfAStillParticle) {
    Particle_TypeLife(type_, 6, 6);
    Particle_TypeSprite(type_, sprite_, false, false, true);
    // Twelve particles of six vertices each give 72.
    Particle_Create(system_, 100, 100, type_, 12);
    Particle_SystemDraw(system_);
    const std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 72u);
    bool seen[3] = {};
    const std::vector<CParticle>& ps = Particle_SystemFind(system_)->particles;
    for (size_t i = 0; i < ps.size(); ++i) {
        // Not animated, so the drawn frame is the start image modulo the 3 frames.
        EXPECT_EQ(FrameAt(v, 6 * i), ps[i].startImage % 3) << i;
        seen[ps[i].startImage % 3] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "twelve draws reach every frame";
}

TEST_F(SpriteParticles, SizeScaleAngleColourAndAlphaReachTheSpriteQuad) {
    Particle_TypeLife(type_, 6, 6);
    Particle_TypeSprite(type_, sprite_, false, false, false);
    Particle_TypeSize(type_, 2, 2, 0, 0);
    // Size 2 and scale (1, 0.5) make the 8 × 8 sprite 16 wide and 8 high, with the origin scaled
    // to (8, 4).
    Particle_TypeScale(type_, 1, 0.5f);
    Particle_TypeColour1(type_, 0x112233);
    Particle_TypeAlpha1(type_, 0.5f);
    Particle_Create(system_, 100.5f, 100, type_, 1);
    const int turned = Particle_TypeCreate();
    Particle_TypeLife(turned, 6, 6);
    Particle_TypeSprite(turned, sprite_, false, false, false);
    Particle_TypeSize(turned, 2, 2, 0, 0);
    Particle_TypeScale(turned, 1, 0.5f);
    Particle_TypeOrientation(turned, 90, 90, 0, 0, false);
    Particle_Create(system_, 200, 100, turned, 1);
    Particle_SystemDraw(system_);
    const std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 12u);
    // 8 × 8 at (2, 1): 16 wide and 8 high about the origin (4, 4), at the particle's own position.
    const Box flat = BoxOf(v, 0);
    // Sprites are not truncated like shapes: 100.5 − 8 = 92.5.
    EXPECT_FLOAT_EQ(flat.left, 92.5f);
    EXPECT_FLOAT_EQ(flat.right, 108.5f);
    EXPECT_FLOAT_EQ(flat.top, 96);
    EXPECT_FLOAT_EQ(flat.bottom, 104);
    EXPECT_EQ(v[0].colour, 0x7F332211u);
    // A quarter turn (degrees in the type) stands the quad up: 8 wide and 16 high.
    const Box up = BoxOf(v, 6);
    EXPECT_NEAR(up.right - up.left, 8, 1e-3f);
    EXPECT_NEAR(up.bottom - up.top, 16, 1e-3f);
}

// Game data may carry its own shape pictures as embedded images whose names contain "pt_shape_*":
// they replace the built-in textures of those shapes and are drawn about their centre (32, 32).
class ShapeImages : public ParticleDraw {
protected:
    void SetUp() override {
        ParticleDraw::SetUp();
        // Every pixel on the page is white, so only u tells the halves apart.
        std::vector<uint32_t> px(128 * 64, 0xFFFFFFFFu);
        page_ = GR_Texture_CreatePageFromPixels(128, 64, px.data(), px.size() * 4);
        zkdata::DataFileWriter w;
        // The disk's picture is the right half of the page, the square's (a name that only contains
        // the shape's) the left half.
        const int16_t page = static_cast<int16_t>(page_);
        // The first entry is the right half (x 64), the second the left half (x 0), both 64 × 64.
        auto entries = w.TpagChunk({zkdata::TexturePageEntry{64, 0, 64, 64, 0, 0, 64, 64, 64, 64, page},
                                    zkdata::TexturePageEntry{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, page}});
        w.EmbiChunk(1, {{"pt_shape_disk", entries[0]}, {"hd_pt_shape_square_64", entries[1]}});
        w.StringPoolChunk();
        block_ = w.Finish();
        DataView v{block_.data(), block_.size(), block_.data()};
        // +8 steps past each chunk's header to its contents.
        const size_t embi = *zkdata::FindChunk(block_, "EMBI") + 8;
        const size_t tpag = *zkdata::FindChunk(block_, "TPAG") + 8;
        for (int i = 0; i < 2; ++i) {
            // Each entry's offset in the block is read from the list after TPAG's first word. The
            // entries live inside block_, so they are unregistered in TearDown before the fixture
            // frees it.
            entries_[i] = reinterpret_cast<const TexturePageEntry*>(
                block_.data() + zkdata::ReadU32(block_, tpag + 4 + 4 * static_cast<size_t>(i)));
            GR_TPE_Register(entries_[i]);
        }
        ASSERT_TRUE(GR_EmbeddedImage_Load(v, embi, block_.size() - embi));
        // Shape images are looked up only after the embedded table is loaded.
        Particle_FindShapeImages();
    }
    void TearDown() override {
        // An empty table, so no later lookup reads this block's names.
        uint8_t empty[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        GR_EmbeddedImage_Load(DataView{empty, sizeof empty, empty}, 0, sizeof empty);
        for (const TexturePageEntry* e : entries_) GR_TPE_Unregister(e);
        GR_Texture_FreePage(page_);
        ParticleDraw::TearDown();
    }
    // Each type has lifetime 6 and size 0.5 with scale (1, 0.5), at a fixed angle.
    int Type(int shape, float angle) {
        const int t = Particle_TypeCreate();
        Particle_TypeLife(t, 6, 6);
        Particle_TypeShape(t, shape);
        Particle_TypeSize(t, 0.5f, 0.5f, 0, 0);
        Particle_TypeScale(t, 1, 0.5f);
        Particle_TypeOrientation(t, angle, angle, 0, 0, false);
        return t;
    }
    std::vector<uint8_t> block_;
    const TexturePageEntry* entries_[2] = {};
    int page_ = -1;
};

TEST_F(ShapeImages, EmbeddedShapesReplaceTheirBuiltInTexturesAndOnlyThose) {
    Particle_Create(system_, 100.5f, 100, Type(1, 0), 1);
    Particle_Create(system_, 200, 100, Type(1, 90), 1);
    Particle_Create(system_, 300, 100, Type(2, 0), 1);
    Particle_Create(system_, 400.5f, 100, Type(4, 0), 1);
    Particle_SystemDraw(system_);
    const std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 24u);
    // The 64 × 64 picture at (0.5, 0.25) is 32 × 16 about the scaled centre (16, 8): 100.5 ± 16
    // and 100 ± 8, untruncated.
    const Box disk = BoxOf(v, 0);
    EXPECT_FLOAT_EQ(disk.uLeft, 0.5f) << "the embedded picture's half of the page";
    EXPECT_FLOAT_EQ(disk.uRight, 1);
    EXPECT_FLOAT_EQ(disk.left, 84.5f);
    EXPECT_FLOAT_EQ(disk.right, 116.5f);
    EXPECT_FLOAT_EQ(disk.top, 92);
    EXPECT_FLOAT_EQ(disk.bottom, 108);
    const Box up = BoxOf(v, 6);
    EXPECT_NEAR(up.right - up.left, 16, 1e-3f) << "the type's 90 degrees, a quarter turn";
    EXPECT_NEAR(up.bottom - up.top, 32, 1e-3f);
    const Box square = BoxOf(v, 12);
    EXPECT_FLOAT_EQ(square.uLeft, 0) << "a name containing pt_shape_square";
    EXPECT_FLOAT_EQ(square.uRight, 0.5f) << "a name containing pt_shape_square";
    const Box builtIn = BoxOf(v, 18);
    EXPECT_FLOAT_EQ(builtIn.uLeft, 0);
    EXPECT_FLOAT_EQ(builtIn.uRight, 1);
    // Shape 4 has no embedded image, so it keeps the whole built-in texture and is drawn about the
    // truncated 400: 400 − 16 = 384.
    EXPECT_FLOAT_EQ(builtIn.left, 384) << "the built-in star about the truncated position";
}

}  // namespace
