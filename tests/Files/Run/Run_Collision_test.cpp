// The collision system: the R-tree, the phase in both modes, and the options that choose them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Files/Run/CollisionTestSupport.h"
#include "Object/Object_EventLists.h"
#include "Room/Room_Class.h"
#include "Run/Run_CollisionQuery.h"
#include "Run/Run_Deferred.h"

namespace ZK_UNITY_ID {

using namespace collisiontest;

namespace {

// ---- R-tree ---------------------------------------------------------------------------------------

// Fake instance pointers: the tree never looks at what its data points to.
CInstance* Tag(int k) { return reinterpret_cast<CInstance*>(static_cast<uintptr_t>(k + 1) * 64); }

std::set<CInstance*> SearchAll(const RTree& tree, RTreeRect r) {
    std::set<CInstance*> found;
    tree.SearchWith(r, [&](CInstance* i) {
        found.insert(i);
        return true;
    });
    return found;
}

// Every internal branch's rectangle is its child's cover, levels fall by one, and non-root nodes hold
// 2 to 6 branches. Returns the number of leaf entries.
int CheckNode(const RTree::Node* node, bool root) {
    EXPECT_LE(node->count, RTree::kMaxBranches);
    if (!root) { EXPECT_GE(node->count, RTree::kMinBranches); }
    if (node->level == 0) return node->count;
    int leaves = 0;
    for (int i = 0; i < node->count; ++i) {
        const RTreeRect c = RTree::NodeCover(node->branch[i].child);
        const RTreeRect& b = node->branch[i].rect;
        EXPECT_TRUE(b.minX == c.minX && b.minY == c.minY && b.maxX == c.maxX && b.maxY == c.maxY);
        EXPECT_EQ(node->branch[i].child->level, node->level - 1);
        leaves += CheckNode(node->branch[i].child, false);
    }
    return leaves;
}

TEST(RTreeTest, TheSeventhInsertSplitsTheRootLeafIntoTwoLeavesUnderANewRoot) {
    RTree tree(1024);
    for (int k = 0; k < 6; ++k) tree.InsertRect({k * 10, 0, k * 10 + 5, 5}, Tag(k));
    EXPECT_EQ(tree.RootLevel(), 0);
    tree.InsertRect({60, 0, 65, 5}, Tag(6));
    ASSERT_EQ(tree.RootLevel(), 1);
    ASSERT_EQ(tree.Root()->count, 2);
    EXPECT_GE(tree.Root()->branch[0].child->count, 2);
    EXPECT_GE(tree.Root()->branch[1].child->count, 2);
    EXPECT_EQ(CheckNode(tree.Root(), true), 7);
    // The split keeps neighbours together: the two leaves do not overlap.
    const RTreeRect a = tree.Root()->branch[0].rect, b = tree.Root()->branch[1].rect;
    EXPECT_TRUE(a.maxX < b.minX || b.maxX < a.minX);
}

TEST(RTreeTest, ARemovalUnderAStaleBoxFallsBackToTheWholeTree) {
    RTree tree(1024);
    for (int k = 0; k < 20; ++k) tree.InsertRect({k * 10, 0, k * 10 + 5, 5}, Tag(k));
    EXPECT_FALSE(tree.RemoveRect({500, 500, 510, 510}, Tag(3)));
    EXPECT_FALSE(tree.Remove({500, 500, 510, 510}, Tag(3), false));
    EXPECT_TRUE(tree.Remove({500, 500, 510, 510}, Tag(3), true));
    EXPECT_EQ(SearchAll(tree, {0, 0, 1000, 1000}).count(Tag(3)), 0u);
    EXPECT_FALSE(tree.Remove({0, 0, 1000, 1000}, Tag(3), true));  // gone: nothing to remove
    EXPECT_EQ(CheckNode(tree.Root(), true), 19);
}

TEST(RTreeTest, SearchStopsWhenTheCallbackSaysSoAndCountsOverlapsVisited) {
    RTree tree(4);  // small blocks: the pool grows by several
    for (int k = 0; k < 30; ++k) tree.InsertRect({k, k, k, k}, Tag(k));
    const int32_t lo[2] = {0, 0}, hi[2] = {9, 9};
    int seen = 0;
    EXPECT_EQ(tree.Search(lo, hi, [](CInstance*, void* c) { return ++*static_cast<int*>(c) < 3; }, &seen), 3);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(tree.Search(lo, hi, [](CInstance*, void*) { return true; }, nullptr), 10);
    const int32_t edge[2] = {29, 29}, far[2] = {40, 40};
    EXPECT_EQ(tree.Search(edge, far, [](CInstance*, void*) { return true; }, nullptr), 1);  // inclusive edges
}

TEST(RTreeTest, RandomInsertsMovesAndRemovesAlwaysSearchLikeABruteScan) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pos(0, 500), size(0, 40), pick(0, 299);
    RTree tree(1024);
    std::vector<RTreeRect> boxes(300);
    std::vector<bool> in(300, false);
    auto random = [&] {
        const int x = pos(rng), y = pos(rng);
        return RTreeRect{x, y, x + size(rng), y + size(rng)};
    };
    for (int round = 0; round < 4000; ++round) {
        const int k = pick(rng);
        if (!in[k]) {
            boxes[k] = random();
            tree.InsertRect(boxes[k], Tag(k));
            in[k] = true;
        } else if (round % 3 == 0) {
            ASSERT_TRUE(tree.Remove(boxes[k], Tag(k), true));
            in[k] = false;
        } else {
            // A move; every fifth one removes by a stale box.
            const RTreeRect old = round % 5 == 0 ? RTreeRect{900, 900, 901, 901} : boxes[k];
            ASSERT_TRUE(tree.Remove(old, Tag(k), true));
            boxes[k] = random();
            tree.InsertRect(boxes[k], Tag(k));
        }
        if (round % 97 == 0) {
            const RTreeRect q = random();
            std::set<CInstance*> expect;
            for (int j = 0; j < 300; ++j)
                if (in[j] && boxes[j].maxX >= q.minX && q.maxX >= boxes[j].minX && boxes[j].maxY >= q.minY && q.maxY >= boxes[j].minY)
                    expect.insert(Tag(j));
            ASSERT_EQ(SearchAll(tree, q), expect);
            ASSERT_EQ(CheckNode(tree.Root(), true), static_cast<int>(std::count(in.begin(), in.end(), true)));
        }
    }
}

// ---- Options --------------------------------------------------------------------------------------

TEST(CollisionOptionsTest, OptionFlagsAndLayersSetTheSwitchesAndTheBoxRule) {
    struct Case {
        uint64_t flags;
        bool layers;
        bool tree, rounding, truncates;
    };
    const Case cases[] = {
        {0, false, false, false, false},
        {0x4000000, false, true, false, true},
        {0x4000000 | 0x8000000, false, true, true, false},
        {0x8000000, false, false, true, false},
        {0, true, true, true, false},
        {0xFFFFFFFF00000000ull, false, false, false, false},
    };
    for (const Case& c : cases) {
        Collision_SetOptions(c.flags, c.layers);
        EXPECT_EQ(g_CollisionTree, c.tree) << std::hex << c.flags;
        EXPECT_EQ(g_CollisionRounding, c.rounding) << std::hex << c.flags;
        EXPECT_EQ(Collision_TruncatesPositions(), c.truncates) << std::hex << c.flags;
    }
    Collision_SetOptions(0, false);
}

// ---- The phase ------------------------------------------------------------------------------------

// Object 0 ("a") handles collisions with object 1 ("b") by handler 0; "b" has no handler for "a";
// object 2 ("self") collides with itself by handler 2.
class CollisionStepTest : public CollisionTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        Collision_SetOptions(GetParam() ? 0x4000000 | 0x8000000 : 0, false);
        Objects({Obj("a", -100, {{4, 1, 0}}), Obj("b"), Obj("self", -100, {{4, 2, 2}})}, BoxSprite());
    }
    int Runs(int handler) {
        return static_cast<int>(std::count_if(g_runs.begin(), g_runs.end(), [&](const HandlerRun& r) { return r.handler == handler; }));
    }
};

TEST_P(CollisionStepTest, TheEventRunsForTheHandlerSideWithTheOtherInstance) {
    CInstance* a = At(0, 0, 0);
    CInstance* b = At(1, 8, 8);
    At(1, 100, 100);  // far away
    Collision_Step();
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0], (HandlerRun{0, a, b, 0, 4, 1}));
}

TEST_P(CollisionStepTest, ASolidPairThatStillOverlapsEndsAtItsPreviousPlaces) {
    CInstance* a = At(0, 0, 0);
    CInstance* b = At(1, 30, 0);
    b->solid = true;
    b->SetPosition(10, 0);  // moved into a this step; previous place 30
    a->SetHSpeed(0);
    Collision_Step();
    EXPECT_EQ(Runs(0), 1);
    EXPECT_EQ(b->x, 30.0f);
    EXPECT_EQ(a->x, 0.0f);
    // Moving on by its speed would overlap again: it is sent back again.
    b->SetPosition(10, 0);
    b->SetHSpeed(-20);
    g_runs.clear();
    Collision_Step();
    EXPECT_EQ(Runs(0), 1);
    EXPECT_EQ(b->x, 30.0f);
}

TEST_P(CollisionStepTest, AnInstanceMadeOrDestroyedByAnEventIsNotTestedThatPhase) {
    CInstance* a = At(0, 0, 0);
    CInstance* b1 = At(1, 4, 4);
    CInstance* b2 = At(1, 8, 8);
    CInstance* later = nullptr;
    g_hook = [&](int, CInstance*) {
        if (later != nullptr) return;
        later = At(1, 2, 2);  // what instance_create does (a new id, stamped now)
        // What instance_destroy does to the b not met yet.
        (g_runs.back().other == b1 ? b2 : b1)->marked = true;
    };
    Collision_Step();
    ASSERT_EQ(Runs(0), 1);
    EXPECT_EQ(g_runs[0].self, a);
    EXPECT_NE(g_runs[0].other, later);
}

// An instance made by the event of one pair record is not met by a later record of the same phase:
// object "a" handles "b" (handler 0) and "c" (handler 1), and meeting "b" makes a "c" on top of it.
TEST_P(CollisionStepTest, AnInstanceMadeByOnePairIsNotMetByALaterPairThatPhase) {
    Objects({Obj("a", -100, {{4, 1, 0}, {4, 2, 1}}), Obj("b"), Obj("c")}, BoxSprite());
    At(0, 0, 0);
    At(1, 4, 4);
    g_hook = [&](int handler, CInstance*) {
        if (handler == 0 && g_runs.size() == 1) At(2, 2, 2);
    };
    Collision_Step();
    EXPECT_EQ(Runs(0), 1);
    EXPECT_EQ(Runs(1), 0) << "the new instance waits for the next phase";
    Collision_Step();
    EXPECT_EQ(Runs(1), 1);
}

// The pair list handles a self-colliding pair once in each order (each handling runs the events
// both ways); the tree's pass number lets the pair through once.
TEST_P(CollisionStepTest, ASelfCollidingObjectHandlesEachPairTwiceInPairListMode) {
    CInstance* p = At(2, 0, 0);
    CInstance* q = At(2, 5, 5);
    Collision_Step();
    ASSERT_EQ(Runs(2), GetParam() ? 2 : 4);
    std::set<std::pair<CInstance*, CInstance*>> seen;
    for (const HandlerRun& r : g_runs) seen.insert({r.self, r.other});
    EXPECT_TRUE(seen.count({p, q}) && seen.count({q, p}));
}

INSTANTIATE_TEST_SUITE_P(BothModes, CollisionStepTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tree" : "PairList"; });

TEST_F(CollisionTest, InPairListModeEveryOverlapRepeatsAndEachNewInstanceIsSkippedOnlyByTheStamp) {
    Objects({Obj("a", -100, {{4, 1, 0}}), Obj("b")}, BoxSprite());
    At(0, 0, 0);
    At(1, 8, 8);
    for (int step = 0; step < 3; ++step) Collision_Step();
    EXPECT_EQ(g_runs.size(), 3u);
}

TEST_F(CollisionTest, InTreeModeAStaticPairRepeatsEveryStepOnceOneOfThemMoved) {
    Collision_SetOptions(0x4000000 | 0x8000000, false);
    Objects({Obj("a", -100, {{4, 1, 0}}), Obj("b")}, BoxSprite());
    CInstance* a = At(0, 0, 0);
    At(1, 40, 0);
    Collision_Step();  // first queries after joining: apart
    Collision_Step();  // nothing queued: nothing to do
    EXPECT_TRUE(g_runs.empty());
    a->SetPosition(30, 0);
    for (int step = 0; step < 4; ++step) Collision_Step();
    EXPECT_EQ(g_runs.size(), 4u);
}

TEST_F(CollisionTest, InTreeModeAnObjectWithoutTheTreeFlagIsNeverFound) {
    Collision_SetOptions(0x4000000 | 0x8000000, false);
    Objects({Obj("a", -100, {{4, 1, 0}}), Obj("b")}, BoxSprite());
    Object_Lookup(1)->flags &= ~OBJECT_IN_TREE;
    CInstance* a = At(0, 0, 0);
    CInstance* b = At(1, 4, 4);
    EXPECT_EQ(SearchAll(*g_CollisionTreeRoot, {-100, -100, 100, 100}), (std::set<CInstance*>{a}));
    EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, 100, 100, 1, false, false, nullptr), nullptr);  // searched in the tree
    EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, 100, 100, b->id, false, false, nullptr), b);   // an id walks
    EXPECT_EQ(Collision_Place(a, 0, 0, -3, nullptr), nullptr);
}

TEST_F(CollisionTest, RemovingAnInstanceTakesItOutOfTheTreeEvenAfterItsBoxChanged) {
    Collision_SetOptions(0x4000000 | 0x8000000, false);
    Objects({Obj("a"), Obj("b")}, BoxSprite());
    CInstance* a = At(0, 0, 0);
    a->marked = true;          // destroyed: the tree entry stays at its last box
    a->SetPosition(500, 500);
    a->ComputeBoundingBox(false);
    Collision_RemoveInstance(a);
    EXPECT_TRUE(SearchAll(*g_CollisionTreeRoot, {-1000, -1000, 1000, 1000}).empty());
    EXPECT_EQ(a->checkLink.owner, nullptr);
    EXPECT_EQ(a->updateLink.owner, nullptr);
}

TEST_F(CollisionTest, RebuildingTheTreeTakesTheRoomsLiveInstances) {
    Collision_SetOptions(0x4000000 | 0x8000000, false);
    Objects({Obj("a"), Obj("b")}, BoxSprite());
    CInstance* a = At(0, 0, 0);
    CInstance* b = At(1, 50, 50);
    CInstance* gone = At(1, 90, 90);
    gone->marked = true;
    Collision_ResetTree();
    EXPECT_TRUE(SearchAll(*g_CollisionTreeRoot, {-1000, -1000, 1000, 1000}).empty());
    Collision_RebuildTree();
    EXPECT_EQ(SearchAll(*g_CollisionTreeRoot, {-1000, -1000, 1000, 1000}), (std::set<CInstance*>{a, b}));
    // A mass destruction: the tree goes first, the removals skip it, the rebuild takes the rest.
    Collision_DropTree();
    b->marked = true;
    Collision_RemoveInstance(b);
    Collision_RebuildTree();
    EXPECT_EQ(SearchAll(*g_CollisionTreeRoot, {-1000, -1000, 1000, 1000}), (std::set<CInstance*>{a}));
}

// ---- The pair walk over many instances ------------------------------------------------------------

// Scenes whose records make more pairs than the walk tests one by one, run twice from the same start:
// once with every pair tested (the reference) and once as the step runs by default. The event logs
// (step, handler, self and other by order of making) and the places after each step must be the
// same. Object "a" reacts to "b" (handler 0) and "b" to "a" (handler 1); "c" reacts to "b"
// (handler 2) and to itself (handler 3).
class PairSweepTest : public CollisionTest {
public:
    void SetUp() override {
        CollisionTest::SetUp();
        Objects({Obj("a", -100, {{4, 1, 0}}), Obj("b", -100, {{4, 0, 1}}), Obj("c", -100, {{4, 1, 2}, {4, 2, 3}})}, BoxSprite());
    }
    void TearDown() override {
        g_CollisionSweepPairs = kCollisionSweepPairsDefault;
        CollisionTest::TearDown();
    }

    CInstance* Place(int object, float x, float y) {
        CInstance* i = At(object, x, y);
        made.push_back(i);
        return i;
    }
    int IndexOf(const CInstance* i) const {
        return static_cast<int>(std::find(made.begin(), made.end(), i) - made.begin());
    }
    // The made instance `from` places after the given one (B rows are made in order), or null.
    CInstance* MadeAfter(const CInstance* i, int from) const {
        const size_t k = static_cast<size_t>(IndexOf(i) + from);
        return k < made.size() ? made[k] : nullptr;
    }
    void SetActive(CInstance* i, bool active) {
        i->SetDeactivated(!active);
        ActivationList->Add(i);
    }
    // 24 a's over two rows of 32 b's (16 px apart, so an a meets one or two), and 40 c's in a row
    // of overlapping neighbours further down.
    void Build() {
        for (int k = 0; k < 32; ++k) bs.push_back(Place(1, 16.0f * k, 0));
        for (int k = 0; k < 32; ++k) bs.push_back(Place(1, 16.0f * k, 48));
        for (int k = 0; k < 24; ++k) as.push_back(Place(0, 37.0f * (k % 12) + 3, k < 12 ? 4.0f : 52.0f));
        for (int k = 0; k < 40; ++k) cs.push_back(Place(2, 12.0f * k, 100));
    }
    // What the step before the collision phase did: the a's and every third c moved.
    void Move(float aStep) {
        for (CInstance* a : as)
            if (a != nullptr && !a->marked) {
                a->xprevious = a->x;
                a->SetPosition(a->x + aStep, a->y);
            }
        for (size_t k = 0; k < cs.size(); k += 3) cs[k]->SetPosition(cs[k]->x + 2, cs[k]->y);
    }

    struct Scene {
        const char* name;
        float aStep;
        std::function<void(PairSweepTest&)> setup;                           // after Build
        std::function<void(PairSweepTest&, int handler, CInstance* self, CInstance* other)> hook;
        std::function<void(PairSweepTest&, int step)> between;               // before each step's phase
        const char* shown;   // a line the reference log holds: the scene does what it says
    };

    std::vector<std::string> Run(const Scene& scene, int64_t sweepPairs) {
        g_CollisionSweepPairs = sweepPairs;
        made.clear();
        as.clear();
        bs.clear();
        cs.clear();
        step = 0;
        std::vector<std::string> log;
        Build();
        if (scene.setup) scene.setup(*this);
        g_hook = [&](int handler, CInstance* self) {
            CInstance* other = g_runs.back().other;
            log.push_back("s" + std::to_string(step) + " h" + std::to_string(handler) + " " + std::to_string(IndexOf(self)) + "-" +
                          std::to_string(IndexOf(other)));
            if (scene.hook) scene.hook(*this, handler, self, other);
        };
        for (step = 0; step < 4; ++step) {
            Move(scene.aStep);
            if (scene.between) scene.between(*this, step);
            Collision_Step();
            for (size_t k = 0; k < made.size(); ++k)
                if (made[k] != nullptr)
                    log.push_back("s" + std::to_string(step) + " at " + std::to_string(k) + " " + std::to_string(made[k]->x) + "," +
                                  std::to_string(made[k]->y));
            Run_ProcessDeferredLists();
            for (CInstance*& i : made)
                if (i != nullptr && i->marked) {
                    std::replace(as.begin(), as.end(), i, static_cast<CInstance*>(nullptr));
                    std::replace(bs.begin(), bs.end(), i, static_cast<CInstance*>(nullptr));
                    i = nullptr;
                }
            Room_RemoveDestroyed(g_RunRoom);
        }
        g_hook = nullptr;
        g_runs.clear();
        Room_DeleteAllActive(g_RunRoom);
        Room_DeleteAllDeactivated(g_RunRoom);
        return log;
    }

    std::vector<CInstance*> made, as, bs, cs;
    int step = 0;
    int moves = 0;   // for hooks that act a set number of times a step
};

TEST_F(PairSweepTest, EventsThatMoveMakeOrHideInstancesMidWalkGiveThePlainWalksLog) {
    using T = PairSweepTest;
    const Scene scenes[] = {
        // The first row of b's stands right to left: list order is not the order of the boxes.
        {"no event changes anything", 3, [](T& t) { for (int k = 0; k < 32; ++k) t.bs[k]->SetPosition(16.0f * (31 - k), 0); },
         nullptr, nullptr, "s3 h1 31-64"},
        // Each a's event brings the last b of the second row onto that a, which meets it later in
        // the same walk.
        {"an event moves a later b into the a's box", 3, nullptr,
         [](T& t, int handler, CInstance* self, CInstance*) {
             if (handler != 0) return;
             t.bs.back()->SetPosition(self->x, self->y);
         },
         nullptr, "s0 h0 65-63"},
        // Each a's event sends the b after the one met (which it would meet next) away, and brings
        // the last b onto an a further on.
        {"an event moves the next b out of the a's box", 3, nullptr,
         [](T& t, int handler, CInstance*, CInstance* other) {
             if (handler != 0 || t.IndexOf(other) >= 63) return;
             t.MadeAfter(other, 1)->SetPosition(-500, -500);
             t.bs.back()->SetPosition(t.as[5]->x, t.as[5]->y);
         },
         nullptr, "s0 h0 69-63"},
        // The first a's event each step moves that a onto a b far along the list.
        {"an event moves the a onto a later b", 3, [](T& t) { t.moves = 0; },
         [](T& t, int handler, CInstance* self, CInstance*) {
             if (handler != 0 || t.moves++ % 2 != 0) return;
             self->SetPosition(t.bs[60]->x + 2, t.bs[60]->y + 2);
         },
         nullptr, "s0 h0 64-60"},
        // The first b met each step is destroyed and a new b is made over a c: the c's record,
        // though walked after the a's, meets it only from the next step (it was made during the
        // phase); the count of b's stays the same.
        {"an event destroys a b and makes one elsewhere", 3, [](T& t) { t.moves = -1; },
         [](T& t, int handler, CInstance*, CInstance* other) {
             if (handler != 0 || t.moves == t.step) return;
             t.moves = t.step;
             other->marked = true;
             t.Place(1, t.cs[4 * t.step + 1]->x, 100);
         },
         nullptr, "s1 h2 89-128"},
        // The b after the first one met is put to sleep; before the next step it is moved over a
        // c while asleep and woken there.
        {"an event deactivates a b that wakes elsewhere", 3, [](T& t) { t.moves = -1; },
         [](T& t, int handler, CInstance*, CInstance* other) {
             if (handler != 0 || t.moves == t.step) return;
             t.moves = t.step;
             CInstance* next = t.MadeAfter(other, 1);
             while (next->y == 100) next = t.MadeAfter(next, 1);   // one woken already
             t.SetActive(next, false);
         },
         [](T& t, int step) {
             for (CInstance* b : t.bs)
                 if (b != nullptr && b->deactivated) {
                     b->SetPosition(t.cs[5 * step]->x, 100);
                     t.SetActive(b, true);
                 }
         },
         "s2 h2 93-1"},
        // Solid b's: an a moving left meets a b, is sent back right by the back-off and meets the
        // next b there.
        {"solid back-off moves the a onto a later b", -5, [](T& t) { for (CInstance* b : t.bs) b->solid = true; }, nullptr,
         nullptr, "s0 h0 64-1"},
        {"a c's event brings the last c onto it", 3, nullptr,
         [](T& t, int handler, CInstance* self, CInstance*) {
             if (handler != 3) return;
             t.cs.back()->SetPosition(self->x, self->y);
         },
         nullptr, "s0 h3 88-127"},
        // A b far wider than the rest, and an event that widens a later one across the row.
        {"a wide b, and an event that widens a later b", 3, [](T& t) { t.bs[40]->SetImageXScale(30); },
         [](T& t, int handler, CInstance*, CInstance*) {
             if (handler == 0) t.bs[62]->SetImageXScale(-32);
         },
         nullptr, "s0 h0 76-62"},
    };
    for (const Scene& scene : scenes) {
        const std::vector<std::string> plain = Run(scene, std::numeric_limits<int64_t>::max());
        const std::vector<std::string> swept = Run(scene, kCollisionSweepPairsDefault);
        EXPECT_NE(std::find(plain.begin(), plain.end(), scene.shown), plain.end()) << scene.name;
        EXPECT_EQ(swept, plain) << scene.name;
    }
}

// An event that rebuilds the pair list mid-phase (a handler added): the phase finishes over the
// list it began with, and the new pair applies from the next step.
TEST_F(CollisionTest, APairListRebuiltByAnEventAppliesFromTheNextStep) {
    Objects({Obj("a", -100, {{4, 1, 0}}), Obj("b"), Obj("d")}, BoxSprite());
    At(0, 0, 0);
    At(1, 4, 4);
    At(2, 2, 2);
    bool rebuilt = false;
    g_hook = [&](int handler, CInstance*) {
        if (handler != 0 || rebuilt) return;
        rebuilt = true;
        Object_SetEvent(Object_Lookup(2), 4, 1, Handler<5>);  // d now collides with b
        Object_RebuildEventLists();
    };
    Collision_Step();
    ASSERT_EQ(g_runs.size(), 1u);
    g_runs.clear();
    Collision_Step();
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].handler, 0);
    EXPECT_EQ(g_runs[1].handler, 5);
}

}  // namespace

}  // namespace ZK_UNITY_ID
