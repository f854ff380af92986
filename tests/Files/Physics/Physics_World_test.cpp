// The physics world of a room: its steps against the physics library run alone, sub-steps, pause,
// the collision events its contacts give and the data they carry.
#include <map>
#include <utility>

#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "PhysicsTestSupport.h"

using namespace phystest;

namespace {

// Object indices: the floor is object 0 and the box object 1, and Body takes its collision
// partners as lists of these indices.
constexpr int kFloor = 0, kBox = 1;
// Instance ids, which ById looks up and the collision lines print.
constexpr int kFloorId = 100001, kBoxA = 100002, kBoxB = 100003;

// The oracle's scene, built and stepped with the physics library alone, and the fixture pairs it
// solved in each step in the order they were first solved.
struct DirectScene : b2ContactListener {
    // Gravity points along +y, the way the room's y grows downward, at 10 m/s².
    b2World world{b2Vec2(0.0f, 10.0f)};
    // Bodies in the order Add made them, so index k lines up with ids[k] in the test.
    std::vector<b2Body*> bodies;
    // Fixture pairs the solver handled during the current game step, each once, in the order first
    // solved.
    std::vector<std::pair<b2Fixture*, b2Fixture*>> pairs;

    // Builds a one-fixture box from pixel values scaled by f: with f 0.1, a floor at (320, 400)
    // with half-size 160 x 8 becomes a body at (32, 40) m with half-size 16 x 0.8 m, friction 0.2.
    b2Body* Add(b2BodyType type, float x, float y, float hw, float hh, float density, float f) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x * f, y * f);
        def.angle = -0.0f * kPi / 180.0f;
        b2Body* body = world.CreateBody(&def);
        const b2Vec2 points[] = {{-hw * f, -hh * f}, {hw * f, -hh * f}, {hw * f, hh * f}, {-hw * f, hh * f}};
        b2PolygonShape shape;
        shape.Set(points, 4);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = density;
        fd.friction = 0.2f;
        body->CreateFixture(&fd);
        bodies.push_back(body);
        return body;
    }
    // The library calls this after solving each touching contact; matching in either fixture order
    // keeps one entry per pair even when both sub-steps solve it.
    void PostSolve(b2Contact* c, const b2ContactImpulse*) override {
        for (auto& p : pairs)
            if ((p.first == c->GetFixtureA() && p.second == c->GetFixtureB()) ||
                (p.first == c->GetFixtureB() && p.second == c->GetFixtureA()))
                return;
        pairs.emplace_back(c->GetFixtureA(), c->GetFixtureB());
    }
    // One game step as the oracle sees it: subSteps library steps of dt with 10 velocity and 10
    // position iterations, forces cleared once after the last; pairs is emptied first so it holds
    // this game step only.
    void GameStep(int subSteps, float dt) {
        pairs.clear();
        for (int s = 0; s < subSteps; ++s) world.Step(dt, 10, 10);
        world.ClearForces();
    }
};

class PhysicsWorldTest : public PhysicsTest {};

TEST_F(PhysicsWorldTest, TwoBoxesOnAFloorStepAsTheLibraryAloneAndRaiseTheirEventsInStackOrder) {
    Start({Body("floor", 0, {}, 160, 8), Body("box", 1, {kFloor, kBox})},
          {PhysicsRoom({Inst(kFloor, kFloorId, 320, 400), Inst(kBox, kBoxA, 300, 300), Inst(kBox, kBoxB, 308, 270)})});
    ASSERT_NE(World(), nullptr);
    // With the room speed at 30, an update speed of 60 gives two sub-steps of 1/60 per game step,
    // which GameStep(2, 1/60) below reproduces.
    World()->updateSpeed = 60;

    DirectScene direct;
    direct.world.SetContactListener(&direct);
    // The oracle repeats the room's three instances with the same pixels and sizes at the world's
    // 0.1 scale, so both worlds start alike.
    direct.Add(b2_staticBody, 320, 400, 160, 8, 0, 0.1f);
    direct.Add(b2_dynamicBody, 300, 300, 8, 8, 1, 0.1f);
    direct.Add(b2_dynamicBody, 308, 270, 8, 8, 1, 0.1f);
    const int ids[] = {kFloorId, kBoxA, kBoxB};
    std::map<const b2Body*, int> idOf;
    for (int k = 0; k < 3; ++k) idOf[direct.bodies[static_cast<size_t>(k)]] = ids[k];

    int step = 0;
    bool sawBoxPair = false;
    // step carries on from the last checkpoint, so positions are compared after steps 1, 30 and
    // 120 while events are compared after every step.
    for (int checkpoint : {1, 30, 120}) {
        for (; step < checkpoint; ++step) {
            // Events are cleared before each step so the lines compared belong to this step alone.
            Clear();
            Steps(1);
            direct.GameStep(2, 1.0f / 60.0f);
            // Events pop from the top of the stack: the pair solved first comes last. Only the
            // boxes have collision events; each names the other's object.
            std::vector<std::string> expected;
            // Walking the pairs backwards turns solve order into the stack's pop order.
            for (auto it = direct.pairs.rbegin(); it != direct.pairs.rend(); ++it) {
                const int a = idOf[it->first->GetBody()], b = idOf[it->second->GetBody()];
                auto object = [](int id) { return id == kFloorId ? kFloor : kBox; };
                // A line reads "ev 4.<other object> <own id>": box A landing on the floor gives
                // "ev 4.0 100002"; the floor, whose Body lists no partners, gets none.
                if (a != kFloorId) expected.push_back("ev 4." + std::to_string(object(b)) + " " + std::to_string(a));
                if (b != kFloorId) expected.push_back("ev 4." + std::to_string(object(a)) + " " + std::to_string(b));
                // Records that the boxes touched each other at least once, checked after the loop.
                sawBoxPair = sawBoxPair || (a != kFloorId && b != kFloorId);
            }
            ASSERT_EQ(CollisionLines(), expected) << "step " << step + 1;
        }
        for (int k = 0; k < 3; ++k) {
            const b2Body* d = direct.bodies[static_cast<size_t>(k)];
            const CInstance* i = ById(ids[k]);
            // Exact equality: the instance's pixels must be the oracle's metres divided by 0.1 in
            // the same float arithmetic, e.g. 30 m gives 300 px.
            EXPECT_EQ(i->x, d->GetPosition().x / 0.1f + 0.0f) << "step " << step << " instance " << ids[k];
            EXPECT_EQ(i->y, d->GetPosition().y / 0.1f + 0.0f) << "step " << step << " instance " << ids[k];
            // image_angle is the body's angle in degrees with its sign flipped.
            EXPECT_EQ(i->image_angle, -(d->GetAngle() * 180.0f / kPi)) << "step " << step << " instance " << ids[k];
        }
    }
    EXPECT_TRUE(sawBoxPair) << "the boxes met each other";
    // A nonzero angle on the upper box shows the scene did more than fall straight, so the
    // comparisons above covered real rotation.
    EXPECT_NE(ById(kBoxB)->image_angle, 0.0f) << "the upper box tipped over";
}

// One box falling freely for one game step: the sub-steps decide how far it gets.
TEST_F(PhysicsWorldTest, SubStepsAdvanceOneGameStepInStepsOfTheUpdateSpeed) {
    struct Case {
        int roomSpeed, updateSpeed;
        float expected;  // metres fallen from rest under gravity 10, by semi-implicit steps
    };
    const float g = 10.0f;
    // Traced for {30, 60}: after the first 1/60 step v = g/60 and y = g/3600; the second makes v =
    // 2g/60 and adds 2g/3600, 3g/3600 in all. Case {60, 30} gets one sub-step of 1/60, not 1/30.
    const Case cases[] = {
        {30, 30, g * (1.0f / 30) * (1.0f / 30)},                // one sub-step of 1/30
        {30, 60, g * (1.0f / 60) * (1.0f / 60) * 3},            // two of 1/60: v dt + 2 v dt
        {60, 30, g * (1.0f / 60) * (1.0f / 60)},                // one shortened to 1/60
        {60, 0, 0.0f},                                          // no sub-step at all
    };
    for (const Case& c : cases) {
        // Each case starts its own game and ends it with Run_GameEnd, so no world carries over
        // between cases.
        Start({Body("box", 1)}, {PhysicsRoom({Inst(0, kBoxA, 100, 100)}, c.roomSpeed)});
        World()->updateSpeed = c.updateSpeed;
        // The body's y in metres; the 1e-6 tolerance is far below the smallest nonzero drop,
        // 10/3600 m.
        const float y0 = BodyOf(kBoxA)->GetPosition().y;
        Steps(1);
        EXPECT_NEAR(BodyOf(kBoxA)->GetPosition().y - y0, c.expected, 1e-6f)
            << c.roomSpeed << " " << c.updateSpeed;
        Run_GameEnd();
    }
}

TEST_F(PhysicsWorldTest, SpeedZeroAndPauseLeaveTheWorldAsItIs) {
    Start({Body("floor", 0, {}, 160, 8), Body("box", 1, {kFloor})},
          {PhysicsRoom({Inst(kFloor, kFloorId, 320, 400), Inst(kBox, kBoxA, 320, 384)})});
    // Five steps let the box settle on the floor so it has contacts every step.
    Steps(5);
    ASSERT_FALSE(CollisionLines().empty()) << "the resting box touches the floor every step";
    const float x = ById(kBoxA)->x, y = ById(kBoxA)->y;

    // Pausing stops the simulation, the write-back and the events.
    Call("physics_pause_enable", {N(1)});
    ASSERT_TRUE(World()->paused);
    // A velocity set while paused is kept, not simulated: the body stays at 32 m, its 320 px start
    // times 0.1, and the instance keeps its x.
    BodyOf(kBoxA)->SetLinearVelocity(b2Vec2(10, 0));
    Clear();
    Steps(3);
    EXPECT_EQ(ById(kBoxA)->x, x);
    EXPECT_EQ(BodyOf(kBoxA)->GetPosition().x, 32.0f);
    EXPECT_TRUE(CollisionLines().empty());

    // A room speed of 0 steps nothing either.
    Call("physics_pause_enable", {N(0)});
    // Room speed 0 is checked with the pause lifted, so only the speed holds the world still.
    g_RunRoom->speed = 0;
    Steps(3);
    EXPECT_EQ(BodyOf(kBoxA)->GetPosition().x, 32.0f);
    EXPECT_TRUE(CollisionLines().empty());
    // Back at speed 30, the velocity set during the pause finally moves the box sideways while it
    // stays on the floor within 0.1 px.
    g_RunRoom->speed = 30;
    Steps(1);
    EXPECT_GT(ById(kBoxA)->x, x);
    EXPECT_NEAR(ById(kBoxA)->y, y, 0.1f) << "still on the floor";
}

// Paths advance before the pause is looked at; bodies that are not dynamic are placed on them.
TEST_F(PhysicsWorldTest, PathsMoveStaticBodiesEvenWhilePausedButNotAtSpeedZero) {
    // Instance 100002 is of the static object 0 and 100003 of the dynamic object 1; both start on
    // the path's first point at x 100.
    Start({Body("wall", 0), Body("box", 1)}, {PhysicsRoom({Inst(0, kBoxA, 100, 100), Inst(1, kBoxB, 100, 300)}, 30, 0, 0)});
    const int path = Path_Add();
    // A straight path from (100, 100) to (300, 100); at path speed 10 each motion update moves 10
    // px along it.
    Path_AddPoint(Path_Find(path), 100, 100, 100);
    Path_AddPoint(Path_Find(path), 300, 100, 100);
    ById(kBoxA)->StartPath(path, 10, 1, 0, false, 0);
    ById(kBoxB)->StartPath(path, 10, 1, 0, true, 0);
    Call("physics_pause_enable", {N(1)});
    // One update while paused: both instances advance to 110, but only the static body is moved to
    // match, 110 x 0.1 = 11 m; the dynamic one keeps 100 x 0.1 = 10 m.
    Run_UpdateMotion(true);
    EXPECT_FLOAT_EQ(ById(kBoxA)->x, 110.0f);
    EXPECT_FLOAT_EQ(BodyOf(kBoxA)->GetPosition().x, 11.0f) << "the static body follows its instance";
    EXPECT_FLOAT_EQ(ById(kBoxB)->x, 110.0f);
    EXPECT_FLOAT_EQ(BodyOf(kBoxB)->GetPosition().x, 10.0f) << "a dynamic body is left to the simulation";
    g_RunRoom->speed = 0;
    Run_UpdateMotion(true);
    EXPECT_FLOAT_EQ(ById(kBoxA)->x, 110.0f) << "speed 0 does nothing, paths included";
    g_RunRoom->speed = 30;
    Call("physics_pause_enable", {N(0)});
    // Unpaused, the path carries A on to 120, while B's x is written back from its body, which
    // still sits at 10 m, 100 px.
    Run_UpdateMotion(true);
    EXPECT_FLOAT_EQ(ById(kBoxA)->x, 120.0f);
    EXPECT_FLOAT_EQ(ById(kBoxB)->x, 100.0f) << "written back from its body, which did not move";
}

TEST_F(PhysicsWorldTest, EachFixturePairGivesOneEventPairWithAManifoldPerSubStep) {
    // Here the floor lists the box as a partner, so both sides of the contact raise an event.
    Start({Body("floor", 0, {kBox}, 160, 8), Body("box", 1, {kFloor})},
          {PhysicsRoom({Inst(kFloor, kFloorId, 320, 400), Inst(kBox, kBoxA, 320, 384)})});
    World()->updateSpeed = 60;
    Steps(10);

    std::vector<int> points;
    // The hook runs once per collision event with the instance raising it, while the world's
    // current contact is set.
    hook_ = [&](int, CInstance* self) {
        points.push_back(World()->GetCollisionPointCount(self->physicsObject));
        // An instance outside the contact finds none of its points.
        EXPECT_EQ(World()->GetCollisionPointCount(nullptr), 0);
    };
    Clear();
    Steps(1);
    EXPECT_EQ(CollisionLines(), (std::vector<std::string>{"ev 4.1 100001", "ev 4.0 100002"}));
    // Two sub-steps, each a manifold of two points.
    EXPECT_EQ(points, (std::vector<int>{4, 4}));

    // A second fixture beside the first: two pairs with the floor, two event pairs.
    const double fixture = Call("physics_fixture_create", {});
    // A second 8 x 8 fixture, bound 16 px left of the box, so the box body has two fixtures
    // resting on the floor.
    Call("physics_fixture_set_box_shape", {N(fixture), N(8), N(8)});
    Call("physics_fixture_set_density", {N(fixture), N(1)});
    // Called with the box instance as self; 1 is the result this bind gives.
    EXPECT_EQ(Call("physics_fixture_bind_ext", {N(fixture), N(kBoxA), N(-16), N(0)}, ById(kBoxA)), 1);
    Steps(10);
    Clear();
    points.clear();
    Steps(1);
    // Two fixture pairs with the floor, each giving a line for both instances.
    EXPECT_EQ(CollisionLines().size(), 4u);
    // With no contact being handled, the point count is 0 even for an instance that touches the
    // floor.
    World()->currentContact = nullptr;
    EXPECT_EQ(World()->GetCollisionPointCount(ById(kBoxA)->physicsObject), 0) << "outside an event";
}

TEST_F(PhysicsWorldTest, ASensorGivesOneEventPairWhenTheTouchBegins) {
    // A zone 320 x 80 px centred at (320, 400), marked as a sensor, that lists the box as a
    // partner.
    zkdata::ObjectEntry zone = Body("zone", 0, {kBox}, 160, 40);
    zone.sensor = 1;
    Start({zone, Body("box", 1, {kFloor})}, {PhysicsRoom({Inst(kFloor, kFloorId, 320, 400), Inst(kBox, kBoxA, 320, 300)})});
    int pairs = 0;
    for (int k = 0; k < 60; ++k) {
        Clear();
        Steps(1);
        const size_t n = CollisionLines().size();
        // Each step gives either no event or one pair, one line per instance.
        ASSERT_TRUE(n == 0 || n == 2) << n;
        pairs += n == 2;
    }
    EXPECT_EQ(pairs, 1) << "the box fell into the zone once and stayed in it";
    EXPECT_GT(ById(kBoxA)->y, 400.0f) << "a sensor stops nothing";
}

TEST_F(PhysicsWorldTest, PointsAreNumberedAcrossManifoldsAndConvertedToPixels) {
    Start({Body("floor", 0, {}, 160, 8), Body("box", 1, {kFloor})},
          {PhysicsRoom({Inst(kFloor, kFloorId, 320, 400), Inst(kBox, kBoxA, 320, 384)})});
    World()->updateSpeed = 60;
    Steps(10);
    bool checked = false;
    hook_ = [&](int, CInstance* self) {
        const PhysicsContact* c = World()->currentContact;
        ASSERT_NE(c, nullptr);
        // Two manifolds, one from each of the two sub-steps that updateSpeed 60 gives.
        ASSERT_EQ(c->manifoldCount, 2);
        PhysicsVec p{}, n{};
        // Point 2 is the second manifold's first point.
        ASSERT_TRUE(World()->GetCollisionPoint(self->physicsObject, 2, &p));
        EXPECT_EQ(p.x, c->manifolds[1].points[0].x);
        ASSERT_TRUE(World()->GetCollisionNormal(self->physicsObject, 2, &n));
        EXPECT_EQ(n.y, c->manifolds[1].normal.y);
        // Points are numbered 0 and 1 in the first manifold and 2 and 3 in the second, so 4 is
        // past the end.
        EXPECT_FALSE(World()->GetCollisionPoint(self->physicsObject, 4, &p));
        // The points lie on the floor's top edge, 392 pixels down.
        EXPECT_NEAR(c->manifolds[0].points[0].y / 0.1f, 392.0f, 0.5f);
        checked = true;
    };
    Steps(1);
    EXPECT_TRUE(checked);
}

TEST_F(PhysicsWorldTest, GravityWakesSleepersOnlyWhenItIsNotZero) {
    Start({Body("floor", 0, {}, 160, 8), Body("box", 1, {kFloor})},
          {PhysicsRoom({Inst(kFloor, kFloorId, 320, 400), Inst(kBox, kBoxA, 320, 384)})});
    // 120 steps of rest let the library put the box to sleep.
    Steps(120);
    ASSERT_FALSE(BodyOf(kBoxA)->IsAwake()) << "a resting box falls asleep";
    // Zero gravity leaves a sleeper asleep; a nonzero 5 wakes it and is stored as given.
    Call("physics_world_gravity", {N(0), N(0)});
    EXPECT_FALSE(BodyOf(kBoxA)->IsAwake());
    Call("physics_world_gravity", {N(0), N(5)});
    EXPECT_TRUE(BodyOf(kBoxA)->IsAwake());
    EXPECT_EQ(World()->world->GetGravity().y, 5.0f);
}

TEST_F(PhysicsWorldTest, WorldBuiltInsReportWhatIsMissing) {
    Start({Body("box", 1)}, {PhysicsRoom({Inst(0, kBoxA, 100, 100)})});
    // A bad factor changes nothing.
    for (double bad : {0.0, -1.0, std::nan(""), static_cast<double>(INFINITY)}) {
        Call("physics_world_create", {N(bad)});
        EXPECT_EQ(World()->pixelsToMetres, 0.1f) << bad;
        EXPECT_NE(TakeError().find("The current room does not have a physics world representation"),
                  std::string::npos) << bad;
    }
    // A new factor leaves the bodies where they are.
    const b2Vec2 before = BodyOf(kBoxA)->GetPosition();
    // Body positions are in metres and stay put when the factor changes, so the same body now maps
    // to other pixels.
    Call("physics_world_create", {N(0.5)});
    EXPECT_EQ(World()->pixelsToMetres, 0.5f);
    EXPECT_EQ(BodyOf(kBoxA)->GetPosition(), before);
    Call("physics_world_update_speed", {N(45)});
    Call("physics_world_update_iterations", {N(3)});
    EXPECT_EQ(World()->updateSpeed, 45);
    EXPECT_EQ(World()->iterations, 3);

    delete g_RunRoom->physicsWorldObject;
    g_RunRoom->physicsWorldObject = nullptr;
    // Deleting the world also clears the instance's physics object pointer.
    EXPECT_EQ(ById(kBoxA)->physicsObject, nullptr) << "the world took its bodies' objects along";
    struct Case { const char* name; std::vector<double> args; const char* message; };
    const Case cases[] = {
        {"physics_world_gravity", {0, 1}, "The current room does not have a physics world representation"},
        {"physics_world_update_speed", {60}, "The current room does not have a physics world representation"},
        {"physics_world_update_iterations", {8}, "The current room does not have a physics world representation"},
        {"physics_pause_enable", {1}, "physics_pause_enable() The current room does not have a physics world representation"},
    };
    // Each call without a world reports it; only physics_pause_enable puts its own name before the
    // text.
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        Call(c.name, std::move(args));
        EXPECT_NE(TakeError().find(c.message), std::string::npos) << c.name;
    }
    // physics_world_create builds a new world when none exists, taking its update speed from the
    // room's speed, 30.
    Call("physics_world_create", {N(0.2)});
    ASSERT_NE(World(), nullptr);
    EXPECT_EQ(World()->pixelsToMetres, 0.2f);
    EXPECT_EQ(World()->updateSpeed, 30) << "the room's speed";
}

// An update speed of 1e9 against room speed 60 asks for over 16 million sub-steps a game step; the
// world caps them, writes one debug line about sub-steps across both steps, and still runs the
// capped ones.
TEST_F(PhysicsWorldTest, AHugeUpdateSpeedIsCappedAndSaidOnce) {
    Start({Body("box", 1)}, {PhysicsRoom({Inst(0, kBoxA, 100, 100)}, 60)});
    Call("physics_world_update_speed", {N(1e9)});
    Steps(2);
    int lines = 0;
    for (const std::string& p : debug_.pieces) lines += p.find("sub-steps") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_GT(BodyOf(kBoxA)->GetLinearVelocity().y, 0.0f) << "the capped sub-steps ran";
}

}  // namespace
