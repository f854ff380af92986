// Object definitions read from OBJT entries, event lookup with inheritance and the collision rule,
// the per-event object lists and pair list, rebuilds during a walk, and the instance iterator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "Files/Object/EventTestSupport.h"
#include "Object/Event_Class.h"
#include "Object/Object_Iterator.h"
#include "Run/Run_Collision.h"

namespace ZK_UNITY_ID {

using namespace eventtest;

namespace {
// The code index a found handler runs, or -1.
int HandlerOf(CEvent* e) { return e && e->GetCode() ? e->GetCode()->m_index : -1; }
}  // namespace

// A 0, B 1 (A), C 2 (B), X 3, Y 4 (X).
TEST_F(EventTest, LookupWalksTheChainAndTheOtherObjectsAncestors) {
    ASSERT_TRUE(LoadObjects({Obj("A", -100, {{3, 0, 0}}), Obj("B", 0), Obj("C", 1, {{4, 3, 1}}), Obj("X"), Obj("Y", 3)}));
    CInstance* self = Make(100001, 2);
    CInstance* other = Make(100002, 4);
    for (bool aHasY : {false, true}) {
        SCOPED_TRACE(aHasY);
        if (aHasY) {  // A gains a handler for Y
            auto* e = new CEvent();
            e->SetCode(new CCode(2, 0));
            Object_Lookup(0)->events[4].resize(5, nullptr);
            Object_Lookup(0)->events[4][4] = e;
        }
        CObject* c = Object_Lookup(2);
        g_runs.clear();
        event_object = 77;
        PerformEvent(self, other, 2, 3, 0);
        PerformEvent(self, other, 2, 4, 4);
        const int collisionHandler = aHasY ? 2 : 1;
        const int collisionOwner = aHasY ? 0 : 2;
        EXPECT_EQ(g_runs, (std::vector<HandlerRun>{{0, self, other, 0, 3, 0}, {collisionHandler, self, other, collisionOwner, 4, 4}}));
        EXPECT_EQ(event_object, 77);  // restored after each run
        EXPECT_EQ(HandlerOf(Object_FindEvent(c, 4, 4)), collisionHandler);
        EXPECT_EQ(Object_HasEvent(c, 4, 4), aHasY);  // no collision fallback
        EXPECT_TRUE(Object_HasEvent(c, 3, 0));
        EXPECT_FALSE(Object_HasEvent(Object_Lookup(3), 3, 0));
    }
    CObject* c = Object_Lookup(2);
    EXPECT_TRUE(Object_InheritsFrom(c, 0));
    EXPECT_TRUE(Object_InheritsFrom(c, 1));
    EXPECT_FALSE(Object_InheritsFrom(c, 2));
    for (int i : {-100, -1, 0, 1, 2, 3}) EXPECT_FALSE(Object_InheritsFrom(Object_Lookup(0), i)) << i;

    // Bad arguments are a fatal report and find nothing.
    EXPECT_EQ(Object_FindEvent(c, 15, 0), nullptr);
    EXPECT_NE(std::strstr(Error_LastText(), "\n\n\nInvalid event argument\n"), nullptr);
    g_ErrorAborting = false;
    EXPECT_EQ(Object_GetEvent(c, 3, -1), nullptr);
}

TEST_F(EventTest, EntriesOfEveryFormatVersionGiveFieldsPointsAndEventArrays) {
    struct Case {
        uint8_t version;
        bool physics;
        float friction;
        bool awake, kinematic;
    } cases[] = {{5, false, 0.0f, false, false}, {8, true, 0.2f, true, false}, {9, true, 0.7f, false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.version));
        ObjectEntry o = Obj("obj", 3, {{2, 7, 4}, {3, 0, -1}, {0, 0, 1}});
        o.sprite = 0x80000005u;
        o.visible = 0;
        o.solid = 1;
        o.persistent = 1;
        o.depth = -20;
        o.mask = 6;
        o.usesPhysics = 1;
        o.shape = 2;
        o.density = 1.5f;
        o.friction = 0.7f;
        o.awake = 0;
        o.kinematic = 1;
        o.points = {{1, 2}, {3, 4}, {5, 6}};
        ObjectEntry whole = Obj("whole");
        whole.sprite = 0xFFFFFFFFu;
        ASSERT_TRUE(LoadObjects({o, whole, Obj("p"), Obj("q")}, k.version));
        CObject* d = Object_Lookup(0);
        EXPECT_STREQ(d->name, "obj");
        EXPECT_EQ(d->spriteIndex, 5);
        EXPECT_EQ(Object_Lookup(1)->spriteIndex, -1);
        EXPECT_EQ(d->flags, uint32_t{OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_IN_TREE});
        EXPECT_EQ(d->depth, -20);
        EXPECT_EQ(d->parentIndex, 3);
        EXPECT_EQ(d->maskIndex, 6);
        EXPECT_EQ(d->usesPhysics, k.physics);
        EXPECT_EQ(d->physicsPointCount, k.physics ? 3 : 0);
        if (k.physics) {
            EXPECT_EQ(d->physicsShape, 2);
            EXPECT_FLOAT_EQ(d->physicsDensity, 1.5f);
            EXPECT_FLOAT_EQ(d->physicsFriction, k.friction);
            EXPECT_EQ(d->physicsAwake, k.awake);
            EXPECT_EQ(d->physicsKinematic, k.kinematic);
            EXPECT_FLOAT_EQ(d->physicsPoints[2].x, 5.0f);
            EXPECT_FLOAT_EQ(d->physicsPoints[2].y, 6.0f);
        }
        // An alarm with only number 7: 8 places, 0-6 empty.
        ASSERT_EQ(d->events[2].size(), 8u);
        for (int n = 0; n < 7; ++n) EXPECT_EQ(d->events[2][n], nullptr);
        EXPECT_EQ(HandlerOf(Object_GetEvent(d, 2, 7)), 4);
        // An entry without actions is kept but is no handler.
        ASSERT_EQ(d->events[3].size(), 1u);
        EXPECT_NE(d->events[3][0], nullptr);
        EXPECT_EQ(Object_GetEvent(d, 3, 0), nullptr);
        EXPECT_EQ(Object_GetEvent(d, 2, 8), nullptr);
        EXPECT_EQ(d->parent, Object_Lookup(3));
    }
}

// A collision's number is the other object's index: a game with more than 256 objects has
// collisions with the later ones, which load and are found through the other's ancestors.
TEST_F(EventTest, CollisionsWithObjectsPast255LoadAndAreFound) {
    std::vector<ObjectEntry> objects;
    for (int i = 0; i < 300; ++i) objects.push_back(Obj("o" + std::to_string(i)));
    objects[0] = Obj("hitter", -100, {{4, 299, 1}});
    objects[5] = Obj("child", 299);
    ASSERT_TRUE(LoadObjects(objects));
    EXPECT_EQ(HandlerOf(Object_GetEvent(Object_Lookup(0), 4, 299)), 1);
    int owner = -1;
    EXPECT_EQ(HandlerOf(Event_FindInherited(0, 4, 5, &owner)), 1) << "through the other object's parent";
    EXPECT_EQ(owner, 0);
    // A compiled module sets such a handler too.
    Object_SetEvent(Object_Lookup(1), 4, 280, [](CInstance*, CInstance*) {});
    EXPECT_NE(Object_GetEvent(Object_Lookup(1), 4, 280), nullptr);
}

TEST_F(EventTest, DamagedEntriesAreRefusedWithTheirReason) {
    auto damage = [&](const char* what, std::function<void(ObjectEntry&)> make,
                      std::function<void(std::vector<uint8_t>&, size_t record)> patch, const char* why) {
        SCOPED_TRACE(what);
        ObjectEntry o = Obj("victim", -100, {{0, 0, 1}});
        if (make) make(o);
        LoadObjects({o, Obj("other")});
        const size_t payload = zkdata::FindChunk(block_, "OBJT").value() + 8;
        const size_t record = zkdata::ReadU32(block_, payload + 4);
        if (patch) patch(block_, record);
        EXPECT_FALSE(LoadChunk("OBJT", 16, Object_Load));
        CObject* object = Object_Construct(0);
        const char* reason = nullptr;
        DataView v{block_.data(), block_.size()};
        EXPECT_FALSE(Object_ReadEntry(object, v, record, 2, &reason));
        EXPECT_STREQ(reason, why);
        Object_Destruct(object);
    };
    // Word 20 (format 16, no points) is the event type count, 21 the first list offset.
    damage("points", [](ObjectEntry& o) { o.pointCount = 0x7FFFFFFFu; }, nullptr, "point count does not fit");
    damage("types", [](ObjectEntry& o) { o.typeCount = 16; }, nullptr, "more than 15 event types");
    damage("list", nullptr, [](auto& b, size_t r) { zkdata::WriteU32(b, r + 84, 0xFFFFFFF0u); },
           "event list lies outside the data");
    damage("list count", nullptr,
           [](auto& b, size_t r) { zkdata::WriteU32(b, zkdata::ReadU32(b, r + 84), 0x40000000u); },
           "event list lies outside the data");
    damage("number", [](ObjectEntry& o) { o.events[0][0].number = 256; }, nullptr, "event number out of range");
    damage("collision", [](ObjectEntry& o) { o.events = {{}, {}, {}, {}, {{2, 1}}}; }, nullptr,
           "collision with an object index the chunk does not have");
    damage("action", nullptr,
           [](auto& b, size_t r) {
               const size_t entry = zkdata::ReadU32(b, zkdata::ReadU32(b, r + 84) + 4);
               zkdata::WriteU32(b, entry + 8, 0xFFFFFF00u);
           },
           "event actions lie outside the data");
    damage("action count", nullptr,
           [](auto& b, size_t r) {
               const size_t entry = zkdata::ReadU32(b, zkdata::ReadU32(b, r + 84) + 4);
               zkdata::WriteU32(b, entry + 4, 0x20000000u);
           },
           "event actions lie outside the data");
    // An entry that starts too near the end.
    CObject* object = Object_Construct(0);
    const char* reason = nullptr;
    DataView v{block_.data(), block_.size()};
    EXPECT_FALSE(Object_ReadEntry(object, v, block_.size() - 8, 2, &reason));
    EXPECT_STREQ(reason, "entry lies outside the data");
    Object_Destruct(object);
}

namespace {
std::vector<int> Listed(int type, int number) {
    ObjectEventWalk walk(type, number);
    return std::vector<int>(walk.begin(), walk.end());
}

std::vector<std::tuple<int, int>> Pairs() {
    std::vector<std::tuple<int, int>> out;
    CollisionPairWalk walk;
    for (const CollisionPair& p : walk) out.emplace_back(p.first, p.second);
    return out;
}
}  // namespace

TEST_F(EventTest, EventListsHoldReactingObjectsInAscendingOrder) {
    // 0 base (step, other 128, draw 77 and 78, trigger, clean-up, keyboard 200), 1 child of 0,
    // 2 with its own step, 3 empty, 4 grandchild with a create.
    ASSERT_TRUE(LoadObjects({Obj("base", -100, {{3, 0, 0}, {7, 128, 1}, {8, 77, 2}, {8, 78, 2}, {11, 0, 3}, {12, 0, 3}, {5, 200, 4}}),
                             Obj("child", 0, {{3, 0, 5}}), Obj("own", -100, {{3, 0, 0}, {0, 0, 1}}), Obj("empty"),
                             Obj("grandchild", 1, {{0, 0, 2}, {2, 12, 3}, {2, 13, 3}})}));
    Object_RebuildEventLists();
    EXPECT_EQ(Listed(3, 0), (std::vector<int>{0, 1, 2, 4}));  // inherited, listed once each
    EXPECT_EQ(Listed(0, 0), (std::vector<int>{2, 4}));
    EXPECT_EQ(Listed(7, 128), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(Listed(8, 77), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(Listed(8, 78), (std::vector<int>{}));  // past the last draw number
    EXPECT_EQ(Listed(5, 200), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(Listed(2, 12), (std::vector<int>{4}));
    EXPECT_EQ(Listed(2, 13), (std::vector<int>{}));
    EXPECT_EQ(Listed(11, 0), (std::vector<int>{}));
    EXPECT_EQ(Listed(12, 0), (std::vector<int>{}));

    // Every list agrees with a brute-force search by Object_FindEvent over its range.
    for (int type = 0; type < OBJECT_EVENT_TYPES; ++type) {
        const int max = Object_EventListMaxNumber(type);
        for (int n = 0; n <= max; ++n) {
            std::vector<int> expected;
            for (int i = 0; i < Object_GetCount(); ++i)
                if (Object_FindEvent(Object_Lookup(i), type, n)) expected.push_back(i);
            EXPECT_EQ(Listed(type, n), expected) << type << "," << n;
        }
    }
}

TEST_F(EventTest, PairListKeepsTheOrientationOfTheFirstFindAndFlagsBothObjects) {
    std::vector<ObjectEntry> objects;
    for (int i = 0; i < 8; ++i) objects.push_back(Obj("o" + std::to_string(i)));
    objects[2] = Obj("o2", -100, {{4, 5, 0}});
    objects[5] = Obj("o5", -100, {{4, 2, 1}});
    objects[6] = Obj("o6", -100, {{4, 2, 1}});
    objects[7] = Obj("o7", 5);  // inherits 5's handler for 2; 6 has one for 2 only
    ASSERT_TRUE(LoadObjects(objects));
    const bool tree = g_CollisionTree;
    g_General.featureMask = 0;
    g_CollisionTree = false;
    Object_RebuildEventLists();
    // 2 meets 7 through 7's parent 5 and finds it first.
    EXPECT_EQ(Pairs(), (std::vector<std::tuple<int, int>>{{2, 5}, {2, 7}, {6, 2}}));
    for (int i : {2, 5, 6, 7}) EXPECT_TRUE(Object_Lookup(i)->flags & OBJECT_COLLISION_EVENTS) << i;
    EXPECT_FALSE(Object_Lookup(3)->flags & OBJECT_COLLISION_EVENTS);

    // Only 5 has a handler: {5, 2}.
    objects[2] = Obj("o2");
    ASSERT_TRUE(LoadObjects(objects));
    Object_RebuildEventLists();
    EXPECT_EQ(Pairs(), (std::vector<std::tuple<int, int>>{{5, 2}, {6, 2}, {7, 2}}));

    // Tree on, no physics, bit 57 clear: flags only.
    ASSERT_TRUE(LoadObjects(objects));
    g_CollisionTree = true;
    Object_RebuildEventLists();
    EXPECT_TRUE(Pairs().empty());
    for (int i : {2, 5, 6, 7}) EXPECT_TRUE(Object_Lookup(i)->flags & OBJECT_COLLISION_EVENTS) << i;
    g_General.featureMask = uint64_t{1} << 57;
    Object_RebuildEventLists();
    EXPECT_EQ(Pairs().size(), 3u);
    g_CollisionTree = tree;
    g_General.featureMask = ~0ull;
}

// A handler re-parents an object and rebuilds while a dispatcher walks the step list.
TEST_F(EventTest, ARebuildDuringAWalkLeavesTheWalkItsListAndTheNextWalkTheNewOne) {
    std::vector<ObjectEntry> objects = {Obj("stepper", -100, {{3, 0, 0}})};
    for (int i = 1; i < 40; ++i) objects.push_back(Obj("o" + std::to_string(i)));
    ASSERT_TRUE(LoadObjects(objects));
    Object_RebuildEventLists();
    int rebuilds = 0;
    g_hook = [&](int, CInstance*) {
        // Every object becomes a child of the stepper: the list grows (and moves) many times.
        for (int i = 1; i < 40; ++i) Object_Lookup(i)->parentIndex = 0;
        Object_RebuildEventLists();
        ++rebuilds;
    };
    std::vector<int> walked;
    {
        ObjectEventWalk walk(3, 0);
        for (int object : walk) {
            walked.push_back(object);
            PerformEvent(nullptr, nullptr, object, 3, 0);
            EXPECT_TRUE(Object_FindEvent(Object_Lookup(5), 3, 0));  // lookups see the new parent at once
        }
        Object_FreeEventLists();  // shut-down during a walk: the walk still holds its storage
        Object_RebuildEventLists();
    }
    EXPECT_EQ(walked, (std::vector<int>{0}));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(Listed(3, 0).size(), 40u);
}

TEST_F(EventTest, IteratorTargets) {
    ASSERT_TRUE(LoadObjects({Obj("base"), Obj("child", 0), Obj("lonely"), Obj("unused")}));
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 1);
    CInstance* c = Make(100003, 0);
    CInstance* d = Make(100004, 2);
    Deactivate(c);
    CInstance* waiting = MakeWaiting(100005, 2);
    CInstance* other = MakeWaiting(100006, 3);
    ObjectChangeList->Add(d);
    ObjectChangeList->Add(b);  // not an exact match for 2
    a->marked = true;          // destroyed instances are yielded: callers filter
    auto walk = [](int target, CInstance* self, CInstance* other) {
        std::vector<CInstance*> out;
        InstanceIterator it;
        InstanceIterator_Begin(&it, target, self, other);
        for (CInstance* p; (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it)) out.push_back(p);
        return out;
    };
    using V = std::vector<CInstance*>;
    EXPECT_EQ(walk(-1, d, b), V{d});
    EXPECT_EQ(walk(-2, d, b), V{b});
    EXPECT_EQ(walk(-2, d, nullptr), V{});
    EXPECT_EQ(walk(-3, d, b), (V{a, b, d}));
    EXPECT_EQ(walk(100003, nullptr, nullptr), V{c});  // deactivated, still found
    EXPECT_EQ(walk(100099, nullptr, nullptr), V{});
    EXPECT_EQ(walk(0, nullptr, nullptr), (V{a, b, c}));
    EXPECT_EQ(walk(2, nullptr, nullptr), (V{d, d, waiting}));  // its list, then the two step lists
    EXPECT_EQ(walk(3, nullptr, nullptr), (V{other}));           // empty list: straight to the step lists
    for (int target : {-4, -7, 4, 99999}) EXPECT_EQ(walk(target, d, b), V{}) << target;
}

}  // namespace ZK_UNITY_ID
