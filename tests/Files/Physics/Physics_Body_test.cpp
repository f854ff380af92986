// Bodies: forces and impulses in the world's units, the phy_ variables over a real body, fixture
// materials, the overlap test, and what happens to a body when its instance changes, dies or moves
// to another room.
#include "Files/Variable/VariableTestSupport.h"
#include "PhysicsTestSupport.h"
#include "Run/Run_Commands.h"

using namespace phystest;

namespace {

constexpr int kBoxId = 100001, kWallId = 100002;

class PhysicsBodyTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Variable_BuiltIn_Init();
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        Variable_BuiltIn_FreeAll();
    }
    // A dynamic 16 x 16 box (density 1) and a static wall, without gravity.
    void StartPair(int roomSpeed = 30) {
        Start({Body("box", 1), Body("wall", 0)},
              {PhysicsRoom({Inst(0, kBoxId, 100, 100), Inst(1, kWallId, 300, 100)}, roomSpeed, 0, 0)});
    }
    CInstance* Box() { return ById(kBoxId); }
};

TEST_F(PhysicsBodyTest, AForceTurnsTheBodyOnlyAwayFromItsCentreAndActsInTheFirstSubStepOnly) {
    StartPair();
    World()->updateSpeed = 30;
    b2Body* body = BodyOf(kBoxId);
    Call("physics_apply_force", {N(100), N(100), N(0), N(10)}, Box());
    Steps(1);
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f) << "at the centre of mass";
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 10.0f / body->GetMass() / 30.0f);

    // One metre to the side (10 pixels at 0.1): torque 10 x 1.
    body->SetLinearVelocity(b2Vec2(0, 0));
    Call("physics_apply_force", {N(110), N(100), N(0), N(10)}, Box());
    Steps(1);
    EXPECT_FLOAT_EQ(body->GetAngularVelocity(), 10.0f * 1.0f / body->GetInertia() / 30.0f);

    // Two sub-steps: the force is cleared after the first.
    World()->updateSpeed = 60;
    body->SetAngularVelocity(0);
    body->SetLinearVelocity(b2Vec2(0, 0));
    Call("physics_apply_force", {N(100), N(100), N(6), N(0)}, Box());
    Steps(1);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 6.0f / body->GetMass() / 60.0f);

    // Impulses change the velocity at once; static bodies take nothing.
    Call("physics_apply_impulse", {N(100), N(100), N(body->GetMass()), N(0)}, Box());
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 6.0f / body->GetMass() / 60.0f + 1.0f);
    Call("physics_apply_impulse", {N(300), N(100), N(100), N(0)}, ById(kWallId));
    EXPECT_EQ(BodyOf(kWallId)->GetLinearVelocity().x, 0.0f);
    // A local force at the body's own origin, turned with the body: a quarter turn sends +x down.
    body->SetTransform(body->GetPosition(), kPi / 2);
    body->SetLinearVelocity(b2Vec2(0, 0));
    Call("physics_apply_local_impulse", {N(0), N(0), N(body->GetMass()), N(0)}, Box());
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 1.0f);
}

TEST_F(PhysicsBodyTest, PhyVariablesReadBackWhatWasWrittenThroughTheirUnits) {
    StartPair();
    struct Case {
        const char* name;
        double value;
    };
    const Case cases[] = {
        {"phy_position_x", 50},         {"phy_position_y", 70},        {"phy_rotation", 30},
        {"phy_linear_velocity_x", 20},  {"phy_linear_velocity_y", -10}, {"phy_speed_x", 2},
        {"phy_speed_y", 1},             {"phy_angular_velocity", 90},  {"phy_linear_damping", 0.5},
        {"phy_angular_damping", 0.25},  {"phy_bullet", 1},             {"phy_bullet", 0},
        {"phy_fixed_rotation", 1},      {"phy_fixed_rotation", 0},     {"phy_active", 0},
        {"phy_active", 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(vartest::Set(Box(), c.name, c.value)) << c.name;
        EXPECT_NEAR(vartest::Num(Box(), c.name), c.value, 1e-4) << c.name;
    }
    // Speeds are per step: 2 pixels a step at 30 steps a second and 0.1 metres a pixel.
    vartest::Set(Box(), "phy_speed_x", 2);
    EXPECT_FLOAT_EQ(BodyOf(kBoxId)->GetLinearVelocity().x, 6.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(vartest::Num(Box(), "phy_mass")), 1.6f * 1.6f);
    EXPECT_EQ(vartest::Num(Box(), "phy_dynamic"), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(vartest::Num(Box(), "phy_inertia")), BodyOf(kBoxId)->GetInertia());
    EXPECT_FLOAT_EQ(static_cast<float>(vartest::Num(Box(), "phy_com_x")), 50.0f);

    // A velocity on a static body makes it kinematic, and it moves.
    CInstance* wall = ById(kWallId);
    EXPECT_EQ(vartest::Num(wall, "phy_kinematic"), 0);
    vartest::Set(wall, "phy_linear_velocity_x", 30);
    EXPECT_EQ(vartest::Num(wall, "phy_kinematic"), 1);
    Steps(1);
    EXPECT_FLOAT_EQ(wall->x, 301.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(vartest::Num(wall, "phy_position_xprevious")), 300.0f);
}

TEST_F(PhysicsBodyTest, MaterialsAndTheOverlapTestActOnTheCallersBody) {
    StartPair();
    EXPECT_FLOAT_EQ(static_cast<float>(Call("physics_get_friction", {N(0)}, Box())), 0.2f);
    EXPECT_EQ(Call("physics_get_friction", {N(5)}, Box()), 0) << "an index never used";
    const float mass = BodyOf(kBoxId)->GetMass();
    EXPECT_EQ(Call("physics_set_density", {N(0), N(2)}, Box()), 0);
    EXPECT_FLOAT_EQ(BodyOf(kBoxId)->GetMass(), 2 * mass);
    Call("physics_set_restitution", {N(0), N(0.75)}, Box());
    EXPECT_FLOAT_EQ(static_cast<float>(Call("physics_get_restitution", {N(0)}, Box())), 0.75f);

    CInstance* plain = Box();
    // -1: the caller against itself, placed elsewhere.
    EXPECT_EQ(Call("physics_test_overlap", {N(100), N(100), N(0), N(-1)}, plain), 1);
    EXPECT_EQ(Call("physics_test_overlap", {N(200), N(100), N(0), N(-1)}, plain), 0);
    // Against the wall, whose left side is at 292: 285 reaches it, 283 stops a pixel short, and
    // turned 45 degrees its corner reaches over.
    EXPECT_EQ(Call("physics_test_overlap", {N(285), N(100), N(0), N(kWallId)}, plain), 1);
    EXPECT_EQ(Call("physics_test_overlap", {N(283), N(100), N(0), N(kWallId)}, plain), 0);
    EXPECT_EQ(Call("physics_test_overlap", {N(283), N(100), N(45), N(kWallId)}, plain), 1);

    // No body: reported, -1.
    Run_GameEnd();
    Start({Object("plain", {})}, {PhysicsRoom({Inst(0, 100009, 0, 0)})});
    EXPECT_EQ(Call("physics_get_density", {N(0)}, ById(100009)), -1);
    EXPECT_NE(TakeError().find("The instance does not have an associated physics representation"), std::string::npos);
}

TEST_F(PhysicsBodyTest, AChangedObjectGetsANewBodyAndTheOldOneGoes) {
    StartPair();
    const int bodies = World()->world->GetBodyCount();
    Instance_Change(Box(), 1, false);
    ASSERT_NE(BodyOf(kBoxId), nullptr);
    EXPECT_EQ(World()->world->GetBodyCount(), bodies);
    EXPECT_EQ(BodyOf(kBoxId)->GetType(), b2_staticBody) << "the wall's density";
    int carrying = 0;
    for (b2Body* b = World()->world->GetBodyList(); b; b = b->GetNext())
        carrying += b->GetUserData().pointer == reinterpret_cast<uintptr_t>(Box());
    EXPECT_EQ(carrying, 1) << "the old body is gone";
}

TEST_F(PhysicsBodyTest, ADestroyedInstanceTakesItsBodyAndJointsAlong) {
    StartPair();
    const double joint = Call("physics_joint_distance_create",
                              {N(kBoxId), N(kWallId), N(100), N(100), N(300), N(100), N(0)});
    ASSERT_GT(joint, 0);
    Instance_Destroy(Box());
    Room_RemoveDestroyed(g_RunRoom);
    EXPECT_EQ(World()->world->GetBodyCount(), 1);
    EXPECT_EQ(World()->world->GetJointCount(), 0);
    EXPECT_EQ(Physics_JointFind(static_cast<int32_t>(joint)), nullptr);
    Steps(2);
}

TEST_F(PhysicsBodyTest, APersistentInstanceGetsABodyInEachPhysicsRoomItEnters) {
    zkdata::ObjectEntry keeper = Body("keeper", 1);
    keeper.persistent = 1;
    zkdata::RoomEntry a = PhysicsRoom({Inst(0, kBoxId, 100, 100)});
    zkdata::RoomEntry b = PhysicsRoom({}, 30, 0, 10, 0.05f);
    a.persistent = 1;
    Start({keeper}, {a, b});
    CPhysicsWorld* first = World();
    SwitchRoom(1);
    ASSERT_NE(World(), first);
    ASSERT_NE(Box()->physicsObject, nullptr);
    EXPECT_EQ(Box()->physicsObject->world, World());
    EXPECT_FLOAT_EQ(BodyOf(kBoxId)->GetPosition().x, 100 * 0.05f) << "placed with the new room's factor";
    Steps(3);
    // Back to the stored first room, then the game ends with it not current.
    SwitchRoom(0);
    Steps(3);
    SwitchRoom(1);
    Run_GameEnd();
}

}  // namespace
