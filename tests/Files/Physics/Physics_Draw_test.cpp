// Drawing of physics worlds on the recording device: the debug picture the library walks, a body's
// own picture, and particles drawn as sprite quads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Physics/Physics_Fixture.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

namespace {

// One recorded draw call: its primitive kind, taken from the call's first argument, and the
// vertices decoded from the bytes the device kept for it.
struct Drawn {
    int kind;
    std::vector<BatchVertex> v;   // 16-byte vertices are read with u = v = 0
};

// The world is built with a factor of 0.1, so drawing at 1 / pixelsToMetres turns 1 m into 10 px;
// every expected coordinate below, such as (20, 30) for a body at (2, 3) m, relies on that.
class PhysicsDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 64));
        d = r.Recording();
        // Alpha 1 gives the expected colours their 0xFF alpha; the flush and clear drop whatever
        // the rig itself drew, so the first Draws() of a test sees only that test's draws.
        GR_Draw_SetAlpha(1);
        GR_Draw_Flush();
        d->clearCalls();
        world = new CPhysicsWorld(0.1f, 60);
    }
    void TearDown() override {
        delete world;
        Sprite_Free();
    }

    // Every draw since the last look, with its primitive kind.
    std::vector<Drawn> Draws() {
        // Vertices still sitting in the batcher would not be draw calls yet, so they are flushed
        // to the device first.
        GR_Draw_Flush();
        std::vector<Drawn> out;
        // The device numbers its vertex blocks by draw, not by call, so n counts only the Draw
        // calls seen so far.
        size_t n = 0;
        for (const gpu::Call& c : d->calls()) {
            if (c.op != gpu::Op::Draw) continue;
            const std::vector<uint8_t> bytes = d->drawVertices(n++);
            Drawn dr{c.a, {}};
            // The stride is the call's vertex size in bytes. A zero stride gives no vertices, and
            // a trailing block shorter than one stride is skipped.
            const size_t stride = static_cast<size_t>(c.c);
            for (size_t k = 0; stride && k + stride <= bytes.size(); k += stride) {
                BatchVertex v{};
                // Only the first 24 bytes, or 16 for short vertices, fit BatchVertex's read
                // fields; what is not copied stays zero from the value initialisation.
                std::memcpy(&v, bytes.data() + k, stride >= 24 ? 24 : 16);
                dr.v.push_back(v);
            }
            out.push_back(dr);
        }
        // Clearing here means the next Draws() or All() reports only what was drawn after this
        // look.
        d->clearCalls();
        return out;
    }
    // Flattens every draw into one list, for tests that care about vertex order but not about how
    // the batcher split the calls.
    std::vector<BatchVertex> All() {
        std::vector<BatchVertex> all;
        for (const Drawn& dr : Draws()) all.insert(all.end(), dr.v.begin(), dr.v.end());
        return all;
    }

    // The default body definition is static, so this box takes the static colour. hw and hh are
    // half extents in metres, and density 0 leaves it without mass.
    b2Body* StaticBox(float x, float y, float hw, float hh) {
        b2BodyDef def;
        def.position.Set(x, y);
        b2Body* b = world->world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(hw, hh);
        b->CreateFixture(&box, 0.0f);
        return b;
    }

    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
    CPhysicsWorld* world = nullptr;
};

TEST_F(PhysicsDraw, TheDebugFlagsMapToTheLibrarysAndGoBackToNothing) {
    StaticBox(1, 1, 0.5f, 0.5f);
    // Flags 16 and 32 are passed, and the picture must stay empty.
    world->DrawDebug(16 | 32);
    EXPECT_TRUE(Draws().empty()) << "oriented boxes and core shapes draw nothing";

    // Flag 1 draws shapes: the one box comes back as a single triangle list.
    world->DrawDebug(1);
    std::vector<Drawn> shapes = Draws();
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].kind, GR_PRIM_TRIANGLELIST);
    ASSERT_EQ(shapes[0].v.size(), 6u) << "a box is a fan of two triangles";
    // A static body's colour (0.5, 0.9, 0.5): 0.9 gives 230; the alpha stays.
    for (const BatchVertex& v : shapes[0].v) {
        EXPECT_EQ(v.colour, 0xFF80E680u);
        // The half-width of 0.5 m is 5 px, so each corner lies within 5 px of the 10 px centre
        // plus the offset; the 0.01 absorbs rounding.
        EXPECT_NEAR(v.x, 10 + 1, 5.01f);   // ±0.5 m around 1 m, in pixels, moved by the primitive offset
        EXPECT_NEAR(v.y, 10 + 1, 5.01f);
    }
    // The draw colour is read back without its alpha byte.
    EXPECT_EQ(GR_Draw_GetColour(), 0x80E680u) << "the last shape's colour stays";

    // The flags went back to 0: the library alone draws nothing now.
    world->world->DebugDraw();
    EXPECT_TRUE(Draws().empty());

    // Flag 8 gives axis-aligned bounding boxes, drawn as line lists rather than filled triangles.
    world->DrawDebug(8);
    std::vector<Drawn> boxes = Draws();
    ASSERT_FALSE(boxes.empty()) << "bounding boxes";
    EXPECT_EQ(boxes[0].kind, GR_PRIM_LINELIST);
}

// The dynamic body sits at the origin with angle 0, so its axes run along +x and +y. At 0.4 m and
// 10 px a metre each axis is 4 px long; x comes first, then y.
TEST_F(PhysicsDraw, ATransformIsARedAndABlueLineOfPointFourMetres) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* b = world->world->CreateBody(&def);
    b2CircleShape c;
    c.m_radius = 0.2f;
    b->CreateFixture(&c, 1.0f);
    world->DrawDebug(4);
    const std::vector<BatchVertex> v = All();
    ASSERT_EQ(v.size(), 4u);
    // Every primitive vertex is shifted by GR_PRIM_OFFSET, so the expected positions add it.
    const float o = GR_PRIM_OFFSET;
    const float want[4][2] = {{0, 0}, {4, 0}, {0, 0}, {0, 4}};
    const uint32_t colour[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(v[k].x, want[k][0] + o, 1e-4) << k;
        EXPECT_NEAR(v[k].y, want[k][1] + o, 1e-4) << k;
        EXPECT_EQ(v[k].colour, colour[k]) << k;
    }
}

TEST_F(PhysicsDraw, ParticlesAreDrawnWithTheShapesInTheirOwnColours) {
    StaticBox(3, 3, 0.5f, 0.5f);
    // Although its alpha byte is 0, this particle's outline is expected as opaque 0xFFFF0000:
    // outlines take the particle's colour bytes but not its alpha.
    world->particles.Create(0, b2Vec2(1, 1), b2Vec2(0, 0), 0x000000FFu, 0);   // red, alpha 0
    world->particles.Create(0, b2Vec2(2, 1), b2Vec2(0, 0), 0xFF00FF00u, 0);   // green
    world->DrawDebug(1);
    std::vector<Drawn> draws = Draws();
    ASSERT_GE(draws.size(), 2u);
    // After the box's triangles come the two outlines, each in its particle's colour.
    std::vector<uint32_t> outlines;
    // Triangle lists are the box and are skipped. Runs of equal colour are folded into one entry,
    // so each outline counts once however many vertices it has.
    for (const Drawn& dr : draws)
        if (dr.kind != GR_PRIM_TRIANGLELIST)
            for (const BatchVertex& v : dr.v)
                if (outlines.empty() || outlines.back() != v.colour) outlines.push_back(v.colour);
    EXPECT_EQ(outlines, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u}));
}

// The circle's centre is offset by (1, 1) m, yet the picture is expected centred on the body's
// origin (2, 3) m, i.e. (20, 30) px, and 10 px wide, which is twice 0.5 m.
TEST_F(PhysicsDraw, ABodysOwnPictureCentresCirclesOnItsOriginAndMarksItsJoints) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(2, 3);
    b2Body* body = world->world->CreateBody(&def);
    b2CircleShape c;
    c.m_radius = 0.5f;
    c.m_p.Set(1, 1);   // offset from the body: still drawn around the body's origin
    body->CreateFixture(&c, 1.0f);
    // Wraps the body directly, with no instance behind it, so DrawDebug can be called on it alone.
    CPhysicsObject object(world, body, -1, 0, 0);
    object.DrawDebug(1.0f / world->pixelsToMetres);
    std::vector<BatchVertex> v = All();
    ASSERT_FALSE(v.empty());
    // The bounding box of every drawn vertex gives the circle's centre and width, whatever segment
    // count the circle uses.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const BatchVertex& p : v) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR((minX + maxX) / 2, 20 + GR_PRIM_OFFSET, 0.5f);
    EXPECT_NEAR((minY + maxY) / 2, 30 + GR_PRIM_OFFSET, 0.5f);
    EXPECT_NEAR(maxX - minX, 10, 0.5f);

    // A revolute joint at (2, 3) m: a ±2 px cross; a pulley: this body's anchor to its ground anchor,
    // then the two ground anchors.
    b2BodyDef groundDef;
    // A static ground body at the origin with no fixtures; it only anchors the revolute joint.
    b2Body* ground = world->world->CreateBody(&groundDef);
    b2RevoluteJointDef rj;
    // The anchor is at the body's origin, so the cross is expected at (20, 30) px: two ±2 px
    // diagonals, (18, 28) to (22, 32) and (18, 32) to (22, 28).
    rj.Initialize(ground, body, b2Vec2(2, 3));
    world->world->CreateJoint(&rj);
    b2BodyDef otherDef;
    otherDef.type = b2_dynamicBody;
    otherDef.position.Set(6, 3);
    b2Body* other = world->world->CreateBody(&otherDef);
    // The second body reuses the same offset circle only to give it mass; this picture is drawn
    // for the first body, not this one.
    other->CreateFixture(&c, 1.0f);
    b2PulleyJointDef pj;
    // The drawn body is B here. Its anchor (2, 3) m runs to its ground anchor (2, 1) m, giving
    // (20, 30) to (20, 10) px, then ground A (6, 1) m runs to ground B, giving (60, 10) to (20,
    // 10).
    pj.Initialize(other, body, b2Vec2(6, 1), b2Vec2(2, 1), b2Vec2(6, 3), b2Vec2(2, 3), 1.0f);
    world->world->CreateJoint(&pj);
    // The fixture is removed so the second picture holds joint lines only: two for the pulley and
    // two for the cross, which makes the 8 vertices checked below.
    body->DestroyFixture(body->GetFixtureList());
    object.DrawDebug(1.0f / world->pixelsToMetres);
    v = All();
    const float o = GR_PRIM_OFFSET;
    // Joints are listed newest first: the pulley, then the revolute joint.
    const float want[8][2] = {{20, 30}, {20, 10}, {60, 10}, {20, 10},
                              {18, 28}, {22, 32}, {18, 32}, {22, 28}};
    ASSERT_EQ(v.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(v[k].x, want[k][0] + o, 1e-3) << k;
        EXPECT_NEAR(v[k].y, want[k][1] + o, 1e-3) << k;
    }
}

TEST_F(PhysicsDraw, PrismaticAndDistanceJointsAreLinesFromAnchorA) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(2, 3);
    b2Body* body = world->world->CreateBody(&def);
    b2BodyDef otherDef;
    otherDef.type = b2_dynamicBody;
    otherDef.position.Set(5, 1);
    b2Body* other = world->world->CreateBody(&otherDef);
    b2DistanceJointDef dj;
    dj.Initialize(body, other, b2Vec2(2.5f, 3), b2Vec2(5, 1.5f));
    world->world->CreateJoint(&dj);
    b2PrismaticJointDef pj;
    // The drawn body is B of this joint, so the line runs from anchor A, (4, 4) m or (40, 40) px,
    // to the body's origin (20, 30) and not to an anchor of its own.
    pj.Initialize(other, body, b2Vec2(4, 4), b2Vec2(1, 0));
    world->world->CreateJoint(&pj);
    CPhysicsObject object(world, body, -1, 0, 0);
    object.DrawDebug(1.0f / world->pixelsToMetres);
    const std::vector<BatchVertex> v = All();
    ASSERT_EQ(v.size(), 4u);
    const float o = GR_PRIM_OFFSET;
    // Newest first: the prismatic joint's anchor A to the body, then the distance joint A to B.
    const float want[4][2] = {{40, 40}, {20, 30}, {25, 30}, {50, 15}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(v[k].x, want[k][0] + o, 1e-3) << k;
        EXPECT_NEAR(v[k].y, want[k][1] + o, 1e-3) << k;
    }
}

// ---- particles as sprite quads ---------------------------------------------------------------------

class ParticleDraw : public PhysicsDraw {
protected:
    // A 32 x 8 all-white sprite. The expected corners below treat the 2 and 3 as its origin,
    // subtracting them from each frame's target offset.
    void SetUp() override {
        PhysicsDraw::SetUp();
        auto* s = new CSprite();
        std::vector<uint32_t> px(32 * 8, 0xFFFFFFFFu);
        ASSERT_TRUE(s->CreateFromPixels(px.data(), 32, 8, 4, false, false, false, 2, 3, true));
        sprite = Sprite_AddRecord(s);
        // Creating the sprite may go through the device, so the recorded calls are cleared again
        // before a test begins.
        GR_Draw_Flush();
        d->clearCalls();
    }
    // The sprite's index in the registry; it stays -1 until SetUp has added the sprite.
    int sprite = -1;
};

TEST_F(ParticleDraw, EachSelectedParticleIsOneQuadOfTheFrameInItsColour) {
    PhysicsParticles& ps = world->particles;
    ps.Create(0, b2Vec2(1, 2), b2Vec2(0, 0), 0x80332211u, 1);   // plain, category 1
    ps.Create(1, b2Vec2(3, 4), b2Vec2(0, 0), 0xFF000000u, 2);
    ps.Create(2, b2Vec2(5, 6), b2Vec2(0, 0), 0xFF0000FFu, 1);
    const TexturePageEntry* e = Sprite_Find(sprite)->FrameEntry(3);
    ASSERT_NE(e, nullptr);
    const TexturePage* page = GR_Texture_GetPage(GR_Texture_FromPageField(static_cast<uint16_t>(e->texture_page)));
    ASSERT_NE(page, nullptr);

    world->DrawParticles(0, 0, sprite, -1);   // type mask 0: only plain particles; frame -1 is frame 3
    std::vector<BatchVertex> v = All();
    ASSERT_EQ(v.size(), 6u);
    // The particle at (1, 2) m is at (10, 20) px, and its quad's top-left corner is that point
    // plus the frame's target offset minus the origin (2, 3).
    const float x0 = 10 + (e->target_x - 2), y0 = 20 + (e->target_y - 3);
    const float x1 = x0 + e->width, y1 = y0 + e->height;
    // Texture coordinates are the frame's place on its page, scaled by the page's texel size.
    const float u0 = e->x * page->texelWidth, u1 = (e->x + e->width) * page->texelWidth;
    const float v0 = e->y * page->texelHeight, v1 = (e->y + e->height) * page->texelHeight;
    // Two triangles: top-left, top-right, bottom-right, then bottom-right, bottom-left, top-left.
    const float want[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                              {x1, y1, u1, v1}, {x0, y1, u0, v1}, {x0, y0, u0, v0}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(v[k].x, want[k][0], 1e-4) << k;
        EXPECT_NEAR(v[k].y, want[k][1], 1e-4) << k;
        EXPECT_NEAR(v[k].u, want[k][2], 1e-6) << k;
        EXPECT_NEAR(v[k].v, want[k][3], 1e-6) << k;
        // The red and blue bytes swap places and alpha 0x80 stays: 0x80332211 becomes 0x80112233.
        EXPECT_EQ(v[k].colour, 0x80112233u) << "ARGB of the particle's bytes";
        EXPECT_EQ(v[k].z, GR_Draw_GetDepth());
    }

    struct Case {
        uint32_t mask;
        int32_t category;
        size_t quads;
    };
    // A particle is drawn when it has no flag bit outside the mask and, unless the category is 0,
    // its category is the one asked for. For example, mask 1 with category 2 keeps only the
    // flags-1, category-2 particle, and mask 0 with category 2 keeps none, since the plain
    // particle is in category 1.
    for (Case c : {Case{0, 0, 1}, Case{2, 0, 2}, Case{2, 1, 2}, Case{1, 2, 1}, Case{3, 0, 3}, Case{0, 2, 0}}) {
        world->DrawParticles(c.mask, c.category, sprite, 0);
        EXPECT_EQ(All().size(), 6 * c.quads) << c.mask << "/" << c.category;
    }
    // No sprite is registered at this index, so nothing is drawn and no error is expected to stop
    // the draw.
    world->DrawParticles(3, 0, sprite + 5, 0);
    EXPECT_TRUE(All().empty()) << "no sprite";
}

TEST_F(ParticleDraw, TheExtFormTurnsScalesAndColoursEveryQuadAlike) {
    world->particles.Create(0, b2Vec2(3, 3), b2Vec2(0, 0), 0xFF123456u, 0);
    const TexturePageEntry* e = Sprite_Find(sprite)->FrameEntry(0);
    const float kPi = 3.1415927f;
    // The arguments are: frame 0, x scale 2, y scale 1, a quarter turn in radians, the colour,
    // then the alpha. The particle at (3, 3) m puts the quad's pivot at (30, 30) px.
    world->DrawParticlesExt(0, 0, sprite, 0, 2, 1, 90 * kPi / 180, 0x0000FF, 1.5f);
    std::vector<BatchVertex> v = All();
    ASSERT_EQ(v.size(), 6u);
    // Corner (x0, y0) relative to the particle is (mx, my) = ((xoff - 2) * 2, yoff - 3); a quarter turn
    // counter-clockwise on screen takes (dx, dy) to (dy, -dx).
    const float mx = (e->target_x - 2) * 2.0f, my = (e->target_y - 3) * 1.0f;
    EXPECT_NEAR(v[0].x, 30 + my, 1e-3);
    EXPECT_NEAR(v[0].y, 30 - mx, 1e-3);
    // (x1, y0): dx grows by the scaled width, so the corner moves up the screen.
    EXPECT_NEAR(v[1].x, 30 + my, 1e-3);
    EXPECT_NEAR(v[1].y, 30 - (mx + e->width * 2.0f), 1e-3);
    // The argument colour 0x0000FF comes out red in the vertex, so its low byte is red; an alpha
    // above 1 is clamped.
    for (const BatchVertex& q : v) EXPECT_EQ(q.colour, 0xFFFF0000u) << "argument colour, alpha 1.5 gives 255";
    world->DrawParticlesExt(0, 0, sprite, 0, 1, 1, 0, 0x00FF00, -0.2f);
    // An alpha below 0 is clamped to 0, and the green comes through unchanged.
    for (const BatchVertex& q : All()) EXPECT_EQ(q.colour, 0x0000FF00u) << "alpha -0.2 gives 0";
}

TEST_F(ParticleDraw, MoreParticlesThanABatchHoldsAreSplitIntoWholeParticles) {
    // One quad more than a batch holds would already split; 100 extra quads force a split well
    // inside the run.
    const int n = static_cast<int>(GR_Draw_MaxBatchVerts / 6) + 100;
    // The particles are spaced 0.01 m apart so that each one has its own position.
    for (int i = 0; i < n; ++i) world->particles.Create(0, b2Vec2(0.01f * i, 1), b2Vec2(0, 0), 0xFFFFFFFFu, 0);
    // One allocation for them all would pass the batch's limit (an assertion); the draws the
    // batcher makes of the allocations hold whole quads. Both forms.
    for (int form = 0; form < 2; ++form) {
        if (form == 0) world->DrawParticles(0, 0, sprite, 0);
        else world->DrawParticlesExt(0, 0, sprite, 0, 1, 1, 0.5f, 0xFFFFFF, 1);
        size_t total = 0;
        for (const Drawn& dr : Draws()) {
            // A draw that ended mid-quad would leave a count that is not a multiple of 6.
            EXPECT_EQ(dr.v.size() % 6, 0u) << form;
            total += dr.v.size();
        }
        // The totals must add up to every quad, so a split drops no particle.
        EXPECT_EQ(total, 6u * n) << form;
    }
}

}  // namespace
