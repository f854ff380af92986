// The two-copy keyboard and mouse state driven through the message handlers and the step latch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "Files/IO/InputTestSupport.h"
#include "Host/Input/HostInput.h"
#include "IO/IO_Main.h"
#include "IO/IO_Window.h"

namespace ZK_UNITY_ID {

namespace {

using iotest::InputTest;

// Runs a script of messages and latches: D<vk> key down, R<vk> repeated key down, U<vk> key up,
// C<code> character, L a step start, S<side>/s<side> the left (1) or right (2) Shift down/up as the
// host and the window see it, M<key>=<to> a key map entry.
void Play(const std::string& script) {
    std::istringstream in(script);
    std::string op;
    while (in >> op) {
        int n = std::atoi(op.c_str() + 1);
        switch (op[0]) {
        case 'D': IO_OnKeyDown(n, 0, false); break;
        case 'R': IO_OnKeyDown(n, 0, true); break;
        case 'U': IO_OnKeyUp(n, 0); break;
        case 'C': IO_OnChar(n); break;
        case 'L': IO_StartStep(); break;
        case 'S':
            HostInput_NoteKey(16, true, n);
            IO_OnKeyDown(16, 0, false);
            break;
        case 's':
            HostInput_NoteKey(16, false, n);
            IO_OnKeyUp(16, 0);
            break;
        case 'M': IO_SetKeyMap(n, std::atoi(op.c_str() + op.find('=') + 1)); break;
        default: FAIL() << "bad op " << op;
        }
    }
}

TEST_F(InputTest, MessagesAndLatchesGiveTheStepState) {
    struct Case {
        const char* script;
        int key;                      // whose flags are checked
        int down, pressed, released;
        int current, last, lastChar;
        const char* text;
    } cases[] = {
        // A key down and up between two latches: pressed and released in one step, not down.
        {"D65 U65 L", 65, 0, 1, 1, 0, 65, 0, ""},
        // Held over steps: pressed in the first step only; repeats do not press again.
        {"D65 L R65 R65 L", 65, 1, 0, 0, 65, 65, 0, ""},
        // Nothing new reaches a step until the latch.
        {"L D65", 65, 0, 0, 0, 0, 0, 0, ""},
        // Hold A, hold B, release B: A is current again; then releasing A leaves none.
        {"D65 D66 U66 L", 66, 0, 1, 1, 65, 66, 0, ""},
        {"D65 D66 U66 U65 L", 65, 0, 1, 1, 0, 66, 0, ""},
        // Hold B, hold A, release A: B again.
        {"D66 D65 U65 L", 65, 0, 1, 1, 66, 65, 0, ""},
        // Shift arrives as 16; the sides come from the host's held state, pressed once.
        {"S1 L", 160, 1, 1, 0, 16, 16, 0, ""},
        {"S1 L L", 160, 1, 0, 0, 16, 16, 0, ""},
        {"S1 L L", 16, 1, 0, 0, 16, 16, 0, ""},
        {"S2 L s2 L", 161, 0, 0, 1, 0, 16, 0, ""},
        {"S2 L s2 L", 160, 0, 0, 0, 0, 16, 0, ""},
        // The key map: a press of 88 is a press of 16.
        {"M88=16 D88 L", 16, 1, 1, 0, 16, 16, 0, ""},
        {"M88=16 D88 L", 88, 0, 0, 0, 16, 16, 0, ""},
        // Targets outside the tables are not written (nor is anything else).
        {"M65=-3 D65 L", 65, 0, 0, 0, 0, 0, 0, ""},
        {"M65=300 D65 U65 L", 65, 0, 0, 0, 0, 0, 0, ""},
        // Characters: control codes only set the last character; backspace on an empty string too.
        {"C8 L", 0, 0, 0, 0, 0, 0, 8, ""},
        {"C97 C9 C13 C27 L", 0, 0, 0, 0, 0, 0, 27, "a"},
        {"C97 C98 C8 L", 0, 0, 0, 0, 0, 0, 8, "a"},
        {"C233 C65 L", 0, 0, 0, 0, 0, 0, 65, "\xC3\xA9" "A"},
    };
    for (const Case& c : cases) {
        iotest::StartInput();
        Play(c.script);
        SCOPED_TRACE(c.script);
        EXPECT_EQ(IO_KeyDown(c.key), c.down);
        EXPECT_EQ(IO_KeyPressed(c.key), c.pressed);
        EXPECT_EQ(IO_KeyReleased(c.key), c.released);
        EXPECT_EQ(IO_GetCurrentKey(), c.current);
        EXPECT_EQ(IO_GetLastKey(), c.last);
        EXPECT_EQ(IO_GetLastChar(), c.lastChar);
        EXPECT_STREQ(IO_GetKeyboardString(), c.text);
    }
}

TEST_F(InputTest, TheStringRestartsWithItsLastCharacterWhenFull) {
    for (int i = 0; i < 1023; ++i) IO_OnChar('a' + i % 26);
    IO_OnChar('!');
    IO_StartStep();
    std::string expect(1, static_cast<char>('a' + 1022 % 26));
    EXPECT_EQ(IO_GetKeyboardString(), expect + "!");
    EXPECT_EQ(g_IOKeyStringLength, 2);
}

TEST_F(InputTest, ScriptSettersFollowTheirLifetimes) {
    IO_OnKeyDown(65, 0, false);
    IO_StartStep();
    // keyboard_key holds for the rest of the step only.
    IO_SetCurrentKey(70);
    EXPECT_EQ(IO_GetCurrentKey(), 70);
    IO_SetCurrentKey(256);
    EXPECT_EQ(IO_GetCurrentKey(), 70);
    IO_StartStep();
    EXPECT_EQ(IO_GetCurrentKey(), 65);
    // keyboard_lastkey lasts, and the held key stops being current until a key goes down.
    IO_SetLastKey(-1);
    IO_StartStep();
    IO_StartStep();
    EXPECT_EQ(IO_GetLastKey(), -1);
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    IO_OnKeyDown(66, 0, false);
    IO_StartStep();
    EXPECT_EQ(IO_GetLastKey(), 66);

    // mouse_button refuses 0 and values outside the buttons; the step copy only.
    IO_SetMouseButton(2, 0);
    IO_SetMouseButton(0, 0);
    IO_SetMouseButton(4, 0);
    IO_SetLastButton(3, 11);
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_EQ(IO_GetLastButton(11), 0);
    IO_StartStep();
    EXPECT_EQ(IO_GetMouseButton(0), 0);

    // keyboard_lastchar widens its byte with the sign.
    IO_SetLastChar(static_cast<int8_t>(195));
    EXPECT_EQ(IO_GetLastChar(), 65475);
    IO_StartStep();
    EXPECT_EQ(IO_GetLastChar(), 65475);
}

TEST_F(InputTest, KeyboardStringSetterKeepsAtMost1024CharactersAndMendsBadText) {
    std::string many(2000, 'x');
    IO_SetKeyboardString(many.c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'x'));
    EXPECT_EQ(g_IOKeyStringLength, 1024);
    IO_StartStep();
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1024u) << "the pending copy took it too";

    const char* bad = "\xEF\xBF\xBD";
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},                            // three bytes
        {"\xF0\x9F\x98\x80" "a", std::string(bad) + "a"},            // beyond 16 bits
        {"\xE2\x82", bad},                                           // cut at the end
        {"\xC3" "a", std::string(bad) + "a"},                        // cut inside
        {"\xFF", bad},
        {"\xC0\xAF", std::string(bad) + bad},                        // over-long
        {"\xED\xA0\x80", bad},                                       // surrogate
    };
    for (const Case& c : cases) {
        IO_SetKeyboardString(c.in);
        EXPECT_EQ(IO_GetKeyboardString(), c.out) << c.in;
    }
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(InputTest, MouseButtonsWheelAndPointerRecord) {
    // A click inside one step is a release only.
    IO_OnMouseDown(1, 10, 20);
    EXPECT_EQ(g_IOPointers[0].flags, static_cast<int32_t>(0x80000003u));
    IO_OnMouseUp(1, 11, 21);
    IO_StartStep();
    EXPECT_EQ(IO_ButtonPressed(1, 0), 0);
    EXPECT_EQ(IO_ButtonReleased(1, 0), 1);
    EXPECT_EQ(IO_ButtonDown(1, 0), 0);
    EXPECT_EQ(g_IOPointers[0].flags, 0);
    EXPECT_EQ(g_IOPointers[0].x, 0) << "the latch writes the window mouse position";

    IO_OnMouseDown(2, 0, 0);
    bool handled = false;
    IO_OnWheelDown(0, 0, 0, &handled);
    EXPECT_TRUE(handled);
    IO_SetWindowMouse(-5, 300);
    EXPECT_EQ(IO_GetDeviceMouseX(0), 0) << "moves wait for the latch";
    IO_StartStep();
    EXPECT_EQ(IO_ButtonPressed(2, 0), 1);
    EXPECT_EQ(IO_ButtonDown(2, 0), 1);
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_EQ(IO_GetLastButton(0), 2);
    EXPECT_EQ(IO_WheelDown(0), 1);
    EXPECT_EQ(IO_GetDeviceMouseX(0), -5);
    EXPECT_EQ(IO_GetDeviceMouseY(0), 300);
    EXPECT_EQ(g_IOPointers[0].x, -5);
    IO_StartStep();
    EXPECT_EQ(IO_ButtonPressed(2, 0), 0);
    EXPECT_EQ(IO_ButtonDown(2, 0), 1);
    EXPECT_EQ(IO_WheelDown(0), 0);
    // Only device 0 and buttons 1-3 exist.
    EXPECT_EQ(IO_ButtonDown(2, 1), 0);
    EXPECT_EQ(IO_ButtonDown(4, 0), 0);
    EXPECT_EQ(IO_GetDeviceMouseX(10), 0);

    IO_ClearButton(2, 0);
    EXPECT_EQ(IO_ButtonDown(2, 0), 0);
    IO_StartStep();
    EXPECT_EQ(IO_ButtonDown(2, 0), 0) << "the pending copy was cleared as well";

    // The main loop's copy of the live records.
    IO_CopyPointerRecords();
    EXPECT_EQ(g_IOPointersStep[0].x, -5);
}

TEST_F(InputTest, ClearForgetsKeysStringAndMouseInBothCopies) {
    IO_OnKeyDown(65, 0, false);
    IO_OnChar('z');
    IO_OnMouseDown(3, 0, 0);
    IO_StartStep();
    IO_OnKeyDown(66, 0, false);
    IO_ClearKey(66);
    IO_StartStep();
    EXPECT_EQ(IO_KeyPressed(66), 0) << "keyboard_clear reaches the pending copy";
    IO_Clear();
    EXPECT_EQ(IO_KeyDown(65), 0);
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_ButtonDown(3, 0), 0);
    IO_StartStep();
    EXPECT_EQ(IO_KeyDown(65), 0);
    EXPECT_EQ(IO_ButtonDown(3, 0), 0);
    EXPECT_EQ(IO_GetKeyMap(65), 65) << "the map survives";
}

TEST_F(InputTest, StepHooksRunInOrderAndPlaybackReplacesTheLatch) {
    static std::string order;
    static bool playing;
    order.clear();
    playing = false;
    g_IOHooks.readPlayback = [] {
        order += "P";
        return playing;
    };
    g_IOHooks.pollGamepads = [] { order += "G"; };
    g_IOHooks.updateVirtualButtons = [] { order += "V"; };
    g_IOHooks.writeRecord = [] { order += "W"; };
    IO_OnKeyDown(65, 0, false);
    IO_StartStep();
    EXPECT_EQ(order, "PGVW");
    EXPECT_EQ(IO_KeyPressed(65), 1);
    EXPECT_EQ(IO_KeyDown(65), 1);
    order.clear();
    playing = true;
    IO_OnKeyDown(66, 0, false);
    IO_StartStep();
    EXPECT_EQ(order, "PW");
    EXPECT_EQ(IO_KeyDown(66), 0) << "playback, not the messages";
    g_IOHooks = IO_StepHooks{};
}

}  // namespace

}  // namespace ZK_UNITY_ID
