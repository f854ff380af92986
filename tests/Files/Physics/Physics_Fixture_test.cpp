// Fixture definitions and binding: shapes in the world's units, the convexity rule, indices on one
// body, the collision categories objects get from their events, and shapes the physics library
// would refuse.
#include "PhysicsTestSupport.h"

using namespace phystest;

namespace {

// The id of the only instance in the rooms StartPlain builds; Bind both calls as it and targets it
// by default.
constexpr int kPlainId = 100001;

class PhysicsFixtureTest : public PhysicsTest {
protected:
    // A room with one instance of an object that has no physics of its own.
    void StartPlain(float f = 0.1f) {
        // f is the room's pixel-to-metre factor, the one shapes are scaled by when they are set.
        zkdata::RoomEntry room = PhysicsRoom({Inst(0, kPlainId, 100, 100)}, 30, 0, 10, f);
        Start({Object("plain", {})}, {room});
    }
    // Takes no arguments and returns the new definition's id, which the helpers below pass back
    // in.
    double NewFixture() { return Call("physics_fixture_create", {}); }
    CPhysicsFixture* Fixture(double id) { return Physics_FixtureFind(static_cast<int32_t>(id)); }
    // Returns what physics_fixture_bind gives: the fixture's index on the target's body, or -1
    // when nothing was bound.
    double Bind(double fixture, int target = kPlainId) {
        return Call("physics_fixture_bind", {N(fixture), N(target)}, ById(kPlainId));
    }
};

TEST_F(PhysicsFixtureTest, ShapesTakeTheFactorInForceAndDefaultsAreTheLibrarysOwn) {
    StartPlain();
    const double id = NewFixture();
    CPhysicsFixture* f = Fixture(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->friction, 0.2f);
    EXPECT_TRUE(f->awake);
    Call("physics_fixture_set_circle_shape", {N(id), N(16)});
    EXPECT_EQ(f->shape, FIXTURE_SHAPE_CIRCLE);
    // 16 px at 0.1 m a pixel is a radius of 1.6 m.
    EXPECT_EQ(f->radius, 16 * 0.1f);
    Call("physics_fixture_set_box_shape", {N(id), N(20), N(10)});
    // The box arguments are half extents in pixels: 20 px becomes 2 m and 10 px becomes 1 m.
    EXPECT_EQ(f->halfWidth, 2.0f);
    EXPECT_EQ(f->halfHeight, 1.0f);
    // Ids are not given twice, and a deleted one is gone.
    const double next = NewFixture();
    // Ids are handed out in order, one after another.
    EXPECT_EQ(next, id + 1);
    Call("physics_fixture_delete", {N(id)});
    EXPECT_EQ(Fixture(id), nullptr);
    // Any call on a deleted id reports an error instead of acting.
    Call("physics_fixture_set_density", {N(id), N(1)});
    EXPECT_NE(TakeError().find("The physics fixture does not exist"), std::string::npos);
    // The deleted id is not handed out again; counting carries on from the last id given.
    EXPECT_EQ(NewFixture(), next + 1);
}

TEST_F(PhysicsFixtureTest, PolygonPointsMustRunClockwiseOnTheScreen) {
    StartPlain();
    const double id = NewFixture();
    Call("physics_fixture_set_polygon_shape", {N(id)});
    // With y pointing down the screen, (0, 0), (10, 0), (10, 10) turn clockwise as seen.
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}}) Call("physics_fixture_add_point", {N(id), N(x), N(y)});
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Fixture(id)->points.size(), 3u);

    // Setting the shape again starts from no points; the other order is concave or anti-clockwise.
    Call("physics_fixture_set_polygon_shape", {N(id)});
    EXPECT_TRUE(Fixture(id)->points.empty());
    // FatalOf runs the block and returns the fatal report's text, so the refused point can be
    // checked without the test itself ending.
    const std::string error = FatalOf([&] {
        for (auto [x, y] : {std::pair{0, 0}, {0, 10}, {10, 10}}) Call("physics_fixture_add_point", {N(id), N(x), N(y)});
    });
    EXPECT_NE(error.find("ERROR: The polygon shape for fixture " + std::to_string(static_cast<int>(id)) +
                         " is concave or ordered anti-clockwise"),
              std::string::npos)
        << error;

    // Nine points, or a point on a circle, are refused without ending the game.
    const double square = NewFixture();
    Call("physics_fixture_set_polygon_shape", {N(square)});
    // The eight octagon points run clockwise on the screen, which is the most a polygon takes.
    const double octagon[8][2] = {{0, -10}, {7, -7}, {10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}};
    for (const auto& p : octagon) Call("physics_fixture_add_point", {N(square), N(p[0]), N(p[1])});
    EXPECT_EQ(TakeError(), "");
    // A ninth point is reported as an error, and the eight already held remain.
    Call("physics_fixture_add_point", {N(square), N(0), N(-10)});
    EXPECT_NE(TakeError().find("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points"),
              std::string::npos);
    // A circle takes no points at all, and the add is refused with the same report.
    Call("physics_fixture_set_circle_shape", {N(square), N(4)});
    Call("physics_fixture_add_point", {N(square), N(1), N(1)});
    EXPECT_NE(TakeError().find("no more than 8 points"), std::string::npos);

    // A chain takes any number.
    Call("physics_fixture_set_chain_shape", {N(square), N(0)});
    // A zigzag of 20 points would not be a convex polygon, but a chain has neither a point limit
    // nor a convexity rule.
    for (int k = 0; k < 20; ++k) Call("physics_fixture_add_point", {N(square), N(k * 10), N(k % 2)});
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Fixture(square)->points.size(), 20u);
}

TEST_F(PhysicsFixtureTest, BindingTwiceAddsASecondFixtureToTheSameBody) {
    StartPlain();
    const double id = NewFixture();
    Call("physics_fixture_set_box_shape", {N(id), N(8), N(8)});
    Call("physics_fixture_set_density", {N(id), N(1)});
    // The first bind makes the instance's physics object. Density 1 makes its body dynamic.
    EXPECT_EQ(Bind(id), 0);
    CPhysicsObject* object = ById(kPlainId)->physicsObject;
    ASSERT_NE(object, nullptr);
    const b2Body* body = object->body;
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    // Binding again returns index 1 and reuses the same object and body instead of making new
    // ones.
    EXPECT_EQ(Bind(id), 1);
    EXPECT_EQ(ById(kPlainId)->physicsObject, object);
    EXPECT_EQ(object->body, body);
    int fixtures = 0;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 2);
    // A removed index is not given again.
    EXPECT_EQ(Call("physics_remove_fixture", {N(kPlainId), N(0)}, ById(kPlainId)), 1);
    EXPECT_EQ(Call("physics_remove_fixture", {N(kPlainId), N(0)}, ById(kPlainId)), 0);
    // Index 0 is free but is not reused: the next index is 2.
    EXPECT_EQ(Bind(id), 2);
    // Bodies keep fixtures made from a deleted definition.
    Call("physics_fixture_delete", {N(id)});
    // The body keeps its own copy of the density, so it outlives the definition.
    EXPECT_EQ(object->GetDensity(2), 1.0f);
}

TEST_F(PhysicsFixtureTest, BindingWithoutAWorldOrATargetGivesMinusOne) {
    StartPlain();
    const double id = NewFixture();
    Call("physics_fixture_set_circle_shape", {N(id), N(4)});
    // No instance answers to 99999, so nothing is bound.
    EXPECT_EQ(Bind(id, 99999), -1) << "no instance of that object";
    // With the room's world deleted, binding must refuse and report the missing world.
    delete g_RunRoom->physicsWorldObject;
    g_RunRoom->physicsWorldObject = nullptr;
    EXPECT_EQ(Bind(id), -1);
    EXPECT_NE(TakeError().find("Cannot bind a fixture if no physics world exists for the current room"),
              std::string::npos);
    // Setting a shape also needs the world for its factor, so it reports the missing world.
    Call("physics_fixture_set_circle_shape", {N(id), N(4)});
    EXPECT_NE(TakeError().find("The current room does not have a physics world representation"), std::string::npos);
}

// Shapes the physics library would stop the process on are reported, and nothing is bound.
TEST_F(PhysicsFixtureTest, ShapesTheLibraryWouldRefuseAreReportedAndNotBound) {
    // One shape the physics library would refuse, set up directly on the definition and then
    // bound.
    struct Case {
        const char* name;
        int shape;  // 0 polygon, 1 chain, 2 loop, 3 box, 4 circle, 5 edge
        std::vector<double> values;  // points (x, y ...), or the shape's arguments
        bool fatal;  // the degenerate-polygon report, else one debug line
    };
    const Case cases[] = {
        {"collinear polygon", 0, {0, 0, 10, 0, 20, 0}, true},
        {"polygon of one place", 0, {5, 5, 5, 5, 5, 5}, true},
        {"two-point polygon", 0, {0, 0, 10, 0}, true},
        {"empty polygon", 0, {}, true},
        {"box without height", 3, {8, 0}, true},
        {"negative circle", 4, {-3}, false},
        {"circle beyond floats", 4, {1e38}, false},
        {"edge of one point", 5, {4, 4, 4, 4}, false},
        {"one-point chain", 1, {0, 0}, false},
        {"two-point loop", 2, {0, 0, 10, 0}, false},
        {"chain with points closer than the slop", 1, {0, 0, 0.01, 0, 10, 0}, false},
    };
    StartPlain();
    Call("physics_world_create", {N(100)});  // so that a large radius is no longer a float
    World()->pixelsToMetres = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double id = NewFixture();
        CPhysicsFixture* f = Fixture(id);
        switch (c.shape) {
            case 0: f->SetPolygonShape(); break;
            case 1: f->SetChainShape(false); break;
            case 2: f->SetChainShape(true); break;
            case 3: f->SetBoxShape(static_cast<float>(c.values[0]), static_cast<float>(c.values[1])); break;
            case 4:
                // For the huge radius the factor is briefly 100, so 1e38 px times 100 passes the
                // float range, and is then put back to 0.1.
                World()->pixelsToMetres = c.values[0] > 1e30 ? 100.0f : 0.1f;
                Call("physics_fixture_set_circle_shape", {N(id), N(c.values[0])});
                World()->pixelsToMetres = 0.1f;
                break;
            case 5: f->SetEdgeShape(4, 4, 4, 4); break;
        }
        // Points for polygons, chains and loops go straight into the definition, in metres, so
        // add_point's own checks cannot refuse them before the bind does.
        if (c.shape <= 2)
            for (size_t k = 0; k + 1 < c.values.size(); k += 2)
                f->points.emplace_back(static_cast<float>(c.values[k]) * 0.1f, static_cast<float>(c.values[k + 1]) * 0.1f);
        // Debug output left from earlier steps is dropped, so the check below sees only this
        // bind's line.
        TakeDebug();
        double index = 0;
        const std::string error = FatalOf([&] { index = Bind(id); });
        EXPECT_EQ(index, -1);
        if (c.fatal) {
            EXPECT_NE(error.find("Too few vertices in polygon shape fixture for plain"), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
            EXPECT_NE(TakeDebug().find("Physics: "), std::string::npos);
        }
        // A refused bind must not leave a half-made physics object on the instance.
        EXPECT_EQ(ById(kPlainId)->physicsObject, nullptr);
    }
    // A chain bound twice is built again each time.
    const double chain = NewFixture();
    Call("physics_fixture_set_chain_shape", {N(chain), N(1)});
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}}) Call("physics_fixture_add_point", {N(chain), N(x), N(y)});
    // A chain is built afresh from its points on each bind, so binding it twice gives indices 0
    // and 1.
    EXPECT_EQ(Bind(chain), 0);
    EXPECT_EQ(Bind(chain), 1);
    // A fixture without any shape cannot be bound at all.
    const std::string error = FatalOf([&] { EXPECT_EQ(Bind(NewFixture()), -1); });
    EXPECT_NE(error.find("No fixture shape data present for plain"), std::string::npos) << error;
    // The world must still step after all the refused binds.
    Steps(2);
}

// Objects without collision events for each other pass through each other.
TEST_F(PhysicsFixtureTest, ObjectsWithoutEventsForEachOtherDoNotMeet) {
    // As this test uses the third argument, it lists the objects each has collision events with:
    // the box has one with the floor (object 0), and the ghost has none.
    Start({Body("floor", 0, {}, 160, 8), Body("ghost", 1), Body("box", 1, {0})},
          {PhysicsRoom({Inst(0, 100001, 320, 400), Inst(1, 100002, 300, 370), Inst(2, 100003, 340, 370)})});
    Steps(60);
    EXPECT_GT(ById(100002)->y, 420.0f) << "the ghost fell through the floor";
    EXPECT_LT(ById(100003)->y, 400.0f) << "the box stands on it";
    // Having no events of its own, the ghost gets no category slot.
    EXPECT_EQ(ById(100002)->physicsObject->categorySlot, -1);
}

// parent (event with the floor), child (nothing of its own), child2 (an event of its own).
TEST_F(PhysicsFixtureTest, ChildrenThatOnlyInheritShareTheirParentsCategory) {
    // The trailing 1 makes object 1 (parent) the parent of child and child2; child2's own event is
    // with object 4 (other).
    Start({Body("floor", 0, {}, 160, 8), Body("parent", 1, {0}), Body("child", 1, {}, 8, 8, 1),
           Body("child2", 1, {4}, 8, 8, 1), Body("other", 1)},
          {PhysicsRoom({Inst(0, 100001, 320, 400), Inst(1, 100002, 100, 300), Inst(2, 100003, 200, 300),
                        Inst(3, 100004, 300, 300), Inst(4, 100005, 400, 300)})});
    auto slot = [](int id) { return ById(id)->physicsObject->categorySlot; };
    EXPECT_EQ(slot(100003), slot(100002));
    EXPECT_NE(slot(100004), slot(100002));
    EXPECT_NE(slot(100004), -1);
    const CPhysicsWorld::CategorySlot* c = World()->categories;
    // The parent's category meets only the floor's bits, and child, sharing that slot, meets the
    // same.
    EXPECT_EQ(c[slot(100002)].mask, c[slot(100001)].bits) << "the parent's category meets only the floor";
    EXPECT_EQ(c[slot(100001)].mask, c[slot(100002)].bits | c[slot(100004)].bits);
    // child2 meets the floor as well as other, so it keeps its parent's event on top of its own.
    EXPECT_EQ(c[slot(100004)].mask, c[slot(100001)].bits | c[slot(100005)].bits);
    Steps(60);
    EXPECT_LT(ById(100003)->y, 400.0f) << "the child stands on the floor";
}

// The floor meets every box, so it owns a category too. With box1 to box31 that makes 32 owners,
// and box32, the 33rd, gets none.
TEST_F(PhysicsFixtureTest, TheThirtyThirdOwnerGetsNoCategoryAndMeetsNothing) {
    std::vector<zkdata::ObjectEntry> objects{Body("floor", 0, {}, 400, 8)};
    std::vector<zkdata::RoomInstanceRecord> instances{Inst(0, 100001, 320, 400)};
    for (int k = 1; k <= 32; ++k) {
        objects.push_back(Body("box" + std::to_string(k), 1, {0}));
        instances.push_back(Inst(k, 100001 + k, 20 * k, 370));
    }
    Start(objects, {PhysicsRoom(instances)});
    const std::string error = TakeError();
    EXPECT_NE(error.find("Unable to assign a collision category for object box32.\nConsider using parenting to "
                         "reduce collision overheads where possible."),
              std::string::npos)
        << error;
    // Instance 100033 is box32: it has no slot. Instance 100032, box31, still has one.
    EXPECT_EQ(ById(100033)->physicsObject->categorySlot, -1);
    EXPECT_NE(ById(100032)->physicsObject->categorySlot, -1);
    Steps(60);
    // With no category box32 meets nothing and falls through the floor, while box31 stands on it.
    EXPECT_GT(ById(100033)->y, 420.0f);
    EXPECT_LT(ById(100032)->y, 400.0f);
}

}  // namespace
