// The game controller's input in the rig: gamepad 0 as simulated keys (they arrive one step after
// the pad's change and pass the key maps), the Alt commands with their notices and display settings,
// the reset to the title and the quit.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_Main.h"
#include "ShellRig.h"
#include "Support/Support_Data_Structures.h"

using builtin::N;

namespace ZK_UNITY_ID {

using shelltest::ShellTest;

// Controller options with the simulated gamepad switched on; the Input fixture builds its rig from
// them, so every test in it has pad 0.
gamerig::Options WithPad() {
    gamerig::Options o = shelltest::ControllerOptions();
    o.gamepad = true;
    return o;
}

// Standard controller bits: the d-pad, Start and the face buttons.
constexpr uint16_t kPadUp = 1 << 0, kPadDown = 1 << 1, kPadLeft = 1 << 2, kPadRight = 1 << 3, kStart = 1 << 4;
// The three face buttons sit in bits 12 to 14, apart from the d-pad and Start bits in 0 to 4.
constexpr uint16_t kFace1 = 1 << 12, kFace2 = 1 << 13, kFace3 = 1 << 14;
// Axis values over 32768: 16384 is exactly a half, 16056 about 0.49. The host's y grows upwards.
constexpr int16_t kHalf = 16384, kAlmostHalf = 16056;

// The builtin answers a number; above 0.5 counts as true, so a result of 1 is held and 0 is not.
bool Held(int vk) { return builtin::Number("keyboard_check", {N(vk)}) > 0.5; }
bool Pressed(int vk) { return builtin::Number("keyboard_check_pressed", {N(vk)}) > 0.5; }

class Input : public ShellTest {
protected:
    Input() : ShellTest(WithPad()) {}
    // A reference into device 0's state: writing through it changes what the rig reads for the pad
    // from the next step on.
    HostControllerState& Pad() { return rig.Gamepads().devices[0].controller; }
    // In the main menu, its freeze over, with the gamepad translated.
    void StartInMenu() {
        StartGame();
        GoTo(R::rm_mainmenu);
        // Forty steps take the menu past its freeze; the gamepad flag is set only after them, so
        // translation starts in a running menu.
        rig.Step(40);
        rig.Set(Controller(), "gamepad", kit::Value(1));
    }
    // The pad changed before the next step: the key is not there in that step, held from the one after.
    // `keys` are all held from the second step on, and pressed in it only.
    void ExpectPressedOnce(const std::function<void()>& change, const std::vector<int>& keys) {
        change();
        rig.Step();
        for (int vk : keys) EXPECT_FALSE(Held(vk)) << vk << " in the step of the change";
        // Second step after the change: the translated key must now be both held and newly
        // pressed.
        rig.Step();
        for (int vk : keys) {
            EXPECT_TRUE(Held(vk)) << vk;
            EXPECT_TRUE(Pressed(vk)) << vk;
        }
        // Three more steps with the pad unchanged: still held, but the pressed edge must not
        // repeat.
        rig.Step(3);
        for (int vk : keys) {
            EXPECT_TRUE(Held(vk)) << vk << " while the pad holds it";
            EXPECT_FALSE(Pressed(vk)) << vk << " pressed again";
        }
    }
    // Same one-step lag on release: the key is still held in the step of the change and gone in
    // the step after.
    void ExpectReleased(const std::function<void()>& change, const std::vector<int>& keys) {
        change();
        rig.Step();
        for (int vk : keys) EXPECT_TRUE(Held(vk)) << vk << " in the step of the change";
        rig.Step();
        for (int vk : keys) EXPECT_FALSE(Held(vk)) << vk;
    }
    // Alt (virtual key 18) and the keys are held for exactly one step; they are let go without a
    // step, so the release shows in the caller's next step.
    void Alt(const std::vector<int>& keys) {
        rig.Press(18);
        for (int k : keys) rig.Press(k);
        rig.Step();
        for (int k : keys) rig.Release(k);
        rig.Release(18);
    }
};

TEST_F(Input, StickDpadAndStartBecomeArrowsAndEnterOneStepLater) {
    StartInMenu();
    struct Row {
        const char* what;
        std::function<void(HostControllerState&)> on, off;
        int vk;
    };
    // Each axis row pairs exactly a half (16384/32768) with a value just under it (about 0.49), so
    // pressing sits at half and releasing just below it. Positive ly is up, mapped to key 38.
    const Row rows[] = {
        {"stick up", [](HostControllerState& p) { p.ly = kHalf; }, [](HostControllerState& p) { p.ly = kAlmostHalf; }, 38},
        {"stick down", [](HostControllerState& p) { p.ly = -kHalf; }, [](HostControllerState& p) { p.ly = -kAlmostHalf; }, 40},
        {"stick left", [](HostControllerState& p) { p.lx = -kHalf; }, [](HostControllerState& p) { p.lx = -kAlmostHalf; }, 37},
        {"stick right", [](HostControllerState& p) { p.lx = kHalf; }, [](HostControllerState& p) { p.lx = kAlmostHalf; }, 39},
        {"d-pad up", [](HostControllerState& p) { p.buttons = kPadUp; }, [](HostControllerState& p) { p.buttons = 0; }, 38},
        {"d-pad down", [](HostControllerState& p) { p.buttons = kPadDown; }, [](HostControllerState& p) { p.buttons = 0; }, 40},
        {"d-pad left", [](HostControllerState& p) { p.buttons = kPadLeft; }, [](HostControllerState& p) { p.buttons = 0; }, 37},
        {"d-pad right", [](HostControllerState& p) { p.buttons = kPadRight; }, [](HostControllerState& p) { p.buttons = 0; }, 39},
        {"start", [](HostControllerState& p) { p.buttons = kStart; }, [](HostControllerState& p) { p.buttons = 0; }, 13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectPressedOnce([&] { row.on(Pad()); }, {row.vk});
        ExpectReleased([&] { row.off(Pad()); }, {row.vk});
        // Pad cleared and two steps run, so each row starts with every key released and no stick
        // flag set.
        Pad() = HostControllerState{};
        rig.Step(2);
    }
    // The four leftstick flags must all be back at 0 once every row has been released.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Ctrl("leftstick", i), 0);
}

TEST_F(Input, FaceButtonsActOnlyWhileXIsMappedAsInALevel) {
    StartInMenu();
    // Before any mapping, X (88) maps to itself, and with that mapping the face buttons make none
    // of keys 16, 17, 88 or 90 held.
    ASSERT_EQ(builtin::Number("keyboard_get_map", {N(88)}), 88);
    Pad().buttons = kFace1 | kFace2 | kFace3;
    rig.Step(3);
    for (int vk : {16, 17, 88, 90}) EXPECT_FALSE(Held(vk)) << vk;
    Pad().buttons = 0;
    rig.Step(2);
    // As the level controller maps them.
    builtin::Number("keyboard_set_map", {N(88), N(16)});
    // With X mapped to 16 and Z to 17, face 1 gives 16, and faces 2 and 3 both give 17, as the
    // rows below expect.
    builtin::Number("keyboard_set_map", {N(90), N(17)});
    const struct {
        uint16_t button;
        int vk;
    } rows[] = {{kFace1, 16}, {kFace2, 17}, {kFace3, 17}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        ExpectPressedOnce([&] { Pad().buttons = row.button; }, {row.vk});
        ExpectReleased([&] { Pad().buttons = 0; }, {row.vk});
    }
}

TEST_F(Input, WithTheGamepadSwitchedOffNothingIsTranslatedAndAHeldStickStaysHeld) {
    StartInMenu();
    ExpectPressedOnce([&] { Pad().ly = kHalf; }, {38});
    // Alt+G switches the gamepad off while the stick still holds Up.
    Alt({71});
    EXPECT_EQ(Ctrl("gamepad"), 0);
    EXPECT_EQ(rig.Get(Controller(), "message").Text(), std::string("GAMEPAD OFF"));
    // The stick comes back while the gamepad is off: Up stays held, the flag kept.
    Pad().ly = 0;
    // While the gamepad is off, new pad input (Start, d-pad down) must not reach keys 13 or 40.
    Pad().buttons = kStart | kPadDown;
    rig.Step(3);
    EXPECT_TRUE(Held(38));
    EXPECT_EQ(Ctrl("leftstick", 0), 1);
    EXPECT_FALSE(Held(13));
    EXPECT_FALSE(Held(40));
    Pad().buttons = 0;
    rig.Step(2);
    Alt({71});
    EXPECT_EQ(Ctrl("gamepad"), 1);
    EXPECT_EQ(rig.Get(Controller(), "message").Text(), std::string("GAMEPAD ON"));
    // Switched on again with the stick centred: Up is let go in the next step's translation.
    rig.Step(2);
    EXPECT_FALSE(Held(38));
    EXPECT_EQ(Ctrl("leftstick", 0), 0);
    ExpectPressedOnce([&] { Pad().buttons = kStart; }, {13});
}

TEST_F(Input, StartOnTheTitleLeavesForTheMainMenu) {
    StartGame();
    const int change = GoTo(R::rm_title);
    rig.Set(Controller(), "gamepad", kit::Value(1));
    // The pad changes before step change+41; Enter arrives one step later, in change+42, and the
    // main menu room is entered in that same step.
    StepTo(change + 40);
    Pad().buttons = kStart;
    rig.Step(2);
    EXPECT_EQ(StepOf("room rm_mainmenu"), change + 42);
}

TEST_F(Input, AltCommandsSwitchSettingsWithTheirNoticeAndDisplayUpdate) {
    StartInMenu();
    CInstance* c = Controller();
    // A NaN fullscreen value must still be switched to 1 by Alt+Enter, as the "enter from nan" row
    // checks.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct State {
        double fullscreen, vsync, gamepad, showfps, filter;
    };
    struct Row {
        const char* what;
        std::vector<int> keys;
        State before, after;
        const char* message;   // null: unchanged
        int window;            // width asked of window_set_size; 0: none asked
        bool alarm;
    };
    // The asked width is 384 times 1, 2 or 4 for filters 0, 1 and 2; its height is width*9/16,
    // e.g. 768 gives 432. With 1, 2 and 3 together filter 0 wins. Key 65 is no command: nothing
    // changes and the alarm stays -1.
    const Row rows[] = {
        {"enter", {13}, {0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, "FULLSCREEN ON", 384, true},
        {"enter again", {13}, {1, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, "FULLSCREEN OFF", 384, true},
        {"enter from nan", {13}, {nan, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, "FULLSCREEN ON", 384, true},
        {"v", {86}, {0, 0, 1, 0, 0}, {0, 1, 1, 0, 0}, "VSYNC ON", 384, true},
        {"g", {71}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, "GAMEPAD OFF", 384, true},
        {"f", {70}, {0, 0, 1, 0, 0}, {0, 0, 1, 1, 0}, nullptr, 0, true},
        {"f off", {70}, {0, 0, 1, 1, 0}, {0, 0, 1, 0, 0}, nullptr, 0, true},
        {"1", {49}, {0, 0, 1, 0, 2}, {0, 0, 1, 0, 0}, "NO FILTERING", 384, true},
        {"2", {50}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 1}, "HQ2X FILTERING", 768, true},
        {"3", {51}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 2}, "HQ4X FILTERING", 1536, true},
        {"1 2 3 together", {51, 50, 49}, {0, 0, 1, 0, 2}, {0, 0, 1, 0, 0}, "NO FILTERING", 384, true},
        {"no listed key", {65}, {0, 0, 1, 0, 1}, {0, 0, 1, 0, 1}, nullptr, 0, false},
    };
    const char* names[] = {"fullscreen", "vsync", "gamepad", "showfps", "filter"};
    rig.LogCalls({"window_set_size"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The five doubles of State are walked in the order of names[], fullscreen first.
        const double* before = &row.before.fullscreen;
        for (int i = 0; i < 5; ++i) rig.Set(c, names[i], kit::Value(before[i]));
        rig.Set(c, "message", kit::Value("OLD"));
        // Alarm 3 preset to -1 so a command that sets it to 60 is seen.
        rig.Set(c, "alarm", kit::Value(-1), 3);
        Alt(row.keys);
        const double* after = &row.after.fullscreen;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.Num(c, names[i]), after[i]) << names[i];
        EXPECT_EQ(rig.Get(c, "message").Text(), std::string(row.message ? row.message : "OLD"));
        EXPECT_EQ(rig.Num(c, "alarm", 3), row.alarm ? 60 : -1);
        // Only window_set_size calls are logged, so these are the size requests made in the Alt
        // step itself.
        const std::vector<std::string> lines = LinesAt(rig.StepNumber());
        if (row.window == 0) {
            EXPECT_TRUE(lines.empty());
        } else {
            const std::string h = std::to_string(row.window * 9 / 16);
            EXPECT_EQ(lines, std::vector<std::string>{"call window_set_size(" + std::to_string(row.window) + ", " + h +
                                                      ") obj_persistent"});
        }
        // Two steps between rows let the released keys settle before the next row's Alt.
        rig.Step(2);
    }
    // Vertical sync reaches the device's swap interval.
    rig.Set(c, "vsync", kit::Value(0));
    // Alt+V from vsync 0; one step later the device's vsync and swap interval must follow.
    Alt({86});
    rig.Step();
    EXPECT_TRUE(g_D3D.vsync);
    EXPECT_EQ(g_D3D.pp.presentationInterval, GR_PRESENT_INTERVAL_DEFAULT);
}

TEST_F(Input, TheNoticeGoesSixtyStepsAfterTheLastCommand) {
    StartInMenu();
    CInstance* c = Controller();
    rig.Set(c, "filter", kit::Value(0));
    Alt({50});
    const int first = rig.StepNumber();
    StepTo(first + 30);
    EXPECT_EQ(rig.Get(c, "message").Text(), std::string("HQ2X FILTERING"));
    // The second command at step first+30 restarts the countdown: the notice stays through
    // second+59 and is empty at second+60.
    Alt({49});
    const int second = rig.StepNumber();
    EXPECT_EQ(rig.Get(c, "message").Text(), std::string("NO FILTERING"));
    StepTo(second + 59);
    EXPECT_EQ(rig.Get(c, "message").Text(), std::string("NO FILTERING"));
    rig.Step();
    EXPECT_EQ(rig.Get(c, "message").Text(), std::string(""));
}

TEST_F(Input, ASizeAskedInFullScreenLeavesTheWindowInFullScreen) {
    StartInMenu();
    builtin::Number("window_set_fullscreen", {N(1)});
    rig.Step(2);
    ASSERT_TRUE(GR_Window_GetFullscreen());
    // Alt+3 asks a 1536-wide window while in full screen; the window must stay in full screen.
    Alt({51});
    rig.Step(3);
    EXPECT_TRUE(GR_Window_GetFullscreen());
    EXPECT_EQ(builtin::Number("window_get_fullscreen", {}), 1);
}

TEST_F(Input, AltRResetsTheRunAndGoesToTheTitleFromAnyRoom) {
    StartGame();
    for (int room : {R::rm_mainmenu, R::rm_challenge}) {
        SCOPED_TRACE(room);
        // A run under way: two levels, the first one cleared.
        kit::SetGlobal(V::gamemode, 2);
        const double list = builtin::Number("ds_list_create", {});
        builtin::Number("ds_list_add", {N(list), builtin::S("a"), builtin::S("b")});
        kit::SetGlobal(V::level_list, list);
        kit::SetGlobal(V::challenge, 2);
        kit::SetGlobal(V::challenge_count, 1);
        rig.Set(Controller(), "lives", kit::Value(1));
        const int change = GoTo(room);
        // X mapped to Shift and the title music started, so the reset can be seen to undo both.
        builtin::Number("keyboard_set_map", {N(88), N(16)});
        builtin::Number("audio_play_sound", {N(R::snd_titlemusic), N(99), N(1)});
        StepTo(change + 40);
        ASSERT_EQ(builtin::Number("audio_is_playing", {N(R::snd_titlemusic)}), 1);
        if (room == R::rm_challenge) { ASSERT_EQ(builtin::Number("audio_is_playing", {N(R::snd_bonusmusic)}), 1); }
        Alt({82});
        const int at = rig.StepNumber();
        // Every sound is let go in that step (the stopped voices are found ended after it).
        const std::vector<std::string> lines = LinesAt(at);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "end snd_titlemusic"), lines.end());
        if (room == R::rm_challenge) { EXPECT_NE(std::find(lines.begin(), lines.end(), "end snd_bonusmusic"), lines.end()); }
        // The first title room entry after the room change must fall in the Alt+R step itself.
        EXPECT_EQ(StepOf("room rm_title", change + 1), at);
        EXPECT_EQ(Ctrl("lives"), 5);
        EXPECT_EQ(kit::GetGlobal(V::challenge).Real(), 0);
        EXPECT_EQ(kit::GetGlobal(V::gamemode).Real(), 0);
        // The run's level list is destroyed, the X mapping back to itself, and the notice alarm
        // set to 60.
        EXPECT_FALSE(DS_Exists(static_cast<int>(list), DS_KIND_LIST));
        EXPECT_EQ(builtin::Number("keyboard_get_map", {N(88)}), 88);
        EXPECT_EQ(Ctrl("alarm", 3), 60);
    }
}

// Alt+F4 ends the game through game_end; the host's own close may come in the same step. Either way
// the run ends after that step and Game End saves the settings once.
TEST(ShellInputQuit, AltF4EndsTheRunAfterThatStepAndSavesOnce) {
    for (bool hostCloses : {false, true}) {
        SCOPED_TRACE(hostCloses);
        // Static so the capture-less observer lambda below can count into it; reset for each loop
        // pass.
        static int writes;
        writes = 0;
        {
            gamerig::GameRig rig(shelltest::ControllerOptions());
            ASSERT_TRUE(rig.Start());
            rig.Step(5);
            rig.Press(18);
            // Alt (18) with F4 (115); in the second pass the host's close message arrives before
            // the same step.
            rig.Press(115);
            if (hostCloses) GR_Window_Proc(HostMessage{HostMsg::Close});
            rig.Step();
            rig.Release(115);
            rig.Release(18);
            EXPECT_NE(g_RunState, 1);
            const int ended = rig.StepNumber();
            // Five more steps must not advance the step number: the run ended in the Alt+F4 step.
            rig.Step(5);
            EXPECT_EQ(rig.StepNumber(), ended);
            // Game End runs as the rig ends the run: count the settings file's openings for writing.
            kit::g_CallObserver = [](const CompiledBuiltin& b, CInstance*, int argc, RValue** args) {
                if (std::string(b.name) != "external_call" || argc < 2) return;
                const char* text = RValue_GetCString(args[1]);
                if (text && std::string(text) == "Settings.dat" &&
                    RValue_GetReal(args[0]) == kit::GetGlobal(V::dll_file_text_open_write).Real())
                    ++writes;
            };
        }
        // Exactly one write of the settings, whether or not the host also closed.
        EXPECT_EQ(writes, 1);
    }
}

}  // namespace
