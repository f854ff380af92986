// Particles of a room's physics world through the built-ins: groups and their slots, indices and
// deferred removal, the export into buffers, the limits, and the least simulation against bodies.
#include <cstring>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "PhysicsTestSupport.h"
#include "Support/Support_Data_Structures.h"

using namespace phystest;

namespace {

// Drives the particle built-ins of a room's physics world and checks their effects both through
// getters and directly on the world's particle arrays. Open starts an empty one-instance room and
// returns its world; P calls a built-in with no calling instance, Make adds one particle, Box
// builds a box-shaped group and returns its slot, and Pixels converts stored positions to pixels.
// Deletions only mark particles, so tests step the world before counting; the removal then shifts
// later indices down and moves group ranges. Error and debug text is drained with TakeError and
// TakeDebug after the calls that should or should not report.
class ParticleTest : public PhysicsTest {
protected:
    // An empty physics room at f = 0.1 with the given gravity (m/s²); the current room's world.
    CPhysicsWorld* Open(float gy = 10.0f) {
        // Instance 100001 of the body-less object gives the debug draw built-ins an instance to
        // run from; only gravity varies between tests.
        Start({Object("plain", {})}, {PhysicsRoom({Inst(0, 100001, 0, 0)}, 60, 0, gy)});
        return World();
    }
    double P(const char* name, std::vector<double> args = {}) { return Call(name, Args(std::move(args))); }
    // A particle with flags, position and velocity in pixels, colour, alpha and category.
    double Make(double x, double y, double vx = 0, double vy = 0, double flags = 0, double colour = 0,
                double category = 0) {
        // Alpha is fixed at 1; the result is the new particle's index, or -1 when the count is
        // full.
        return P("physics_particle_create", {flags, x, y, vx, vy, colour, 1, category});
    }
    double Box(double x, double y, double hw, double hh, double angle = 0) {
        // The group stands at (x, y) turned by angle in degrees; its box has half extents hw by hh
        // in pixels, and group_end returns the slot or -1 when no particles were made.
        P("physics_particle_group_begin", {0, 0, x, y, angle, 0, 0, 0, 0xFFFFFF, 1, 1, 0});
        P("physics_particle_group_box", {hw, hh, 0});
        return P("physics_particle_group_end");
    }
    static std::vector<b2Vec2> Pixels() {
        std::vector<b2Vec2> out;
        // Positions are stored in metres; dividing by pixelsToMetres gives pixels, so at 0.1 a
        // particle at 10 m reads 100 px.
        for (const b2Vec2& p : World()->particles.position) out.push_back((1.0f / World()->pixelsToMetres) * p);
        return out;
    }
};

TEST_F(ParticleTest, GroupSlotsAreReusedGrowAndFreeOnJoinAndDelete) {
    Open(0);
    P("physics_particle_set_radius", {2});
    EXPECT_EQ(Box(0, 0, 4, 4), 0);
    P("physics_particle_group_delete", {0});
    EXPECT_EQ(Box(0, 0, 4, 4), 0) << "the emptied slot is the first free one";
    EXPECT_EQ(Box(40, 0, 4, 4), 1);
    EXPECT_EQ(Box(80, 0, 4, 4), 2);
    EXPECT_EQ(World()->particles.slots.size(), 3u) << "0 -> 1 -> 3 slots";
    // A fourth group no longer fits in three slots, so the table grows again, to six.
    EXPECT_EQ(Box(120, 0, 4, 4), 3);
    EXPECT_EQ(World()->particles.slots.size(), 6u);

    const double n0 = P("physics_particle_group_count", {0}), n1 = P("physics_particle_group_count", {1});
    ASSERT_GT(n0, 0);
    // Join takes the target slot first and the source second; naming one slot twice is ignored.
    P("physics_particle_group_join", {0, 0});
    EXPECT_EQ(P("physics_particle_group_count", {0}), n0) << "a group is not joined into itself";
    P("physics_particle_group_join", {0, 1});
    EXPECT_EQ(P("physics_particle_group_count", {0}), n0 + n1);
    EXPECT_EQ(P("physics_particle_group_count", {1}), 0);
    EXPECT_EQ(Box(0, 40, 4, 4), 1) << "joining group 1 into 0 freed slot 1";
    // Joined particles stand right behind the target's, so the group is one range.
    const PhysicsParticleGroup* g = World()->particles.Group(0);
    ASSERT_NE(g, nullptr);
    // Every index from first to first + count - 1 carries group 0, so membership and the stored
    // range agree after the join.
    for (int i = g->first; i < g->first + g->count; ++i) EXPECT_EQ(World()->particles.group[i], 0) << i;

    // Queries of empty or unknown slots read 0; setters ignore them.
    for (double slot : {-1.0, 5.0, 99.0}) {
        EXPECT_EQ(P("physics_particle_group_count", {slot}), 0) << slot;
        EXPECT_EQ(P("physics_particle_group_get_mass", {slot}), 0) << slot;
        EXPECT_EQ(P("physics_particle_group_get_x", {slot}), 0) << slot;
        P("physics_particle_set_group_flags", {slot, 7});
        EXPECT_EQ(P("physics_particle_get_group_flags", {slot}), 0) << slot;
    }
    P("physics_particle_set_group_flags", {0, 7});
    EXPECT_EQ(P("physics_particle_get_group_flags", {0}), 7);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ParticleTest, GroupShapesBoxOfZeroAndTheNinthPolygonPoint) {
    Open(0);
    P("physics_particle_set_radius", {0.5});   // stride 0.75 px
    ASSERT_EQ(Box(100, 100, 0, 0), 0);
    // half extents of 1 px: grid points -0.75, 0, 0.75 on both axes
    EXPECT_EQ(P("physics_particle_group_count", {0}), 9);
    for (const b2Vec2& p : Pixels()) {
        EXPECT_LE(std::fabs(p.x - 100), 1.0f + 1e-3f);
        EXPECT_LE(std::fabs(p.y - 100), 1.0f + 1e-3f);
    }
    P("physics_particle_group_delete", {0});
    Steps(1);
    ASSERT_EQ(P("physics_particle_count"), 0);

    // Eight points of a 20 px square (some repeated), then a ninth far away that must not count.
    P("physics_particle_set_radius", {4});
    P("physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
    P("physics_particle_group_polygon", {0});
    const double pts[9][2] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {20, 0}, {20, 20}, {0, 20}, {400, 400}};
    for (const auto& q : pts) P("physics_particle_group_add_point", {q[0], q[1], 0});
    // The polygon keeps at most eight points, so the far ninth is dropped instead of stretching
    // the shape out to 400 px.
    EXPECT_EQ(World()->particles.def.pointCount, 8);
    ASSERT_EQ(P("physics_particle_group_end"), 0);
    for (const b2Vec2& p : Pixels()) {
        EXPECT_LE(p.x, 20.01f);
        EXPECT_LE(p.y, 20.01f);
    }

    // Fewer than three distinct points make nothing; the shape persists between groups.
    P("physics_particle_group_polygon", {0});
    // The four points alternate between (0, 0) and (10, 0): two distinct points on one line, which
    // enclose no area.
    for (int k = 0; k < 4; ++k) P("physics_particle_group_add_point", {k % 2 ? 10.0 : 0.0, 0, 0});
    EXPECT_EQ(P("physics_particle_group_end"), -1);
    P("physics_particle_group_circle", {10, 0});
    EXPECT_GE(P("physics_particle_group_end"), 0);
    EXPECT_GE(P("physics_particle_group_end"), 0) << "the circle stays for the next group";
}

TEST_F(ParticleTest, DeletionsTakeEffectAtTheNextStepAndIndicesShiftDown) {
    Open(0);
    P("physics_particle_set_damping", {0});
    // Four particles at x 0, 10, 20 and 30 px carry categories 1 to 4, so the category array shows
    // which survive each removal.
    for (int i = 0; i < 4; ++i) Make(10 * i, 0, 0, 0, 0, 0, i + 1);
    P("physics_particle_delete", {1});
    P("physics_particle_delete", {4});    // outside the count: ignored
    P("physics_particle_delete", {-1});
    EXPECT_EQ(P("physics_particle_count"), 4) << "marked, not yet removed";
    Steps(1);
    ASSERT_EQ(P("physics_particle_count"), 3);
    EXPECT_EQ(World()->particles.category, (std::vector<int32_t>{1, 3, 4})) << "old index 2 is now 1";

    // A region circle takes exactly the particles inside it, at the next step.
    P("physics_particle_delete_region_circle", {10, 0, 10.5});   // x = 0, 20 inside, 30 outside
    EXPECT_EQ(P("physics_particle_count"), 3);
    Steps(1);
    EXPECT_EQ(World()->particles.category, (std::vector<int32_t>{4}));

    // Box and polygon regions; a polygon of fewer than three distinct points deletes nothing; a
    // name that is no list reports.
    for (int i = 0; i < 4; ++i) Make(100 + 10 * i, 100);
    P("physics_particle_delete_region_box", {100, 100, 5, 5});
    Steps(1);
    EXPECT_EQ(P("physics_particle_count"), 4);
    const int list = DS_CreateList();
    // The six numbers are three copies of the point (105, 95), a single distinct point, so nothing
    // is deleted.
    for (double v : {105.0, 95.0, 105.0, 95.0, 105.0, 95.0}) {
        RValue r = N(v);
        DS_FindList(list)->Add(&r);
    }
    P("physics_particle_delete_region_poly", {static_cast<double>(list)});
    Steps(1);
    EXPECT_EQ(P("physics_particle_count"), 4);
    DS_FindList(list)->Clear();
    // A square from x 115 to 125 and y 95 to 105 holds only the particle at (120, 100).
    for (double v : {115.0, 95.0, 125.0, 95.0, 125.0, 105.0, 115.0, 105.0}) {
        RValue r = N(v);
        DS_FindList(list)->Add(&r);
    }
    P("physics_particle_delete_region_poly", {static_cast<double>(list)});
    Steps(1);
    EXPECT_EQ(P("physics_particle_count"), 3);
    EXPECT_EQ(TakeError(), "");
    P("physics_particle_delete_region_poly", {999});
    EXPECT_NE(TakeError().find("Data structure with index does not exist."), std::string::npos);
    DS_DestroyList(list);
}

TEST_F(ParticleTest, AGroupThatLosesEveryParticleEmptiesItsSlot) {
    Open(0);
    P("physics_particle_set_radius", {2});
    ASSERT_EQ(Box(50, 50, 6, 6), 0);
    ASSERT_EQ(Box(200, 50, 6, 6), 1);
    // The region covers every particle of the first box and none of the second.
    P("physics_particle_delete_region_box", {50, 50, 20, 20});
    Steps(1);
    EXPECT_EQ(P("physics_particle_group_count", {0}), 0);
    // An emptied group leaves no record in its slot, not just a zero count.
    EXPECT_EQ(World()->particles.Group(0), nullptr);
    const PhysicsParticleGroup* g = World()->particles.Group(1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->first, 0) << "group 1's range follows the removal";
    EXPECT_EQ(g->count, P("physics_particle_count"));
    EXPECT_EQ(Box(0, 0, 6, 6), 0) << "the freed slot is given again";
}

TEST_F(ParticleTest, FlagsAndCategoriesAreStoredAndSelected) {
    Open(0);
    // The three particles have flags 1, 2, 4 and categories 1, 2, 1.
    Make(0, 0, 0, 0, 1, 0, 1);
    Make(0, 0, 0, 0, 2, 0, 2);
    Make(0, 0, 0, 0, 4, 0, 1);
    P("physics_particle_set_flags", {1, 8});
    P("physics_particle_set_flags", {3, 8});   // outside the count
    EXPECT_EQ(World()->particles.flags, (std::vector<uint32_t>{1, 8, 4}));
    // The write reaches every particle of category 1, so particles 0 and 2 become 16 while
    // particle 1 keeps 8.
    P("physics_particle_set_category_flags", {1, 16});
    EXPECT_EQ(World()->particles.flags, (std::vector<uint32_t>{16, 8, 16}));
    // Category 0 selects every particle whatever its category, so all three become 32.
    P("physics_particle_set_category_flags", {0, 32});
    EXPECT_EQ(World()->particles.flags, (std::vector<uint32_t>{32, 32, 32}));
}

// Little-endian reads of the exported bytes, as a script's buffer_read would see them.
template <typename T>
T At(const uint8_t* bytes, size_t offset) {
    T v;
    // Copying with memcpy reads the value without needing the offset to be aligned for T.
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

TEST_F(ParticleTest, ExportWritesEachSelectedFieldInOrderAndLeavesThePosition) {
    Open(0);
    const double colours[3] = {0x123456, 0xFF0000, 0x00FF7F};
    // Particle i gets flag 1 << i, position (10i + 0.5, -20i), velocity (3i, -i), alpha 0.5 +
    // 0.25i and category 100 + i, so every field differs between particles.
    for (int i = 0; i < 3; ++i)
        P("physics_particle_create", {static_cast<double>(1 << i), 10.0 * i + 0.5, -20.0 * i, 3.0 * i, -1.0 * i,
                                      colours[i], 0.5 + 0.25 * i, 100.0 + i});
    const int buffer = Buffer_Create(16, 1 /* grow */, 1);
    struct Case {
        uint32_t flags;
        int bytes;
    };
    // The bits select flags (4 bytes), position (8), velocity (8), colour (4) and category (4); 6
    // combines position and velocity for 16 bytes a particle and 31 takes all five for 28.
    for (Case c : {Case{1, 4}, Case{2, 8}, Case{4, 8}, Case{8, 4}, Case{16, 4}, Case{6, 16}, Case{31, 28}}) {
        IBuffer* b = Buffer_Find(buffer);
        // Starting at offset 10 over bytes filled with 0xEE shows where the export begins and what
        // it leaves untouched.
        b->Seek(BUFFER_SEEK_START, 10);
        std::memset(b->data, 0xEE, static_cast<size_t>(b->size));
        P("physics_particle_get_data", {static_cast<double>(buffer), static_cast<double>(c.flags)});
        // The export writes from the current position but leaves the position where it found it.
        EXPECT_EQ(b->position, 10) << c.flags;
        ASSERT_GE(b->size, 10 + 3 * c.bytes) << c.flags;
        const uint8_t* d = b->data;
        EXPECT_EQ(d[9], 0xEE) << "nothing before the position";
        size_t at = 10;
        // One particle's fields follow each other in bit order before the next particle's record
        // starts.
        for (int i = 0; i < 3; ++i) {
            if (c.flags & 1) {
                EXPECT_EQ(At<uint32_t>(d, at), 1u << i);
                at += 4;
            }
            if (c.flags & 2) {
                EXPECT_NEAR(At<float>(d, at), 10.0 * i + 0.5, 1e-4);
                EXPECT_NEAR(At<float>(d, at + 4), -20.0 * i, 1e-4);
                at += 8;
            }
            if (c.flags & 4) {
                EXPECT_NEAR(At<float>(d, at), 3.0 * i, 1e-4);
                EXPECT_NEAR(At<float>(d, at + 4), -1.0 * i, 1e-4);
                at += 8;
            }
            if (c.flags & 8) {
                const uint32_t rgb = static_cast<uint32_t>(colours[i]);
                // The alpha byte goes on top and the colour's low and high bytes swap: 0x123456 at
                // alpha 0.5 gives alpha 127 and the word 0x7F563412.
                const uint32_t a = static_cast<uint32_t>(static_cast<int>((0.5 + 0.25 * i) * 255)) & 0xFF;
                const uint32_t want = a << 24 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
                EXPECT_EQ(At<uint32_t>(d, at), want) << i;
                at += 4;
            }
            if (c.flags & 16) {
                EXPECT_EQ(At<int32_t>(d, at), 100 + i);
                at += 4;
            }
        }
        // The walk must end exactly three records past offset 10, so no field was skipped or
        // added.
        EXPECT_EQ(static_cast<int>(at), 10 + 3 * c.bytes) << c.flags;
    }
    // One particle, a group's range, a range outside the count and a missing buffer.
    IBuffer* b = Buffer_Find(buffer);
    b->Seek(BUFFER_SEEK_START, 0);
    // Particle 2 alone with bit 16 writes its category, 102, at offset 0.
    P("physics_particle_get_data_particle", {2, static_cast<double>(buffer), 16});
    EXPECT_EQ(At<int32_t>(b->data, 0), 102);
    std::memset(b->data, 0, static_cast<size_t>(b->size));
    // Index 3 is outside the count of three, so the zeroed buffer stays zero.
    P("physics_particle_get_data_particle", {3, static_cast<double>(buffer), 16});
    EXPECT_EQ(At<int32_t>(b->data, 0), 0);
    EXPECT_EQ(TakeError(), "");
    P("physics_particle_get_data", {777, 1});
    EXPECT_NE(TakeError().find("Illegal Buffer Index"), std::string::npos);
    Buffer_Free(buffer);
}

TEST_F(ParticleTest, AFixedBufferTooSmallIsNeverWrittenPast) {
    Open(0);
    // All five fields of 100 particles need 2800 bytes, far more than the fixed 16-byte buffer
    // holds.
    for (int i = 0; i < 100; ++i) Make(i, i);
    const int buffer = Buffer_Create(16, 0 /* fixed */, 1);
    P("physics_particle_get_data", {static_cast<double>(buffer), 31});
    IBuffer* b = Buffer_Find(buffer);
    EXPECT_EQ(b->size, 16);
    EXPECT_EQ(b->position, 0);
    EXPECT_EQ(At<uint32_t>(b->data, 0), 0u);   // particle 0's flags
    Buffer_Free(buffer);
}

TEST_F(ParticleTest, CountsAreCappedAndEachStepSaysSoOnce) {
    Open(0);
    P("physics_particle_set_max_count", {5});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Make(i, 0), i);
    EXPECT_EQ(Make(0, 0), -1);
    EXPECT_EQ(Make(0, 0), -1);
    EXPECT_EQ(P("physics_particle_get_max_count"), 5);
    std::string said = TakeDebug();
    // Two refused creations within one step print a single line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    Steps(1);
    // A maximum of 0 leaves only the kPhysicsMaxParticles limit in force.
    P("physics_particle_set_max_count", {0});
    P("physics_particle_set_radius", {0.01});
    // 100,000 px square at f 0.1 and radius 0.01 px asks for about 4e17 particles.
    P("physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
    P("physics_particle_group_box", {100000, 100000, 0});
    const double g = P("physics_particle_group_end");
    EXPECT_GE(g, 0);
    // The group fills the world up to the limit, so it receives the limit minus the five particles
    // already there.
    EXPECT_EQ(P("physics_particle_count"), kPhysicsMaxParticles);
    EXPECT_EQ(P("physics_particle_group_count", {g}), kPhysicsMaxParticles - 5);
    EXPECT_EQ(Make(0, 0), -1);
    said = TakeDebug();
    // The group cut short and the refused particle in this step print one line between them.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(ParticleTest, AGroupShapeFarFromTheOriginAtATinyRadiusEnds) {
    Open(0);
    P("physics_particle_set_radius", {0.01});
    // A sliver 1e7 px from the origin whose box's first corner lies outside it: a float walk of the
    // grid would stand still there.
    P("physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
    P("physics_particle_group_polygon", {0});
    // The triangle is 1e6 px wide and only 10 px high, so at radius 0.01 px its grid would be far
    // beyond the limit.
    for (const auto& q : {std::pair<double, double>{1e7, 1e7 + 10}, {1e7 + 1e6, 1e7}, {1e7 + 1e6, 1e7 + 10}})
        P("physics_particle_group_add_point", {q.first, q.second, 0});
    P("physics_particle_group_end");
    // Ending at all and staying within the limit is what this checks, whatever the count.
    EXPECT_LE(P("physics_particle_count"), kPhysicsMaxParticles);
}

TEST_F(ParticleTest, ParametersReadBackInTheirUnits) {
    Open(0);
    EXPECT_NEAR(P("physics_particle_get_radius"), 10, 1e-4) << "1 m at f 0.1";
    EXPECT_EQ(P("physics_particle_get_density"), 1);
    EXPECT_EQ(P("physics_particle_get_damping"), 1);
    EXPECT_EQ(P("physics_particle_get_gravity_scale"), 1);
    // The default maximum of 0 sets no cap below kPhysicsMaxParticles.
    EXPECT_EQ(P("physics_particle_get_max_count"), 0);
    P("physics_particle_set_radius", {4});
    P("physics_particle_set_density", {2});
    P("physics_particle_set_damping", {0.5});
    P("physics_particle_set_gravity_scale", {3});
    // The radius is stored in metres and converted back, so it matches within 1e-4.
    EXPECT_NEAR(P("physics_particle_get_radius"), 4, 1e-4);
    EXPECT_EQ(P("physics_particle_get_density"), 2);
    EXPECT_EQ(P("physics_particle_get_damping"), 0.5);
    EXPECT_EQ(P("physics_particle_get_gravity_scale"), 3);
    P("physics_particle_set_radius", {-1});
    EXPECT_NEAR(P("physics_particle_get_radius"), 4, 1e-4) << "a radius not above 0 is refused";
}

TEST_F(ParticleTest, DebugDrawBuiltInsNeedAWorldAndDrawNothingForAnInstanceWithoutABody) {
    Open(0);
    CInstance* plain = ById(100001);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->physicsObject, nullptr);
    Call("physics_draw_debug", {}, plain);
    // The world-level draw takes the flag bits 16 and 32 and also reports nothing.
    Call("physics_world_draw_debug", Args({16 | 32}), plain);
    EXPECT_EQ(TakeError(), "");
    delete g_RunRoom->physicsWorldObject;
    g_RunRoom->physicsWorldObject = nullptr;
    Call("physics_draw_debug", {}, plain);
    EXPECT_EQ(TakeError().find("The current room does not have a physics world representation") != std::string::npos,
              true);
}

// ---- simulation --------------------------------------------------------------------------------------

TEST_F(ParticleTest, ParticlesDroppedOnAStaticBoxRestOnItsTopFace) {
    // A static box 200 x 20 px centred at (160, 200): top face y = 190 px = 19 m.
    zkdata::ObjectEntry floor = Body("floor", 0, {}, 100, 10);
    // The floor spans x 60 to 260 px and y 190 to 210 px, that is 6 to 26 m and 19 to 21 m.
    Start({floor}, {PhysicsRoom({Inst(0, 100001, 160, 200)}, 60)});
    ASSERT_NE(World(), nullptr);
    P("physics_particle_set_radius", {2});   // 0.2 m
    // Four rows of 50 particles start 3.6 px apart from x 70 to 246.4 px, at y 100 to 130 px, all
    // above the floor.
    for (int i = 0; i < 200; ++i) Make(70 + (i % 50) * 3.6, 100 + (i / 50) * 10);
    Steps(120);
    ASSERT_EQ(P("physics_particle_count"), 200);
    const float r = 0.2f, top = 19.0f;
    for (const b2Vec2& p : World()->particles.position) {
        // No particle may end inside the box, between 6 and 26 m across and 19 and 21 m down.
        ASSERT_FALSE(p.x > 6.0f && p.x < 26.0f && p.y > top && p.y < 21.0f) << p.x << "," << p.y;
        // Resting on the face's skin: within the radius and 0.01 m of it, not sunk into it.
        EXPECT_LE(top - p.y, r + 0.01f + 1e-4f) << p.x;
        EXPECT_GE(top - p.y, r - 1e-3f) << p.x;
    }
}

TEST_F(ParticleTest, FallAndDriftFollowGravityScaleAndDamping) {
    Open(0);
    P("physics_particle_set_damping", {0});
    // With no gravity and no damping the velocity of (120, -60) px/s stays unchanged.
    Make(0, 0, 120, -60);
    Steps(60);
    EXPECT_NEAR(World()->particles.velocity[0].x / 0.1f, 120, 1e-3);
    EXPECT_NEAR(World()->particles.velocity[0].y / 0.1f, -60, 1e-3);
    // Sixty steps carry the particle 120 px, so they cover one second at 120 px/s.
    EXPECT_NEAR(World()->particles.position[0].x / 0.1f, 120, 0.05);

    // Gravity 10 m/s², falling from rest for 30 steps: scale 2 falls twice as far.
    CPhysicsWorld* w = World();
    w->SetGravity(0, 10);
    float fall[2];
    for (int k = 0; k < 2; ++k) {
        // Resetting the particle state gives each pass one fresh particle at index 0 under the
        // same gravity.
        w->particles = PhysicsParticles{};
        P("physics_particle_set_gravity_scale", {k + 1.0});
        P("physics_particle_set_damping", {0});
        Make(0, 0);
        Steps(30);
        fall[k] = w->particles.position[0].y;
    }
    EXPECT_GT(fall[0], 0.5f);
    // With damping 0 and the same 30 steps, doubling the scale doubles the fall within 1e-4.
    EXPECT_NEAR(fall[1], 2 * fall[0], 1e-4f);
}

TEST_F(ParticleTest, AGroupKeepsItsAngleAndMovesWithItsCentre) {
    Open(10);
    P("physics_particle_set_radius", {2});
    P("physics_particle_set_damping", {0});
    // The box is 20 by 12 px at (100, 50), turned 30 degrees in the image_angle sense.
    ASSERT_EQ(Box(100, 50, 10, 6, 30), 0);
    EXPECT_NEAR(P("physics_particle_group_get_angle", {0}), -30, 1e-3) << "body sense";
    EXPECT_NEAR(P("physics_particle_group_get_x", {0}), 100, 1e-3);
    EXPECT_NEAR(P("physics_particle_group_get_y", {0}), 50, 1e-3);
    const double cx = P("physics_particle_group_get_centre_x", {0}), cy = P("physics_particle_group_get_centre_y", {0});
    // A radius of 2 px is 0.4 m across; at a stride of 0.75 diameters each particle covers 0.3 m
    // by 0.3 m, so at density 1 it weighs 0.09 kg times the count.
    EXPECT_NEAR(P("physics_particle_group_get_mass", {0}),
                P("physics_particle_group_count", {0}) * 1 * (0.75 * 0.4) * (0.75 * 0.4), 1e-4);
    EXPECT_GT(P("physics_particle_group_get_inertia", {0}), 0);
    Steps(20);
    const double dy = P("physics_particle_group_get_centre_y", {0}) - cy;
    // Gravity of 10 m/s² pulls the centre down more than 5 px in 20 steps.
    EXPECT_GT(dy, 5);
    EXPECT_NEAR(P("physics_particle_group_get_centre_x", {0}), cx, 1e-3);
    // The group's position moves by the same dy as its centre, while its x and angle stay put.
    EXPECT_NEAR(P("physics_particle_group_get_y", {0}), 50 + dy, 1e-3);
    EXPECT_NEAR(P("physics_particle_group_get_angle", {0}), -30, 1e-3);
    EXPECT_GT(P("physics_particle_group_get_vel_y", {0}), 0);
    EXPECT_NEAR(P("physics_particle_group_get_ang_vel", {0}), 0, 1e-2);
}

TEST_F(ParticleTest, AGroupsSpinGivesItsParticlesTheirVelocity) {
    Open(0);
    P("physics_particle_set_radius", {2});
    // 90 degrees a second about the centre, and 30 px/s to the right.
    P("physics_particle_group_begin", {0, 0, 0, 0, 0, 30, 0, 90, 0, 1, 1, 0});
    P("physics_particle_group_box", {12, 12, 0});
    ASSERT_EQ(P("physics_particle_group_end"), 0);
    EXPECT_NEAR(P("physics_particle_group_get_vel_x", {0}), 30, 1e-3);
    // The spin reads back in degrees per second within 1e-2.
    EXPECT_NEAR(P("physics_particle_group_get_ang_vel", {0}), 90, 1e-2);
}

}  // namespace
