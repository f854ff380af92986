// Joints: the nine kinds made from the built-ins' pixels and degrees, their value table, ids, and
// joints whose bodies or component joints go first.
#include "PhysicsTestSupport.h"
#include "Run/Run_Commands.h"

using namespace phystest;

namespace {

// Exercises the joint built-ins against two dynamic boxes and a static ground, checking each joint
// both through physics_joint_get_value and through the Box2D joint held by the record
// Physics_JointFind returns. Each test calls StartScene first and creates joints with kA as the
// calling instance, so -1 as a body argument resolves to kA. The checks cover pixel and degree
// conversion, ids that are not reused after deletion, and which joints go when a component joint,
// a body or the whole world is removed.
constexpr int kA = 100001, kB = 100002, kGround = 100003;

class PhysicsJointTest : public PhysicsTest {
protected:
    // Two dynamic boxes 100 pixels apart and a static ground, no gravity.
    void StartScene() {
        // Instance 100004 of object 2, which has no body, is what the error cases join kA to.
        Start({Body("box", 1), Body("ground", 0, {}, 64, 8), Object("plain", {})},
              {PhysicsRoom({Inst(0, kA, 100, 100), Inst(0, kB, 200, 100), Inst(1, kGround, 150, 300),
                            Inst(2, 100004, 0, 0)},
                           30, 0, 0)});
    }
    // Every creation runs with kA as the caller and returns the new joint id, or -1 on failure.
    double Make(const char* name, std::vector<double> args) { return Call(name, Args(std::move(args)), ById(kA)); }
    // A joint kind without the numbered value reads 0, as the table test checks.
    double Value(double joint, int value) { return Call("physics_joint_get_value", {N(joint), N(value)}); }
    void SetValue(double joint, int value, double v) { Call("physics_joint_set_value", {N(joint), N(value), N(v)}); }
};

TEST_F(PhysicsJointTest, ADistanceJointKeepsItsLengthInPixels) {
    StartScene();
    const double j = Make("physics_joint_distance_create", {kA, kB, 100, 100, 200, 100, 0});
    ASSERT_GT(j, 0);
    // The record holds the raw Box2D joint, so this cast is only valid because j was made as a
    // distance joint.
    auto* d = static_cast<b2DistanceJoint*>(Physics_JointFind(static_cast<int32_t>(j))->joint);
    // The 100 px between the anchors becomes 10 m, so this scene converts at 0.1 m per pixel.
    EXPECT_FLOAT_EQ(d->GetLength(), 10.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(j, 15)), 100.0f);
    // Writing 50 px to value 15 stores 5 m in Box2D; reading value 15 converts back to pixels.
    SetValue(j, 15, 50);
    EXPECT_FLOAT_EQ(d->GetLength(), 5.0f);
    EXPECT_FLOAT_EQ(d->GetMinLength(), 5.0f) << "without a frequency the joint is a rod";
    EXPECT_FLOAT_EQ(d->GetMaxLength(), 5.0f);
    // Values 0 and 2 read back in pixels as 100 and 200, the two x coordinates passed at creation.
    EXPECT_FLOAT_EQ(static_cast<float>(Value(j, 0)), 100.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(j, 2)), 200.0f);
    // Thirty steps let the 5 m rod drag the boxes, which started 10 m apart, to its length.
    Steps(30);
    const b2Vec2 gap = BodyOf(kB)->GetPosition() - BodyOf(kA)->GetPosition();
    EXPECT_NEAR(gap.Length(), 5.0f, 0.05f) << "the rod pulled the boxes together";
    // A frequency makes it a spring that may shorten.
    SetValue(j, 18, 4);
    EXPECT_EQ(Value(j, 18), 4);
    EXPECT_LE(d->GetMinLength(), b2_linearSlop);
    EXPECT_GT(d->GetStiffness(), 0.0f);
}

TEST_F(PhysicsJointTest, RevoluteLimitsReadBackInDegreesAndAGearNeedsTwoTurningJoints) {
    StartScene();
    // The limits -45 and 45 are given in degrees; values 19 and 20 convert them back within 1e-4.
    const double r = Make("physics_joint_revolute_create", {kGround, kA, 100, 100, -45, 45, 1, 10, 2, 1, 0});
    ASSERT_GT(r, 0);
    EXPECT_NEAR(Value(r, 19), -45, 1e-4);
    EXPECT_NEAR(Value(r, 20), 45, 1e-4);
    EXPECT_EQ(Value(r, 21), 1);
    const double d = Make("physics_joint_distance_create", {kA, kB, 100, 100, 200, 100, 0});
    // A gear only accepts turning joints, so a distance joint as its second component gives -1.
    EXPECT_EQ(Make("physics_joint_gear_create", {kA, kB, r, d, 1}), -1);
    EXPECT_EQ(Make("physics_joint_gear_create", {kA, kB, r, 9999, 1}), -1);
    EXPECT_NE(TakeError().find("A joint does not exist"), std::string::npos);
}

TEST_F(PhysicsJointTest, IdsAreNeverGivenTwice) {
    StartScene();
    const double first = Make("physics_joint_distance_create", {kA, kB, 100, 100, 200, 100, 0});
    Call("physics_joint_delete", {N(first)});
    EXPECT_EQ(Physics_JointFind(static_cast<int32_t>(first)), nullptr);
    // The next joint gets first + 1 rather than the freed id, so a stale id can never name a newer
    // joint.
    EXPECT_EQ(Make("physics_joint_distance_create", {kA, kB, 100, 100, 200, 100, 0}), first + 1);
    Call("physics_joint_get_value", {N(first), N(0)});
    EXPECT_NE(TakeError().find("A joint does not exist"), std::string::npos);
}

TEST_F(PhysicsJointTest, AMotorSpeedWakesBothBodies) {
    StartScene();
    const double r = Make("physics_joint_revolute_create", {kA, kB, 150, 100, 0, 0, 0, 10, 0, 1, 0});
    // Both bodies sleep first so that only the write of value 7 can wake them.
    BodyOf(kA)->SetAwake(false);
    BodyOf(kB)->SetAwake(false);
    SetValue(r, 7, 3);
    EXPECT_TRUE(BodyOf(kA)->IsAwake());
    EXPECT_TRUE(BodyOf(kB)->IsAwake());
    EXPECT_EQ(Value(r, 7), 3);
}

// Every writable value of every kind reads back what was written.
TEST_F(PhysicsJointTest, WritableValuesReadBackPerKind) {
    StartScene();
    struct Case {
        const char* create;
        std::vector<double> args;
        std::vector<std::pair<int, double>> writes;
    };
    // Each case pairs a creation call with value numbers and the values written to them, angles in
    // degrees and lengths in pixels.
    const Case cases[] = {
        {"physics_joint_distance_create", {kA, kB, 100, 100, 200, 100, 0}, {{15, 80}, {17, 0.5}, {18, 2}}},
        {"physics_joint_rope_create", {kA, kB, 100, 100, 200, 100, 120, 0}, {{22, 150}}},
        {"physics_joint_revolute_create", {kA, kB, 150, 100, -10, 10, 1, 5, 1, 1, 0},
         {{7, 2}, {10, 7}, {19, -30}, {20, 60}, {21, 0}}},
        {"physics_joint_prismatic_create", {kA, kB, 150, 100, 1, 0, -5, 5, 1, 3, 1, 1, 0}, {{7, -1}, {14, 9}}},
        {"physics_joint_wheel_create", {kA, kB, 150, 100, 0, 1, 1, 4, 2, 3, 0.5, 0},
         {{7, 5}, {10, 8}, {17, 0.25}, {18, 6}}},
        {"physics_joint_weld_create", {kA, kB, 150, 100, 30, 2, 0.5, 0}, {{17, 0.75}, {18, 3}}},
        {"physics_joint_friction_create", {kA, kB, 150, 100, 4, 5, 0}, {{23, 11}, {24, 12}}},
    };
    for (const Case& c : cases) {
        // Every joint is deleted at the end of its pass, so each pass joins the two boxes afresh.
        const double j = Make(c.create, c.args);
        ASSERT_GT(j, 0) << c.create;
        for (auto [value, v] : c.writes) {
            SetValue(j, value, v);
            EXPECT_NEAR(Value(j, value), v, 1e-4) << c.create << " value " << value;
        }
        // Values the kind does not have read 0 and take no write.
        SetValue(j, 99, 5);
        EXPECT_EQ(Value(j, 99), 0);
        Call("physics_joint_delete", {N(j)});
    }
    // The rope's length is its maximum; the weld's reference angle is in the image_angle sense.
    const double rope = Make("physics_joint_rope_create", {kA, kB, 100, 100, 200, 100, 120, 0});
    // The rope reads the 120 px maximum given at creation, not the 100 px between its anchors.
    EXPECT_FLOAT_EQ(static_cast<float>(Value(rope, 22)), 120.0f);
    const double weld = Make("physics_joint_weld_create", {kA, kB, 150, 100, 30, 0, 0, 0});
    // A 30 degree angle in the image_angle sense is stored as -30 degrees in the body sense and
    // read back in radians, about -0.5236.
    EXPECT_FLOAT_EQ(static_cast<float>(Value(weld, 8)), -30 * kPi / 180);
    const double pulley = Make("physics_joint_pulley_create", {kA, kB, 100, 0, 200, 0, 0, 0, 0, 0, 1, 0});
    // Both lengths are 100 px, matching each box at y 100 lying 100 px below the points (100, 0)
    // and (200, 0) passed first.
    EXPECT_FLOAT_EQ(static_cast<float>(Value(pulley, 15)), 100.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(Value(pulley, 16)), 100.0f);
    Steps(5);
}

TEST_F(PhysicsJointTest, InstanceArgumentsAndMissingBodiesAreReported) {
    StartScene();
    // An object index stands for its first instance, -1 for the caller (kA); one body cannot be
    // joined to itself.
    const double byObject = Make("physics_joint_distance_create", {0, kB, 100, 100, 200, 100, 0});
    ASSERT_GT(byObject, 0);
    EXPECT_EQ(Physics_JointFind(static_cast<int32_t>(byObject))->joint->GetBodyA(), BodyOf(kA));
    const double second = Make("physics_joint_distance_create", {kB, -1, 100, 100, 200, 100, 0});
    ASSERT_GT(second, 0);
    EXPECT_EQ(Physics_JointFind(static_cast<int32_t>(second))->joint->GetBodyB(), BodyOf(kA));
    // Both arguments resolve to kA; joining a body to itself returns -1 without reporting an
    // error.
    EXPECT_EQ(Make("physics_joint_distance_create", {-1, 0, 100, 100, 200, 100, 0}), -1);
    EXPECT_EQ(TakeError(), "");
    // An id that is neither an object nor a live instance reports the id it could not find.
    EXPECT_EQ(Make("physics_joint_distance_create", {kA, 123456, 0, 0, 0, 0, 0}), -1);
    EXPECT_NE(TakeError().find("Unable to find instance: 123456"), std::string::npos);
    struct Case { const char* create; std::vector<double> args; const char* message; };
    const Case cases[] = {
        {"physics_joint_rope_create", {kA, 100004, 0, 0, 0, 0, 1, 0}, "physics_rope_distance_create: An instance"},
        {"physics_joint_wheel_create", {kA, 100004, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
         "physics_joint_wheel_create: An instance does not have an associated physics representation"},
        {"physics_joint_weld_create", {kA, 100004, 0, 0, 0, 0, 0, 0}, "physics_joint_weld_create: An instance"},
        {"physics_joint_friction_create", {kA, 100004, 0, 0, 0, 0, 0}, "physics_joint_friction_create: An instance"},
    };
    for (const Case& c : cases) {
        // Each message is matched as a substring of the reported error.
        EXPECT_EQ(Make(c.create, c.args), -1) << c.create;
        EXPECT_NE(TakeError().find(c.message), std::string::npos) << c.create;
    }
    // Without a world the f- and speed-based values read 0.
    const double j = Make("physics_joint_distance_create", {kA, kB, 100, 100, 200, 100, 0});
    // The world pointer is detached, not deleted, so the joint record survives and the pointer can
    // be put back.
    CPhysicsWorld* world = g_RunRoom->physicsWorldObject;
    g_RunRoom->physicsWorldObject = nullptr;
    EXPECT_EQ(Value(j, 15), 0);
    EXPECT_EQ(Value(j, 4), 0);
    g_RunRoom->physicsWorldObject = world;
}

// A gear reads its component joints every step: they cannot go first.
TEST_F(PhysicsJointTest, AGearGoesBeforeTheJointsAndBodiesItUses) {
    StartScene();
    // Builds a revolute joint from the ground to each box and a gear of ratio 2 across them,
    // returning the gear's id and the two joints' ids through r1 and r2.
    auto gear = [&](double* r1, double* r2) {
        *r1 = Make("physics_joint_revolute_create", {kGround, kA, 100, 100, 0, 0, 0, 0, 0, 0, 0});
        *r2 = Make("physics_joint_revolute_create", {kGround, kB, 200, 100, 0, 0, 0, 0, 0, 0, 0});
        return Make("physics_joint_gear_create", {kA, kB, *r1, *r2, 2});
    };
    double r1, r2;
    const double g = gear(&r1, &r2);
    ASSERT_GT(g, 0);
    BodyOf(kA)->SetAngularVelocity(1);
    Steps(2);
    EXPECT_NE(BodyOf(kB)->GetAngularVelocity(), 0.0f) << "the gear turns the second wheel";
    // Deleting a component joint takes the gear with it, while the other component stays.
    Call("physics_joint_delete", {N(r1)});
    EXPECT_EQ(Physics_JointFind(static_cast<int32_t>(g)), nullptr);
    EXPECT_NE(Physics_JointFind(static_cast<int32_t>(r2)), nullptr);
    Steps(2);

    // The ground under a gear's joints is destroyed.
    const double g2 = gear(&r1, &r2);
    ASSERT_GT(g2, 0);
    // The destruction only takes effect in Room_RemoveDestroyed; the ground's removal takes every
    // joint attached to it, including the earlier r2, and the gear built on them.
    Instance_Destroy(ById(kGround));
    Room_RemoveDestroyed(g_RunRoom);
    for (double id : {g2, r1, r2}) EXPECT_EQ(Physics_JointFind(static_cast<int32_t>(id)), nullptr) << id;
    // A count of 0 shows the Box2D world holds no joints either, not just the record table.
    EXPECT_EQ(World()->world->GetJointCount(), 0);
    Steps(2);
}

TEST_F(PhysicsJointTest, AWorldTakesItsJointRecordsAlong) {
    StartScene();
    const double j = Make("physics_joint_distance_create", {kA, kB, 100, 100, 200, 100, 0});
    // Deleting the world object drops every joint record it owned and each instance's body
    // pointer.
    delete g_RunRoom->physicsWorldObject;
    g_RunRoom->physicsWorldObject = nullptr;
    EXPECT_EQ(Physics_JointFind(static_cast<int32_t>(j)), nullptr);
    EXPECT_EQ(ById(kA)->physicsObject, nullptr);
    Call("physics_joint_delete", {N(j)});
    EXPECT_NE(TakeError().find("The current room does not have a physics world representation"), std::string::npos);
}

}  // namespace
