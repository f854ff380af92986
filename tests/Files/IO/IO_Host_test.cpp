// Keys and text from SDL's queue through the window procedure into the step state, as the editor's
// text field reads them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>

#include "Files/IO/InputTestSupport.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Window/HostWindow.h"
#include "IO/IO_Main.h"

namespace ZK_UNITY_ID {

namespace {

// Each message the host window pumps is passed to GR_Window_Proc, and its answer is returned as
// the sink's answer.
struct ProcSink : HostWindowSink {
    bool onMessage(const HostMessage& m) override { return GR_Window_Proc(m); }
};

// Each test gets a real 64 by 64 host window. SDL events pushed onto the queue reach the step
// state only after a pump through the sink and then a call to IO_StartStep.
class HostToStep : public iotest::InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        std::string error;
        window = HostWindow::create(64, 64, 0, 0, 0, &error);
        ASSERT_NE(window, nullptr) << error;
        // Events queued by creating the window are handled and a step is started here, so each
        // case's own events are the only new ones.
        window->pumpEvents(sink);
        IO_StartStep();
    }
    void TearDown() override {
        window.reset();
        InputTest::TearDown();
    }
    // Pushes one key event onto SDL's queue without pumping. The default modifier is num lock
    // alone, so the plain cases still carry a modifier.
    static void Key(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = KMOD_NUM) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    // The text is copied into the event's fixed array, so the UTF-8 string must fit it with its
    // terminator.
    static void Text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strcpy(e.text.text, utf8);
        SDL_PushEvent(&e);
    }
    // A key typed with its text, then the step.
    void Type(SDL_Scancode sc, SDL_Keycode sym, const char* text, Uint16 mod = KMOD_NUM) {
        // Down, text, up is the order SDL gives a real keystroke. One pump and one step then
        // handle all three together.
        Key(SDL_KEYDOWN, sc, sym, mod);
        Text(text);
        Key(SDL_KEYUP, sc, sym, mod);
        window->pumpEvents(sink);
        IO_StartStep();
    }
    std::unique_ptr<HostWindow> window;
    ProcSink sink;
};

TEST_F(HostToStep, TheTextFieldSeesKeyAndCharacterOfEachKeyOnce) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        const char* text;
        bool shift;
        int lastKey;
        int lastChar;
    } cases[] = {
        {SDL_SCANCODE_A, SDLK_a, "a", false, 65, 'a'},
        {SDL_SCANCODE_1, SDLK_1, "!", true, 49, '!'},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, ";", false, 186, ';'},
    };
    for (const Case& c : cases) {
        // The shift press is only queued here, so Type's pump handles it just before the key. The
        // shift release waits in the queue until the pump after the checks.
        if (c.shift) Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT | KMOD_NUM);
        Type(c.sc, c.sym, c.text, c.shift ? KMOD_LSHIFT | KMOD_NUM : KMOD_NUM);
        if (c.shift) Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
        // The key code is not the character: a gives key 65 with character 'a', and shifted 1
        // keeps key 49 while its character becomes '!'.
        EXPECT_EQ(IO_GetLastKey(), c.lastKey) << c.text;
        EXPECT_EQ(IO_GetLastChar(), c.lastChar) << c.text;
        // The reader's end step marks both as taken; the marks last until the next key.
        IO_SetLastKey(-1);
        IO_SetLastChar('#');
        window->pumpEvents(sink);
        IO_StartStep();
        // Two steps with no new key in between: both marks must survive them, so an old key is
        // never reported again.
        IO_StartStep();
        EXPECT_EQ(IO_GetLastKey(), -1);
        EXPECT_EQ(IO_GetLastChar(), '#');
    }
    // The keyboard string gains each printable character exactly once across all three cases.
    EXPECT_STREQ(IO_GetKeyboardString(), "a!;");
}

TEST_F(HostToStep, ControlKeysGiveCharactersThatNeverEnterTheString) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        int lastChar;
    } cases[] = {{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8}, {SDL_SCANCODE_TAB, SDLK_TAB, 9},
                 {SDL_SCANCODE_RETURN, SDLK_RETURN, 13}, {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27}};
    for (const Case& c : cases) {
        // Only a key-down is pushed, with no text event, so these characters come from the key
        // alone: backspace 8, tab 9, return 13, escape 27.
        Key(SDL_KEYDOWN, c.sc, c.sym);
        window->pumpEvents(sink);
        IO_StartStep();
        EXPECT_EQ(IO_GetLastChar(), c.lastChar);
    }
    Text("\xC3\xA9\xF0\x9F\x98\x80");   // é, then an emoji that is not typed
    window->pumpEvents(sink);
    IO_StartStep();
    // lastChar holds é's code point, while the string keeps é as its two UTF-8 bytes. The emoji
    // changes neither.
    EXPECT_EQ(IO_GetLastChar(), 0xE9);
    EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9");
}

}  // namespace

}  // namespace ZK_UNITY_ID
