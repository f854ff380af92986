// The purge of destroyed instances: every instance marked destroyed that reaches the room's active
// list is deleted by the next purge, also one marked while it still sat in the deactivated list,
// whichever way it was woken and whether the room was stored and came back in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Function/BuiltinTestSupport.h"
#include "Files/Room/RoomTestSupport.h"
#include "Function/Function_Game.h"
#include "Object/Object_Class.h"
#include "Platform/AddressSanitizer.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Deferred.h"

namespace ZK_UNITY_ID {

using namespace roomtest;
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

void Builtin(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
    RValue r = builtintest::Call(name, std::move(args), self);
    RValue_Free(&r);
}

std::vector<int> Ids(const InstanceList& list) {
    std::vector<int> ids;
    for (const CInstance* p = list.first; p; p = p->next) ids.push_back(p->id);
    return ids;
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
