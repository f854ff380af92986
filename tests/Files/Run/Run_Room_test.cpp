// Room and game transitions (the creation sequence, persistent instances and rooms, a room change
// during room start, game end) and the instance and room commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Files/Code/VarsTestSupport.h"
#include "Files/Room/RoomTestSupport.h"
#include "Debug/Debug_Tags.h"
#include "Extension/Extension_Class.h"
#include "Extension/Extension_Main.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Deferred.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Script/Script_Main.h"
#include "Script/Script_Options.h"
#include "CapturedConsole.h"

namespace ZK_UNITY_ID {

using namespace roomtest;
using Lines = std::vector<std::string>;

namespace {

const std::vector<std::pair<int, uint32_t>> kStartEvents = {{14, 0}, {0, 0}, {7, 2}, {7, 4}, {7, 5}, {7, 3}};

// The trace shows that each instance runs its whole sequence before the next instance starts it:
// 14.0, "pre", 0.0 and "code". Only after both are created do 7.2 for every instance, the room's
// code ("room") and then 7.4 run. Instances built with a final true are the ones that log "pre"
// and "code".
TEST_F(RoomTest, RoomStartRunsEachInstancesSequenceInDataOrderThenGameStartRoomCodeAndRoomStart) {
    zkdata::RoomEntry r{.name = "r", .creationCode = kRoomCode};
    r.instances = {Inst(0, 100001, 0, 0, true), Inst(0, 100002, 0, 0, true)};
    LoadGame({Object("o", kStartEvents)}, {r}, {0});
    Run_GameStart();
    EXPECT_EQ(Log(), (Lines{"ev 14.0 100001", "pre 100001", "ev 0.0 100001", "code 100001",
                            "ev 14.0 100002", "pre 100002", "ev 0.0 100002", "code 100002",
                            "ev 7.2 100001", "ev 7.2 100002", "room", "ev 7.4 100001", "ev 7.4 100002"}));
    EXPECT_EQ(g_RunLoop.currentRoom, 0);
    EXPECT_TRUE(g_RunLoop.roomStarted);
    EXPECT_TRUE(Instance_FindById(100001)->created);

    // Clearing the log first leaves only the end's trace: 7.5 for every instance, then 7.3 for
    // every instance. After that the running room is freed and the id table no longer finds the
    // instances.
    Clear();
    Run_GameEnd();
    EXPECT_EQ(Log(), (Lines{"ev 7.5 100001", "ev 7.5 100002", "ev 7.3 100001", "ev 7.3 100002"}));
    EXPECT_EQ(g_RunRoom, nullptr);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
}

// One extension package of one file whose initialisation and finalisation names are given; its
// functions "ext_init" (id 1) and "ext_final" (id 2) log their calls.
std::vector<std::string>& ExtensionCalls() {
    // The routines registered in AddExtension are captureless lambdas, so they record into this
    // function-local static rather than into a fixture member.
    static std::vector<std::string> calls;
    return calls;
}
// The package is heap-allocated and handed to Extension_AddPackage; each test that calls this ends
// with Extension_Free.
void AddExtension(const char* init, const char* final) {
    auto* package = new CExtensionPackage();
    package->SetName("pkg");
    package->SetFileCount(1);
    CExtensionFile* file = package->GetFile(0);
    file->SetInitFunction(init);
    file->SetFinalFunction(final);
    file->SetFunctionCount(2);
    file->GetFunction(0)->SetName("ext_init");
    file->GetFunction(0)->SetId(1);
    file->GetFunction(1)->SetName("ext_final");
    file->GetFunction(1)->SetId(2);
    Extension_AddPackage(package);
    Extension_SetRoutine(1, [](RValue&, int, RValue*) { ExtensionCalls().push_back("init"); });
    Extension_SetRoutine(2, [](RValue&, int, RValue*) { ExtensionCalls().push_back("final"); });
    // The list is emptied only after the routines are registered, so it holds just the calls the
    // game itself makes.
    ExtensionCalls().clear();
}

using ErrorLines = CapturedConsole;

TEST_F(RoomTest, ExtensionsInitialiseBeforeTheFirstRoomAndFinaliseAtTheEnd) {
    zkdata::RoomEntry r{.name = "r"};
    r.instances = {Inst(0, 100001, 0, 0, true)};
    LoadGame({Object("o", kStartEvents)}, {r}, {0});
    AddExtension("ext_init", "ext_final");
    // The hook logs "event" for each handler run, so "init" at the front of the list shows the
    // initialisation came before any instance event.
    hook_ = [](int, CInstance*) { ExtensionCalls().push_back("event"); };
    Run_GameStart();
    ASSERT_FALSE(ExtensionCalls().empty());
    EXPECT_EQ(ExtensionCalls().front(), "init");
    EXPECT_EQ(std::count(ExtensionCalls().begin(), ExtensionCalls().end(), "init"), 1);
    EXPECT_TRUE(g_RunLoop.roomStarted);
    // The hook is dropped and the list cleared before the end, so the end's list can only hold the
    // finalisation call.
    hook_ = nullptr;
    ExtensionCalls().clear();
    Run_GameEnd();
    EXPECT_EQ(ExtensionCalls(), (Lines{"final"}));
    Extension_Free();
}

// A script named as the file's initialisation or finalisation runs instead of the package's function
// of that name, with one temporary instance as self and other.
TEST_F(RoomTest, ScriptsOfTheInitialisationAndFinalisationNamesRunFirst) {
    zkdata::RoomEntry r{.name = "r"};
    r.instances = {Inst(0, 100001, 0, 0, true)};
    LoadGame({Object("o", kStartEvents)}, {r}, {0});
    // The scripts come from a block of their own (code 8 is the module's script function).
    zkdata::DataFileWriter w;
    zkdata::General g;
    w.GeneralChunk(g);
    w.ScriptChunk({{"ext_init", 8}, {"ext_final", 8}});
    w.StringPoolChunk();
    const std::vector<uint8_t> scripts = w.Finish();
    const size_t scpt = zkdata::FindChunk(scripts, "SCPT").value();
    ASSERT_TRUE(Script_Load(DataView{scripts.data(), scripts.size()}, scpt + 8, zkdata::ReadU32(scripts, scpt + 4)));
    AddExtension("ext_init", "ext_final");
    eventtest::g_runs.clear();
    Run_GameStart();
    ASSERT_FALSE(eventtest::g_runs.empty());
    // The first handler run of the start must be the script's, and self equal to other shows the
    // one temporary instance plays both roles.
    const eventtest::HandlerRun init = eventtest::g_runs.front();
    EXPECT_EQ(init.handler, 100) << "the initialisation script runs before any instance event";
    EXPECT_EQ(init.self, init.other);
    EXPECT_TRUE(g_RunLoop.roomStarted);
    EXPECT_TRUE(ExtensionCalls().empty()) << "the package's function ran as well";

    eventtest::g_runs.clear();
    Run_GameEnd();
    // Exactly one run of the script handler during the end means the finalisation script ran once,
    // and the empty call list confirms the package routine did not.
    EXPECT_EQ(std::count_if(eventtest::g_runs.begin(), eventtest::g_runs.end(),
                            [](const eventtest::HandlerRun& h) { return h.handler == 100; }),
              1);
    EXPECT_TRUE(ExtensionCalls().empty());
    Extension_Free();
    Script_Free();
}

TEST_F(RoomTest, AMissingInitialisationIsAnAbortingErrorAndNoRoomStarts) {
    zkdata::RoomEntry r{.name = "r"};
    r.instances = {Inst(0, 100001, 0, 0, true)};
    LoadGame({Object("o", kStartEvents)}, {r}, {0});
    AddExtension("not_anywhere", "");
    // The console and both option flags are globals shared with every other test, so they are
    // saved here and restored below.
    ErrorLines errors;
    tagIConsole* saved = main_csol;
    main_csol = &errors;
    const bool headless = g_OptHeadless, noErrors = g_OptNoErrors;
    g_OptHeadless = true;
    g_OptNoErrors = true;
    Run_GameStart();
    EXPECT_NE(errors.text.find("Could not locate initialization function not_anywhere"), std::string::npos)
        << errors.text;
    EXPECT_FALSE(g_RunLoop.roomStarted);
    EXPECT_EQ(g_RunRoom, nullptr);
    // The failed initialisation leaves the abort code pending, with no room built and no instance
    // created.
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_ABORT);
    EXPECT_TRUE(Log().empty()) << "no instance was created";
    main_csol = saved;
    g_OptHeadless = headless;
    g_OptNoErrors = noErrors;
    // The abort state and the pending code are reset by hand so that later tests do not start in
    // an aborting game.
    g_ErrorAborting = false;
    Run_SetPendingRoom(ROOM_PENDING_NONE);
    Extension_Free();
}

TEST_F(RoomTest, LayerGamesStartWithTheOptionsDrawColour) {
    zkdata::RoomEntry r{.name = "r"};
    LoadGame({Object("o", kStartEvents)}, {r}, {0});
    const uint32_t savedColour = g_GameOptions.startDrawColour;
    const bool savedLayers = g_General.layerMode;
    g_GameOptions.startDrawColour = 0x00FF8040;
    // The draw colour is set to 0x123456 before each start. Only with layer mode on does the start
    // replace it with the options colour 0x00FF8040.
    for (bool layers : {false, true}) {
        g_General.layerMode = layers;
        GR_Draw_SetColour(0x123456);
        Run_GameStart();
        EXPECT_EQ(GR_Draw_GetColour(), layers ? 0x00FF8040u : 0x123456u) << "major version 2 or more: " << layers;
        Run_GameEnd();
    }
    g_General.layerMode = savedLayers;
    g_GameOptions.startDrawColour = savedColour;
}

TEST_F(RoomTest, TheWindowIsAskedForTheSizeOfEachRoomAsItStarts) {
    zkdata::RoomEntry r{.name = "r", .width = 320, .height = 200};
    LoadGame({Object("o", kStartEvents)}, {r}, {0});
    const GR_WindowState saved = g_GRWindow;
    g_GRWindow.windowedW = 640;
    g_GRWindow.windowedH = 480;
    // Zeroing the request makes any nonzero size after the start a request made by the room start
    // itself.
    g_GRWindow.requestedW = g_GRWindow.requestedH = 0;
    Run_GameStart();
    EXPECT_EQ(g_GRWindow.requestedW, 320);
    EXPECT_EQ(g_GRWindow.requestedH, 200);
    Run_GameEnd();
    g_GRWindow = saved;
}

// Once the game has set the window's size itself, later rooms keep the scale it chose over the room
// size: the same size for a room of the same size, that scale of the size of another.
TEST_F(RoomTest, TheWindowScaleTheGameChoseHoldsInTheRoomsAfter) {
    // Rooms a and b are 384x216 and room c is 320x240; the window starts at a's size, so the first
    // start requests nothing.
    zkdata::RoomEntry a{.name = "a", .width = 384, .height = 216}, b{.name = "b", .width = 384, .height = 216},
        c{.name = "c", .width = 320, .height = 240};
    LoadGame({Object("o", kStartEvents)}, {a, b, c}, {0, 1, 2});
    const GR_WindowState saved = g_GRWindow;
    // The desktop size is fixed for this test and set back to 0, 0 at its end.
    HostWindow::overrideDesktopSize(1920, 1080);
    g_GRWindow.windowedW = 384;
    g_GRWindow.windowedH = 216;
    g_GRWindow.requestedW = g_GRWindow.requestedH = -1;
    Run_GameStart();
    EXPECT_EQ(g_GRWindow.requestedW, -1) << "the window already has the room's size";
    // Setting 768x432 is twice a's size, so the game has chosen a scale of 2.
    GR_Window_SetSize(768, 432);  // window_set_size
    // Carried out by the reset.
    g_GRWindow.windowedW = g_GRWindow.requestedW;
    g_GRWindow.windowedH = g_GRWindow.requestedH;
    g_GRWindow.requestedW = g_GRWindow.requestedH = -1;
    g_GRWindow.resetCountdown = 0;
    SwitchRoom(1);
    EXPECT_EQ(g_GRWindow.requestedW, -1) << "no resize back to the room's own size";
    // Room c at scale 2 gives 320*2 = 640 by 240*2 = 480.
    SwitchRoom(2);
    EXPECT_EQ(g_GRWindow.requestedW, 640);
    EXPECT_EQ(g_GRWindow.requestedH, 480);
    Run_GameEnd();
    HostWindow::overrideDesktopSize(0, 0);
    g_GRWindow = saved;
}

TEST_F(RoomTest, ARoomSwitchIsNotedForTheDebuggerInNewerData) {
    zkdata::RoomEntry a{.name = "rm_a"}, b{.name = "rm_b"};
    LoadGame({Object("o", kStartEvents)}, {a, b}, {0, 1});
    const uint32_t major = g_General.major;
    for (uint32_t m : {1u, 2u}) {
        g_General.major = m;
        Run_GameStart();
        // Tags left by the start are cleared, so the count covers only the switch.
        Debug_ClearTags();
        SwitchRoom(1);
        // Only data whose major version is 2 or more notes the switch, naming both rooms.
        if (m >= 2) {
            ASSERT_EQ(Debug_TagCount(), 1);
            EXPECT_EQ(Debug_TagId(0), DEBUG_TAG_GAME);
            EXPECT_STREQ(Debug_TagText(0), "Room switch from rm_a to rm_b");
        } else {
            EXPECT_EQ(Debug_TagCount(), 0);
        }
        Run_GameEnd();
    }
    Debug_ClearTags();
    g_General.major = major;
}

TEST_F(RoomTest, AnInstanceDestroyedByAnEarlierCreateEventGetsNoEvents) {
    zkdata::RoomEntry r{.name = "r"};
    r.instances = {Inst(0, 100001, 0, 0, true), Inst(0, 100002, 0, 0, true)};
    LoadGame({Object("o", kStartEvents)}, {r}, {0});
    // During 100001's create event (type 0) the hook destroys 100002, which at that point has not
    // yet begun its own sequence.
    hook_ = [](int handler, CInstance* self) {
        if (handler == kEventHandler && event_type == 0 && self->id == 100001) Instance_Destroy(Instance_FindById(100002));
    };
    Run_GameStart();
    // No line for 100002 appears, not even its 14.0, and it is purged by the end of the start,
    // leaving one active instance.
    EXPECT_EQ(Log(), (Lines{"ev 14.0 100001", "pre 100001", "ev 0.0 100001", "code 100001", "ev 7.2 100001",
                            "ev 7.4 100001"}));
    EXPECT_EQ(Instance_FindById(100002), nullptr) << "purged";
    EXPECT_EQ(g_RunRoom->activeInstances.count, 1);
}

TEST_F(RoomTest, APersistentInstanceHandsItsStateToTheSameIdInTheNextRoomWithoutCreateEvents) {
    zkdata::RoomEntry a{.name = "a"}, b{.name = "b"};
    a.instances = {Inst(0, 100001)};
    b.instances = {Inst(0, 100001), Inst(1, 100005)};
    // The third argument true makes "keeper" persistent. Room b also places an instance with id
    // 100001, which the kept instance takes the place of.
    LoadGame({Object("keeper", {{0, 0}}, true), Object("plain", {{0, 0}})}, {a, b}, {0, 1});
    Run_GameStart();
    Instance_FindById(100001)->SetPosition(77, 5);
    Clear();
    SwitchRoom(1);
    // Only 100005 logs a create; the kept instance keeps x = 77 and there is still one instance of
    // object 0.
    EXPECT_EQ(Log(), (Lines{"ev 0.0 100005"}));
    CInstance* kept = Instance_FindById(100001);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->x, 77.0f);
    EXPECT_FALSE(kept->carriedOver) << "the mark goes once it kept the instance from its events";
    EXPECT_EQ(Instance_Count(0), 1);
    EXPECT_EQ(g_RunRoom->activeInstances.count, 2);
    // Nothing is left waiting to be carried once room b has started.
    EXPECT_EQ(Run_CarriedCount(), 0);

    // Back in the first room its own instance of that id takes the state again.
    Clear();
    // Returning to room a runs no events. The kept instance is still at 77, and "plain" is not
    // persistent, so it stayed behind with room b.
    SwitchRoom(0);
    EXPECT_TRUE(Log().empty()) << ::testing::PrintToString(Log());
    EXPECT_EQ(Instance_FindById(100001)->x, 77.0f);
    EXPECT_EQ(Instance_Count(0), 1);
    EXPECT_EQ(Instance_Count(1), 0);
}

TEST_F(RoomTest, APersistentRoomComesBackWithItsInstancesAndNoCreateEvents) {
    zkdata::RoomEntry a{.name = "a", .persistent = 1}, b{.name = "b"};
    a.instances = {Inst(0, 100001), Inst(0, 100002)};
    LoadGame({Object("o", {{0, 0}, {7, 4}})}, {a, b}, {0, 1});
    Run_GameStart();
    Instance_FindById(100002)->SetPosition(9, 9);
    SwitchRoom(1);
    // While room a is stored, its two instances are in neither the id table nor object 0's list;
    // only the stored room holds them.
    EXPECT_EQ(Instance_FindById(100001), nullptr) << "the stored room's instances leave the id table";
    EXPECT_EQ(Instance_Count(0), 0) << "and their object's lists";
    ASSERT_NE(Run_StoredRoom(0), nullptr);
    EXPECT_EQ(Run_StoredRoom(0)->activeInstances.count, 2);

    Clear();
    SwitchRoom(0);
    // Coming back runs only 7.4 for each instance, and 100002 keeps the x of 9 set before leaving.
    EXPECT_EQ(Log(), (Lines{"ev 7.4 100001", "ev 7.4 100002"})) << "room start only";
    ASSERT_NE(Instance_FindById(100002), nullptr);
    EXPECT_EQ(Instance_FindById(100002)->x, 9.0f);
    EXPECT_EQ(Instance_Count(0), 2);
    EXPECT_EQ(Instance_Count(-3), 2);
    EXPECT_EQ(Run_StoredRoom(1), nullptr) << "a room that is not persistent is freed when left";
}

// The id table's records of an id, counted over the whole table.
int IdRecords(int id) {
    // The loop visits buckets 0 to mask inclusive, which is every bucket. A result above 1 would
    // mean one id has more than one record.
    int n = 0;
    for (int32_t b = 0; b <= g_InstanceIdTable->mask; ++b)
        for (auto* node = g_InstanceIdTable->buckets[b].first; node; node = node->next) n += node->key == id;
    return n;
}

// A stored room's sleeping instances leave the id table with the rest: a later room with an instance
// of the same id finds its own, and the stored room brings its sleeper back as the one record.
TEST_F(RoomTest, AStoredRoomsDeactivatedInstanceLeavesTheIdTableUntilTheRoomComesBack) {
    zkdata::RoomEntry a{.name = "a", .persistent = 1}, b{.name = "b"};
    a.instances = {Inst(0, 100001), Inst(0, 100002)};
    b.instances = {Inst(0, 100002)};
    LoadGame({Object("o", {{0, 0}})}, {a, b}, {0, 1});
    Run_GameStart();
    CInstance* sleeper = Instance_FindById(100002);
    ASSERT_NE(sleeper, nullptr);
    // SetDeactivated only marks the instance; Room_ApplyActivation is what moves it to the room's
    // deactivated list.
    sleeper->SetDeactivated(true);
    Room_ApplyActivation(g_RunRoom, &sleeper, 1);
    ASSERT_EQ(g_RunRoom->deactivatedInstances.first, sleeper);

    SwitchRoom(1);
    ASSERT_NE(g_RunRoom->activeInstances.first, nullptr);
    EXPECT_EQ(Instance_FindById(100002), g_RunRoom->activeInstances.first) << "the live room's instance";
    // The id finds room b's own instance, and the stored sleeper has no second record beside it.
    EXPECT_EQ(IdRecords(100002), 1);
    EXPECT_EQ(Instance_FindById(100001), nullptr);

    SwitchRoom(0);
    EXPECT_EQ(Instance_FindById(100002), sleeper) << "the stored room's sleeper once its room is back";
    EXPECT_EQ(IdRecords(100002), 1);
    EXPECT_EQ(IdRecords(100001), 1);
    sleeper->SetDeactivated(false);
    // Once activated again, the sleeper joins the active instances and object 0's count returns to
    // 2.
    Room_ApplyActivation(g_RunRoom, &sleeper, 1);
    EXPECT_EQ(Instance_FindById(100002), sleeper);
    EXPECT_EQ(Instance_Count(0), 2);
}

// The ids of a room list walked forward, then backward; both must agree with its count.
std::vector<int> Forward(const InstanceList& list) {
    std::vector<int> ids;
    // Both walks stop after 101 ids, so a cycle in the links ends the test instead of hanging it.
    // Backward inserts at the front so that, when the links agree, both walks give the same order.
    for (CInstance* p = list.first; p && ids.size() <= 100; p = p->next) ids.push_back(p->id);
    return ids;
}
std::vector<int> Backward(const InstanceList& list) {
    std::vector<int> ids;
    for (CInstance* p = list.last; p && ids.size() <= 100; p = p->prev) ids.insert(ids.begin(), p->id);
    return ids;
}

// Depth, object and activation changes queued by a persistent room's Room End belong to that room:
// the next room's list and steps never see them, and the stored room comes back with them applied.
TEST_F(RoomTest, ChangesQueuedInAPersistentRoomsEndStayWithThatRoom) {
    zkdata::RoomEntry a{.name = "a", .persistent = 1}, b{.name = "b"};
    a.instances = {Inst(0, 100001), Inst(0, 100002), Inst(0, 100003), Inst(0, 100004)};
    b.instances = {Inst(1, 100010)};
    LoadGame({Object("o", {{7, 5}, {3, 0}}), Object("p", {{3, 0}})}, {a, b}, {0, 1});
    Run_GameStart();
    // During room a's 7.5, 100003 gets depth -10 and is queued for a depth change, 100002 changes
    // to object 1 without events, and 100004 is deactivated and queued.
    hook_ = [](int, CInstance* self) {
        if (event_type != 7 || event_number != 5) return;
        if (self->id == 100003) {
            self->depth = -10;  // what the depth setter does
            DepthChangeList->AddUnique(self);
        }
        if (self->id == 100002) Instance_Change(self, 1, false);
        if (self->id == 100004) {
            self->SetDeactivated(true);  // what instance_deactivate_object does
            ActivationList->AddUnique(self);
        }
    };
    SwitchRoom(1);
    hook_ = nullptr;
    Clear();
    StepFrame();
    // The step in room b sees only 100010; none of room a's queued changes reached b's list.
    EXPECT_EQ(Log(), (Lines{"ev 3.0 100010"})) << "only the new room's instance steps";
    EXPECT_EQ(Forward(g_RunRoom->activeInstances), (std::vector<int>{100010}));
    EXPECT_EQ(Backward(g_RunRoom->activeInstances), (std::vector<int>{100010}));
    EXPECT_EQ(g_RunRoom->activeInstances.count, 1);
    const CRoom* stored = Run_StoredRoom(0);
    ASSERT_NE(stored, nullptr);
    // The stored room has the changes applied: 100003 moved to the front by its depth, 100002
    // stays in place, and 100004 is in the deactivated list.
    EXPECT_EQ(Forward(stored->activeInstances), (std::vector<int>{100003, 100001, 100002}));
    EXPECT_EQ(Backward(stored->activeInstances), (std::vector<int>{100003, 100001, 100002}));
    EXPECT_EQ(stored->activeInstances.count, 3);
    EXPECT_EQ(Forward(stored->deactivatedInstances), (std::vector<int>{100004}));

    SwitchRoom(0);
    Clear();
    StepFrame();
    EXPECT_EQ(Log(), (Lines{"ev 3.0 100003", "ev 3.0 100001", "ev 3.0 100002"}));
    // Back in room a, object 0 counts 100001 and 100003, and object 1 counts the changed 100002.
    EXPECT_EQ(Instance_Count(0), 2);
    EXPECT_EQ(Instance_Count(1), 1) << "the changed instance came back as its new object";
}

TEST_F(RoomTest, ARoomChangeInACreateEventLeavesTheOthersTheirCodesAndSwitchesAtOnce) {
    zkdata::RoomEntry a{.name = "a", .creationCode = kRoomCode}, b{.name = "b"};
    a.instances = {Inst(0, 100001, 0, 0, true), Inst(0, 100002, 0, 0, true), Inst(1, 100003, 0, 0, true)};
    b.instances = {Inst(0, 100010)};
    LoadGame({Object("o", kStartEvents), Object("keeper", kStartEvents, true)}, {a, b}, {0, 1});
    // Room_Goto(1) is called from 100001's create event, before 100002 and 100003 have started
    // their sequences.
    hook_ = [](int handler, CInstance* self) {
        if (handler == kEventHandler && event_type == 0 && self->id == 100001) Room_Goto(1);
    };
    Run_GameStart();
    // After the change, 100002 runs only its codes, while 100003 of the persistent "keeper" still
    // gets every event. Room a then ends without 7.2 or 7.4, and in room b the new 100010 is
    // created before the carried 100003's 7.4; no 7.2 is logged in either room.
    EXPECT_EQ(Log(), (Lines{"ev 14.0 100001", "pre 100001", "ev 0.0 100001", "code 100001",
                            "pre 100002", "code 100002",                                       // codes only
                            "ev 14.0 100003", "pre 100003", "ev 0.0 100003", "code 100003",  // persistent
                            "room",  // no game start, no room start for room a
                            "ev 7.5 100001", "ev 7.5 100002", "ev 7.5 100003",  // its end, the change set aside
                            "ev 14.0 100010", "ev 0.0 100010", "ev 7.4 100010", "ev 7.4 100003"}))
        << ::testing::PrintToString(Log());
    EXPECT_EQ(g_RunLoop.currentRoom, 1);
}

// --- commands -------------------------------------------------------------------------------------------

class CommandTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        zkdata::RoomEntry a{.name = "a"}, b{.name = "b"};
        // Object "o" handles 0.0, 14.0, 1.0 and 12.0; "n" has no 12.0. Both rooms are empty, and
        // the log is cleared after the start, so each test sees only its own events.
        LoadGame({Object("o", {{0, 0}, {14, 0}, {1, 0}, {12, 0}}), Object("n", {{0, 0}, {14, 0}, {1, 0}})}, {a, b},
                 {0, 1});
        Run_GameStart();
        Clear();
    }
};

TEST_F(CommandTest, CreateRunsPreCreateThenCreateAndAMissingObjectMakesNothing) {
    CInstance* p = Instance_Create(0, 3, 4);
    ASSERT_NE(p, nullptr);
    // Instances created at run time in this setup start at id 200001.
    EXPECT_EQ(p->id, 200001);
    EXPECT_EQ(Log(), (Lines{"ev 14.0 200001", "ev 0.0 200001"}));
    EXPECT_TRUE(p->created);
    EXPECT_EQ(Instance_FindById(200001), p);
    CInstance* deep = Instance_CreateDepth(1, 0, 0, -50);
    EXPECT_EQ(deep->depth, -50.0f);
    // Depth -50 puts the new instance ahead of the depth-0 one at the head of the active list.
    EXPECT_EQ(g_RunRoom->activeInstances.first, deep) << "kept in depth order";
    // Object 9 does not exist: the fatal report is raised, nothing is created and the active count
    // stays at 2.
    const std::string text = varstest::FatalMessageOf([] { EXPECT_EQ(Instance_Create(9, 0, 0), nullptr); });
    EXPECT_EQ(text, "Creating instance for non-existing object: 9");
    EXPECT_EQ(g_RunRoom->activeInstances.count, 2);
}

TEST_F(CommandTest, DestroyRunsItsEventsOnceAndTheInstanceStaysUntilThePurge) {
    CInstance* p = Instance_Create(0, 0, 0);
    Clear();
    Instance_Destroy(p);
    // The second destroy logs nothing. The instance stays marked and findable until
    // Room_RemoveDestroyed purges it, and counts skip it before then.
    Instance_Destroy(p);
    EXPECT_EQ(Log(), (Lines{"ev 1.0 200001", "ev 12.0 200001"}));
    EXPECT_TRUE(p->marked);
    EXPECT_EQ(Instance_FindById(200001), p);
    EXPECT_EQ(Instance_Count(0), 0) << "counts skip it";
    Room_RemoveDestroyed(g_RunRoom);
    EXPECT_EQ(Instance_FindById(200001), nullptr);
}

TEST_F(CommandTest, ChangeSkipsItsOwnObjectAndCountsForBothUntilTheListsFollow) {
    CInstance* p = Instance_Create(0, 0, 0);
    Clear();
    // Changing into its own object, even with events, does nothing and queues nothing.
    Instance_Change(p, 0, true);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(ObjectChangeList->count, 0);

    Instance_Change(p, 1, false);
    EXPECT_EQ(p->object_index, 1);
    // After a change without events the instance counts for both objects: for the old one through
    // its lists, for the new one through the change list.
    EXPECT_EQ(Instance_Count(0), 1) << "still in the old object's lists";
    EXPECT_EQ(Instance_Count(1), 1) << "through the object-change list";
    p->ApplyObjectChange();
    // The change list is emptied by hand after applying, so the counts stop looking through it.
    ObjectChangeList->count = 0;
    EXPECT_EQ(Instance_Count(0), 0);
    EXPECT_EQ(Instance_Count(1), 1);

    // A destroyed instance runs no destroy event again, but the new object's pre-create and create.
    Instance_Destroy(p);
    Clear();
    Instance_Change(p, 0, true);
    // A destroyed instance that changes object runs only the new object's 14.0 and 0.0; its 1.0
    // and 12.0 do not run again.
    EXPECT_EQ(Log(), (Lines{"ev 14.0 200001", "ev 0.0 200001"}));
    const std::string text = varstest::FatalMessageOf([&] { Instance_Change(p, 42, true); });
    EXPECT_EQ(text, "Asking to change into non-existing object: 42");
}

TEST_F(CommandTest, NearestAndFurthestKeepTheFirstOnATieAndCompareLargeDistancesExactly) {
    CInstance* a = Instance_Create(0, 0, 10);
    CInstance* b = Instance_Create(0, 10, 0);
    // Instance a at (0, 10) and b at (10, 0) are both 10 from the origin, and on that tie both
    // queries keep a, the first in the list.
    EXPECT_EQ(Instance_Nearest(0, 0, 0), a);
    EXPECT_EQ(Instance_Furthest(0, 0, -3), a);
    Instance_Destroy(a);
    EXPECT_EQ(Instance_Nearest(0, 0, 0), b) << "destroyed instances are not candidates";
    // An object with no instances, whether one with no such object (100000) or object 1 before any
    // is made, gives null.
    EXPECT_EQ(Instance_Nearest(0, 0, 100000), nullptr);
    EXPECT_EQ(Instance_Nearest(0, 0, 1), nullptr);
    // Squared distances near 1e14 that single precision cannot tell apart.
    CInstance* far = Instance_Create(1, 3001, 1e7f);
    CInstance* near = Instance_Create(1, 3000, 1e7f);
    EXPECT_EQ(Instance_Nearest(0, 0, 1), near);
    EXPECT_EQ(Instance_Furthest(0, 0, 1), far);
}

TEST_F(CommandTest, RoomMovesSetThePendingCodeOrReportWithTheAbortCode) {
    // Each move only sets the pending code: room 1, 0 for restarting the current room 0, the end
    // and restart codes, and 1 again for the next of room 0.
    EXPECT_TRUE(Room_Goto(1));
    EXPECT_EQ(Run_GetPendingRoom(), 1);
    Room_Restart();
    EXPECT_EQ(Run_GetPendingRoom(), 0);
    Run_EndGame();
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_END_GAME);
    Run_RestartGame();
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_RESTART);
    Room_GotoNext();
    EXPECT_EQ(Run_GetPendingRoom(), 1);

    // Each case sets the current room, runs one move and checks the reported text. Within the
    // report it reads the pending code that the move set.
    struct Case {
        const char* name;
        int current;
        void (*move)();
        const char* text;
    };
    const Case cases[] = {
        {"previous of the first", 0, Room_GotoPrevious, "Moving to previous room before the first room."},
        {"next of the last", 1, Room_GotoNext, "Moving to next room after the last room."},
        {"next of a room outside the order", 7, Room_GotoNext, "Unexisting room number: -1"},
        {"restart of a missing room", 7, Room_Restart, "Unexisting room number: 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_RunLoop.currentRoom = c.current;
        int pending = 0;
        const std::string text = varstest::FatalMessageOf([&] {
            c.move();
            pending = Run_GetPendingRoom();
        });
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(pending, ROOM_PENDING_ABORT);
    }
    // The current room is set back to 0 for the tests that follow.
    g_RunLoop.currentRoom = 0;
}

using RoomDeathTest = RoomTest;

TEST_F(RoomDeathTest, AnEmptyRoomOrderEndsTheStartWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With an empty room order the start exits the process with code 1. The message is matched on
    // standard error.
    LoadGame({Object("o", {})}, {zkdata::RoomEntry{.name = "a"}}, {});
    g_OptHeadless = true;  // the failure is also written to standard error
    EXPECT_EXIT(Run_GameStart(), testing::ExitedWithCode(1), "Failed to load the game");
}

}  // namespace

namespace {

TEST_F(RoomTest, AssigningARoomCopiesDefinitionsWithoutLiveInstances) {
    zkdata::RoomEntry a{.name = "a"}, b{.name = "b"};
    a.instances = {Inst(0, 100001), Inst(0, 100002)};
    LoadGame({Object("o", {{0, 0}})}, {a, b}, {0, 1});
    Run_GameStart();
    CInstance* first = Instance_FindById(100001);
    // Assigning a's definition to room b succeeds, and assigning from room 7 fails.
    ASSERT_TRUE(Room_Assign(1, 0));
    EXPECT_FALSE(Room_Assign(1, 7));
    // Assigning does not touch the live instances or the id table. Room b keeps its name and has
    // no active instances.
    EXPECT_EQ(Instance_Count(-3), 2);
    EXPECT_EQ(Instance_Count(0), 2);
    EXPECT_EQ(Instance_FindById(100001), first) << "the id table is untouched";
    EXPECT_EQ(Room_Find(1)->activeInstances.count, 0);
    EXPECT_STREQ(Room_GetName(1), "b");

    Clear();
    SwitchRoom(1);
    // On entering room b, each copied id is created once, replacing the old room's instances, so
    // object 0 still counts 2.
    EXPECT_EQ(Log(), (Lines{"ev 0.0 100001", "ev 0.0 100002"})) << "each id once";
    EXPECT_EQ(g_RunRoom->activeInstances.count, 2);
    EXPECT_EQ(Instance_Count(0), 2);
}

TEST_F(RoomTest, SavingTheScreenWithoutANameIsReported) {
    // An empty file name is reported with this fatal message.
    EXPECT_EQ(varstest::FatalMessageOf([] { Run_SaveScreen(""); }), "Trying to save screen to empty image file name.");
}

}  // namespace

}  // namespace ZK_UNITY_ID
