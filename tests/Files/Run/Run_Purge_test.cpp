// The purge of destroyed instances: every instance marked destroyed that reaches the room's active
// list is deleted by the next purge, also one marked while it still sat in the deactivated list,
// whichever way it was woken and whether the room was stored and came back in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Function/BuiltinTestSupport.h"
#include "Files/Room/RoomTestSupport.h"
#include "Function/Function_Game.h"
#include "Object/Object_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Function/Function_Families.h"
#include "Object/Instance_Pool.h"
#include "Platform/AddressSanitizer.h"
#include "Room/Room_Layers.h"
#include "Run/Run_Collision.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_GameSave.h"
#include "Sprite/Sprite_Registry.h"
#include "Files/Sprite/MaskedSprite.h"

namespace ZK_UNITY_ID {

using namespace roomtest;
using builtintest::Builtin;
using builtintest::N;

namespace {

constexpr int kWaker = 100001;
constexpr int kSleeper = 100002;

// How a script wakes the sleeper before destroying it.
enum class Wake { ByObject, ById, All, ByRegion, ByIdThenChange };

// When the script runs: a script of the step (the purge before the deferred lists), or a handler
// of the persistent room's Room Start once it came back, or of its Room End as it is left.
enum class When { Script, RoomStartOnReturn, RoomEnd };

struct Case {
    When when;
    Wake wake;
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    static const char* const kWhen[] = {"Script", "RoomStartOnReturn", "RoomEnd"};
    static const char* const kWake[] = {"ByObject", "ById", "All", "ByRegion", "ByIdThenChange"};
    return std::string(kWhen[static_cast<int>(info.param.when)]) + "_" + kWake[static_cast<int>(info.param.wake)];
}

bool Lists(const CRoom* room, int id) {
    for (const InstanceList* list : {&room->activeInstances, &room->deactivatedInstances})
        for (int each : Ids(*list))
            if (each == id) return true;
    return false;
}

// Whether an object's own list (marked instances too) holds the id.
bool InObjectList(int object, int id) {
    const CObject* o = Object_Lookup(object);
    for (auto* n = o ? o->instancesAll.first : nullptr; n; n = n->next)
        if (n->item->id == id) return true;
    return false;
}

int IdRecords(int id) {
    int n = 0;
    for (int32_t b = 0; b <= g_InstanceIdTable->mask; ++b)
        for (auto* node = g_InstanceIdTable->buckets[b].first; node; node = node->next) n += node->key == id;
    return n;
}

// Room a (persistent, index 0) holds the waker and the sleeper of object "o" at (64, 64); room b
// (index 1) is empty. Object "p" is what the sleeper may be changed into. Both step.
class PurgeTest : public RoomTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Function_Game_Init();
        zkdata::RoomEntry a{.name = "a", .persistent = 1}, b{.name = "b"};
        a.instances = {Inst(0, kWaker, 8, 8), Inst(0, kSleeper, 64, 64)};
        LoadGame({Object("o", {{0, 0}, {1, 0}, {3, 0}, {7, 4}, {7, 5}}), Object("p", {{0, 0}, {3, 0}})}, {a, b},
                 {0, 1});
        Run_GameStart();
        Builtin("instance_deactivate_object", {N(kSleeper)});
        Run_ProcessDeferredLists();
        sleeper_ = Instance_FindById(kSleeper);
        ASSERT_NE(sleeper_, nullptr);
        ASSERT_EQ(Ids(g_RunRoom->deactivatedInstances), std::vector<int>{kSleeper});
        Clear();
    }

    // What the script does: wakes the sleeper its way, then destroys it.
    void WakeAndDestroy() {
        switch (GetParam().wake) {
            case Wake::ByObject: Builtin("instance_activate_object", {N(0)}); break;
            case Wake::ById: Builtin("instance_activate_object", {N(kSleeper)}); break;
            case Wake::All: Builtin("instance_activate_all", {}); break;
            case Wake::ByRegion:
                Builtin("instance_activate_region", {N(60), N(60), N(10), N(10), RValue_MakeBool(true)});
                break;
            case Wake::ByIdThenChange:
                Builtin("instance_activate_object", {N(kSleeper)});
                Builtin("instance_change", {N(1), RValue_MakeBool(true)}, sleeper_);
                break;
        }
        ASSERT_FALSE(sleeper_->deactivated) << "woken";
        Builtin("instance_destroy", {N(kSleeper)});
        ASSERT_TRUE(sleeper_->marked) << "destroyed";
    }

    // The sleeper is nowhere: not in the id table, the current room's lists, a stored room's, or an
    // object's list, and it ran no step.
    void ExpectGone(const char* where) {
        EXPECT_EQ(IdRecords(kSleeper), 0) << where;
        EXPECT_FALSE(Lists(g_RunRoom, kSleeper)) << where;
        if (const CRoom* stored = Run_StoredRoom(0); stored && stored != g_RunRoom)
            EXPECT_FALSE(Lists(stored, kSleeper)) << where << ": the stored room";
        EXPECT_FALSE(InObjectList(0, kSleeper)) << where;
        EXPECT_FALSE(InObjectList(1, kSleeper)) << where;
        for (const std::string& line : Log()) EXPECT_NE(line, "ev 3.0 " + std::to_string(kSleeper)) << where;
    }

    CInstance* sleeper_ = nullptr;
};

TEST_P(PurgeTest, AWokenInstanceDestroyedBeforeTheListMoveIsDeletedByTheNextPurge) {
    switch (GetParam().when) {
        case When::Script:
            // The purge runs before the deferred lists: the sleeper is still in the deactivated list.
            WakeAndDestroy();
            Room_RemoveDestroyed(g_RunRoom);
            Run_ProcessDeferredLists();
            Room_RemoveDestroyed(g_RunRoom);
            ExpectGone("the purge after the move");
            break;
        case When::RoomStartOnReturn:
            // Room start runs its handlers and purges with no deferred pass between: the step's first
            // phase moves the sleeper, and the step's purge deletes it.
            SwitchRoom(1);
            Clear();
            hook_ = [this](int handler, CInstance* self) {
                if (handler == kEventHandler && event_type == 7 && event_number == 4 && self->id == kWaker) WakeAndDestroy();
            };
            SwitchRoom(0);
            hook_ = nullptr;
            ASSERT_EQ(Log().front(), "ev 7.4 " + std::to_string(kWaker));
            StepFrame();
            ExpectGone("the first step");
            break;
        case When::RoomEnd:
            // The room's last deferred pass moves the sleeper: the purge before the room is stored
            // deletes it, so it is neither stored nor left in the id table or its object's list.
            hook_ = [this](int handler, CInstance* self) {
                if (handler == kEventHandler && event_type == 7 && event_number == 5 && self->id == kWaker) WakeAndDestroy();
            };
            SwitchRoom(1);
            hook_ = nullptr;
            ExpectGone("the next room");
            SwitchRoom(0);
            ExpectGone("the room come back");
            break;
    }
    for (int step = 0; step < 3; ++step) StepFrame();
    ExpectGone("three steps later");
    EXPECT_EQ(Ids(g_RunRoom->activeInstances), std::vector<int>{kWaker});
    EXPECT_TRUE(g_RunRoom->deactivatedInstances.first == nullptr);
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (When when : {When::Script, When::RoomStartOnReturn, When::RoomEnd})
        for (Wake wake : {Wake::ByObject, Wake::ById, Wake::All, Wake::ByRegion, Wake::ByIdThenChange})
            cases.push_back({when, wake});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWayIn, PurgeTest, ::testing::ValuesIn(AllCases()), Name);

// ---- other roads into the active list, and the count ---------------------------------------------

double Number(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
    return builtintest::Number(name, std::move(args), self);
}

// Room a (index 0) holds the waker 100001 and the sleeper 100002 of object "o", the sleeper asleep;
// room b (index 1) is empty; object "c" has no events, for crowds. Started with layers, the waker
// stands on layer 1 and the sleeper on layer 2, put to sleep with its layer.
class PurgeRoadTest : public RoomTest {
protected:
    void TearDown() override {
        RoomTest::TearDown();
        if (g_General.layerMode) Layer_ReleaseSystem();
        g_General.layerMode = false;
        g_CollisionTree = false;
    }

    void Start(bool layers) {
        Function_Game_Init();
        zkdata::RoomEntry a{.name = "a"}, b{.name = "b"};
        a.instances = {Inst(0, kWaker, 8, 8), Inst(0, kSleeper, 64, 64)};
        if (layers) {
            g_General.layerMode = true;
            Layer_InitSystem();
            Function_Layer_Init();
            for (zkdata::RoomEntry* r : {&a, &b}) r->flags |= 2u << 16;
            a.layers = std::vector<zkdata::RoomLayerRecord>{LayerOf(1, {kWaker}), LayerOf(2, {kSleeper})};
        }
        LoadGame({Object("o", {{0, 0}, {1, 0}, {3, 1}, {3, 2}}), Object("c", {})}, {a, b}, {0, 1});
        Run_GameStart();
        sleeper_ = Instance_FindById(kSleeper);
        ASSERT_NE(sleeper_, nullptr);
        if (layers) Builtin("instance_deactivate_layer", {N(2)});
        else Builtin("instance_deactivate_object", {N(kSleeper)});
        Run_ProcessDeferredLists();
        ASSERT_EQ(Ids(g_RunRoom->deactivatedInstances), std::vector<int>{kSleeper});
        Clear();
    }

    static int Logged(const std::string& event, int id) {
        return static_cast<int>(std::count(Log().begin(), Log().end(), "ev " + event + " " + std::to_string(id)));
    }

    // Deleted: in no list, no object's list and not in the id table.
    static bool Gone(int id) { return IdRecords(id) == 0 && !Lists(g_RunRoom, id) && !InObjectList(0, id); }

    // The sleeper woken with its layer, destroyed, and put to sleep again with its layer.
    void DestroyThenPutItsLayerToSleep();
    // The sleeper woken (and destroyed), the game saved before the list move, loaded, three steps.
    void SaveWokenAndLoad(bool destroy);

    CInstance* sleeper_ = nullptr;
};

// Woken with its layer and destroyed before the list move: the next purge deletes it.
TEST_F(PurgeRoadTest, AnInstanceWokenWithItsLayerAndDestroyedBeforeTheMoveGoesAtTheNextPurge) {
    Start(true);
    Builtin("instance_activate_layer", {N(2)});
    Builtin("instance_destroy", {N(kSleeper)});
    Room_RemoveDestroyed(g_RunRoom);
    Run_ProcessDeferredLists();
    Room_RemoveDestroyed(g_RunRoom);
    EXPECT_TRUE(Gone(kSleeper));
    EXPECT_EQ(Logged("1.0", kSleeper), 1);
}

// A layer put to sleep takes a destroyed instance on it along (its walk skips no destroyed one, where
// every other deactivation does), and the move takes it into the sleeping list, where the purge does
// not look: it stays there out of sight, as no lookup or count takes a destroyed instance and no
// other activation wakes one.
void PurgeRoadTest::DestroyThenPutItsLayerToSleep() {
    Start(true);
    Builtin("instance_activate_layer", {N(2)});
    Run_ProcessDeferredLists();
    Builtin("instance_destroy", {N(kSleeper)});
    Builtin("instance_deactivate_object", {N(kSleeper)});
    Builtin("instance_deactivate_all", {RValue_MakeBool(true)}, Instance_FindById(kWaker));
    EXPECT_FALSE(sleeper_->deactivated) << "the other deactivations skip a destroyed instance";
    Builtin("instance_deactivate_layer", {N(2)});
    EXPECT_TRUE(sleeper_->deactivated);
    Run_ProcessDeferredLists();
    Room_RemoveDestroyed(g_RunRoom);
    EXPECT_EQ(Ids(g_RunRoom->deactivatedInstances), std::vector<int>{kSleeper});
    Builtin("instance_activate_object", {N(kSleeper)});
    Builtin("instance_activate_all", {});
    EXPECT_TRUE(sleeper_->deactivated) << "the other activations wake no destroyed instance";
    for (int step = 0; step < 2; ++step) StepFrame();
    EXPECT_EQ(Ids(g_RunRoom->deactivatedInstances), std::vector<int>{kSleeper});
    EXPECT_EQ(Number("instance_exists", {N(kSleeper)}), 0);
    EXPECT_EQ(Number("instance_number", {N(0)}), 1);
    EXPECT_EQ(Logged("1.0", kSleeper), 1);
}

// Its layer woken, the move brings it into the active list and the next purge deletes it, unstepped.
TEST_F(PurgeRoadTest, ADestroyedInstanceItsLayerPutToSleepGoesWhenTheLayerWakes) {
    DestroyThenPutItsLayerToSleep();
    Builtin("instance_activate_layer", {N(2)});
    StepFrame();
    EXPECT_TRUE(Gone(kSleeper));
    EXPECT_EQ(Logged("3.1", kSleeper), 0);
}

// A room left deletes its sleeping list with it.
TEST_F(PurgeRoadTest, ADestroyedInstanceItsLayerPutToSleepGoesWithTheRoom) {
    DestroyThenPutItsLayerToSleep();
    SwitchRoom(1);
    EXPECT_TRUE(Gone(kSleeper));
}

// A room made persistent while it runs keeps it out of the id table while stored and out of sight
// on the return: only live instances go back on their layers, so no wake reaches it, and the game's
// end frees it.
TEST_F(PurgeRoadTest, ADestroyedInstanceItsLayerPutToSleepStaysOutOfSightInAPersistentRoom) {
    DestroyThenPutItsLayerToSleep();
    g_RunRoom->persistent = true;   // as room_persistent sets it
    SwitchRoom(1);
    EXPECT_EQ(IdRecords(kSleeper), 0);
    EXPECT_EQ(Number("instance_exists", {N(kSleeper)}), 0);
    SwitchRoom(0);
    Clear();
    Builtin("instance_activate_layer", {N(2)});
    Builtin("instance_activate_all", {});
    for (int step = 0; step < 2; ++step) StepFrame();
    EXPECT_EQ(Ids(g_RunRoom->activeInstances), std::vector<int>{kWaker});
    EXPECT_FALSE(InObjectList(0, kSleeper));
    EXPECT_EQ(Number("instance_exists", {N(kSleeper)}), 0);
    EXPECT_EQ(Number("instance_number", {N(0)}), 1);
    EXPECT_EQ(Logged("3.1", kSleeper), 0);
    EXPECT_EQ(Logged("1.0", kSleeper), 0) << "destroyed once";
}

// An instance put to sleep in this phase still stands in the active list, where a destroy at a
// position finds it (it skips no sleeping instance): the move takes it into the sleeping list
// destroyed, out of sight until the room ends.
TEST_F(PurgeRoadTest, AnInstanceDestroyedAtAPositionJustAfterItWasPutToSleepGoesWithTheRoom) {
    Start(false);
    Builtin("instance_activate_object", {N(kSleeper)});
    Run_ProcessDeferredLists();
    sleeper_->SetSpriteIndex(Sprite_AddRecord(NewBoxSprite(16, 16)));
    Builtin("instance_deactivate_object", {N(kSleeper)});
    Builtin("position_destroy", {N(64), N(64)});
    EXPECT_TRUE(sleeper_->marked);
    Run_ProcessDeferredLists();
    Room_RemoveDestroyed(g_RunRoom);
    EXPECT_EQ(Number("instance_exists", {N(kSleeper)}), 0);
    SwitchRoom(1);
    EXPECT_TRUE(Gone(kSleeper));
}

// A copy of a destroyed instance is made destroyed and counted: the next purge deletes both.
TEST_F(PurgeRoadTest, ACopyOfADestroyedInstanceGoesWithItAtTheNextPurge) {
    Start(false);
    CInstance* waker = Instance_FindById(kWaker);
    Builtin("instance_destroy", {}, waker);
    const int copy = static_cast<int>(Number("instance_copy", {RValue_MakeBool(false)}, waker));
    ASSERT_GT(copy, kSleeper);
    ASSERT_TRUE(Instance_FindById(copy)->marked);
    Run_ProcessDeferredLists();
    Room_RemoveDestroyed(g_RunRoom);
    EXPECT_TRUE(Gone(kWaker));
    EXPECT_TRUE(Gone(copy));
}

// A game saved between a wake and the list move holds the woken instance in the sleeping list (the
// activation list is not saved). Loaded, it stands in the active list: awake it steps and moves as
// any other, destroyed the purge deletes it; left in the sleeping list it would run its events from
// its object's list unmoved, or never be deleted.
void PurgeRoadTest::SaveWokenAndLoad(bool destroy) {
    Start(false);
    Builtin("instance_activate_object", {N(kSleeper)});
    if (destroy) Builtin("instance_destroy", {N(kSleeper)});
    const int buffer = Buffer_Create(1024, BUFFER_GROW, 1);
    ASSERT_TRUE(Game_SaveBuffer(buffer));
    Buffer_Find(buffer)->Seek(BUFFER_SEEK_START, 0);
    ASSERT_TRUE(Game_LoadBuffer(buffer));
    for (int step = 0; step < 3; ++step) StepFrame();   // the first one's start loads the game
    Buffer_Free(buffer);
}

TEST_F(PurgeRoadTest, AGameSavedBetweenAWakeAndTheMoveLoadsTheWokenInstanceIntoTheActiveList) {
    SaveWokenAndLoad(false);
    EXPECT_EQ(Ids(g_RunRoom->activeInstances), (std::vector<int>{kWaker, kSleeper}));
    EXPECT_TRUE(g_RunRoom->deactivatedInstances.first == nullptr);
    EXPECT_EQ(Logged("3.1", kSleeper), 3);
}

TEST_F(PurgeRoadTest, AGameSavedBetweenAWakeADestroyAndTheMoveLoadsTheInstanceForThePurge) {
    SaveWokenAndLoad(true);
    EXPECT_TRUE(Gone(kSleeper));
}

// In a step where nothing is destroyed the count stays 0, wakes and sleeps notwithstanding, so the
// purge skips its walk; after a step that destroyed a woken instance it is 0 again.
TEST_F(PurgeRoadTest, AStepWithNothingDestroyedCountsNothingForThePurge) {
    Start(false);
    std::vector<int> seen;
    bool destroy = false;
    int step = 0;
    hook_ = [&](int handler, CInstance* self) {
        if (handler != kEventHandler || self->id != kWaker || event_type != 3) return;
        // Begin step: the sleeper wakes or sleeps by turns (and is destroyed once woken); end step:
        // the count the purge will find, the list moves of the phases before done.
        if (event_number == 1) {
            Builtin(step % 2 == 0 ? "instance_activate_object" : "instance_deactivate_object", {N(kSleeper)});
            if (destroy) Builtin("instance_destroy", {N(kSleeper)});
        }
        if (event_number == 2) seen.push_back(g_RoomPendingRemovals);
    };
    for (step = 0; step < 6; ++step) StepFrame();
    EXPECT_EQ(seen, std::vector<int>(6, 0));
    step = 0;
    destroy = true;
    StepFrame();
    destroy = false;
    EXPECT_GT(seen.back(), 0);
    EXPECT_EQ(g_RoomPendingRemovals, 0);
    EXPECT_TRUE(Gone(kSleeper));
    for (step = 1; step < 4; ++step) StepFrame();
    EXPECT_EQ(std::vector<int>(seen.end() - 3, seen.end()), std::vector<int>(3, 0));
}

// Of 300 sleepers woken, some are destroyed before the move: whether the purge takes them out of the
// collision tree one by one (a few) or builds the tree again (more than 250), the survivors are found
// where they stand and the deleted nowhere.
class PurgeTreeTest : public PurgeRoadTest, public ::testing::WithParamInterface<int> {};

TEST_P(PurgeTreeTest, WokenInstancesDestroyedInNumbersLeaveTheCollisionTreeRight) {
    constexpr int kMade = 300;
    const int destroyed = GetParam();
    g_CollisionTree = true;
    Start(false);
    const int sprite = Sprite_AddRecord(NewBoxSprite(16, 16));
    auto x = [](int k) { return 32.0 * (k % 20) + 4; };
    auto y = [](int k) { return 32.0 * (k / 20) + 4; };
    std::vector<int> ids;
    for (int k = 0; k < kMade; ++k) {
        CInstance* p = Instance_Create(0, static_cast<float>(x(k)), static_cast<float>(y(k)));
        p->SetSpriteIndex(sprite);
        ids.push_back(p->id);
        Builtin("instance_deactivate_object", {N(p->id)});
    }
    StepFrame();
    Builtin("instance_activate_all", {});
    for (int k = 0; k < destroyed; ++k) Builtin("instance_destroy", {N(ids[static_cast<size_t>(k)])});
    Run_ProcessDeferredLists();
    ASSERT_NE(g_CollisionTreeRoot, nullptr);
    Room_RemoveDestroyed(g_RunRoom);
    StepFrame();
    for (int k = 0; k < kMade; ++k) {
        const int id = ids[static_cast<size_t>(k)];
        EXPECT_EQ(Number("instance_position", {N(x(k) + 8), N(y(k) + 8), N(0)}), k < destroyed ? -4 : id) << k;
        if (k < destroyed) EXPECT_TRUE(Gone(id)) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(FewOrMany, PurgeTreeTest, ::testing::Values(60, 260));

// A crowd of 100,000 instances made, destroyed and made again: the second crowd takes the first's
// records, apart from those the sanitizer build still holds back, so the pool grows by no more.
TEST_F(PurgeRoadTest, ACrowdMadeAgainAfterItsPurgeTakesBackItsRecords) {
    Start(false);
    constexpr int kCrowd = 100000;
    RecordPool* pool = Instance_Records();
    ASSERT_NE(pool, nullptr);
    const size_t before = pool->InUse();
    for (int round = 0; round < 2; ++round) {
        std::vector<CInstance*> crowd;
        crowd.reserve(kCrowd);
        for (int k = 0; k < kCrowd; ++k) crowd.push_back(Instance_Create(1, static_cast<float>(k % 640), 300));
        EXPECT_EQ(pool->InUse(), before + kCrowd);
        for (CInstance* p : crowd) Instance_Destroy(p);
        Room_RemoveDestroyed(g_RunRoom);
        EXPECT_EQ(pool->InUse(), before);
        EXPECT_EQ(Ids(g_RunRoom->activeInstances), std::vector<int>{kWaker});
        EXPECT_EQ(Number("instance_number", {N(1)}), 0);
        const size_t records = before + kCrowd + RecordPool::QuarantineRecords();
        EXPECT_LE(pool->Slabs(), records / pool->RecordsPerSlab() + 2) << "round " << round;
    }
}

#if ZK_ADDRESS_SANITIZER
// The sanitizer build does not hand a purged instance's memory to the next instances made, so a
// stale pointer to it is still caught once they exist.
using PurgedInstanceTest = RoomTest;

TEST_F(PurgedInstanceTest, AStaleReadOfAPurgedInstanceIsReportedAfterNewInstancesAreMade) {
    zkdata::RoomEntry a{.name = "a"};
    a.instances = {Inst(0, kWaker)};
    LoadGame({Object("o", {{0, 0}})}, {a}, {0});
    Run_GameStart();
    CInstance* stale = Instance_FindById(kWaker);
    ASSERT_NE(stale, nullptr);
    Instance_Destroy(stale);
    Room_RemoveDestroyed(g_RunRoom);
    ASSERT_EQ(Instance_FindById(kWaker), nullptr);
    for (int k = 0; k < 100; ++k) EXPECT_NE(Instance_Create(0, 0, 0), stale) << "made " << k << " after it";
    // Through its bytes: a member access would stop at the undefined-behaviour check of its type first.
    EXPECT_DEATH(static_cast<void>(reinterpret_cast<volatile const char*>(stale)[sizeof(CInstance) / 2]),
                 "use-after-poison");
}
#endif

}  // namespace

}  // namespace ZK_UNITY_ID
