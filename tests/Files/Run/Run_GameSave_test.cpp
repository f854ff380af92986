// Saving and loading the running game: the round trip through a buffer and a file, the queue, the
// load at the start of the next step, and damaged saves refused without changing anything.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Variable.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Files/Room/RoomTestSupport.h"
#include "Files/Sprite/MaskedSprite.h"
#include "Function/Function_Families.h"
#include "Function/Function_Game.h"
#include "Services/LoadSave.h"
#include "IO/IO_VirtualButtons.h"
#include "Object/Instance_Pool.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Layers.h"
#include "Run/Run_Collision.h"
#include "Run/Run_CollisionQuery.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_GameSave.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "Runner/Runner_StartUp.h"
#include "Sprite/Sprite_Registry.h"
#include "TempFolder.h"
#include "CapturedConsole.h"

namespace ZK_UNITY_ID {

using namespace roomtest;
using builtintest::Builtin;

namespace {

using Captured = CapturedConsole;

class GameSaveTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        drawEvents_ = g_RunValues.drawEvents;
        previous_ = dbg_output_csol;
        dbg_output_csol = &console_;
        // A game folder and a save area beside it.
        for (const char* d : {"game", "save"}) mkdir((tmp_ / d).c_str(), 0777);
        TempFolder::Write(tmp_ / "game/data.win", "FORM");
        Options_SetText(&g_GameFilePath, (tmp_ / "game/data.win").c_str());
        Runner_PathsReleasePass();
        Variable_BuiltIn_SetWorkingDirectory(g_GameFilePath);
        Runner_SetSavePrePend((tmp_ / "save/").c_str());
    }
    void TearDown() override {
        Game_ClearPending();
        g_CollisionTree = false;
        LoadSave_Release();
        Runner_SetSavePrePend(nullptr);
        Options_SetText(&g_GameFilePath, nullptr);
        Runner_PathsReleasePass();
        dbg_output_csol = previous_;
        // A test here switches the draw events off; left off, the suites after it never present a frame.
        g_RunValues.drawEvents = drawEvents_;
        RoomTest::TearDown();
    }

    // A game of a persistent room 0 holding a solid at (0, 0), room 1 holding two players at (0, 0)
    // and (32, 0) and a solid at (64, 0), and room 2 never visited; started in room 0 and moved on
    // to room 1. Every object has a 16 x 16 box sprite.
    void StartTwoRooms() {
        zkdata::ObjectEntry solid = Object("solid", {{7, 4}});
        solid.solid = 1;
        zkdata::RoomEntry first{.name = "r0", .persistent = 1};
        first.instances = {Inst(0, 100001, 0, 0)};
        zkdata::RoomEntry second{.name = "r1"};
        second.instances = {Inst(1, 100002, 0, 0), Inst(1, 100003, 32, 0), Inst(0, 100004, 64, 0)};
        zkdata::RoomEntry third{.name = "r2"};
        LoadGame({solid, Object("player", {{7, 4}, {0, 0}, {3, 0}})}, {first, second, third}, {0, 1, 2});
        const int sprite = Sprite_AddRecord(NewBoxSprite(16, 16));
        for (int k = 0; k < 2; ++k) Object_Lookup(k)->spriteIndex = sprite;
        Run_GameStart();
        SwitchRoom(1);
        Clear();
    }

    // The saved state in a new grow buffer; its index.
    int SaveToBuffer() {
        const int index = Buffer_Create(1024, BUFFER_GROW, 1);
        EXPECT_TRUE(Game_SaveBuffer(index));
        return index;
    }
    std::vector<uint8_t> Bytes(int index) {
        IBuffer* b = Buffer_Find(index);
        return std::vector<uint8_t>(b->data, b->data + b->position);
    }
    std::vector<uint8_t> SavedBytes() {
        const int index = SaveToBuffer();
        std::vector<uint8_t> out = Bytes(index);
        Buffer_Free(index);
        return out;
    }
    // A buffer over a copy of the bytes, queued; answers Game_ProcessPending.
    bool LoadBytes(const std::vector<uint8_t>& bytes) {
        auto* memory = static_cast<uint8_t*>(MM_Alloc(bytes.empty() ? 1 : bytes.size()));
        if (!bytes.empty()) std::memcpy(memory, bytes.data(), bytes.size());
        const int index = Buffer_CreateOverData(memory, static_cast<int>(bytes.size()), true);
        const bool queued = Game_LoadBuffer(index);
        const bool loaded = queued && Game_ProcessPending();
        Buffer_Free(index);
        return loaded;
    }
    static void PutS32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

    // Offset of the room-slot count: after the run state, the globals and the cameras.
    size_t RoomsOffset() {
        IBuffer b(64, BUFFER_GROW, 1);
        Game_WriteRunState(&b);
        Variable_SaveGlobals(&b);
        Camera_WriteAll(&b);
        return static_cast<size_t>(b.position);
    }

    Captured console_;
    tagIConsole* previous_ = nullptr;
    bool drawEvents_ = true;
    TempFolder tmp_;
};

TEST_F(GameSaveTest, SaveChangeLoadRestoresTheStateWithoutRoomStartOrCreateEvents) {
    StartTwoRooms();
    CInstance* player = Instance_FindById(100002);
    player->SetPosition(40, 8);
    SetHp(player, 7);
    g_RunValues.score = 120;
    RValue_SetString(&g_RunValues.captionScore, "Points: ");
    g_RunLoop.roomStepCount = 9;
    const int saved = SaveToBuffer();
    const std::vector<uint8_t> before = Bytes(saved);

    // Change everything, then load at the start of the next step.
    player->SetPosition(90, 90);
    g_RunValues.score = 5;
    SwitchRoom(0);
    Clear();
    Buffer_Find(saved)->Seek(BUFFER_SEEK_START, 0);
    ASSERT_TRUE(Game_LoadBuffer(saved));
    EXPECT_EQ(g_RunValues.score, 5) << "a load waits for the next step";
    StepFrame();

    EXPECT_EQ(g_RunLoop.currentRoom, 1);
    EXPECT_EQ(g_RunValues.score, 120);
    EXPECT_STREQ(RValue_GetCString(&g_RunValues.captionScore), "Points: ");
    player = Instance_FindById(100002);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->x, 40.0f);
    EXPECT_EQ(Hp(player), 7);
    EXPECT_EQ(Instance_FindById(100001), nullptr) << "the stored room's instance stays out of the id table";
    for (const std::string& line : Log()) {
        EXPECT_EQ(line.rfind("ev 7.4", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("ev 0.0", 0), std::string::npos) << line;
    }
    EXPECT_EQ(Log(), (std::vector<std::string>{"ev 3.0 100002", "ev 3.0 100003"})) << "the step ran on the loaded room";
    Buffer_Free(saved);
}

TEST_F(GameSaveTest, SaveThenLoadGivesEqualBytesAndTheStoredRoomComesBack) {
    StartTwoRooms();
    const std::vector<uint8_t> before = SavedBytes();
    ASSERT_TRUE(LoadBytes(before));
    EXPECT_EQ(SavedBytes(), before);
    // The persistent room comes back from the store with its solid, which never entered the tree
    // while another room runs.
    ASSERT_NE(Run_StoredRoom(0), nullptr);
    EXPECT_EQ(Run_StoredRoom(0)->activeInstances.count, 1);
    SwitchRoom(0);
    EXPECT_NE(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"ev 7.4 100001"})) << "a stored room starts without creation";
}

TEST_F(GameSaveTest, AfterALoadInTreeModeTheStoredRoomsSolidIsNotInTheTree) {
    g_CollisionTree = true;
    StartTwoRooms();
    ASSERT_TRUE(LoadBytes(SavedBytes()));
    CInstance* player = Instance_FindById(100002);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(Collision_PlaceFree(player, 0, 0)) << "room 0's solid is not in this room";
    EXPECT_FALSE(Collision_PlaceFree(player, 64, 0)) << "this room's solid is";
}

TEST_F(GameSaveTest, SaveAndLoadInOneStepSavesTheStateBeforeTheLoad) {
    StartTwoRooms();
    const int first = SaveToBuffer();
    g_RunValues.score = 33;
    Buffer_Find(first)->Seek(BUFFER_SEEK_START, 0);
    ASSERT_TRUE(Game_LoadBuffer(first));
    const std::vector<uint8_t> second = SavedBytes();
    ASSERT_TRUE(Game_ProcessPending());
    EXPECT_EQ(g_RunValues.score, 0);
    ASSERT_TRUE(LoadBytes(second));
    EXPECT_EQ(g_RunValues.score, 33);
    Buffer_Free(first);
}

// Every damaged save: refused, with the game exactly as it was.
TEST_F(GameSaveTest, DamagedSavesChangeNothing) {
    StartTwoRooms();
    g_RunValues.score = 77;
    const std::vector<uint8_t> good = SavedBytes();
    const size_t rooms = RoomsOffset();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    auto with = [&](const std::string& name, size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        PutS32(b, at, v);
        cases.emplace_back(name, b);
    };
    with("another version", 0, 850);
    with("current room out of the store", 8, 5);
    with("current room negative", 8, -3);
    with("current room not stored", 8, 2);
    with("pending code naming no room", 12, 9);
    with("pending code of no kind", 12, -7);
    with("negative room slots", rooms, -1);
    with("room slots beyond the bytes", rooms, 1 << 28);
    {
        // The second player's record (id, not deactivated, object 1) takes the first player's id.
        std::vector<uint8_t> b = good;
        const uint8_t record[] = {0xA3, 0x86, 0x01, 0, 0, 0, 0, 0, 1, 0, 0, 0};   // 100003, 0, 1
        auto at = std::search(b.begin(), b.end(), std::begin(record), std::end(record));
        ASSERT_NE(at, b.end());
        PutS32(b, static_cast<size_t>(at - b.begin()), 100002);
        cases.emplace_back("two instances of one id", b);
    }
    cases.emplace_back("empty", std::vector<uint8_t>{});
    // Cut short at every piece and inside them.
    for (size_t cut = 1; cut < good.size(); cut += good.size() / 97 + 1)
        cases.emplace_back("cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut));
    cases.emplace_back("last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1));

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        console_.text.clear();
        EXPECT_FALSE(LoadBytes(bytes));
        EXPECT_NE(console_.text.find("WARNING: Game load failed"), std::string::npos) << console_.text;
        EXPECT_EQ(SavedBytes(), good);
    }
    EXPECT_TRUE(LoadBytes(good));
}

TEST_F(GameSaveTest, AnotherVersionIsReportedAndChangesNothing) {
    StartTwoRooms();
    std::vector<uint8_t> b = SavedBytes();
    PutS32(b, 0, 852);
    g_RunValues.score = 3;
    EXPECT_FALSE(LoadBytes(b));
    EXPECT_EQ(console_.text, "WARNING: Game load failed, saved game version 852 is not 851\n");
    EXPECT_EQ(g_RunValues.score, 3);
}

TEST_F(GameSaveTest, TheRunStateIsWrittenInItsOrder) {
    StartTwoRooms();
    RunValues& v = g_RunValues;
    v.gameId = 4;
    v.transitionKind = 2;
    v.score = 12.9;
    v.showScore = false;
    v.captionsSet = true;
    RValue_SetString(&v.captionScore, "S");
    v.lives = 3;
    v.showLives = true;
    RValue_Clear(&v.captionLives);
    RValue_SetString(&v.captionHealth, "");
    v.health = 0.5;
    v.showHealth = true;
    v.cursorSprite = -1;
    g_RunLoop.roomStepCount = 6;
    v.drawEvents = false;
    IBuffer b(64, BUFFER_GROW, 1);
    Game_WriteRunState(&b);
    const std::vector<uint8_t> expected = {
        0x53, 3, 0, 0,  4, 0, 0, 0,  1, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0xFF,  2, 0, 0, 0,  12, 0, 0, 0,
        0, 0, 0, 0,  1, 0, 0, 0,  'S', 0,  3, 0, 0, 0,  1, 0, 0, 0,  4, 0,
        0, 0, 0, 0, 0, 0, 0xE0, 0x3F,  1, 0, 0, 0,  0,
        0xFF, 0xFF, 0xFF, 0xFF,  6, 0, 0, 0,  0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.data, b.data + b.position), expected);
}

TEST_F(GameSaveTest, FilesRoundTripAndNamesOutsideTheSaveAreaAreRefused) {
    StartTwoRooms();
    g_RunValues.score = 64;
    ASSERT_TRUE(Game_Save("slot1.sav"));
    struct stat st;
    ASSERT_EQ(stat((tmp_ / "save/slot1.sav").c_str(), &st), 0);
    g_RunValues.score = 1;
    ASSERT_TRUE(Game_Load("slot1.sav"));
    ASSERT_TRUE(Game_ProcessPending());
    EXPECT_EQ(g_RunValues.score, 64);

    for (const std::string& name : {std::string("../x.sav"), tmp_ / "elsewhere.sav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Game_Save(name.c_str()));
        EXPECT_NE(stat((tmp_ / "x.sav").c_str(), &st), 0);
        EXPECT_NE(stat((tmp_ / "elsewhere.sav").c_str(), &st), 0);
    }
    const std::vector<uint8_t> bytes = SavedBytes();
    TempFolder::Write(tmp_ / "elsewhere.sav", std::string(bytes.begin(), bytes.end()));
    console_.text.clear();
    EXPECT_FALSE(Game_Load((tmp_ / "elsewhere.sav").c_str()));
    EXPECT_FALSE(Game_Load("../elsewhere.sav"));
    EXPECT_NE(console_.text.find("not found"), std::string::npos);
    EXPECT_FALSE(Game_Load(nullptr));
    EXPECT_FALSE(Game_ProcessPending()) << "nothing was queued";

    // A folder in the way fails the write (even as root) and keeps what was there.
    mkdir((tmp_ / "save/dir.sav").c_str(), 0777);
    EXPECT_FALSE(Game_Save("dir.sav"));
    EXPECT_EQ(stat((tmp_ / "save/dir.sav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(GameSaveTest, ASecondFileLoadInOneStepIsIgnoredAndItsBufferFreed) {
    StartTwoRooms();
    g_RunValues.score = 10;
    ASSERT_TRUE(Game_Save("a.sav"));
    g_RunValues.score = 20;
    ASSERT_TRUE(Game_Save("b.sav"));
    ASSERT_TRUE(Game_Load("a.sav"));
    const int probe = Buffer_Create(1, BUFFER_FIXED, 1);   // the lowest free index
    Buffer_Free(probe);
    console_.text.clear();
    EXPECT_FALSE(Game_Load("b.sav"));
    EXPECT_EQ(console_.text, "WARNING: Load game being ignored due to load game already queued\n");
    const int again = Buffer_Create(1, BUFFER_FIXED, 1);
    EXPECT_EQ(again, probe) << "the refused load's buffer was given back";
    Buffer_Free(again);
    EXPECT_FALSE(Game_LoadBuffer(again)) << "a buffer load waits too while a file load is queued";
    ASSERT_TRUE(Game_ProcessPending());
    EXPECT_EQ(g_RunValues.score, 10);
    EXPECT_FALSE(Game_ProcessPending()) << "one load";
    console_.text.clear();
    EXPECT_FALSE(Game_LoadBuffer(12345));
    EXPECT_EQ(console_.text, "WARNING: No buffer available for 12345\n");
}

// ---- a save made while an instance's move to the sleeping list is pending ------------------------

// The list moves of a phase are made after it, and the save does not hold the activation list that
// would make them: a load makes them itself.

constexpr int kFirst = 100001, kSleeper = 100002, kThird = 100003;

// How the save's step puts instances to sleep, always by the instance the case names.
enum class Sleep {
    Sleeper,              // instance_deactivate_object(100002)
    AllButMe,             // instance_deactivate_all(true), the pause-menu form
    SleeperThenWoken,     // put to sleep and woken again: no move pending
    Layer,                // instance_deactivate_layer(2), the sleeper's layer
};
enum class Wake { Sleeper, All, Region, Layer };

// What the game runs with besides: rooms of layers (100001 and 100003 on layer 1, the sleeper on
// layer 2), the collision tree, or an object "o" that is persistent.
enum class World { Plain, Layers, Tree, Persistent };

// Room a (persistent, index 0) holds 100001-100003 of object "o" at (8, 8), (64, 64) and (120, 8),
// each counting its steps in the log; room b (index 1) is empty. The sleeper has a 16 x 16 box.
class PendingMoveTest : public GameSaveTest {
protected:
    void TearDown() override {
        GameSaveTest::TearDown();
        if (g_General.layerMode) Layer_ReleaseSystem();
        g_General.layerMode = false;
    }

    void Start(World world = World::Plain) {
        Function_Game_Init();
        zkdata::RoomEntry a{.name = "a", .persistent = 1}, b{.name = "b"};
        a.instances = {Inst(0, kFirst, 8, 8), Inst(0, kSleeper, 64, 64), Inst(0, kThird, 120, 8)};
        if (world == World::Layers) {
            g_General.layerMode = true;
            Layer_InitSystem();
            Function_Layer_Init();
            for (zkdata::RoomEntry* r : {&a, &b}) r->flags |= 2u << 16;
            a.layers = std::vector<zkdata::RoomLayerRecord>{LayerOf(1, {kFirst, kThird}), LayerOf(2, {kSleeper})};
        }
        g_CollisionTree = world == World::Tree;
        LoadGame({Object("o", {{3, 0}}, world == World::Persistent)}, {a, b}, {0, 1});
        Run_GameStart();
        Instance_FindById(kSleeper)->SetSpriteIndex(Sprite_AddRecord(NewBoxSprite(16, 16)));
        Clear();
    }

    static void PutToSleep(Sleep sleep, CInstance* by) {
        if (sleep == Sleep::Layer) {
            Builtin("instance_deactivate_layer", {builtintest::N(2)}, by);
            return;
        }
        Builtin(sleep == Sleep::AllButMe ? "instance_deactivate_all" : "instance_deactivate_object",
                {sleep == Sleep::AllButMe ? RValue_MakeBool(true) : builtintest::N(kSleeper)}, by);
        if (sleep == Sleep::SleeperThenWoken) Builtin("instance_activate_object", {builtintest::N(kSleeper)}, by);
    }

    static void WakeUp(Wake wake) {
        switch (wake) {
            case Wake::Sleeper: Builtin("instance_activate_object", {builtintest::N(kSleeper)}); break;
            case Wake::All: Builtin("instance_activate_all", {}); break;
            case Wake::Region:
                Builtin("instance_activate_region",
                        {builtintest::N(60), builtintest::N(60), builtintest::N(24), builtintest::N(24), RValue_MakeBool(true)});
                break;
            case Wake::Layer: Builtin("instance_activate_layer", {builtintest::N(2)}); break;
        }
    }

    // The instance of "o" whose box holds the sleeper's middle; noone is -4.
    static double AtTheSleeper() {
        return Number("instance_position", {builtintest::N(72), builtintest::N(72), builtintest::N(0)});
    }

    static int Steps(int id) {
        return static_cast<int>(std::count(Log().begin(), Log().end(), "ev 3.0 " + std::to_string(id)));
    }
    static double Number(const char* name, std::vector<RValue> args) { return builtintest::Number(name, std::move(args)); }
};

struct WakeCase {
    const char* name;
    Sleep sleep;
    int sleepsIn;    // whose step event puts to sleep; 0: a script between steps, as 100001
    int savesIn;     // whose step event saves; 0: a script, right after the sleep
    bool file;       // game_save and game_load rather than the buffer built-ins
    bool leave;      // the loaded room is left and come back to before the wake
    Wake wake;
    std::vector<int> asleep;   // in the step after the load
    World world = World::Plain;
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class PendingMoveWakeTest : public PendingMoveTest, public ::testing::WithParamInterface<WakeCase> {};

// Saved in the step an instance was put to sleep, loaded, a step, woken, three steps: asleep it runs
// no step, woken it runs every step and is counted, in the room's lists as the live game has it.
TEST_P(PendingMoveWakeTest, AnInstancePutToSleepInTheSaveStepStepsAndIsCountedOnceWoken) {
    const WakeCase& c = GetParam();
    Start(c.world);
    const int buffer = Buffer_Create(1024, BUFFER_GROW, 1);
    auto save = [&] {
        if (c.file) Builtin("game_save", {valtest::Str("pending.sav")});
        else Builtin("game_save_buffer", {builtintest::N(buffer)});
    };
    if (c.sleepsIn == 0) {
        PutToSleep(c.sleep, Instance_FindById(kFirst));
        save();
    } else {
        hook_ = [&](int handler, CInstance* self) {
            if (handler != kEventHandler || event_type != 3) return;
            if (self->id == c.sleepsIn) PutToSleep(c.sleep, self);
            if (self->id == c.savesIn) save();
        };
        StepFrame();
        hook_ = nullptr;
    }
    Clear();
    if (c.file) {
        Builtin("game_load", {valtest::Str("pending.sav")});
    } else {
        Buffer_Find(buffer)->Seek(BUFFER_SEEK_START, 0);
        Builtin("game_load_buffer", {builtintest::N(buffer)});
    }
    StepFrame();   // its start loads the game
    for (int id : {kFirst, kSleeper, kThird}) {
        const bool asleep = std::find(c.asleep.begin(), c.asleep.end(), id) != c.asleep.end();
        EXPECT_EQ(Steps(id), asleep ? 0 : 1) << id << " in the step after the load";
    }
    EXPECT_EQ(Number("instance_number", {builtintest::N(0)}), 3 - static_cast<double>(c.asleep.size()));
    EXPECT_EQ(Ids(g_RunRoom->deactivatedInstances), c.asleep);
    const bool sleeperAsleep = std::find(c.asleep.begin(), c.asleep.end(), kSleeper) != c.asleep.end();
    EXPECT_EQ(AtTheSleeper(), sleeperAsleep ? -4 : kSleeper) << "found where it stands only awake";
    if (c.leave) {
        SwitchRoom(1);
        SwitchRoom(0);
    }
    Clear();
    WakeUp(c.wake);
    for (int step = 0; step < 3; ++step) StepFrame();
    for (int id : {kFirst, kSleeper, kThird}) EXPECT_EQ(Steps(id), 3) << id << " in three steps after the wake";
    EXPECT_EQ(Number("instance_number", {builtintest::N(0)}), 3);
    std::vector<int> active = Ids(g_RunRoom->activeInstances);
    std::sort(active.begin(), active.end());
    EXPECT_EQ(active, (std::vector<int>{kFirst, kSleeper, kThird}));
    EXPECT_EQ(g_RunRoom->deactivatedInstances.count, 0);
    EXPECT_EQ(AtTheSleeper(), kSleeper);
    Buffer_Free(buffer);
}

const WakeCase kWakeCases[] = {
    {"OneWokenByObject", Sleep::Sleeper, 0, 0, false, false, Wake::Sleeper, {kSleeper}},
    {"PauseMenuWokenByActivateAll", Sleep::AllButMe, 0, 0, false, false, Wake::All, {kSleeper, kThird}},
    {"OneWokenByRegion", Sleep::Sleeper, 0, 0, false, false, Wake::Region, {kSleeper}},
    {"InTheFirstsStepSavedThere", Sleep::Sleeper, kFirst, kFirst, false, false, Wake::Sleeper, {kSleeper}},
    {"InTheFirstsStepSavedInALaterInstancesStep", Sleep::Sleeper, kFirst, kThird, false, false, Wake::Sleeper, {kSleeper}},
    {"ByItselfInItsOwnStepSavedThere", Sleep::Sleeper, kSleeper, kSleeper, false, false, Wake::Sleeper, {kSleeper}},
    {"PauseMenuInTheFirstsStep", Sleep::AllButMe, kFirst, kFirst, false, false, Wake::All, {kSleeper, kThird}},
    {"SavedToAFile", Sleep::Sleeper, 0, 0, true, false, Wake::Sleeper, {kSleeper}},
    {"PauseMenuSavedToAFile", Sleep::AllButMe, 0, 0, true, false, Wake::All, {kSleeper, kThird}},
    {"TheRoomLeftAndComeBackBeforeTheWake", Sleep::Sleeper, 0, 0, false, true, Wake::Sleeper, {kSleeper}},
    {"WokenAgainBeforeTheSave", Sleep::SleeperThenWoken, 0, 0, false, false, Wake::Sleeper, {}},
    // Woken by a walk over its layer's elements rather than the room's lists.
    {"PutToSleepWithItsLayerWokenWithIt", Sleep::Layer, 0, 0, false, false, Wake::Layer, {kSleeper}, World::Layers},
    {"PutToSleepWithItsLayerInTheFirstsStepWokenByObject", Sleep::Layer, kFirst, kThird, false, false, Wake::Sleeper,
     {kSleeper}, World::Layers},
    // The loaded room's tree is built from its active list: the sleeper enters it as it wakes.
    {"InTreeModeWokenByObject", Sleep::Sleeper, 0, 0, false, false, Wake::Sleeper, {kSleeper}, World::Tree},
    {"InTreeModePauseMenuLeftAndComeBack", Sleep::AllButMe, kFirst, kFirst, false, true, Wake::All,
     {kSleeper, kThird}, World::Tree},
    // The others are carried to room b and back; the sleeper stays in its stored room.
    {"APersistentOneLeftAsleepInItsRoomAndComeBackTo", Sleep::Sleeper, 0, 0, false, true, Wake::Sleeper, {kSleeper},
     World::Persistent},
};

INSTANTIATE_TEST_SUITE_P(EveryRoad, PendingMoveWakeTest, ::testing::ValuesIn(kWakeCases),
                         [](const ::testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

// A built-in the save's step calls as 100001: on the instance named, or with true for
// instance_deactivate_all.
struct StepCall {
    const char* builtin;
    int on;
};

struct MoveCase {
    const char* name;
    bool thirdAsleep;              // 100003 put to sleep in an earlier step
    std::vector<StepCall> calls;
    bool destroyTheSleeper;        // position_destroy on 100002 last
    bool due;                      // a move is due at the save
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class PendingMoveStateTest : public PendingMoveTest, public ::testing::WithParamInterface<MoveCase> {};

// Saved with list moves due and saved again at once after the load, the game gives the bytes of a
// save made after the moves, with the same instances counted: the load made the moves, sleepers
// after those already asleep, in the order they stood. A save with no move due reads as it was.
TEST_P(PendingMoveStateTest, ASaveWithMovesDueLoadsAsTheMovesLeaveTheRoom) {
    const MoveCase& c = GetParam();
    Start();
    if (c.thirdAsleep) {
        Builtin("instance_deactivate_object", {builtintest::N(kThird)});
        StepFrame();
    }
    CInstance* first = Instance_FindById(kFirst);
    for (const StepCall& call : c.calls)
        Builtin(call.builtin, {call.on == 0 ? RValue_MakeBool(true) : builtintest::N(call.on)}, first);
    if (c.destroyTheSleeper) {
        Builtin("position_destroy", {builtintest::N(70), builtintest::N(70)}, first);
        ASSERT_TRUE(Instance_FindById(kSleeper)->marked);
    }
    const std::vector<uint8_t> due = SavedBytes();
    Run_ProcessDeferredLists();
    const std::vector<uint8_t> moved = SavedBytes();
    const double counted = Number("instance_number", {builtintest::N(0)});
    ASSERT_EQ(due != moved, c.due);

    ASSERT_TRUE(LoadBytes(due));
    EXPECT_EQ(SavedBytes(), moved);
    EXPECT_EQ(Number("instance_number", {builtintest::N(0)}), counted);
    ASSERT_TRUE(LoadBytes(moved));
    EXPECT_EQ(SavedBytes(), moved);
    EXPECT_EQ(Number("instance_number", {builtintest::N(0)}), counted);
}

const MoveCase kMoveCases[] = {
    {"OnePutToSleep", false, {{"instance_deactivate_object", kSleeper}}, false, true},
    {"PauseMenu", false, {{"instance_deactivate_all", 0}}, false, true},
    {"PauseMenuWithOneAsleepBefore", true, {{"instance_deactivate_all", 0}}, false, true},
    {"OnePutToSleepAndDestroyed", false, {{"instance_deactivate_object", kSleeper}}, true, true},
    {"OneWokenWhileAnotherIsPutToSleep", true,
     {{"instance_activate_object", kThird}, {"instance_deactivate_object", kSleeper}}, false, true},
    {"OnePutToSleepAndWokenAgain", false,
     {{"instance_deactivate_object", kSleeper}, {"instance_activate_object", kSleeper}}, false, false},
};

INSTANTIATE_TEST_SUITE_P(EveryMove, PendingMoveStateTest, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A save with a sleeper saved in each section and one put to sleep in its step, cut at every byte of
// its instances: refused with the game as it was, and each instance read before the cut freed, the
// one held back for the end of the sleeping list too.
TEST_F(PendingMoveTest, ASaveWithAMoveDueCutInItsInstancesIsRefusedAndFreesWhatItRead) {
    Start();
    Builtin("instance_deactivate_object", {builtintest::N(kThird)});
    Run_ProcessDeferredLists();
    Builtin("instance_deactivate_object", {builtintest::N(kSleeper)});
    const std::vector<uint8_t> due = SavedBytes();
    // The first instance record (100001, awake, object 0) to the input state after the rooms.
    const uint8_t first[] = {0xA1, 0x86, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto at = std::search(due.begin(), due.end(), std::begin(first), std::end(first));
    ASSERT_NE(at, due.end());
    IBuffer input(64, BUFFER_GROW, 1);
    IO_WriteStateToBuffer(&input);
    const size_t from = static_cast<size_t>(at - due.begin()), to = due.size() - static_cast<size_t>(input.position);
    ASSERT_LT(from, to);
    const size_t records = Instance_Records()->InUse();
    for (size_t cut = from; cut < to; ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(LoadBytes(std::vector<uint8_t>(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(cut))));
        ASSERT_EQ(Instance_Records()->InUse(), records);
    }
    EXPECT_EQ(SavedBytes(), due);
    ASSERT_TRUE(LoadBytes(due));
    EXPECT_EQ(Ids(g_RunRoom->deactivatedInstances), (std::vector<int>{kThird, kSleeper}));
    EXPECT_EQ(Instance_Records()->InUse(), records);
}

}  // namespace

}  // namespace ZK_UNITY_ID
