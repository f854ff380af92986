// The game family on small fixture rooms: placement, queries and their list forms, creation,
// destruction and activation, rooms, sleep and geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Files/Room/RoomTestSupport.h"
#include "Files/Run/CollisionTestSupport.h"
#include "Function/Function_Families.h"
#include "Function/Function_Game.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_GameSave.h"
#include "Runner/Runner_StartUp.h"
#include "Room/Room_Class.h"
#include "Run/Run_Main.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Random.h"
#include "Support/Support_Timer.h"

namespace ZK_UNITY_ID {

using namespace collisiontest;
using builtintest::Call;
using builtintest::N;
using builtintest::Number;

namespace {

// Collision fixtures with the game family registered before each test.
class GameWorld : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        Function_Game_Init();
    }
    void TearDown() override {
        // Cleared here so that a test stopped between setting and clearing the flag does not
        // silence errors in the next test.
        g_ErrorSuppressed = false;
        CollisionTest::TearDown();
    }
    // wall (0), mover (1), child of wall (2), all 16 x 16 boxes.
    void Scene(std::vector<Ev> wallEvents = {}) {
        // Object indices 0, 1 and 2 are the ones At() and the built-ins' object arguments use
        // throughout these tests.
        Objects({Obj("wall", -100, wallEvents), Obj("mover"), Obj("child", 0)}, BoxSprite());
    }
    static std::vector<double> ListValues(int index) {
        // Each item is read as a real. An unknown list index gives an empty vector.
        std::vector<double> out;
        CDS_List* list = DS_FindList(index);
        for (int i = 0; list && i < list->Size(); ++i) out.push_back(RValue_GetReal(list->GetItem(i)));
        return out;
    }
    static void Run(const char* name, std::vector<RValue> args, CInstance* self = nullptr, CInstance* other = nullptr) {
        // For calls whose result is not checked. The result is freed at once.
        RValue r = Call(name, std::move(args), self, other);
        RValue_Free(&r);
    }
};

TEST_F(GameWorld, RegistersTheFamilyWithAndWithoutInstanceCreate) {
    const char* order[] = {
        "move_random", "place_free", "place_empty", "place_meeting", "place_snapped", "move_snap",
        "move_towards_point", "move_contact", "move_contact_solid", "move_contact_all", "move_outside_solid",
        "move_outside_all", "move_bounce", "move_bounce_solid", "move_bounce_all", "move_wrap", "motion_set",
        "motion_add", "distance_to_point", "distance_to_object", "path_start", "path_end", "mp_linear_step",
        "mp_linear_path", "mp_linear_step_object", "mp_linear_path_object", "mp_potential_settings",
        "mp_potential_step", "mp_potential_path", "mp_potential_step_object", "mp_potential_path_object",
        "mp_grid_create", "mp_grid_destroy", "mp_grid_clear_all", "mp_grid_clear_cell", "mp_grid_clear_rectangle",
        "mp_grid_add_cell", "mp_grid_get_cell", "mp_grid_add_rectangle", "mp_grid_add_instances", "mp_grid_path",
        "mp_grid_draw", "mp_grid_to_ds_grid", "collision_point", "collision_point_list", "collision_rectangle",
        "collision_rectangle_list", "collision_circle", "collision_circle_list", "collision_ellipse",
        "collision_ellipse_list", "collision_line", "collision_line_list", "instance_find", "instance_exists",
        "instance_number", "instance_position", "instance_position_list", "instance_nearest", "instance_furthest",
        "instance_place", "instance_place_list", "instance_create", "instance_create_depth", "instance_create_layer",
        "instance_copy", "instance_change", "instance_destroy", "instance_sprite", "position_empty",
        "position_meeting", "position_destroy", "position_change", "instance_id_get", "instance_deactivate_all",
        "instance_deactivate_object", "instance_deactivate_region", "instance_activate_all",
        "instance_activate_object", "instance_activate_region", "instance_deactivate_region_special", "room_goto",
        "room_goto_previous", "room_goto_next", "room_previous", "room_next", "room_restart", "game_end",
        "game_restart", "game_load", "game_save", "game_save_buffer", "game_load_buffer", "transition_define",
        "transition_exists", "sleep", "point_in_rectangle", "point_in_triangle", "point_in_circle",
        "rectangle_in_rectangle", "rectangle_in_triangle", "rectangle_in_circle"};
    // The list must name the family's 102 built-ins in registration order.
    ASSERT_EQ(std::size(order), 102u);
    const uint32_t major = g_General.major;
    // The family is registered afresh for major versions 1 and 2. Version 2 registers every name
    // except instance_create, and the global is restored afterwards.
    for (uint32_t version : {1u, 2u}) {
        Function_FreeAll();
        g_General.major = version;
        Function_Game_Init();
        std::vector<std::string> want;
        for (const char* name : order)
            if (version < 2 || std::strcmp(name, "instance_create") != 0) want.emplace_back(name);
        EXPECT_EQ(builtintest::NamesFrom(0), want) << "major version " << version;
    }
    g_General.major = major;
    struct Flagged {
        const char* name;
        int argc, flag;
    } rows[] = {{"mp_linear_step", 4, 0}, {"mp_linear_path", 5, 1}, {"mp_potential_settings", 4, 0},
                {"mp_grid_create", 6, 1}, {"mp_grid_to_ds_grid", 1, 1}, {"instance_position_list", 4, 0},
                {"instance_deactivate_region_special", 5, 0}, {"instance_destroy", -1, 0},
                {"transition_define", 2, 1}, {"rectangle_in_triangle", 10, 1}, {"sleep", 1, 0}};
    // The registered argument count and flag of a sample of entries. instance_destroy's -1 is
    // checked as it stands.
    for (const Flagged& r : rows) {
        const FunctionEntry* e = builtintest::Entry(r.name);
        EXPECT_EQ(e->argc, r.argc) << r.name;
        EXPECT_EQ(e->flag, r.flag) << r.name;
    }
    // The two names are registered with the same function.
    EXPECT_EQ(builtintest::Entry("move_bounce")->function, builtintest::Entry("move_bounce_solid")->function);
}

TEST_F(GameWorld, PlaceMeetingTurnsSelfAndOtherIntoIdsAndNooneIntoZero) {
    Scene();
    CInstance* self = At(1, 0, 0);
    CInstance* wall = At(0, 20, 0);
    // At x = 10 the mover's box spans 10..25 and meets the wall's box at 20..35.
    EXPECT_EQ(Number("place_meeting", {N(10), N(0), N(0)}, self), 1);
    // -2 stands for the caller's other, here the wall, so the call answers 1. With no other it
    // answers 0.
    valtest::Val r(Call("place_meeting", {N(10), N(0), N(-2)}, self, wall));
    EXPECT_EQ(r->val, 1) << "other becomes the wall's id";
    valtest::Val noOther(Call("place_meeting", {N(10), N(0), N(-2)}, self, nullptr));
    EXPECT_EQ(noOther->val, 0);
    // -1 stands for self, which is skipped, so the call answers 0 even though the mover stands at
    // its own position.
    valtest::Val me(Call("place_meeting", {N(10), N(0), N(-1)}, self, wall));
    EXPECT_EQ(me->val, 0) << "self never meets itself";
    valtest::Val noone(Call("place_meeting", {N(10), N(0), N(-4)}, self, wall));
    EXPECT_EQ(noone->val, 0);
    // With no calling instance there is nothing to place, so the call answers 0.
    EXPECT_EQ(Number("place_meeting", {N(10), N(0), N(0)}), 0) << "without a caller";
    // The test moves the caller only for the check. Its x is back at 0 afterwards.
    EXPECT_EQ(self->x, 0.0f);
}

TEST_F(GameWorld, ListFormsAppendIdsInVisitingOrderOrByDistance) {
    Scene();
    CInstance* self = At(1, 0, 0);
    CInstance* far = At(0, 60, 0);
    CInstance* near = At(0, 20, 0);
    CInstance* middle = At(2, 40, 0);
    const int list = DS_CreateList();
    // Object 0 also matches the child (object 2) through its parent, so 3 ids are found. The last
    // argument 1 sorts them by distance: near at 20, middle at 40, far at 60.
    EXPECT_EQ(Number("collision_line_list", {N(0), N(5), N(100), N(5), N(0), N(0), N(1), N(list), N(1)}, self), 3);
    EXPECT_EQ(ListValues(list), (std::vector<double>{double(near->id), double(middle->id), double(far->id)}));
    DS_FindList(list)->Clear();
    // With 0 the ids come in visiting order, which here is the order of creation: far, near,
    // middle.
    EXPECT_EQ(Number("collision_rectangle_list", {N(0), N(0), N(100), N(10), N(0), N(0), N(1), N(list), N(0)}, self), 3);
    EXPECT_EQ(ListValues(list), (std::vector<double>{double(far->id), double(near->id), double(middle->id)}));

    DS_FindList(list)->Clear();
    const RValue marker = RValue_MakeReal(-9);
    DS_FindList(list)->Add(&marker);
    // A miss adds nothing and does not clear the list, so the marker -9 is all that remains.
    EXPECT_EQ(Number("collision_point_list", {N(500), N(500), N(-3), N(0), N(0), N(list), N(1)}, self), 0);
    EXPECT_EQ(ListValues(list), (std::vector<double>{-9})) << "nothing found leaves the list as it was";

    // The list is checked first: without it nothing else happens and no result is set.
    g_ErrorSuppressed = true;
    // An index with no list leaves the result undefined.
    valtest::Val missing(Call("instance_place_list", {N(40), N(0), N(0), N(list + 50), N(1)}, self));
    EXPECT_EQ(RValue_Kind(missing.get()), VALUE_UNDEFINED);
    g_ErrorSuppressed = false;

    DS_FindList(list)->Clear();
    // At x = 30 the box spans 30..45. It meets near (20..35) and middle (40..55), but not far
    // (60..75).
    EXPECT_EQ(Number("instance_place_list", {N(30), N(0), N(0), N(list), N(1)}, self), 2);
    EXPECT_EQ(ListValues(list), (std::vector<double>{double(near->id), double(middle->id)}));
    // A radius-2 circle at (64,8) lies inside far's box, so it answers far's id.
    EXPECT_EQ(Number("collision_circle", {N(64), N(8), N(2), N(0), N(0), N(0)}, self), far->id);
    // Object -4 matches nothing, and the answer is -4 itself.
    EXPECT_EQ(Number("collision_point", {N(64), N(8), N(-4), N(0), N(0)}, self), -4);
    DS_DestroyList(list);
}

// Called with their registered counts, the under-registered list and region forms read no
// argument the call did not pass (the sanitizer build catches a read past the array).
TEST_F(GameWorld, UnderRegisteredBuiltinsReadOnlyWhatTheCallPassed) {
    Scene();
    CInstance* self = At(1, 0, 0);
    At(0, 0, 0);
    const int list = DS_CreateList();
    for (const char* name : {"instance_position_list", "instance_deactivate_region_special", "mp_grid_to_ds_grid"}) {
        const FunctionEntry* e = builtintest::Entry(name);
        // One argument per registered count. Where there are more than three, argument 3 holds the
        // list index.
        std::vector<RValue> args(static_cast<size_t>(e->argc), RValue_MakeReal(0));
        if (args.size() > 3) args[3] = RValue_MakeReal(list);
        // A heap array of exactly argc values, with no spare room after it, so that reading one
        // past it trips the sanitizer.
        RValue* exact = new RValue[args.size()];
        for (size_t i = 0; i < args.size(); ++i) exact[i] = args[i];
        RValue result = RValue_MakeUndefined();
        g_ErrorSuppressed = true;
        e->function(result, self, nullptr, e->argc, exact);
        g_ErrorSuppressed = false;
        RValue_Free(&result);
        delete[] exact;
    }
    // The call tested object 0 at (0,0), which only the wall covers, so exactly one id was added.
    EXPECT_EQ(ListValues(list).size(), 1u) << "instance_position_list: unordered, one instance covers (0, 0)";
    DS_DestroyList(list);
}

TEST_F(GameWorld, PositionMeetingIsABoolAndTheTreeTruncatesThePoint) {
    Scene();
    // The flag is set once before the loop, and the loop then sets it for each pass.
    g_CollisionTree = true;
    CInstance* wall = At(0, 0, 0);   // covers [0, 16) on both axes
    for (int tree : {0, 1}) {
        g_CollisionTree = tree == 1;
        valtest::Val inside(Call("position_meeting", {N(10.7), N(5.2), N(-3)}));
        EXPECT_EQ(RValue_Kind(inside.get()), VALUE_BOOL);
        EXPECT_EQ(inside->val, 1) << "tree " << tree;
        // (-0.7, 5.2) lies outside the box; truncated it is (0, 5), inside.
        valtest::Val edge(Call("position_meeting", {N(-0.7), N(5.2), N(-3)}));
        // Only the tree truncates the point, so only the tree's pass (tree = 1) meets at the edge.
        EXPECT_EQ(edge->val, tree) << "tree " << tree;
        valtest::Val byId(Call("position_meeting", {N(3), N(3), N(wall->id)}));
        EXPECT_EQ(byId->val, 1);
        // 77 names no object or instance, so the call answers 0.
        valtest::Val missingObject(Call("position_meeting", {N(3), N(3), N(77)}));
        EXPECT_EQ(missingObject->val, 0);
    }
    // Called directly with no self or other, object 0 is still found at (1,1).
    EXPECT_TRUE(F_PositionMeeting(nullptr, nullptr, 1, 1, 0));
    EXPECT_EQ(Number("position_empty", {N(1), N(1)}), 0);
    EXPECT_EQ(Number("position_empty", {N(100), N(1)}), 1);
}

// The tree's whole-pixel point is held to the int range: far points meet nothing, NaN is 0.
TEST_F(GameWorld, TreePositionMeetingHoldsFarAndNaNPointsToTheIntRange) {
    Scene();
    g_CollisionTree = true;
    At(0, 0, 0);  // covers [0, 16) on both axes
    const struct {
        double x, y;
        double met;
    } rows[] = {{3e9, 5, 0}, {-3e9, 5, 0}, {5, 1e30, 0}, {5, -1e30, 0}, {std::nan(""), 5, 1}, {5, std::nan(""), 1}};
    for (const auto& r : rows) {
        valtest::Val met(Call("position_meeting", {N(r.x), N(r.y), N(-3)}));
        EXPECT_EQ(met->val, r.met) << r.x << "," << r.y;
    }
}

TEST_F(GameWorld, FindNumberAndExistsCountLiveInstancesOnly) {
    Scene();
    CInstance* self = At(1, 0, 0);
    CInstance* a = At(0, 40, 0);
    CInstance* b = At(2, 80, 0);
    CInstance* c = At(0, 120, 0);
    // instance_find counts object 0's live instances, including the child b, in order: a, b, c.
    // Index 3 and index -1 give -4.
    EXPECT_EQ(Number("instance_find", {N(0), N(0)}), a->id);
    EXPECT_EQ(Number("instance_find", {N(0), N(2)}), c->id);
    EXPECT_EQ(Number("instance_find", {N(0), N(3)}), -4);
    EXPECT_EQ(Number("instance_find", {N(0), N(-1)}), -4);
    b->deactivated = true;
    // Once b is deactivated it no longer counts, so index 1 is now c.
    EXPECT_EQ(Number("instance_find", {N(0), N(1)}), c->id);
    EXPECT_EQ(Number("instance_number", {N(0)}), 2);
    EXPECT_EQ(Number("instance_number", {N(-1)}, self), 1);
    // Object 2's only instance is b, which is deactivated, so instance_exists answers 0.
    EXPECT_EQ(Number("instance_exists", {N(2)}), 0);
    EXPECT_EQ(Number("instance_exists", {N(a->id)}), 1);
    self->marked = true;
    // A marked self no longer counts toward its own number.
    EXPECT_EQ(Number("instance_number", {N(-1)}, self), 0);
    EXPECT_EQ(Number("instance_nearest", {N(50), N(0), N(0)}), a->id);
    EXPECT_EQ(Number("instance_furthest", {N(50), N(0), N(0)}), c->id);
    // An instance id given as the object answers -4 here.
    EXPECT_EQ(Number("instance_nearest", {N(50), N(0), N(a->id)}), -4);
    EXPECT_EQ(Number("instance_id_get", {N(-1)}), -4);
    EXPECT_EQ(Number("instance_id_get", {N(0)}), self->id);
    // Index 0 is self. Index 4 is past the active instances and gives -4.
    EXPECT_EQ(Number("instance_id_get", {N(4)}), -4);
}

TEST_F(GameWorld, CreationFailuresAndDestructionEvents) {
    // wall: destroy handler 1, clean-up handler 2.
    Scene({{1, 0, 1}, {12, 0, 2}});
    g_ErrorSuppressed = true;
    // Object 55 does not exist. instance_create and instance_create_depth answer -1, while
    // instance_create_layer answers -4.
    EXPECT_EQ(Number("instance_create", {N(0), N(0), N(55)}), -1);
    EXPECT_EQ(Number("instance_create_depth", {N(0), N(0), N(0), N(55)}), -1);
    EXPECT_EQ(Number("instance_create_layer", {N(0), N(0), N(3), N(55)}), -4);
    g_ErrorSuppressed = false;
    const double made = Number("instance_create", {N(8), N(9), N(0)});
    CInstance* p = Instance_FindById(static_cast<int>(made));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 8.0f);
    EXPECT_TRUE(p->created);
    EXPECT_EQ(F_InstanceCreate(1, 1, 55), -1);

    g_runs.clear();
    // The second destroy of the same instance runs no events, so there is one destroy event (type
    // 1) and one clean-up event (type 12).
    Run("instance_destroy", {}, p);
    Run("instance_destroy", {}, p);
    ASSERT_EQ(g_runs.size(), 2u) << "destroy and clean-up run once";
    EXPECT_EQ(g_runs[0].type, 1);
    EXPECT_EQ(g_runs[1].type, 12);
    EXPECT_TRUE(p->marked);

    CInstance* q = At(0, 50, 50);
    CInstance* r = At(2, 90, 50);
    g_runs.clear();
    // Destroying object 0 also reaches the child r. With false, each runs only the clean-up event.
    Run("instance_destroy", {N(0), RValue_MakeBool(false)});
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].type, 12) << "only the clean-up event";
    EXPECT_EQ(g_runs[1].type, 12);
    EXPECT_TRUE(q->marked && r->marked);
}

TEST_F(GameWorld, InstanceCopyTakesTheStateWithItsOwnId) {
    Scene();
    CInstance* self = At(1, 30, 40);
    self->image_alpha = 0.5f;
    // The copy must add exactly one entry to DepthChangeList.
    const int before = DepthChangeList->count;
    const double id = Number("instance_copy", {RValue_MakeBool(false)}, self);
    CInstance* copy = Instance_FindById(static_cast<int>(id));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, self);
    EXPECT_EQ(copy->id, static_cast<int>(id));
    EXPECT_EQ(copy->x, 30.0f);
    EXPECT_EQ(copy->image_alpha, 0.5f);
    EXPECT_EQ(DepthChangeList->count, before + 1);
}

TEST_F(GameWorld, ActivationByRegionObjectAndAll) {
    Scene();
    CInstance* self = At(1, 0, 0);
    CInstance* touching = At(0, 100, 0);   // box 100 .. 115: touches a region ending at 100
    CInstance* outside = At(0, 200, 0);
    // The region spans x 50..100. The box at 100..115 touches its edge and counts as inside. The
    // box at 200 stays active, and self is spared.
    Run("instance_deactivate_region", {N(50), N(0), N(50), N(50), RValue_MakeBool(true), RValue_MakeBool(false)}, self);
    EXPECT_TRUE(touching->deactivated);
    EXPECT_FALSE(outside->deactivated);
    EXPECT_FALSE(self->deactivated);
    Run("instance_activate_all", {});
    EXPECT_FALSE(touching->deactivated);

    Run("instance_deactivate_all", {RValue_MakeBool(true)}, self);
    EXPECT_FALSE(self->deactivated);
    EXPECT_TRUE(touching->deactivated && outside->deactivated);
    // Only self remains active, so the count for -3 is 1.
    EXPECT_EQ(Number("instance_number", {N(-3)}), 1);

    const int before = ActivationList->count;
    // Activating self, even though it is already active, still appends it to ActivationList.
    Run("instance_activate_object", {N(-1)}, self);
    EXPECT_EQ(ActivationList->count, before + 1) << "an active self is still listed";
    Run("instance_activate_object", {N(outside->id)});
    EXPECT_FALSE(outside->deactivated);
    Run("instance_activate_object", {N(0)});
    EXPECT_FALSE(touching->deactivated);

    // Without a sprite or mask the position alone decides.
    Object_Lookup(1)->spriteIndex = -1;
    CInstance* bare = At(1, 75, 75);
    bare->sprite_index = -1;
    bare->mask_index = -1;
    Run("instance_deactivate_object", {N(bare->id)});
    EXPECT_TRUE(bare->deactivated);
    // The region 70..80 on both axes contains the position (75,75), so the instance wakes.
    Run("instance_activate_region", {N(70), N(70), N(10), N(10), RValue_MakeBool(true)});
    EXPECT_FALSE(bare->deactivated);
}

// Sleepers are tested through a packed copy of the deactivated list and woken from the activation
// list; a plain model (the walks over both lists the run used to make) decides which instances a
// region activation wakes, in which order, and where each one lands in the room's lists. Sleepers
// move, lose their sprite, leave and arrive between the activations, which the copy must follow.
TEST_F(GameWorld, RegionActivationAndWakingFollowAPlainWalkOfEverySleeper) {
    Scene();
    // A box away from the position, so that box and position tests disagree.
    const int second = Sprite_AddRecord(NewBoxSprite(64, 64, 80, 80));
    struct Model {
        // These mirror the room's active and deactivated lists. The default case compares them
        // with the room's lists.
        std::vector<CInstance*> active, asleep;
    } m;
    auto ids = [](const InstanceList& list) {
        std::vector<int> out;
        for (CInstance* p = list.first; p; p = p->next) out.push_back(p->id);
        return out;
    };
    auto idsOf = [](const std::vector<CInstance*>& list) {
        std::vector<int> out;
        for (CInstance* p : list) out.push_back(p->id);
        return out;
    };
    // Walks back past entries of greater listDepth, so a newcomer goes after any of equal depth.
    // With depths [0,1,1,2], a depth of 1 is inserted at index 3.
    auto insertByDepth = [](std::vector<CInstance*>& list, CInstance* p) {
        size_t at = list.size();
        while (at > 0 && list[at - 1]->listDepth > p->depth) --at;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), p);
    };
    auto erase = [](std::vector<CInstance*>& list, CInstance* p) {
        list.erase(std::find(list.begin(), list.end(), p));
    };
    // A fixed seed makes the 3000 operations repeat on every run.
    std::mt19937 rng(57);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto place = [&] {
        // At() adds the instance. It is then moved to a random depth from 0 to 2 and reinserted in
        // both the room and the model.
        CInstance* p = At(pick(3), static_cast<float>(pick(400)), static_cast<float>(pick(400)));
        InstanceList_Remove(&g_RunRoom->activeInstances, p);
        p->depth = static_cast<float>(pick(3));
        InstanceList_InsertByDepth(&g_RunRoom->activeInstances, p);
        insertByDepth(m.active, p);
    };
    for (int k = 0; k < 60; ++k) place();
    auto all = [&] {
        std::vector<CInstance*> out = m.active;
        out.insert(out.end(), m.asleep.begin(), m.asleep.end());
        return out;
    };
    // Earlier entries are dropped. Each region activation below reads only the entries it appends
    // itself.
    ActivationList->count = 0;
    for (int op = 0; op < 3000; ++op) {
        SCOPED_TRACE("op " + std::to_string(op));
        std::vector<CInstance*> everyone = all();
        CInstance* someone = everyone[static_cast<size_t>(pick(static_cast<int>(everyone.size())))];
        // Region activation takes two of the nine choices, and the default (pick 8) applies the
        // deferred moves and compares the lists.
        switch (pick(9)) {
            case 0:
            case 1: {
                const float x = static_cast<float>(pick(400)) - 50, y = static_cast<float>(pick(400)) - 50;
                const float w = static_cast<float>(pick(200)), h = static_cast<float>(pick(200));
                // Inside is chosen three times in four.
                const bool inside = pick(4) != 0;
                // The model: every deactivated instance, the active list's first, tested live.
                std::vector<int> expected;
                for (CInstance* p : everyone) {
                    // Deleted instances and awake ones are not candidates.
                    if (p->marked || !p->deactivated) continue;
                    const bool hasBox = Sprite_Exists(p->sprite_index) || Sprite_Exists(p->mask_index);
                    // A dirty box is recomputed before it is tested, as the walk must do.
                    if (hasBox && p->bboxDirty) p->ComputeBoundingBox(true);
                    // Edges are inclusive: an instance is outside only when it lies strictly
                    // beyond a side.
                    const bool outside = hasBox ? x > p->bbox_right || p->bbox_left > x + w || y > p->bbox_bottom || p->bbox_top > y + h
                                                : x > p->x || p->x > x + w || y > p->y || p->y > y + h;
                    // With inside set, the instances not outside wake. Without it, only the ones
                    // outside wake.
                    if (outside != inside) expected.push_back(p->id);
                }
                const int before = ActivationList->count;
                Run("instance_activate_region", {N(x), N(y), N(w), N(h), RValue_MakeBool(inside)});
                std::vector<int> woken;
                // The ids appended to ActivationList during this one call, in order, must match
                // the model's walk exactly.
                for (int32_t i = before; i < ActivationList->count; ++i) woken.push_back(ActivationList->items[i]->id);
                ASSERT_EQ(woken, expected);
                break;
            }
            case 2:
                // Either the chosen instance's id or an object index from 0 to 2.
                Run("instance_deactivate_object", {N(pick(2) ? someone->id : pick(3))});
                break;
            case 3:
                Run("instance_deactivate_region", {N(pick(400)), N(pick(400)), N(pick(150)), N(pick(150)), RValue_MakeBool(pick(2)),
                                                   RValue_MakeBool(false)});
                break;
            case 4:
                if (pick(8) == 0) Run("instance_activate_all", {});
                else Run("instance_activate_object", {N(someone->id)});
                break;
            case 5:
                // A sleeper (or not) moves; its box is made now or left for the next test.
                someone->SetPosition(static_cast<float>(pick(400)), static_cast<float>(pick(400)));
                if (pick(2)) someone->ComputeBoundingBox(true);
                break;
            case 6:
                if (pick(3) == 0) {
                    someone->SetSpriteIndex(-1);
                    someone->SetMaskIndex(-1);
                } else {
                    someone->SetSpriteIndex(pick(2) ? second : Object_Lookup(0)->spriteIndex);
                }
                break;
            case 7:
                // Removal happens only while more than 20 instances remain, which keeps the
                // population from draining.
                if (pick(4) == 0 && everyone.size() > 20) {
                    erase(someone->roomList == &g_RunRoom->activeInstances ? m.active : m.asleep, someone);
                    Room_DeleteInstance(g_RunRoom, someone);
                } else if (pick(3) == 0) {
                    place();
                } else if (someone->roomList == &g_RunRoom->activeInstances && !someone->deactivated) {
                    // Put to sleep by depth rather than at the end, as some callers do.
                    erase(m.active, someone);
                    InstanceList_Remove(&g_RunRoom->activeInstances, someone);
                    insertByDepth(m.asleep, someone);
                    InstanceList_InsertByDepth(&g_RunRoom->deactivatedInstances, someone);
                    Object_RemoveInstance(someone->objectDef, someone);
                    someone->SetDeactivated(true);
                }
                break;
            default: {
                // The model of the list moves: the woken ones by a walk of the sleeping list, then
                // the sleeping ones by a walk of the active list.
                for (CInstance* p : std::vector<CInstance*>(m.asleep)) {
                    if (p->deactivated) continue;
                    erase(m.asleep, p);
                    insertByDepth(m.active, p);
                }
                for (CInstance* p : std::vector<CInstance*>(m.active)) {
                    if (!p->deactivated) continue;
                    erase(m.active, p);
                    m.asleep.push_back(p);
                }
                // Applies the queued moves. Both room lists must then match the model, id for id
                // and in order.
                Run_ProcessDeferredLists();
                ASSERT_EQ(ids(g_RunRoom->activeInstances), idsOf(m.active));
                ASSERT_EQ(ids(g_RunRoom->deactivatedInstances), idsOf(m.asleep));
                break;
            }
        }
    }
}

// A sleeper whose sprite is deleted is tested by its position from then on, though its box was
// known while it slept.
TEST_F(GameWorld, RegionActivationSeesASleepersSpriteGo) {
    Scene();
    const int away = Sprite_AddRecord(NewBoxSprite(16, 16, 100, 100));
    CInstance* p = At(1, 200, 200);
    // The sprite's box is offset to 100..115, away from the position (200,200).
    p->SetSpriteIndex(away);   // box 100 .. 115
    Run("instance_deactivate_object", {N(p->id)});
    Run_ProcessDeferredLists();
    ASSERT_EQ(p->roomList, &g_RunRoom->deactivatedInstances);
    Run("instance_activate_region", {N(190), N(190), N(20), N(20), RValue_MakeBool(true)});
    EXPECT_TRUE(p->deactivated) << "its box is away from the region";
    // Once the sprite is deleted, the instance has no box, so its position (200,200), inside
    // 190..210, decides.
    ASSERT_TRUE(Sprite_Delete(away));
    Run("instance_activate_region", {N(190), N(190), N(20), N(20), RValue_MakeBool(true)});
    EXPECT_FALSE(p->deactivated) << "its position is in the region";
}

TEST_F(GameWorld, DeactivateRegionSpecialHonoursKeepAndRemoveLists) {
    Scene();
    CInstance* self = At(1, 0, 0);
    CInstance* kept = At(0, 300, 0);       // outside the region, kept by its object
    CInstance* child = At(2, 400, 0);      // outside, kept through its parent object 0
    CInstance* removed = At(1, 10, 10);    // inside, removed by id
    CInstance* plain = At(1, 500, 0);      // outside, deactivated
    // The arguments are the region, inside false, spare self true, a keep list of object 0, and a
    // remove list of the removed instance's id.
    Run("instance_deactivate_region_special",
        {N(0), N(0), N(100), N(100), RValue_MakeBool(false), RValue_MakeBool(true), valtest::Row({N(0)}),
         valtest::Row({N(removed->id)})},
        self);
    // Instances of object 0, and of its child object through the parent, are kept even though they
    // lie outside the region.
    EXPECT_FALSE(kept->deactivated);
    EXPECT_FALSE(child->deactivated);
    // The removed instance lies inside the region, yet its id on the remove list deactivates it
    // anyway.
    EXPECT_TRUE(removed->deactivated);
    EXPECT_TRUE(plain->deactivated);
    EXPECT_FALSE(self->deactivated);
}

TEST_F(GameWorld, MovementBuiltins) {
    Scene();
    CInstance* self = At(1, 32.0005f, 48);
    // 32.0005 counts as on the 16-pixel grid, while 32.01 does not. A grid of 0 always answers 1.
    EXPECT_EQ(Number("place_snapped", {N(16), N(16)}, self), 1);
    self->SetPosition(32.01f, 48);
    EXPECT_EQ(Number("place_snapped", {N(16), N(16)}, self), 0);
    EXPECT_EQ(Number("place_snapped", {N(0), N(0)}, self), 1);

    self->SetPosition(-0.5f, 10);
    // Horizontal wrap with margin 0 takes x -0.5 to the far side, 639.5.
    Run("move_wrap", {RValue_MakeBool(true), RValue_MakeBool(false), N(0)}, self);
    EXPECT_EQ(self->x, 639.5f);
    self->SetPosition(640, 10);
    Run("move_wrap", {RValue_MakeBool(true), RValue_MakeBool(false), N(0)}, self);
    // x = 640 is not beyond the edge, because the test is strict, so it does not wrap.
    EXPECT_EQ(self->x, 640.0f) << "the test is strict";

    self->SetPosition(0, 0);
    // The box becomes 0..15 on both axes. (18,15) lies 3 to the right of it, and a wall at 40 lies
    // 25 from its right edge.
    self->ComputeBoundingBox(false);
    EXPECT_EQ(Number("distance_to_point", {N(5), N(5)}, self), 0);
    EXPECT_EQ(Number("distance_to_point", {N(18), N(15)}, self), 3);
    // With no instance of the object, distance_to_object answers 1000000.
    EXPECT_EQ(Number("distance_to_object", {N(0)}, self), 1000000);
    EXPECT_EQ(Number("distance_to_object", {N(1)}, self), 1000000) << "self alone";
    At(0, 40, 0);
    EXPECT_EQ(Number("distance_to_object", {N(0)}, self), 25);
}

TEST_F(GameWorld, MoveRandomInARoomSmallerThanTheMaskGivesUpAfterAHundredTries) {
    Scene();
    // The 8 by 8 room is smaller than the 16-pixel mask. The scaled solid block covers the room,
    // so no try finds a free place.
    g_RunRoom->width = 8;
    g_RunRoom->height = 8;
    CInstance* self = At(1, 3, 3);
    CInstance* block = At(0, -200, -200);
    block->solid = true;
    block->image_xscale = 40;
    block->image_yscale = 40;
    block->ComputeBoundingBox(false);
    Random_SetSeed(1234);
    Run("move_random", {N(0), N(0)}, self);
    EXPECT_EQ(self->x, 3.0f);
    EXPECT_EQ(self->y, 3.0f);
    // The next draw after the call is recorded. It must equal the 201st draw from the same seed,
    // so the call made exactly 200 draws.
    const uint32_t after = Random_Next();
    Random_SetSeed(1234);
    for (int i = 0; i < 200; ++i) Random_Next();
    EXPECT_EQ(Random_Next(), after) << "two draws for each of the 100 tries";
}

class GameRooms : public roomtest::RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Function_Game_Init();
        // Rooms a, b, c and outside, with room order {2,0,1} (c, a, b). Room 3 is left out of the
        // order.
        LoadGame({Obj("o")}, {{.name = "a"}, {.name = "b"}, {.name = "c"}, {.name = "outside"}}, {2, 0, 1});
    }
};

TEST_F(GameRooms, NeighboursInTheRoomOrder) {
    // Room 2 comes first in the order and has no previous room. Room 1 comes last and has no next
    // room, and the unknown room 9 gives -1.
    EXPECT_EQ(Number("room_previous", {N(2)}), -1);
    EXPECT_EQ(Number("room_previous", {N(0)}), 2);
    EXPECT_EQ(Number("room_next", {N(0)}), 1);
    EXPECT_EQ(Number("room_next", {N(1)}), -1);
    EXPECT_EQ(Number("room_next", {N(9)}), -1);
    EXPECT_EQ(Number("room_previous", {N(3)}), -1) << "a room outside the order";
    EXPECT_EQ(Number("room_next", {N(3)}), -1);
}

TEST_F(GameRooms, GameEndThenRoomGotoTheLastWins) {
    Run_SetPendingRoom(ROOM_PENDING_NONE);
    RValue r = Call("game_end", {});
    // A room_goto after game_end replaces the pending end with room 1, and game_restart then
    // replaces that in turn.
    r = Call("room_goto", {N(1)});
    EXPECT_EQ(Run_GetPendingRoom(), 1);
    r = Call("game_restart", {});
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_RESTART);
    Run_SetPendingRoom(ROOM_PENDING_NONE);
}

// The save built-ins hand their argument to the save module: a buffer save queues back through
// game_load_buffer, and a file that is nowhere queues nothing.
TEST_F(GameRooms, SaveBuiltinsSaveIntoABufferAndQueueItsLoad) {
    Run_GameStart();
    const int buffer = Buffer_Create(256, BUFFER_GROW, 1);
    // The score saved is 15. It is then set to 2 so that the load can be seen restoring it.
    g_RunValues.score = 15;
    RValue r = Call("game_save_buffer", {N(buffer)});
    RValue_Free(&r);
    EXPECT_GT(Buffer_Find(buffer)->position, 0);
    g_RunValues.score = 2;
    // The buffer is rewound to its start so that the load reads what the save wrote.
    Buffer_Find(buffer)->Seek(BUFFER_SEEK_START, 0);
    r = Call("game_load_buffer", {N(buffer)});
    RValue_Free(&r);
    EXPECT_EQ(g_RunValues.score, 2) << "queued for the next step";
    // Game_ProcessPending applies the queued load and answers true.
    EXPECT_TRUE(Game_ProcessPending());
    EXPECT_EQ(g_RunValues.score, 15);

    r = Call("game_load", {valtest::Str("no such save")});
    RValue_Free(&r);
    // A save that exists nowhere leaves nothing pending.
    EXPECT_FALSE(Game_ProcessPending());
    Buffer_Free(buffer);
}

TEST_F(GameRooms, MissingRoomsAndSteppingOffTheOrderAreFatal) {
    struct Case {
        const char* message;
        const char* builtin;
        int current;
    } cases[] = {{"Unexisting room number: 9", "room_goto", 1},
                 {"Moving to previous room before the first room.", "room_goto_previous", 2},
                 {"Moving to next room after the last room.", "room_goto_next", 1}};
    for (const Case& c : cases) {
        // Room 2 is first and room 1 last in the order {2,0,1}, so stepping back from 2 or forward
        // from 1 goes off the order.
        g_RunLoop.currentRoom = c.current;
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        Error_SetLastText(nullptr);
        RValue r = std::strcmp(c.builtin, "room_goto") == 0 ? Call(c.builtin, {N(9)}) : Call(c.builtin, {});
        RValue_Free(&r);
        EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_ABORT) << c.message;
        EXPECT_NE(std::strstr(Error_LastText(), c.message), nullptr) << c.message;
        // Cleared so that the next case's call is not cut short by this case's abort.
        g_ErrorAborting = false;
    }
    Error_SetLastText(nullptr);
    Run_SetPendingRoom(ROOM_PENDING_NONE);
}

// The sleep on a fake clock that the coarse sleep and the rests move forward.
uint64_t g_fakeNow = 0;
// The fake clock runs in microseconds. A coarse sleep adds its milliseconds times 1000, and a rest
// adds its microseconds.
uint64_t FakeClock() { return g_fakeNow; }
void FakeCoarse(uint32_t ms) { g_fakeNow += uint64_t{ms} * 1000; }
// A rest of 0 still adds 1, so every rest moves the clock forward.
void FakeRest(uint32_t us) { g_fakeNow += us ? us : 1; }
void NoPump() {}

TEST(GameSleep, WaitsTheProductCutTo32BitsAtMostThreeSeconds) {
    Timer_SetClock(FakeClock);
    const TimerSleepHooks hooks{FakeCoarse, NoPump, FakeRest};
    Timer_SetSleepHooks(&hooks);
    struct Case {
        int32_t ms;
        uint64_t waited;
    } cases[] = {{5000, 3000000}, {20, 20000}, {0, 0}, {3000000, 0}, {-5, 0}};
    for (const Case& c : cases) {
        g_fakeNow = 1000000;
        Game_Sleep(c.ms);
        EXPECT_EQ(g_fakeNow - 1000000, c.waited) << c.ms;
    }
    // The real clock and sleep are restored for later tests.
    Timer_SetSleepHooks(nullptr);
    Timer_SetClock(nullptr);
}

TEST(GameGeometry, PointsAndRectanglesInShapes) {
    RunWide_Init();
    Function_Game_Init();
    struct Case {
        const char* name;
        std::vector<double> args;
        double want;
    } cases[] = {
        {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {5, 5, 10, 0, 0, 10}, 0},   // corners are not reordered
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},     // the first vertex
        {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1},     // an edge from vertex 1
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},     // the middle of the 2-3 edge
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {-1, 2, 0, 0, 10, 0, 0, 10}, 0},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {10, 0, 20, 10, 0, 0, 10, 10}, 2},   // sharing an edge
        {"rectangle_in_rectangle", {11, 0, 20, 10, 0, 0, 10, 10}, 0},
        {"rectangle_in_rectangle", {8, 8, 2, 2, 10, 10, 0, 0}, 1},      // normalised
        {"rectangle_in_triangle", {-5, -5, 50, 50, 0, 0, 10, 0, 0, 10}, 0},   // encloses the triangle
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {1, 1, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_circle", {-100, -100, 100, 100, 0, 0, 10}, 2},   // centre inside, corners outside
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 10}, 1},
        {"rectangle_in_circle", {20, 20, 30, 30, 0, 0, 10}, 0},
        {"rectangle_in_circle", {1, 1, -1, -1, 0, 0, 10}, 1},           // corners ordered here
        {"transition_define", {1, 2}, -1},
        {"transition_exists", {1}, -1},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        // Each number is passed as a real argument. A failure prints the built-in's name and
        // arguments.
        EXPECT_EQ(Number(c.name, args), c.want) << c.name << " " << testing::PrintToString(c.args);
    }
    // Releases what RunWide_Init set up for this fixture-free test.
    RunWide_Release();
}

}  // namespace

}  // namespace ZK_UNITY_ID
