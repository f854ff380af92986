// The editor controller in the rig: entry, music, scrolling and its clamp, parallax, `ready`, the
// toolbar and its commands, Escape, SAVE and PLAY, the repair of a section name that names no
// section, windows, and buttons and toggles.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "EditorRig.h"
#include "Run/Run_Commands.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "TempFolder.h"

namespace ZK_UNITY_ID {

namespace fs = std::filesystem;
using builtin::N;
using editortest::EditorTest;

constexpr int kShift = 16, kCtrl = 17, kEscape = 27, kSpace = 32, kLeft = 37, kRight = 39;

const char* const kLabels[15] = {"CONTROL", "TILES",    "ITEM",     "BLOCK",           "ENEMY",
                                 "WARP",    "MODIFIER", "MUSIC",    "BACKGROUND",      "SECTIONS",
                                 "SETTINGS", "CLEAR SELECTION", "SAVE", "PLAY",         "QUIT"};

// A section of the given size with the default keys, as JSON.
std::string Section(int w, int h, const char* music = "LAND") {
    return "{\"WIDTH\":" + std::to_string(w) + ",\"HEIGHT\":" + std::to_string(h) + ",\"MUSIC\":\"" + music +
           "\",\"BACKGROUND\":\"CLASSIC\",\"KEEP_POWERUP\":0,\"RAIN\":0,\"CLASSIC_SCROLL\":0,\"TILES\":{},"
           "\"TILES_BG\":{},\"OBJECTS\":{},\"MARKERS\":{},\"MODIFIERS\":{}}";
}

// The line a new level saves as (json_encode of scr_level_new's tree).
const char kNewLevel[] =
    "{ \"MAIN\": { \"MUSIC\": \"LAND\", \"OBJECTS\": { }, \"CLASSIC_SCROLL\": 0.000000, \"DAREDEVIL\": 0.000000, "
    "\"TILES_BG\": { }, \"WIDTH\": 192.000000, \"MODIFIERS\": { }, \"HEIGHT\": 27.000000, \"BACKGROUND\": "
    "\"CLASSIC\", \"MARKERS\": { }, \"KEEP_POWERUP\": 0.000000, \"RAIN\": 0.000000, \"TILES\": { }, \"SNOW\": "
    "0.000000 } }";

std::string Play(const char* sound) { return std::string("play ") + sound; }

// --- entry and music ---------------------------------------------------------------------------

TEST_F(EditorTest, ANewLevelOpensAtTheTopLeftWithGridOnAndItsMusicStartsOnceInStepOne) {
    Level();
    builtin::Number("audio_play_sound", {N(R::snd_titlemusic), N(10), N(1)});
    rig.LogCalls({"audio_play_sound", "audio_stop_sound"});
    rig.MovePointer(100, 100);
    CInstance* ed = Open();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ViewX(), 0);
    EXPECT_EQ(ViewY(), 0);
    for (const char* v : {"ready", "t_x", "t_y", "xx", "yy", "delay", "music"}) EXPECT_EQ(rig.Num(ed, v), v[0] == 'm' ? R::snd_music_land : 0) << v;
    EXPECT_EQ(rig.Num(ed, "grid"), 1);
    EXPECT_EQ(Text(ed, "text"), "");
    EXPECT_EQ(rig.Num(ed, "width"), 192);
    EXPECT_EQ(rig.Num(ed, "height"), 27);
    EXPECT_EQ(rig.Num(ed, "background_index", 0), R::bg_classic);
    EXPECT_EQ(kit::GetGlobal(V::rememberview, 0).Real(), 0);
    ToStep(10);
    const std::string land = PlayCall(R::snd_music_land, 99, 1, "obj_editor");
    EXPECT_EQ(LinesAt(At(1), "call audio_play_sound"), std::vector<std::string>{land});
    EXPECT_EQ(Count(LinesFrom(At(0), "call audio_play_sound"), land), 1);
    EXPECT_EQ(rig.Num(Ed(), "ready"), 0);
    EXPECT_EQ(rig.Num(Ed(), "xx"), 96);
    EXPECT_EQ(rig.Num(Ed(), "yy"), 96);
    // The title music was stopped by the load inside Create (the stop is logged when its fade ends).
    EXPECT_EQ(LinesFrom(At(0), "stop snd_titlemusic").size(), 1u);
}

TEST_F(EditorTest, ASectionWithoutMusicPlaysNothingAndEveryWayOutStopsTheMusic) {
    // "NO MUSIC" (and a name outside the table) never reaches audio_play_sound.
    for (const char* music : {"NO MUSIC", "HUM"}) {
        Level("{\"MAIN\":" + Section(30, 20, music) + "}");
        rig.LogCalls({"audio_play_sound"});
        rig.MovePointer(100, 100);
        Open();
        ToStep(5);
        EXPECT_TRUE(LinesFrom(At(0), "call audio_play_sound").empty()) << music;
        EXPECT_EQ(rig.Num(Ed(), "music"), 44);
    }
    // PLAY, a room change (the quit panel's way back to the menu) and a restart (a section switch)
    // all stop the section music through the room's end.
    struct Way {
        const char* what;
        std::function<void(EditorTest&)> leave;
    };
    const Way ways[] = {
        {"PLAY", [](EditorTest& t) { t.Tool(13); }},
        {"to the menu", [](EditorTest& t) { builtin::Number("room_goto", {N(R::rm_mainmenu)}); t.rig.Step(); }},
        {"restart", [](EditorTest& t) { builtin::Number("room_restart", {}); t.rig.Step(); }},
    };
    for (const Way& w : ways) {
        Level("{\"MAIN\":" + Section(30, 20, "CAVE") + "}");
        rig.LogCalls({"audio_stop_sound"});
        rig.MovePointer(100, 100);
        Open();
        ToStep(3);
        const int from = rig.StepNumber() + 1;
        w.leave(*this);
        const auto stops = LinesFrom(from, "call audio_stop_sound");
        EXPECT_EQ(Count(stops, "call audio_stop_sound(" + std::to_string(R::snd_music_under) + ") obj_editor"), 1) << w.what;
    }
}

// With the game controller (the game as run), every entry to the editor freezes the room for 29
// steps: the controller's alarm 1 then comes first in step 31, and the music with it.
TEST(EditorWithController, TheSectionMusicStartsInStepThirtyOneAfterTheFreeze) {
    gamerig::Options options{CompiledModule_Describe};
    options.controller = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    rig.Step(5);
    CInstance* any = rig.Instances(R::obj_persistent).at(0);
    kit::CallScript(qvl_Script_scr_level_new, any, any);
    kit::SetGlobal(V::section, kit::Value("MAIN"));
    kit::SetGlobal(V::rememberview, 0, 0);
    kit::SetGlobal(V::rememberview, 0, 1);
    rig.MovePointer(100, 100);
    rig.GoTo(R::rm_editor);
    const int change = rig.StepNumber();
    ASSERT_EQ(rig.Instances(R::obj_editor).size(), 1u);
    rig.Step(40);
    int first = -1;
    for (const std::string& line : rig.Log())
        if (line.find(": play snd_music_land") != std::string::npos && std::stoi(line) > change) {
            first = std::stoi(line);
            break;
        }
    EXPECT_EQ(first, change + 31);
    // A restart (a section switch) freezes again: the music stops and starts anew in its own step 31.
    builtin::Number("room_restart", {});
    rig.Step();
    const int restart = rig.StepNumber();
    rig.Step(40);
    int again = -1;
    for (const std::string& line : rig.Log())
        if (line.find(": play snd_music_land") != std::string::npos && std::stoi(line) > restart) {
            again = std::stoi(line);
            break;
        }
    EXPECT_EQ(again, restart + 31);
}

// Test plays one after another, each left after 60 steps through the pause menu's "Return to Editor"
// with the real keys (Enter, Down, Down, Shift): every play has its section music from its own
// controller, also when the editor's copy of the same music is still fading out in the play's second
// step (only the first play's room restarts to take the section's size, which gives it the time).
TEST_F(EditorTest, EveryTestPlayAfterAReturnToTheEditorHasItsSectionMusic) {
    constexpr int kEnter = 13, kDown = 40;
    gamerig::LevelSection main;
    main.rows = std::vector<std::string>(14, std::string(24, ' '));
    main.rows[10][3] = 'v';
    main.rows[12] = std::string(24, '#');
    main.legend = {{'#', "TILES=8,1"}, {'v', "OBJECTS=VORLO"}};
    Level(gamerig::LevelText({main}));
    rig.LogCalls({"audio_play_sound"});
    OpenSettled();
    const std::string byController = PlayCall(R::snd_music_land, 99, 1, "obj_levelmanager");
    auto press = [&](int key) {
        rig.Press(key);
        rig.Step();
        rig.Release(key);
        rig.Step();
    };
    for (int play = 0; play < 3; ++play) {
        rig.Step(10);
        ASSERT_NE(Ed(), nullptr) << "play " << play;
        const int entered = Tool(13);
        ASSERT_EQ(rig.LogStep("room rm_template", entered), entered) << "play " << play;
        rig.Step(60);
        const std::vector<std::string> calls = LinesFrom(entered, "call audio_play_sound");
        EXPECT_EQ(Count(calls, byController), 1) << "play " << play;
        EXPECT_GE(rig.LogStep("play snd_music_land", entered + 1), entered + 1) << "play " << play;
        EXPECT_EQ(kit::GetGlobal(V::levelmusic).Real(), R::snd_music_land) << "play " << play;
        press(kEnter);
        press(kDown);
        press(kDown);
        const int confirm = rig.StepNumber() + 1;
        press(kShift);
        ASSERT_EQ(rig.LogStep("room rm_editor", confirm), confirm) << "play " << play << " returned to the editor";
        EXPECT_EQ(kit::GetGlobal(V::levelmusic).Real(), R::snd_gameover) << "the level's music stopped with it";
        m_change = confirm;
    }
}

// --- scrolling, clamp, parallax ----------------------------------------------------------------

TEST_F(EditorTest, PointerKeysAndDragScrollTheViewOneStepAtATime) {
    struct Row {
        const char* what;
        int px, py;
        std::vector<int> keys;
        bool window;
        double dx, dy;
    };
    const Row rows[] = {
        {"left edge inside", 7, 100, {}, false, -5, 0},
        {"x 8 is outside the zone", 8, 100, {}, false, 0, 0},
        {"left of the window", -4, 100, {}, false, -5, 0},
        {"right edge", 380, 100, {}, false, 5, 0},
        {"right of the window", 388, 100, {}, false, 5, 0},
        {"top edge", 100, 3, {}, false, 0, -5},
        {"bottom edge", 100, 210, {}, false, 0, 5},
        {"Right", 100, 100, {kRight}, false, 5, 0},
        {"Ctrl Right", 100, 100, {kRight, kCtrl}, false, 15, 0},
        {"Left and Right", 100, 100, {kLeft, kRight}, false, 0, 0},
        {"Shift Right", 100, 100, {kShift, kRight}, false, 0, 0},
        {"a window open", 100, 100, {kRight}, true, 0, 0},
        {"a window open at the edge", 3, 100, {}, true, 0, 0},
    };
    Level();
    rig.MovePointer(100, 100);
    Open();
    ToStep(2);
    for (const Row& r : rows) {
        Settle(1000, 100);
        ASSERT_EQ(ViewX(), 1000) << r.what;
        ASSERT_EQ(ViewY(), 100) << r.what;
        if (r.window) rig.Create(R::obj_editor_window, 0, 0);
        rig.MovePointer(r.px, r.py);
        for (int k : r.keys) rig.Press(k);
        rig.Step();
        for (int k : r.keys) rig.Release(k);
        EXPECT_EQ(ViewX() - 1000, r.dx) << r.what;
        EXPECT_EQ(ViewY() - 100, r.dy) << r.what;
        for (CInstance* w : All(R::obj_editor_window)) Instance_Destroy(w);
        rig.MovePointer(100, 100);
        rig.Step();
    }
    // The middle button drags: the view moves against the hand, by the pointer's move since the
    // step before; a held arrow adds nothing.
    for (bool arrow : {false, true}) {
        Settle(1000, 100);
        rig.MovePointer(110, 100);
        rig.PressButton(3);
        if (arrow) rig.Press(kRight);
        rig.Step();
        EXPECT_EQ(ViewX() - 1000, -10) << arrow;
        rig.ReleaseButton(3);
        if (arrow) rig.Release(kRight);
        rig.MovePointer(100, 100);
        rig.Step();
    }
}

TEST_F(EditorTest, TheViewIsClampedToTheSectionWithItsMarginsAfterTheFirstEndStep) {
    struct Case {
        int w, h;
        double vx, vy, ex, ey;
    };
    const Case cases[] = {
        {192, 27, -300, -300, -160, -120},
        {150, 27, 2300, 300, 2176, 300},
        {150, 27, 2000, 300, 2000, 300},
        {150, 27, 0, 400, 0, 336},
    };
    for (const Case& c : cases) {
        Level("{\"MAIN\":" + Section(c.w, c.h) + "}");
        rig.MovePointer(100, 100);
        Open(kit::Value("MAIN"), c.vx, c.vy);
        EXPECT_EQ(ViewX(), c.vx);
        EXPECT_EQ(kit::GetGlobal(V::rememberview, 0).Real(), 0);
        EXPECT_EQ(kit::GetGlobal(V::rememberview, 1).Real(), 0);
        rig.Step();
        EXPECT_EQ(ViewX(), c.ex) << c.vx << "," << c.vy;
        EXPECT_EQ(ViewY(), c.ey) << c.vx << "," << c.vy;
    }
}

TEST_F(EditorTest, TheBackgroundFollowsTheViewAtHalfSpeedAndSpansATallSection) {
    struct Case {
        int h;
        double vx, vy, bx, by;
    };
    const Case cases[] = {
        {40, 600, 0, 300, 0}, {40, 0, 424, 0, 208}, {40, 0, 212, 0, 104}, {27, 0, 200, 0, 0}, {27, 90, 0, 45, 0},
    };
    for (const Case& c : cases) {
        Level("{\"MAIN\":" + Section(192, c.h) + "}");
        rig.MovePointer(100, 100);
        Open(kit::Value("MAIN"), c.vx, c.vy);
        rig.Step();
        ASSERT_EQ(ViewY(), c.vy);
        EXPECT_EQ(rig.Num(Ed(), "background_height", 0), 432);
        EXPECT_EQ(rig.Num(Ed(), "background_x", 0), c.bx) << c.h << " " << c.vx << "," << c.vy;
        EXPECT_EQ(rig.Num(Ed(), "background_y", 0), c.by) << c.h << " " << c.vx << "," << c.vy;
    }
}

// --- ready and the grid ------------------------------------------------------------------------

TEST_F(EditorTest, ReadyTellsTheStripFromTheLevelAndAWindowBlocksBoth) {
    Level();
    rig.MovePointer(100, 100);
    Open();
    ToStep(1);
    // The pointer's 2 x 2 box against the strip (10, 4)-(374, 32), as the engine answers.
    struct Point {
        int px, py;
        double ready;
    };
    const Point points[] = {{100, 18, 1}, {100, 100, 0}, {8, 18, 0},  {9, 18, 1},   {374, 18, 1}, {375, 18, 0},
                            {100, 2, 0},  {100, 3, 1},   {100, 32, 1}, {100, 33, 0}};
    for (const Point& p : points) {
        rig.MovePointer(p.px, p.py);
        rig.Step();
        EXPECT_EQ(rig.Num(Ed(), "ready"), p.ready) << p.px << "," << p.py;
    }
    // Space toggles the grid over the strip too, with its sound.
    rig.LogCalls({"audio_play_sound"});
    rig.MovePointer(100, 18);
    rig.Step();
    rig.Press(kSpace);
    rig.Step();
    rig.Release(kSpace);
    EXPECT_EQ(rig.Num(Ed(), "grid"), 0);
    EXPECT_EQ(SoundsAt(rig.StepNumber()), std::vector<std::string>{Play("snd_chest")});
    // A window: ready 2 from the step after the click that opened it; Space does nothing then.
    const int click = Tool(0);
    EXPECT_EQ(rig.Num(Ed(), "ready"), 1) << "the window is made after the controller's end step";
    rig.Step();
    EXPECT_EQ(rig.Num(Ed(), "ready"), 2);
    EXPECT_GT(rig.StepNumber(), click);
    rig.MovePointer(100, 100);
    rig.Press(kSpace);
    rig.Step();
    rig.Release(kSpace);
    EXPECT_EQ(rig.Num(Ed(), "ready"), 2);
    EXPECT_EQ(rig.Num(Ed(), "grid"), 0);
    EXPECT_TRUE(SoundsAt(rig.StepNumber()).empty());
}

// --- the toolbar -------------------------------------------------------------------------------

TEST_F(EditorTest, EachToolbarButtonRunsItsCommand) {
    const int windows[15] = {R::obj_ewindow_control, R::obj_ewindow_tile,  R::obj_ewindow_item,    R::obj_ewindow_block,
                             R::obj_ewindow_enemy,   R::obj_ewindow_warp,  R::obj_ewindow_modifier, R::obj_ewindow_music,
                             R::obj_ewindow_background, R::obj_ewindow_section, R::obj_ewindow_settings, -1, -1, -1,
                             R::obj_ewindow_quit};
    Level();
    OpenSettled();
    // The toolbar: 15 buttons at (13 + 24 i, 7), owned by the controller, label and icon i.
    const std::vector<CInstance*> tools = ButtonsOf(Ed());
    ASSERT_EQ(tools.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(tools[i]->x, 13 + 24 * i);
        EXPECT_EQ(tools[i]->y, 7);
        EXPECT_EQ(Text(tools[i], "text"), kLabels[i]);
        EXPECT_EQ(Text(tools[i], "notify"), kLabels[i]);
        EXPECT_EQ(rig.Num(tools[i], "image"), R::spr_editor_top_icons);
        EXPECT_EQ(rig.Num(tools[i], "frame"), i);
    }
    for (int i = 0; i < 15; ++i) {
        if (i == 12 || i == 13) continue;   // SAVE and PLAY have tests of their own
        const int step = Tool(i);
        const std::vector<std::string> sounds = SoundsAt(step);
        EXPECT_EQ(Text(Ed(), "note"), kLabels[i]);
        const std::vector<CInstance*> open = All(R::obj_editor_window);
        if (windows[i] < 0) {
            EXPECT_TRUE(open.empty()) << kLabels[i];
            EXPECT_EQ(sounds, std::vector<std::string>{Play("snd_magic")}) << kLabels[i];
            continue;
        }
        ASSERT_EQ(open.size(), 1u) << kLabels[i];
        EXPECT_EQ(open[0]->object_index, windows[i]) << kLabels[i];
        EXPECT_EQ(Text(open[0], "text"), i == 14 ? "ARE YOU SURE? all unsaved changes will be lost" : kLabels[i])
            << "the title";
        EXPECT_EQ(sounds, std::vector<std::string>{Play("snd_inventory")}) << kLabels[i];
        // The palettes add their tabs and entries to the close button, the warp, music and background
        // panels their 13, 41 and 30 entries, the modifier panel its 3 tabs and 43 items, the section
        // panel its delete and create buttons and one button per section, and the settings panel its
        // 5 toggles; the quit strip has QUIT only.
        const size_t buttons[15] = {9, 3, 37, 39, 49, 14, 47, 42, 31, 4, 6, 0, 0, 0, 1};
        EXPECT_EQ(ButtonsOf(open[0]).size(), buttons[i]) << kLabels[i] << ": the close button";
    }
    // An unknown note only clears the screen.
    rig.Set(Ed(), "note", kit::Value("NOPE"));
    const int before = rig.StepNumber();
    kit::EventUser(Ed(), Ed(), 0);
    EXPECT_TRUE(All(R::obj_editor_window).empty());
    rig.Step();
    EXPECT_TRUE(LinesFrom(before + 1, "play ").empty());
    EXPECT_EQ(ButtonsOf(Ed()).size(), 15u);
}

TEST_F(EditorTest, ACommandClosesTheOpenWindowWithItsButtonsAndTheCursorFirst) {
    Level();
    OpenSettled();
    Tool(2);   // ITEM
    ASSERT_EQ(All(R::obj_ewindow_item).size(), 1u);
    CInstance* item = All(R::obj_ewindow_item)[0];
    const double itemId = item->id;
    CInstance* toggle = rig.Create(R::obj_button_toggle, 100, 100);
    rig.Set(toggle, "notifyto", itemId);
    rig.Create(R::obj_editor_sticky, 0, 0);
    const size_t buttons = All(R::obj_button).size();
    ASSERT_EQ(buttons, 15u + 37u + 1u) << "the toolbar, the item palette's close, tab and entry buttons, the toggle";
    Tool(1);   // TILES
    const std::vector<CInstance*> open = All(R::obj_editor_window);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->object_index, R::obj_ewindow_tile);
    EXPECT_EQ(Text(open[0], "text"), "TILES");
    EXPECT_TRUE(All(R::obj_editor_sticky).empty());
    for (CInstance* b : All(R::obj_button)) {
        const double owner = rig.Num(b, "notifyto");
        EXPECT_TRUE(owner == Ed()->id || owner == open[0]->id) << "a button of a gone owner: " << owner;
    }
    EXPECT_EQ(All(R::obj_button).size(), 15u + 3u) << "the toolbar, the tile palette's close and tab buttons";
}

TEST_F(EditorTest, EscapeClearsTheWindowAndTheCursorWithItsSound) {
    Level();
    OpenSettled();
    Tool(5);   // WARP
    rig.Create(R::obj_editor_sticky, 0, 0);
    ASSERT_EQ(All(R::obj_editor_window).size(), 1u);
    for (int round = 0; round < 2; ++round) {
        rig.Press(kEscape);
        rig.Step();
        rig.Release(kEscape);
        EXPECT_TRUE(All(R::obj_editor_window).empty()) << round;
        EXPECT_TRUE(All(R::obj_editor_sticky).empty()) << round;
        EXPECT_EQ(All(R::obj_button).size(), 15u) << round;
        EXPECT_EQ(SoundsAt(rig.StepNumber()), std::vector<std::string>{Play("snd_magic")}) << round;
    }
}

TEST_F(EditorTest, SaveWritesTheLevelLineAndSaysSoOnlyWhenTheWriteWorked) {
    Level();
    OpenSettled(kit::Value("MAIN"), 0, 0, "saved");
    const std::string file = rig.SaveFolder() + "Level/saved.json";
    for (int round = 0; round < 2; ++round) {
        const int step = Tool(12);
        EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_whistle")}) << round;
        EXPECT_EQ(TempFolder::Read(file), std::string(kNewLevel) + "\n") << round;
        EXPECT_EQ(TempFolder::Read(file), LevelJson() + "\n");
    }
    // A write that fails (every write past 64 bytes, as on a full disk; root ignores permissions):
    // the wrong-sound, and the old file whole.
    builtin::Number("ds_map_replace", {N(SectionData()), builtin::S("MUSIC"), builtin::S("CAVE")});
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const int step = Tool(12);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_wrong")});
    EXPECT_EQ(TempFolder::Read(file), std::string(kNewLevel) + "\n");
}

TEST_F(EditorTest, PlayStartsATestOfMainWithAFreshAttemptAndSavesNothing) {
    Level("{\"MAIN\":" + Section(192, 27) + ",\"B\":" + Section(40, 20, "CAVE") + "}");
    rig.LogCalls({"audio_stop_sound"});
    OpenSettled(kit::Value("B"), 0, 0, "played");
    kit::SetGlobal(V::gamemode, 1);
    kit::SetGlobal(V::coins, 42);
    kit::SetGlobal(V::powerup, 3);
    const int step = Tool(13);
    EXPECT_EQ(SoundsAt(step), (std::vector<std::string>{Play("snd_enterstage"), Play("snd_letsgo")}));
    EXPECT_EQ(LinesAt(step, "call audio_stop_sound"),
              std::vector<std::string>{"call audio_stop_sound(" + std::to_string(R::snd_music_under) + ") obj_editor"});
    EXPECT_EQ(kit::GetGlobal(V::section).Text() ? std::string(kit::GetGlobal(V::section).Text()) : "", "MAIN");
    EXPECT_EQ(kit::GetGlobal(V::gamemode).Real(), 0);
    EXPECT_EQ(kit::GetGlobal(V::coins).Real(), 0);
    EXPECT_EQ(kit::GetGlobal(V::powerup).Real(), 1);
    EXPECT_EQ(LinesFrom(step, "room "), std::vector<std::string>{"room rm_template"});
    EXPECT_FALSE(fs::exists(rig.SaveFolder() + "Level/played.json"));
}

// --- a section name that names no section ------------------------------------------------------

TEST_F(EditorTest, ASectionNameThatNamesNoSectionFallsBackToMainWithoutTouchingOtherMaps) {
    struct Case {
        const char* what;
        std::string level;   // "" for no level at all; "@" stands for an unrelated live map's index
        kit::Value section;
        int expectWidth;
        size_t lines;   // console lines the repair writes
    };
    const std::string b = Section(40, 20);
    const Case cases[] = {
        {"a deleted section", "{\"MAIN\":" + Section(30, 14) + "}", kit::Value("GONE"), 30, 1},
        {"a number for MAIN, editing B", "{\"MAIN\":5,\"B\":" + b + "}", kit::Value("B"), 40, 0},
        {"MAIN a number, section gone", "{\"MAIN\":5,\"B\":" + b + "}", kit::Value("C"), 192, 2},
        {"MAIN the index of a live map", "{\"MAIN\":@,\"B\":" + b + "}", kit::Value("MAIN"), 192, 2},
        {"a section that is the index of a live map", "{\"MAIN\":" + Section(30, 14) + ",\"X\":@}", kit::Value("X"), 30, 1},
        {"a section name that is a number", "{\"MAIN\":" + Section(30, 14) + "}", kit::Value(3), 30, 1},
        {"no level", "", kit::Value("MAIN"), 192, 2},
        {"a section undefined", "{\"MAIN\":" + Section(30, 14) + "}", kit::Value(), 30, 1},
        {"a section never set", "{\"MAIN\":" + Section(30, 14) + "}", kit::Value::Adopt(RValue_MakeUnset()), 30, 1},
        {"a valid level", "{\"MAIN\":" + Section(30, 14) + ",\"B\":" + b + "}", kit::Value("B"), 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An unrelated map, which a stray number in the level may name: it must not change.
        const int bystander = static_cast<int>(builtin::Number("ds_map_create", {}));
        builtin::Number("ds_map_add", {N(bystander), builtin::S("k"), N(1)});
        const std::string before = builtin::Text("json_encode", {N(bystander)});
        if (c.level.empty()) {
            level::DestroyLevelData(g_RunRoom->activeInstances.first, nullptr);
            kit::SetGlobal(V::leveldata, -1);
        } else {
            std::string text = c.level;
            if (const size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, std::to_string(bystander));
            rig.PutLevelData(text);
        }
        const size_t lines = rig.ConsoleLines().size();
        rig.MovePointer(100, 100);
        Open(c.section);
        ToStep(10);
        ASSERT_NE(Ed(), nullptr);
        EXPECT_EQ(rig.Num(Ed(), "width"), c.expectWidth);
        const kit::Value section = kit::GetGlobal(V::section);
        const std::string name = section.Text() ? section.Text() : "";
        EXPECT_GE(SectionData(), 0);
        EXPECT_EQ(SectionData(), level::SectionMap(name.c_str())) << name;
        EXPECT_EQ(builtin::Text("json_encode", {N(bystander)}), before);
        // Only the repair's own lines: no error report.
        for (size_t i = lines; i < rig.ConsoleLines().size(); ++i)
            if (rig.ConsoleLines()[i].find(": Editor: ") == std::string::npos) ADD_FAILURE() << rig.ConsoleLines()[i];
        EXPECT_EQ(rig.ConsoleLines().size() - lines, c.lines);
        builtin::Number("ds_map_destroy", {N(bystander)});
    }
}

// --- windows -----------------------------------------------------------------------------------

TEST_F(EditorTest, APlainWindowHasOneCloseButtonThatClosesItWithItsButtonsOnly) {
    Level();
    OpenSettled();
    // The window base itself: every panel of the toolbar now has events of its own.
    rig.Create(R::obj_editor_window, 0, 0);
    const std::vector<CInstance*> open = All(R::obj_editor_window);
    ASSERT_EQ(open.size(), 1u);
    CInstance* w = open[0];
    const std::vector<CInstance*> own = ButtonsOf(w);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->x, 349);
    EXPECT_EQ(own[0]->y, 39);
    EXPECT_EQ(Text(own[0], "notify"), "CLOSE");
    EXPECT_EQ(Text(own[0], "text"), "CLOSE");
    EXPECT_EQ(rig.Num(own[0], "frame"), 14);
    EXPECT_EQ(rig.Num(own[0], "image"), R::spr_editor_top_icons);
    EXPECT_EQ(rig.Num(w, "num_options"), 0);
    EXPECT_EQ(rig.Num(w, "image_speed"), 0);
    // Another button of the window: heard, and the window stays.
    CInstance* other = rig.Create(R::obj_button, 100, 100);
    rig.Set(other, "notifyto", w->id);
    rig.Set(other, "notify", kit::Value("OTHER"));
    CInstance* toggle = rig.Create(R::obj_button_toggle, 200, 100);
    rig.Set(toggle, "notifyto", w->id);
    int step = Click(105, 105);
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    EXPECT_EQ(All(R::obj_editor_window).size(), 1u);
    EXPECT_EQ(Text(w, "note"), "OTHER");
    // With the window open, clicks on the level change nothing.
    const std::string level = LevelJson();
    for (int button : {1, 2}) {
        rig.MovePointer(150, 190);
        rig.Step();
        rig.PressButton(button);
        rig.Step(2);
        rig.ReleaseButton(button);
        rig.Step();
    }
    EXPECT_EQ(LevelJson(), level);
    // Close: one sound, the window and its three buttons gone, the toolbar's stay.
    step = Click(360, 50);
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    EXPECT_TRUE(All(R::obj_editor_window).empty());
    EXPECT_EQ(All(R::obj_button).size(), 15u);
    EXPECT_EQ(ButtonsOf(Ed()).size(), 15u);
    rig.Step();
    EXPECT_EQ(rig.Num(Ed(), "ready"), 0);
}

// --- buttons and toggles -----------------------------------------------------------------------

TEST_F(EditorTest, AButtonLightsUnderThePointerAndClicksOnARelease) {
    Level();
    rig.MovePointer(50, 150);
    Open();
    ToStep(2);
    // The owner: a window (its user event 0 plays snd_correct, so clicks are counted by that sound).
    CInstance* owner = rig.Create(R::obj_editor_window, 0, 0);
    const double ownerId = owner->id;
    CInstance* b = rig.Create(R::obj_button, 100, 100);
    rig.Set(b, "notifyto", ownerId);
    rig.Set(b, "notify", kit::Value("PING"));
    rig.Set(b, "text", kit::Value("tip"));
    struct Row {
        const char* what;
        int px, py;
        int left;   // 0 up, 1 press, 2 held, 3 release
        double frame;
        int moves, clicks;
    };
    const Row rows[] = {
        {"away", 50, 150, 0, 0, 0, 0},
        {"arrive", 105, 105, 0, 1, 1, 0},
        {"rest", 110, 110, 0, 1, 0, 0},
        {"hold", 110, 110, 1, 2, 0, 0},
        {"held", 110, 110, 2, 2, 0, 0},
        {"release over it", 110, 110, 3, 1, 0, 1},
        {"leave", 50, 150, 0, 0, 0, 0},
        {"press outside", 50, 150, 1, 0, 0, 0},
        {"move in held", 105, 105, 2, 2, 1, 0},
        {"release there", 105, 105, 3, 1, 0, 1},
        {"press on it", 105, 105, 1, 2, 0, 0},
        {"move out held", 50, 150, 2, 0, 0, 0},
        {"release outside", 50, 150, 3, 0, 0, 0},
        {"edge: last pixel 121", 121, 121, 0, 1, 1, 0},
        {"edge: 122 is off", 122, 100, 0, 0, 0, 0},
    };
    bool down = false;
    for (const Row& r : rows) {
        rig.MovePointer(r.px, r.py);
        if (r.left == 1) {
            rig.PressButton(1);
            down = true;
        }
        if (r.left == 3) {
            rig.ReleaseButton(1);
            down = false;
        }
        rig.Step();
        const std::vector<std::string> sounds = SoundsAt(rig.StepNumber());
        EXPECT_EQ(rig.Num(b, "image_index"), r.frame) << r.what;
        EXPECT_EQ(Count(sounds, Play("snd_move")), r.moves) << r.what;
        EXPECT_EQ(Count(sounds, Play("snd_correct")), r.clicks) << r.what;
    }
    EXPECT_FALSE(down);
    EXPECT_EQ(Text(Ed(), "text"), "tip");
    EXPECT_EQ(Text(owner, "note"), "PING");

    // Made under the pointer: its sound and tooltip in its first end step.
    rig.MovePointer(205, 105);
    rig.Step();
    CInstance* under = rig.Create(R::obj_button, 200, 100);
    rig.Set(under, "text", kit::Value("new"));
    rig.Step();
    EXPECT_EQ(Count(SoundsAt(rig.StepNumber()), Play("snd_move")), 1);
    EXPECT_EQ(Text(Ed(), "text"), "new");
    // Its owner (never set) is nobody: a release there clicks no one and hover still works.
    rig.ReleaseButton(1);
    rig.PressButton(1);
    rig.Step();
    rig.ReleaseButton(1);
    rig.Step();
    EXPECT_EQ(Count(SoundsAt(rig.StepNumber()), Play("snd_correct")), 0);
    EXPECT_EQ(rig.Num(under, "image_index"), 1);

    // A destroyed owner (not a window, whose Destroy would take the button along): no click, hover
    // still works.
    CInstance* gone = rig.Create(R::obj_editor_sticky, 0, 0);
    rig.Set(under, "notifyto", gone->id);
    Instance_Destroy(gone);
    rig.MovePointer(50, 150);
    rig.Step();
    const int step = Click(205, 105);
    EXPECT_EQ(Count(SoundsAt(step - 2), Play("snd_move")), 1);
    EXPECT_EQ(Count(LinesFrom(step - 2, "play "), Play("snd_correct")), 0);

    // Two buttons overlapping under the pointer both click on one release.
    CInstance* twin = rig.Create(R::obj_button, 300, 100);
    CInstance* twin2 = rig.Create(R::obj_button, 310, 100);
    for (CInstance* t : {twin, twin2}) rig.Set(t, "notifyto", ownerId);
    const int both = Click(315, 105);
    EXPECT_EQ(Count(SoundsAt(both), Play("snd_correct")), 2);
}

// The toggle flips before its owner hears of the click: the owner's user event finds the new state.
struct ToggleWatch {
    CInstance* toggle = nullptr;
    std::vector<double> seen;   // the toggle's state at each snd_correct (the owner's user event)
};
void WatchToggle(AudioEvent event, const AudioVoice& voice, void* data) {
    auto* w = static_cast<ToggleWatch*>(data);
    if (event == AudioEvent::Play && voice.sound == R::snd_correct)
        w->seen.push_back(gamerig::Current()->Get(w->toggle, "toggle").Real());
}

TEST_F(EditorTest, AToggleFlipsBeforeItsOwnerHearsAndShowsItsState) {
    Level();
    rig.MovePointer(50, 150);
    Open();
    ToStep(2);
    CInstance* owner = rig.Create(R::obj_editor_window, 0, 0);
    CInstance* t = rig.Create(R::obj_button_toggle, 100, 100);
    EXPECT_EQ(rig.Num(t, "toggle"), 0);
    EXPECT_EQ(rig.Num(t, "image"), -1) << "the parent's Create ran first";
    EXPECT_EQ(Text(t, "text"), "");
    EXPECT_EQ(t->sprite_index, R::spr_button_m);
    rig.Set(t, "notifyto", owner->id);
    rig.Set(t, "notify", kit::Value("OPTION"));
    rig.Set(t, "image", R::spr_editor_top_icons);
    rig.Set(t, "sprite_index", R::spr_button_l);
    rig.LogCalls({"draw_text", "draw_sprite_ext"});
    rig.Step();
    // Off: the middle frame whatever the sprite, "off" 10 px in, no icon.
    const std::string off = "call draw_text(110, 107, \"off\") obj_button_toggle";
    EXPECT_EQ(Count(LinesAt(rig.StepNumber(), "call draw_text"), off), 1);
    std::vector<std::string> drawn;
    for (const std::string& line : LinesAt(rig.StepNumber(), "call draw_sprite_ext("))
        if (line.find(") obj_button_toggle") != std::string::npos) drawn.push_back(line);
    const std::string frame =
        "call draw_sprite_ext(" + std::to_string(R::spr_button_m) + ", 0, 100, 100, 1, 1, 0, 1.67772e+07, 0.7) obj_button_toggle";
    EXPECT_EQ(drawn, std::vector<std::string>{frame});

    ToggleWatch watch{t, {}};
    Audio_SetObserver(WatchToggle, &watch);
    Click(105, 105);
    EXPECT_EQ(watch.seen, std::vector<double>{1});
    EXPECT_EQ(rig.Num(t, "toggle"), 1);
    EXPECT_EQ(Text(owner, "note"), "OPTION");
    EXPECT_EQ(Count(LinesAt(rig.StepNumber(), "call draw_text"), "call draw_text(113, 107, \"on\") obj_button_toggle"), 1);
    Click(105, 105);
    EXPECT_EQ(watch.seen, (std::vector<double>{1, 0}));
    Audio_SetObserver(nullptr, nullptr);
}

}  // namespace
