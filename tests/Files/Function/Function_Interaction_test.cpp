// The keyboard, mouse and joystick built-ins of the interaction family.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Tags.h"
#include "Services/Options.h"
#include "Code/Code_RValue.h"
#include "Files/IO/FakeInputDevices.h"
#include "Files/IO/InputTestSupport.h"
#include "Function/Function_Families.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Input/HostInput.h"
#include "IO/IO_Main.h"
#include "IO/IO_Window.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Main.h"
#include "Code/Code_Array.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Run/Run_HighScore.h"
#include "Services/Console.h"
#include "Runner/Runner_Splash.h"
#include "Runner/Runner_StartUp.h"

namespace ZK_UNITY_ID {

namespace {

class InteractionBuiltins : public iotest::InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // Freeing the table before registering keeps entries from an earlier test out, so every
        // index, count and lookup in these tests belongs to the interaction family alone.
        Function_FreeAll();
        Function_Interaction_Init();
        // The fake devices are a member of the fixture, so the pointer handed to the host stays
        // valid for the whole test; TearDown detaches it before the fixture and the fake are
        // destroyed.
        HostInput_SetDevices(&fake);
    }
    void TearDown() override {
        HostInput_SetDevices(nullptr);
        Function_FreeAll();
        // Two tests switch layer mode on to change what the family registers, so it is reset here;
        // left on, the next test would start with the gesture entries and without the joystick
        // entries.
        g_General.layerMode = false;
        InputTest::TearDown();
    }
    // Calls a built-in by name and reduces its result to a number. Any result that is not a real,
    // including the undefined value returned when the name is missing, becomes NaN, so a test can
    // tell "left undefined" apart from 0. The result is freed here, so callers hold nothing.
    double Call(const char* name, std::vector<RValue> args = {}) {
        RValue r = Result(name, args);
        double v = RValue_Kind(&r) == VALUE_REAL ? r.val : NAN;
        RValue_Free(&r);
        return v;
    }
    // Looks the name up and calls the entry directly, with no self or other instance. An
    // unregistered name is recorded as a test failure and returns undefined. The caller owns the
    // returned value and must free it.
    RValue Result(const char* name, std::vector<RValue>& args) {
        RValue r = RValue_MakeUndefined();
        int id = -1;
        if (!Function_Find(name, &id)) {
            ADD_FAILURE() << name << " is not registered";
            return r;
        }
        // The argument count is taken from the vector size, so a test passes a wrong count simply
        // by sizing the vector differently.
        Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return r;
    }
    static RValue N(double v) { return RValue_MakeReal(v); }
    // The main loop between two steps, then the next step's latch.
    static void NextStep() {
        // Pumping before the latch is what lets a key injected during one step show up in the step
        // that follows.
        Platform_ProcessMessages();
        IO_StartStep();
    }
    // Fake host devices: tests write joystick presence, capabilities and positions and read back
    // the lock state directly.
    iotest::FakeInputDevices fake;
};

// Dialogs are noted for the debugger whether or not one is connected.
TEST_F(InteractionBuiltins, DialogsRecordTheirDebuggerTagsWithoutALink) {
    // The data major version and the headless flag are saved here and restored after the loop,
    // because the loop rewrites the first and the test runs with the second set.
    const uint32_t major = g_General.major;
    const bool headless = g_OptHeadless;
    g_OptHeadless = true;
    // Precondition: no debugger link, so any tag seen below was recorded without one.
    ASSERT_FALSE(Debug_IsConnected());
    // Under major version 1 the two dialogs must record no tags; under version 2 they must record
    // exactly one each, in call order.
    for (uint32_t m : {1u, 2u}) {
        g_General.major = m;
        Debug_ClearTags();
        builtintest::MainConsoleCapture capture;
        std::vector<RValue> message = {RValue_MakeReal(1)};
        RValue r = Result("show_message", message);
        RValue_Free(&r);
        std::vector<RValue> error = {RValue_MakeReal(1), RValue_MakeBool(false)};
        r = Result("show_error", error);
        RValue_Free(&r);
        if (m < 2) {
            EXPECT_EQ(Debug_TagCount(), 0);
            continue;
        }
        // Two tags, in call order: show_message's first, then show_error's, and only the second is
        // also checked for its tag id.
        ASSERT_EQ(Debug_TagCount(), 2);
        EXPECT_STREQ(Debug_TagText(0), "Show modal dialog");
        EXPECT_STREQ(Debug_TagText(1), "Show error");
        EXPECT_EQ(Debug_TagId(1), DEBUG_TAG_MESSAGE);
    }
    Debug_ClearTags();
    g_General.major = major;
    g_OptHeadless = headless;
}

// Registered names in table index order, which is the order in which the family registered them.
std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < Function_Count(); ++i) out.push_back(Function_Entry(i)->name);
    return out;
}

// Checks the whole registration order in both layer modes. The dialog and settings block and the
// keyboard and mouse head come first. Then come the joystick entries without layer mode, or the
// four virtual-keyboard entries with it. The shared tail follows, and with layer mode the gesture
// pairs come last.
TEST_F(InteractionBuiltins, RegistrationOrderFollowsTheDataVersion) {
    const std::vector<std::string> settings = {
        "splash_set_caption", "splash_set_fullscreen", "splash_set_border", "splash_set_size", "splash_set_adapt",
        "splash_set_top", "splash_set_color", "splash_set_main", "splash_set_scale", "splash_set_cursor",
        "splash_set_interrupt", "splash_set_stop_key", "splash_set_stop_mouse", "splash_show_video",
        "splash_show_image", "splash_show_text", "show_image", "show_video", "show_text", "show_message", "show_question",
        "show_message_async", "show_question_async", "show_error", "show_info", "load_info",
        "highscore_show", "highscore_set_background", "highscore_set_border", "highscore_set_font",
        "highscore_set_strings", "highscore_set_colors", "highscore_show_ext", "highscore_clear", "highscore_add",
        "highscore_add_current", "highscore_value", "highscore_name", "draw_highscore", "show_message_ext",
        "message_background", "message_button", "message_alpha", "message_text_font", "message_button_font",
        "message_input_font", "message_mouse_color", "message_input_color", "message_position", "message_size",
        "message_caption", "show_menu", "show_menu_pos", "get_integer", "get_integer_async", "get_string",
        "get_string_async", "get_login_async", "get_color", "get_open_filename", "get_save_filename",
        "get_open_filename_ext", "get_save_filename_ext", "get_directory", "get_directory_alt"};
    const std::vector<std::string> head = {
        "keyboard_get_numlock", "keyboard_set_numlock", "keyboard_key_press", "keyboard_key_release",
        "keyboard_set_map", "keyboard_get_map", "keyboard_unset_map", "keyboard_check", "keyboard_check_pressed",
        "keyboard_check_released", "keyboard_check_direct", "mouse_check_button", "mouse_check_button_pressed",
        "mouse_check_button_released", "mouse_wheel_up", "mouse_wheel_down"};
    const std::vector<std::string> joysticks = {
        "joystick_exists", "joystick_direction", "joystick_name", "joystick_axes", "joystick_buttons",
        "joystick_has_pov", "joystick_check_button", "joystick_xpos", "joystick_ypos", "joystick_zpos",
        "joystick_rpos", "joystick_upos", "joystick_vpos", "joystick_pov"};
    const std::vector<std::string> virtualKeyboard = {"keyboard_virtual_show", "keyboard_virtual_hide",
                                                      "keyboard_virtual_status", "keyboard_virtual_height"};
    const std::vector<std::string> tail = {"keyboard_clear", "mouse_clear", "io_clear", "io_handle",
                                           "device_mouse_dbclick_enable", "keyboard_wait", "mouse_wait",
                                           "browser_input_capture", "gpio_set", "gpio_clear", "gpio_get",
                                           "gpio_set_mode", "F_GPIO_Set_Function"};
    // Each of the 11 parameter names yields a setter followed by its getter, so the gesture block
    // has 22 entries in pairs.
    std::vector<std::string> gestures;
    for (const char* p : {"drag_time", "drag_distance", "flick_speed", "double_tap_time", "double_tap_distance",
                          "pinch_distance", "pinch_angle_towards", "pinch_angle_away", "rotate_time",
                          "rotate_angle", "tap_count"}) {
        gestures.push_back(std::string("gesture_") + p);
        gestures.push_back(std::string("gesture_get_") + p);
    }
    // Each pass empties the table and registers again, so the order checked is what one
    // registration produces under that mode.
    for (bool layerMode : {false, true}) {
        Function_FreeAll();
        g_General.layerMode = layerMode;
        Function_Interaction_Init();
        std::vector<std::string> want = settings;
        want.insert(want.end(), head.begin(), head.end());
        const auto& middle = layerMode ? virtualKeyboard : joysticks;
        want.insert(want.end(), middle.begin(), middle.end());
        want.insert(want.end(), tail.begin(), tail.end());
        if (layerMode) want.insert(want.end(), gestures.begin(), gestures.end());
        EXPECT_EQ(Names(), want) << "layer mode " << layerMode;
    }
    // The table now holds the layer-mode registration, but both names checked come from the shared
    // part, so the lookups are unaffected.
    int id = -1;
    ASSERT_TRUE(Function_Find("keyboard_get_numlock", &id));
    EXPECT_EQ(Function_Entry(id)->argc, 0);
    ASSERT_TRUE(Function_Find("keyboard_set_map", &id));
    EXPECT_EQ(Function_Entry(id)->argc, 2);
    // Indexes 0 to 18 (splash_set_caption through show_text) carry flag 1, and show_message at
    // index 19 is the first entry with flag 0.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(Function_Entry(i)->flag, 1) << Function_Entry(i)->name;
    EXPECT_EQ(Function_Entry(19)->flag, 0);
}

TEST_F(InteractionBuiltins, InjectedKeysArriveAStepLaterThroughTheKeyMap) {
    // Pressed in step N + 1, not N; no window is needed.
    Call("keyboard_key_press", {N(38)});
    // The press only enters the pending state, so the current step's latched state reads 0 for
    // both pressed and held.
    EXPECT_EQ(Call("keyboard_check_pressed", {N(38)}), 0);
    EXPECT_EQ(Call("keyboard_check", {N(38)}), 0);
    NextStep();
    // After one pump and latch the key reads pressed, and the direct check sees it as well.
    EXPECT_EQ(Call("keyboard_check_pressed", {N(38)}), 1);
    EXPECT_EQ(Call("keyboard_check_direct", {N(38)}), 1);
    Call("keyboard_key_release", {N(38)});
    NextStep();
    EXPECT_EQ(Call("keyboard_check_released", {N(38)}), 1);
    EXPECT_EQ(IO_GetLastChar(), 0) << "no character is typed";

    // The game's gamepad presses X, which the game maps to Shift.
    Call("keyboard_set_map", {N(88), N(16)});
    // A code without a map entry reads back as itself, so 300 gives 300.
    EXPECT_EQ(Call("keyboard_get_map", {N(88)}), 16);
    EXPECT_EQ(Call("keyboard_get_map", {N(300)}), 300);
    Call("keyboard_key_press", {N(88)});
    NextStep();
    // The held state is recorded under the mapped code only, not under the code that was pressed.
    EXPECT_EQ(Call("keyboard_check", {N(16)}), 1);
    EXPECT_EQ(Call("keyboard_check", {N(88)}), 0);
    Call("keyboard_key_release", {N(88)});
    // With no arguments the whole map is removed. The release and the unset both happen before the
    // latch, so the next part starts with X released and no map.
    Call("keyboard_unset_map");
    NextStep();

    // Alt and Control reach the step with their left-hand codes as well.
    Call("keyboard_key_press", {N(18)});
    NextStep();
    EXPECT_EQ(Call("keyboard_check_pressed", {N(164)}), 1);

    // Pressed and cleared in one step: lost.
    Call("keyboard_key_press", {N(40)});
    Call("keyboard_clear", {N(40)});
    NextStep();
    EXPECT_EQ(Call("keyboard_check_pressed", {N(40)}), 0);
    EXPECT_EQ(Call("keyboard_check", {N(40)}), 0);
}

TEST_F(InteractionBuiltins, KeyAndButtonChecksWithTheirSpecialValues) {
    // With nothing held, code 0 reads 1 and code 1 reads 0; the table below shows both flip once a
    // key is down.
    EXPECT_EQ(Call("keyboard_check", {N(0)}), 1) << "no key held";
    EXPECT_EQ(Call("keyboard_check", {N(1)}), 0);
    EXPECT_EQ(Call("mouse_check_button", {N(0)}), 1) << "mb_none";
    EXPECT_EQ(Call("mouse_check_button", {N(-1)}), 0);
    // These events go straight to the IO handlers rather than through the fake host, so the latch
    // at IO_StartStep alone makes them visible.
    IO_OnKeyDown(5, 0, false);
    IO_OnMouseDown(3, 0, 0);
    bool handled;
    IO_OnWheelUp(0, 0, 0, &handled);
    IO_StartStep();
    // With key 5 and button 3 down, codes 1 and -1 read 1 and codes 0 read 0. Keyboard codes 256
    // and -1 read 0. Buttons 1 and 4 read 0 because only 3 is held.
    struct Case {
        const char* name;
        double arg, want;
    } cases[] = {
        {"keyboard_check", 0, 0}, {"keyboard_check", 1, 1}, {"keyboard_check", 5, 1},
        {"keyboard_check", 256, 0}, {"keyboard_check", -1, 0}, {"keyboard_check_pressed", 1, 1},
        {"keyboard_check_released", 0, 1}, {"mouse_check_button", 0, 0}, {"mouse_check_button", -1, 1},
        {"mouse_check_button", 3, 1}, {"mouse_check_button", 1, 0}, {"mouse_check_button", 4, 0},
        {"mouse_check_button_pressed", -1, 1}, {"mouse_check_button_released", 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, {N(c.arg)}), c.want) << c.name << "(" << c.arg << ")";
    EXPECT_EQ(Call("mouse_wheel_up"), 1);
    EXPECT_EQ(Call("mouse_wheel_down"), 0);

    // Clearing mouse button -1 and then io_clear drop both "any" checks to 0 at once, without a
    // new step.
    Call("mouse_clear", {N(-1)});
    EXPECT_EQ(Call("mouse_check_button", {N(-1)}), 0);
    Call("io_clear");
    EXPECT_EQ(Call("keyboard_check", {N(1)}), 0);
}

TEST_F(InteractionBuiltins, DirectChecksAnswerFromTheGamesOwnHeldKeys) {
    // Records the key in the host's own held-key set, which is separate from the step state that
    // keyboard_check reads.
    HostInput_NoteKey(65, true, 0);
    EXPECT_EQ(Call("keyboard_check_direct", {N(65)}), 1);
    EXPECT_EQ(Call("keyboard_check", {N(65)}), 0) << "the step state knows nothing of it";
    HostInput_ClearHeld();   // the focus went elsewhere
    EXPECT_EQ(Call("keyboard_check_direct", {N(65)}), 0);
    // A code like 999 reads 0 rather than failing.
    EXPECT_EQ(Call("keyboard_check_direct", {N(999)}), 0);
}

TEST_F(InteractionBuiltins, NumLockIsTheHostsViewAndItsKeyIsSent) {
    // The lock comes from the fake host, which starts with it off.
    EXPECT_EQ(Call("keyboard_get_numlock"), 0);
    Call("keyboard_set_numlock", {N(1)});
    EXPECT_TRUE(fake.lock);
    EXPECT_EQ(Call("keyboard_get_numlock"), 1);
    NextStep();
    EXPECT_EQ(Call("keyboard_check_released", {N(144)}), 1) << "down and up of the Num Lock key";
    // Asking for the state the host already has sends no key, so nothing is released in the step
    // that follows.
    Call("keyboard_set_numlock", {N(1)});
    NextStep();
    EXPECT_EQ(Call("keyboard_check_released", {N(144)}), 0) << "no change wanted, no key";
}

TEST_F(InteractionBuiltins, JoysticksThroughTheSystemIds) {
    fake.present[0] = true;
    fake.caps[0].name = "Pad";
    fake.caps[0].axes = 4;
    fake.caps[0].buttons = 12;
    fake.caps[0].flags = HostJoyHasZ;   // any capability counts as a point of view
    // Bits 0 and 31 are set, so buttons 1 and 32 read pressed and 2 does not; button 33 has no bit
    // in the 32-bit word and reads 0.
    fake.pos[0].buttons = 0x80000001u;
    EXPECT_EQ(Call("joystick_exists", {N(1)}), 1);
    EXPECT_EQ(Call("joystick_exists", {N(3)}), 1) << "the same system joystick";
    EXPECT_EQ(Call("joystick_exists", {N(2)}), 0);
    EXPECT_EQ(Call("joystick_xpos", {N(1)}), 0) << "centred: position / 32767 - 1";
    fake.pos[0].v = 65535;
    // By the formula, 65535 / 32767 - 1 = 1.0000305, so a full-scale axis slightly exceeds 1;
    // hence the tolerance.
    EXPECT_NEAR(Call("joystick_vpos", {N(1)}), 1.0000305, 1e-7);
    fake.pos[0].y = 0;
    // A y of 0 gives 0 / 32767 - 1 = -1.
    EXPECT_EQ(Call("joystick_ypos", {N(1)}), -1);
    fake.pos[0].y = 32767;
    // With y back at 32767 and x at the centre it already had (xpos read 0), the direction is the
    // centre code 101.
    EXPECT_EQ(Call("joystick_direction", {N(1)}), 101);
    EXPECT_EQ(Call("joystick_pov", {N(1)}), -1) << "centred";
    fake.pos[0].pov = 9000;
    // The point of view is held in hundredths of a degree, so 9000 reads 90.
    EXPECT_EQ(Call("joystick_pov", {N(1)}), 90);
    EXPECT_EQ(Call("joystick_has_pov", {N(1)}), 1);
    EXPECT_EQ(Call("joystick_axes", {N(1)}), 4);
    EXPECT_EQ(Call("joystick_buttons", {N(1)}), 12);
    EXPECT_EQ(Call("joystick_check_button", {N(1), N(1)}), 1);
    EXPECT_EQ(Call("joystick_check_button", {N(1), N(32)}), 1);
    EXPECT_EQ(Call("joystick_check_button", {N(1), N(2)}), 0);
    EXPECT_EQ(Call("joystick_check_button", {N(1), N(33)}), 0);
    std::vector<RValue> one = {N(1)};
    RValue name = Result("joystick_name", one);
    EXPECT_STREQ(RValue_GetCString(&name), "Pad");
    RValue_Free(&name);

    // Worked boundaries along the diagonal: 19999 on both axes is already off centre (103), 44000
    // is still the centre (101), and 44001 is off centre on the other side (99). Id 0 also reads
    // fake slot 0 here.
    struct Dir {
        unsigned x, y;
        int want;
    } dirs[] = {{32767, 0, 104}, {32767, 65535, 98}, {0, 32767, 100}, {65535, 32767, 102},
                {19999, 19999, 103}, {44000, 44000, 101}, {44001, 44001, 99}};
    for (const Dir& d : dirs) {
        fake.pos[0].x = d.x;
        fake.pos[0].y = d.y;
        EXPECT_EQ(Call("joystick_direction", {N(0)}), d.want) << d.x << "," << d.y;
    }

    // A joystick that does not answer.
    EXPECT_EQ(Call("joystick_direction", {N(2)}), 101);
    EXPECT_EQ(Call("joystick_xpos", {N(2)}), 0);
    EXPECT_EQ(Call("joystick_pov", {N(2)}), -1);
    // An absent joystick gives neutral answers: the centre direction, position 0, pov -1, no axes
    // and no pov.
    EXPECT_EQ(Call("joystick_axes", {N(2)}), 0);
    EXPECT_EQ(Call("joystick_has_pov", {N(2)}), 0);
    std::vector<RValue> two = {N(2)};
    // The name of an absent joystick is still a string value, either null or empty.
    name = Result("joystick_name", two);
    EXPECT_EQ(RValue_Kind(&name), VALUE_STRING);
    EXPECT_TRUE(RValue_GetCString(&name) == nullptr || *RValue_GetCString(&name) == '\0');
    RValue_Free(&name);
}

TEST_F(InteractionBuiltins, WaitsNeverHang) {
    // Without a window: at once.
    g_RunState = 1;
    // Without a window both waits return at once, and afterwards the pending last key is 0.
    IO_SetLastKey(7);
    Call("keyboard_wait");
    EXPECT_EQ(g_IOPending.lastKey, 0);
    Call("mouse_wait");

    std::string error;
    // With a real 64 by 64 host window installed, the wait pumps messages, so an injected key can
    // end it.
    std::unique_ptr<HostWindow> w = HostWindow::create(64, 64, 0, 0, 0, &error);
    ASSERT_NE(w, nullptr) << error;
    g_GRWindow.window = w.get();
    // A key waiting in the queue ends the wait at the first pump.
    Call("keyboard_key_press", {N(75)});
    Call("keyboard_wait");
    EXPECT_EQ(g_IOPending.lastKey, 75);
    EXPECT_EQ(IO_GetLastKey(), 0) << "the step sees it at the next latch";
    // The run stopped: the wait leaves.
    g_RunState = 0;
    Call("keyboard_wait");
    Call("mouse_wait");
    // The global pointer is cleared before `w` destroys the window at the end of the scope.
    g_GRWindow.window = nullptr;
}

// The settings start as the tables give them and change only through their built-ins.
TEST_F(InteractionBuiltins, SplashAndHighScoreSettingsStartValuesAndSetters) {
    // Both resets run at the start and again at the end, so this test and the ones after it see
    // the table defaults.
    Splash_ResetSettings();
    HighScore_InitTexts();
    EXPECT_EQ(g_SplashSettings.caption, nullptr);
    EXPECT_FALSE(g_SplashSettings.fullscreen);
    EXPECT_TRUE(g_SplashSettings.main && g_SplashSettings.adapt && g_SplashSettings.stopMouse);
    EXPECT_EQ(g_SplashSettings.width, 640);
    EXPECT_EQ(g_SplashSettings.height, 480);
    EXPECT_EQ(g_SplashSettings.scale, -1);
    EXPECT_EQ(g_HighScoreDisplay.background, -1);
    EXPECT_EQ(g_HighScoreDisplay.backColour, 15793151);
    EXPECT_EQ(g_HighScoreDisplay.newColour, 255);
    EXPECT_EQ(g_HighScoreDisplay.fontSize, 12);
    EXPECT_STREQ(HighScore_Text(HIGHSCORE_FONT)->m_Thing, "Times New Roman");
    EXPECT_STREQ(HighScore_Text(HIGHSCORE_CAPTION)->m_Thing, "Top Ten Players");
    EXPECT_STREQ(HighScore_Text(HIGHSCORE_HINT)->m_Thing, "press <Escape> to close");

    RValue caption = RValue_MakeUndefined();
    RValue_CreateString(&caption, "Loading");
    std::vector<RValue> args{caption};
    RValue r = Result("splash_set_caption", args);
    RValue_Free(&caption);
    EXPECT_STREQ(g_SplashSettings.caption, "Loading");
    Call("splash_set_size", {N(320), N(200)});
    Call("splash_set_stop_key", {N(0)});
    EXPECT_EQ(g_SplashSettings.width, 320);
    EXPECT_FALSE(g_SplashSettings.stopKey);
    RValue file = RValue_MakeUndefined();
    RValue_CreateString(&file, "intro.txt");
    std::vector<RValue> show{file, N(1), N(255), N(10)};
    // show_text's arguments are a file name, 1, 255 and 10. Afterwards the shared splash settings
    // read fullscreen on, main off and colour 255.
    r = Result("show_text", show);
    RValue_Free(&file);
    EXPECT_TRUE(g_SplashSettings.fullscreen);
    EXPECT_FALSE(g_SplashSettings.main);
    EXPECT_EQ(g_SplashSettings.colour, 255);
    // The third colour argument is stored as otherColour.
    Call("highscore_set_colors", {N(1), N(2), N(3)});
    EXPECT_EQ(g_HighScoreDisplay.otherColour, 3);
    Splash_ResetSettings();
    HighScore_InitTexts();
}

TEST_F(InteractionBuiltins, HighScoreTableKeepsTheBestTenFirst) {
    HighScore_InitTexts();
    // A null string result becomes empty text, so a place outside the table compares as "".
    auto name = [this](int place) {
        std::vector<RValue> args{N(place)};
        RValue r = Result("highscore_name", args);
        std::string text = RValue_GetCString(&r) ? RValue_GetCString(&r) : "";
        RValue_Free(&r);
        return text;
    };
    // An empty table shows a placeholder name at place 1.
    EXPECT_EQ(name(1), "<nobody>");
    auto add = [this](const char* who, double value) {
        RValue n = RValue_MakeUndefined();
        RValue_CreateString(&n, who);
        std::vector<RValue> args{n, N(value)};
        RValue r = Result("highscore_add", args);
        RValue_Free(&r);
        RValue_Free(&n);
    };
    add("ann", 50);
    add("bob", 70);
    // Cat ties ann at 50 and is placed after her, as the third check shows.
    add("cat", 50);
    EXPECT_EQ(name(1), "bob");
    EXPECT_EQ(name(2), "ann");
    EXPECT_EQ(name(3), "cat") << "an equal value enters below";
    EXPECT_EQ(Call("highscore_value", {N(2)}), 50);
    // Places run from 1 to 10, so places 0 and 11 read value 0.
    EXPECT_EQ(Call("highscore_value", {N(0)}), 0);
    EXPECT_EQ(Call("highscore_value", {N(11)}), 0);
    EXPECT_EQ(name(11), "");

    // The score is taken from the run values and entered under the name "DEFAULT". With 60 it
    // lands at place 2, between bob's 70 and ann's 50.
    g_RunValues.score = 60;
    Call("highscore_add_current");
    g_RunValues.score = 0;
    EXPECT_EQ(name(2), "DEFAULT");
    EXPECT_EQ(Call("highscore_value", {N(2)}), 60);
    Call("highscore_clear");
    EXPECT_EQ(name(1), "<nobody>");
    EXPECT_EQ(Call("highscore_value", {N(1)}), 0);
    HighScore_InitTexts();
}

TEST_F(InteractionBuiltins, ConsoleStubsWriteTheirLinesAndAnswer) {
    builtintest::PieceConsole console;
    tagIConsole* saved = dbg_csol;
    // The debug console is swapped for one that collects each written piece, and it is restored
    // before the last two calls.
    dbg_csol = &console;
    struct Case {
        const char* name;
        int argc;
        const char* line;
        double result;   // NaN: none
    } cases[] = {
        {"show_info", 0, "show_info(str) not supported\n", NAN},
        {"load_info", 1, "load_info(str) not supported\n", 0},
        {"show_message_ext", 4, "show_message_ext(str,but1,but2,but3) not impleneted\n", 1},
        {"message_size", 2, "message_size(w,h)not impleneted\n", NAN},
        {"message_caption", 2, "message_caption(show,str) not impleneted\n", NAN},
        {"show_menu", 2, "show_menu(str,default) not implemented.\n", 0},
        {"get_color", 1, "get_color(def) is not implemented\n", 0},
    };
    for (const Case& c : cases) {
        console.pieces.clear();
        // Each stub receives its own number of zero arguments. The collected text must match the
        // expected line exactly, character for character.
        std::vector<RValue> args(static_cast<size_t>(c.argc), N(0));
        const double got = Call(c.name, args);
        EXPECT_EQ(console.All(), c.line) << c.name;
        // A NaN expectation means the stub leaves the result undefined, which Call reports as NaN.
        if (std::isnan(c.result)) EXPECT_TRUE(std::isnan(got)) << c.name;
        else EXPECT_EQ(got, c.result) << c.name;
    }
    console.pieces.clear();
    std::vector<RValue> args{N(0)};
    RValue dir = Result("get_directory", args);
    // get_directory answers an empty string as well as writing its line.
    EXPECT_STREQ(RValue_GetCString(&dir), "");
    RValue_Free(&dir);
    EXPECT_EQ(console.All(), "get_directory(dname) not implemented.\n");
    dbg_csol = saved;
    // These two run after the console is restored, and only their undefined result is checked.
    EXPECT_TRUE(std::isnan(Call("device_mouse_dbclick_enable", {N(1)})));
    EXPECT_TRUE(std::isnan(Call("gpio_set", {N(1), N(2)})));
}

}  // namespace

namespace {

// The gesture parameters exist only under the version-2 flag; times cross in seconds.
TEST_F(InteractionBuiltins, GestureParametersUnderTheVersion2Flag) {
    int id = -1;
    // The fixture registered with layer mode off, so the gesture lookup fails; the table is then
    // rebuilt with the mode on.
    EXPECT_FALSE(Function_Find("gesture_drag_time", &id)) << "not registered with the flag off";
    Function_FreeAll();
    g_General.layerMode = true;
    Function_Interaction_Init();
    struct Row { const char* set; const char* get; double def, value, back; };
    // Per row: `def` is the getter's value before any set, `value` is what the setter gets, and
    // `back` is what the getter then returns. Distances are expected as float values such as 0.1f
    // because they come back with float precision.
    const Row rows[] = {
        {"gesture_drag_time", "gesture_get_drag_time", 0.16, 0.25, 0.25},
        {"gesture_double_tap_time", "gesture_get_double_tap_time", 0.1, 0.3, 0.3},
        {"gesture_rotate_time", "gesture_get_rotate_time", 0.16, 1.0000005, 1.0},   // whole microseconds
        {"gesture_drag_distance", "gesture_get_drag_distance", 0.1f, 0.2, 0.2f},
        {"gesture_flick_speed", "gesture_get_flick_speed", 2, 3.5, 3.5},
        {"gesture_double_tap_distance", "gesture_get_double_tap_distance", 0.1f, 1, 1},
        {"gesture_pinch_distance", "gesture_get_pinch_distance", 0.1f, 0.3, 0.3f},
        {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards", 45, 30, 30},
        {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 45, 60, 60},
        {"gesture_rotate_angle", "gesture_get_rotate_angle", 5, 10, 10},
        {"gesture_tap_count", "gesture_get_tap_count", 1, 0, 0},
    };
    // Rows run in order and each setter changes only its own parameter, so every getter still
    // reports its default before its own set.
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(Call(r.get), r.def) << r.get;
        Call(r.set, {N(r.value)});
        EXPECT_DOUBLE_EQ(Call(r.get), r.back) << r.get;
    }
    IO_Init();   // a run starts from the defaults
    // Values set above do not survive IO_Init, which restores the defaults.
    EXPECT_DOUBLE_EQ(Call("gesture_get_double_tap_time"), 0.1);
    EXPECT_EQ(Call("gesture_get_tap_count"), 1);
}

}  // namespace

}  // namespace ZK_UNITY_ID
