// The phy_ variables over a recording body and world: units, per-step speeds, flags, the errors and
// the current contact's points.
#include <cmath>
#include <memory>

#include "Files/Code/VarsTestSupport.h"
#include "Files/Physics/RecordingPhysics.h"
#include "Files/Variable/VariableTestSupport.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/FrameTimer.h"
#include "Services/RunSettings.h"

using namespace vartest;

namespace {

// Each test runs against self, an instance whose physics body is the fixture's RecordingBody, in a
// room with speed 30 whose world is a RecordingWorld built with 0.1. The tests read that 0.1 as
// metres per pixel (50 px becomes 5) and the room speed as steps per second.
class PhysicsVars : public BuiltInTest {
protected:
    void SetUp() override {
        BuiltInTest::SetUp();
        room = new CRoom();
        room->speed = 30;
        world = new RecordingWorld(0.1f);
        room->physicsWorldObject = world;
        // The getters and setters reach the world through the running room, so g_RunRoom has to
        // point at this room; clearing room->physicsWorldObject later is how a test removes the
        // world.
        g_RunRoom = room;
        self = std::make_unique<CInstance>(0, 0, 100000, -1, false);
        // The body belongs to the fixture, not to the instance; the instance only points at it.
        self->physicsObject = &body;
    }
    void TearDown() override {
        // Detached before the instance is destroyed, so the instance no longer refers to the
        // fixture's body at that point.
        self->physicsObject = nullptr;
        self.reset();
        g_RunRoom = nullptr;
        // Deleting the room also frees the world it owns, so a test that deletes the world itself
        // must first detach it from the room.
        delete room;
        // One test switches layerMode on to read rates from the frame timer; resetting it puts
        // later tests back on the room speed.
        g_General.layerMode = false;
        BuiltInTest::TearDown();
    }
    // True when reading the named variable, optionally at an index, yields undefined, which is
    // what a read gives when it has no body, world or point to report.
    bool IsUndefined(const char* name, int index = kVarNoIndex) {
        RValue r = Get(self.get(), name, index);
        return RValue_Kind(&r) == static_cast<uint32_t>(VALUE_UNDEFINED);
    }
    CRoom* room = nullptr;
    RecordingWorld* world = nullptr;   // owned by the room
    RecordingBody body;
    std::unique_ptr<CInstance> self;
};

TEST_F(PhysicsVars, PixelsDegreesAndStepsConvertBothWays) {
    EXPECT_TRUE(Set(self.get(), "phy_position_x", 50));
    // 50 px at 0.1 m per pixel is 5 m in the body.
    EXPECT_FLOAT_EQ(body.position.x, 5.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_position_x")), 50.0f);

    body.velocity = {3, -1.5f};
    // 3 m/s over 0.1 m per pixel is 30 px/s; the per-second velocity does not depend on the room
    // speed.
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_linear_velocity_x")), 30.0f);
    // 30 px/s at 30 steps a second is 1 px per step; y is -15 px/s, so -0.5.
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_speed_x")), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_speed_y")), -0.5f);
    // The length of the per-step vector: sqrt(1 * 1 + 0.5 * 0.5).
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_speed")), std::sqrt(1.25f));
    room->speed = 60;   // the per-step speed follows the room speed at the moment of reading
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_speed_x")), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_linear_velocity_x")), 30.0f);
    EXPECT_TRUE(Set(self.get(), "phy_speed_y", 2));   // 2 px a step at 60 steps: 12 m/s
    EXPECT_FLOAT_EQ(body.velocity.y, 12.0f);
    // Setting one per-step component leaves the other velocity component as it was.
    EXPECT_FLOAT_EQ(body.velocity.x, 3.0f);

    g_General.layerMode = true;   // the frame timer's rate instead of the room speed
    double fps = g_FrameTimer.GetFPS();
    ASSERT_GT(fps, 0);
    // The same 30 px/s, divided by the frame timer's FPS instead of the room speed.
    EXPECT_NEAR(Num(self.get(), "phy_speed_x"), static_cast<float>(30.0 / fps), 1e-5);

    // A known position, checked after the rotation write to show that the write changes only the
    // angle.
    body.position = {1, 2};
    EXPECT_TRUE(Set(self.get(), "phy_rotation", 90));
    EXPECT_NEAR(Num(self.get(), "phy_rotation"), 90, 1e-4);
    // 90 degrees arrive in the body as pi / 2 radians.
    EXPECT_FLOAT_EQ(body.angle, static_cast<float>(3.1415927f / 2.0));
    EXPECT_FLOAT_EQ(body.position.x, 1.0f);
    EXPECT_TRUE(Set(self.get(), "phy_angular_velocity", 180));
    // 180 degrees per second become pi radians per second; angles are not scaled by the pixel
    // size.
    EXPECT_FLOAT_EQ(body.angularVelocity, 3.1415927f);
}

TEST_F(PhysicsVars, BodyValuesAndFlags) {
    body.mass = 3;
    body.inertia = 2;
    body.localCenter = {1, 2};
    body.worldCenter = {0.5f, -0.25f};
    body.previousX = 0.3f;
    body.previousY = 0.4f;
    body.type = PHYSICS_BODY_KINEMATIC;
    body.awake = false;
    EXPECT_EQ(Num(self.get(), "phy_mass"), 3);
    EXPECT_EQ(Num(self.get(), "phy_inertia"), 17) << "about the origin: 2 + 3 x (1 + 4)";
    // The centre of mass comes from worldCenter, 0.5 m at 10 px per metre; localCenter enters only
    // the inertia.
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_com_x")), 5.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_com_y")), -2.5f);
    // The stored previous position is in metres too: 0.3 m reads as 3 px.
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_position_xprevious")), 3.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_position_yprevious")), 4.0f);
    // The kinematic type reads as phy_kinematic 1 and phy_dynamic 0; awake false reads as sleeping
    // 1.
    EXPECT_EQ(Num(self.get(), "phy_kinematic"), 1);
    EXPECT_EQ(Num(self.get(), "phy_dynamic"), 0);
    EXPECT_EQ(Num(self.get(), "phy_sleeping"), 1);

    // Each write must produce exactly one recorded call on the body, in the text RecordingBody
    // logs. Flags pass as 1 only above 0.5 (0.51 gives 1, 0.5 gives 0), and damping is passed
    // narrowed to float, so 0.1 shows as 0.100000001.
    struct Case { const char* name; double value; const char* call; };
    const Case cases[] = {
        {"phy_bullet", 0.51, "bullet 1"},         {"phy_bullet", 0.5, "bullet 0"},
        {"phy_fixed_rotation", 1, "fixed rotation 1"}, {"phy_active", 0.5, "active 0"},
        {"phy_linear_damping", 0.25, "linear damping 0.25"}, {"phy_angular_damping", 0.1, "angular damping 0.100000001"},
    };
    for (const Case& c : cases) {
        // Cleared for each case so the comparison sees only that write's call.
        body.calls.clear();
        EXPECT_TRUE(Set(self.get(), c.name, c.value)) << c.name;
        EXPECT_EQ(body.calls, std::vector<std::string>{c.call}) << c.name << " " << c.value;
    }
    // The flags read back what the earlier writes set on the body.
    EXPECT_EQ(Num(self.get(), "phy_fixed_rotation"), 1);
    EXPECT_EQ(Num(self.get(), "phy_active"), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_linear_damping")), 0.25f);
}

TEST_F(PhysicsVars, MissingBodyOrWorld) {
    // A read-only row writes nothing.
    body.calls.clear();
    Set(self.get(), "phy_mass", 1);
    EXPECT_TRUE(body.calls.empty());

    // Without a body, reads give undefined and writes fail with a fatal error naming the object.
    self->physicsObject = nullptr;
    EXPECT_TRUE(IsUndefined("phy_mass"));
    EXPECT_TRUE(IsUndefined("phy_position_x"));
    std::string message = varstest::FatalMessageOf([&] { EXPECT_FALSE(Set(self.get(), "phy_linear_damping", 1)); });
    EXPECT_NE(message.find("as physics have not been enabled for this object."), std::string::npos) << message;
    message = varstest::FatalMessageOf([&] { EXPECT_FALSE(Set(self.get(), "phy_position_x", 1)); });
    EXPECT_NE(message.find("as physics have not been enabled"), std::string::npos) << message;

    // Without a world the world is what is missing, even without a body.
    self->physicsObject = &body;
    // Detached first, since the room would otherwise free the world again in TearDown.
    room->physicsWorldObject = nullptr;
    delete world;
    EXPECT_TRUE(IsUndefined("phy_position_x"));
    EXPECT_TRUE(IsUndefined("phy_collision_x"));
    // phy_mass needs only the body, while positions and collision points need the world as well.
    EXPECT_FALSE(IsUndefined("phy_mass"));
    self->physicsObject = nullptr;
    // With neither body nor world, the message is about the room: the world is checked before the
    // body.
    message = varstest::FatalMessageOf([&] { EXPECT_FALSE(Set(self.get(), "phy_speed_x", 1)); });
    EXPECT_NE(message.find("Can not set any physics properties as physics has not been in this room."),
              std::string::npos) << message;
}

TEST_F(PhysicsVars, ContactPointsAreNumberedAcrossManifolds) {
    EXPECT_EQ(Num(self.get(), "phy_collision_points"), 0) << "no contact outside a collision event";
    EXPECT_TRUE(IsUndefined("phy_collision_x"));

    RecordingBody other;
    PhysicsContact contact{};
    contact.bodyA = &other;
    contact.bodyB = &body;
    contact.manifoldCount = 2;
    // Each manifold is {pointCount, points in metres, normal}: point {1, 2} reads as (10, 20) px,
    // while the normal is read unscaled.
    contact.manifolds[0] = {2, {{1, 2}, {3, 4}}, {0, 1}};
    contact.manifolds[1] = {1, {{5, 6}, {0, 0}}, {-1, 0}};
    world->currentContact = &contact;
    // The points of all manifolds are counted together: 2 + 1.
    EXPECT_EQ(Num(self.get(), "phy_collision_points"), 3);
    struct Case { int index; double x, y, nx, ny; };
    // No index reads point 0; index 2 is the first point of manifold 1 and carries that manifold's
    // normal.
    const Case cases[] = {{kVarNoIndex, 10, 20, 0, 1}, {0, 10, 20, 0, 1}, {1, 30, 40, 0, 1}, {2, 50, 60, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_collision_x", c.index)), static_cast<float>(c.x)) << c.index;
        EXPECT_FLOAT_EQ(static_cast<float>(Num(self.get(), "phy_collision_y", c.index)), static_cast<float>(c.y)) << c.index;
        EXPECT_EQ(Num(self.get(), "phy_col_normal_x", c.index), c.nx) << c.index;
        EXPECT_EQ(Num(self.get(), "phy_col_normal_y", c.index), c.ny) << c.index;
    }
    // Indexes past the last point, negative ones and large ones all read undefined.
    for (int bad : {3, -1, 1000}) {
        EXPECT_TRUE(IsUndefined("phy_collision_x", bad)) << bad;
        EXPECT_TRUE(IsUndefined("phy_col_normal_y", bad)) << bad;
    }
    // A contact between two other bodies has no points for self.
    RecordingBody third;
    // Now self is neither body of the contact.
    contact.bodyB = &third;
    EXPECT_EQ(Num(self.get(), "phy_collision_points"), 0);
    EXPECT_TRUE(IsUndefined("phy_collision_x", 0));
    // Counts beyond what a contact holds are not trusted.
    contact.bodyB = &body;
    // The counts are capped to what the contact holds, so the three points set up above are still
    // the total.
    contact.manifoldCount = 50;
    contact.manifolds[0].pointCount = 9;
    EXPECT_EQ(Num(self.get(), "phy_collision_points"), 3);
    // Cleared so the world does not keep pointing at the local contact after the test.
    world->currentContact = nullptr;
}

}  // namespace
