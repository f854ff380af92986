// The SDL window layer on the offscreen driver: window state, and SDL events turned into window
// messages (pushed into SDL's queue and pumped).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "Host/Input/HostInput.h"
#include "Host/Window/HostWindow.h"

namespace {

// Keeps every message in arrival order. For KeyDown it returns handleKeys and for every other kind
// true; the Alt+F4 test shows that an unhandled key down lets the window send Close.
struct Recorder : HostWindowSink {
    std::vector<HostMessage> seen;
    bool handleKeys = false;
    bool onMessage(const HostMessage& m) override {
        seen.push_back(m);
        return m.kind == HostMsg::KeyDown ? handleKeys : true;
    }
    // Filters by kind while keeping the order in which messages arrived, not the order of the
    // kinds asked for.
    std::vector<HostMessage> Of(std::initializer_list<HostMsg> kinds) const {
        std::vector<HostMessage> out;
        for (const HostMessage& m : seen)
            for (HostMsg k : kinds)
                if (m.kind == k) out.push_back(m);
        return out;
    }
};

class HostWindowTest : public ::testing::Test {
protected:
    // A 320x200 resizable, centred window. Pumping once and clearing leaves each test only the
    // messages from its own events.
    void SetUp() override {
        std::string error;
        w = HostWindow::create(320, 200, HostWindow::Centred, HostWindow::Centred, HostStyleResizable, &error);
        ASSERT_NE(w, nullptr) << error;
        w->pumpEvents(rec);   // whatever creation queued
        rec.seen.clear();
    }
    // Builds a keyboard event and pushes it onto SDL's queue; nothing reaches the sink until
    // pumpEvents. The pressed state follows the type, and a nonzero repeat marks auto-repeat.
    void Key(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    std::unique_ptr<HostWindow> w;
    Recorder rec;
};

TEST_F(HostWindowTest, StartsHiddenAndKeepsItsClientSize) {
    EXPECT_FALSE(w->shown());
    // The SDL flags are checked as well as shown(), so the wrapper and SDL agree that the window
    // starts hidden.
    EXPECT_FALSE(SDL_GetWindowFlags(w->sdl()) & SDL_WINDOW_SHOWN);
    w->show();
    EXPECT_TRUE(w->shown());
    int cw = 0, ch = 0;
    ASSERT_TRUE(w->clientSize(&cw, &ch));
    EXPECT_EQ(cw, 320);
    EXPECT_EQ(ch, 200);
    w->setClientSize(100, 50);
    w->clientSize(&cw, &ch);
    EXPECT_EQ(cw, 100);
    EXPECT_EQ(ch, 50);
    w->setCaption("Caf\xC3\xA9");
    EXPECT_STREQ(SDL_GetWindowTitle(w->sdl()), "Caf\xC3\xA9");
    // A null caption gives an empty title rather than failing.
    w->setCaption(nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(w->sdl()), "");
}

TEST_F(HostWindowTest, DesktopFullScreenLeavesTheDisplayModeAlone) {
    std::vector<HostDisplay> before = HostWindow::displays();
    ASSERT_FALSE(before.empty());
    w->setFullscreen(true);
    EXPECT_TRUE(w->fullscreen());
    std::vector<HostDisplay> during = HostWindow::displays();
    // Only the first display is compared: entering fullscreen must not have changed its current
    // mode.
    EXPECT_EQ(during[0].current.width, before[0].current.width);
    EXPECT_EQ(during[0].current.height, before[0].current.height);
    w->setFullscreen(false);
    EXPECT_FALSE(w->fullscreen());
}

TEST_F(HostWindowTest, KeysBecomeVirtualKeysWithExtendedRepeatAndSystemFlags) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
    Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, 1);
    Key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    Key(SDL_KEYUP, SDL_SCANCODE_LEFT, SDLK_LEFT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_F13, SDLK_F13);
    w->pumpEvents(rec);
    // The table follows push order. Right Alt, right Ctrl and the arrow carry the extended flag
    // but right Shift does not. A repeat byte of 1 becomes the repeat flag, and only the Alt key
    // down carries the system flag. Both Ctrl keys give the same code, 0x11.
    struct Expect {
        HostMsg kind;
        int vk;
        uint32_t flags;
    } expect[] = {
        {HostMsg::KeyDown, 0x12, HostKeyExtended | HostKeySystem},
        {HostMsg::KeyDown, 0x11, 0},
        {HostMsg::KeyDown, 0x11, HostKeyExtended | HostKeyRepeat},
        {HostMsg::KeyDown, 0x10, 0},
        {HostMsg::KeyDown, 'A', 0},
        {HostMsg::KeyUp, 0x25, HostKeyExtended},
        {HostMsg::KeyDown, 0x7C, 0},
    };
    std::vector<HostMessage> keys = rec.Of({HostMsg::KeyDown, HostMsg::KeyUp});
    // Asserting the count first keeps the loop from indexing past either array.
    ASSERT_EQ(keys.size(), std::size(expect));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].kind, expect[i].kind) << i;
        EXPECT_EQ(keys[i].code, expect[i].vk) << i;
        EXPECT_EQ(keys[i].flags, expect[i].flags) << i;
    }
}

TEST_F(HostWindowTest, AltF4ClosesUnlessHandledAndAltEnterAsksForTheMenuKey) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    w->pumpEvents(rec);
    // The sink left key downs unhandled, so Alt+F4 became exactly one Close.
    EXPECT_EQ(rec.Of({HostMsg::Close}).size(), 1u);
    std::vector<HostMessage> menu = rec.Of({HostMsg::KeyMenu});
    ASSERT_EQ(menu.size(), 1u);
    // Alt+Return becomes a KeyMenu whose code is 13, Return's code.
    EXPECT_EQ(menu[0].code, 13);
    EXPECT_TRUE(rec.Of({HostMsg::Char}).empty()) << "Alt+Return types nothing";

    rec.seen.clear();
    // With key downs now handled, the same Alt+F4 produces no Close.
    rec.handleKeys = true;
    Key(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
    w->pumpEvents(rec);
    EXPECT_TRUE(rec.Of({HostMsg::Close}).empty());
}

TEST_F(HostWindowTest, TextAndControlKeysBecomeCharacters) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // One text event carries several characters, and each becomes its own Char.
    std::strcpy(e.text.text, "a\xC3\xA9\xF0\x9F\x98\x80");
    SDL_PushEvent(&e);
    // Backspace and Escape produce Chars 8 and 27 from their key downs, after the text in queue
    // order.
    Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    w->pumpEvents(rec);
    std::vector<int> chars;
    for (const HostMessage& m : rec.Of({HostMsg::Char})) chars.push_back(m.code);
    EXPECT_EQ(chars, (std::vector<int>{'a', 0xE9, 8, 27})) << "characters beyond 16 bits are not typed";
}

// A key with the left Alt held is a system key: its text types nothing, so Alt+2 in a search field
// toggles what it toggles and leaves the field alone. AltGr (right Alt, or Ctrl with Alt) still types.
TEST_F(HostWindowTest, TextTypedWithTheLeftAltHeldIsNoCharacter) {
    struct Case {
        Uint16 mod;
        const char* text;
        bool typed;
    } cases[] = {{KMOD_LALT, "2", false}, {KMOD_LALT | KMOD_LSHIFT, "V", false}, {KMOD_RALT, "@", true},
                 {KMOD_LALT | KMOD_LCTRL, "@", true}, {KMOD_NONE, "g", true}};
    // Each case pumps key down, text and key up together. Left Alt alone or with Shift swallows
    // the text; right Alt, or left Alt with left Ctrl, still types.
    for (const Case& c : cases) {
        rec.seen.clear();
        Key(SDL_KEYDOWN, SDL_SCANCODE_2, SDLK_2, c.mod);
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strcpy(e.text.text, c.text);
        SDL_PushEvent(&e);
        Key(SDL_KEYUP, SDL_SCANCODE_2, SDLK_2, c.mod);
        w->pumpEvents(rec);
        EXPECT_EQ(rec.Of({HostMsg::Char}).size(), c.typed ? 1u : 0u) << c.text << " with modifiers " << c.mod;
        EXPECT_EQ(rec.Of({HostMsg::KeyDown}).size(), 1u) << "the key itself still arrives";
    }
    // Once Alt is let go, typing is back.
    rec.seen.clear();
    // A left Alt key-up alone, with no new key down, is enough for the following text to type
    // again. The window tracks Alt from the events it pumps.
    Key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "2");
    SDL_PushEvent(&e);
    w->pumpEvents(rec);
    EXPECT_EQ(rec.Of({HostMsg::Char}).size(), 1u);
}

TEST_F(HostWindowTest, ButtonsWheelAndMotion) {
    SDL_Event e{};
    // The negative x passes through unchanged.
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = -3;
    e.button.y = 7;
    SDL_PushEvent(&e);
    // e is reused and only type and button change, so both up events keep x -3 and y 7.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_MIDDLE;
    SDL_PushEvent(&e);
    // The expected count of 5 is two buttons, two wheels and one motion, leaving nothing for X1.
    e.button.button = SDL_BUTTON_X1;   // no message
    SDL_PushEvent(&e);
    SDL_Event m{};
    m.type = SDL_MOUSEWHEEL;
    // Each notch is 120: y -2 gives -240. The flipped event with y 1 is negated, giving -120.
    m.wheel.y = -2;
    SDL_PushEvent(&m);
    m.wheel.y = 1;
    m.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&m);
    SDL_Event mv{};
    mv.type = SDL_MOUSEMOTION;
    mv.motion.x = 12;
    mv.motion.y = 34;
    SDL_PushEvent(&mv);
    w->pumpEvents(rec);
    std::vector<HostMessage> got = rec.Of({HostMsg::ButtonDown, HostMsg::ButtonUp, HostMsg::Wheel, HostMsg::MouseMove});
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].kind, HostMsg::ButtonDown);
    EXPECT_EQ(got[0].code, 2);
    EXPECT_EQ(got[0].x, -3);
    EXPECT_EQ(got[0].y, 7);
    EXPECT_EQ(got[1].kind, HostMsg::ButtonUp);
    EXPECT_EQ(got[1].code, 3);
    EXPECT_EQ(got[2].code, -240);
    EXPECT_EQ(got[3].code, -120);
    EXPECT_EQ(got[4].x, 12);
    EXPECT_EQ(got[4].y, 34);
}

TEST_F(HostWindowTest, WindowEventsBecomeSizeFocusAndCloseMessages) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // The event names this window's ID.
    e.window.windowID = SDL_GetWindowID(w->sdl());
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    SDL_Event c{};
    c.type = SDL_CONTROLLERDEVICEADDED;
    SDL_PushEvent(&c);
    w->pumpEvents(rec);
    std::vector<HostMsg> kinds;
    for (const HostMessage& m : rec.seen) kinds.push_back(m.kind);
    // Minimising gives Size with code 1. Focus loss gives three messages: KillFocus, Activate, and
    // ActivateApp with code 0. A controller event not tied to the window still arrives as
    // DeviceChange.
    EXPECT_EQ(kinds, (std::vector<HostMsg>{HostMsg::Size, HostMsg::KillFocus, HostMsg::Activate, HostMsg::ActivateApp,
                                           HostMsg::Close, HostMsg::DeviceChange}));
    EXPECT_EQ(rec.seen[0].code, 1) << "minimised";
    EXPECT_EQ(rec.seen[3].code, 0);
}

}  // namespace

TEST(HostVirtualKeys, LettersDigitsKeypadAndPunctuation) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        bool numLock;
        int vk;
        bool extended;
    } cases[] = {
        {SDL_SCANCODE_Q, SDLK_a, true, 'A', false},          // a layout that types "a" there
        {SDL_SCANCODE_Q, 0x0439, true, 'Q', false},          // a Cyrillic letter: by place
        {SDL_SCANCODE_1, SDLK_AMPERSAND, true, '1', false},  // the number row by place
        {SDL_SCANCODE_0, SDLK_AT, true, '0', false},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, true, 0x67, false},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, false, 45, false},    // without Num Lock: the navigation block
        {SDL_SCANCODE_KP_1, SDLK_KP_1, false, 35, false},
        {SDL_SCANCODE_KP_2, SDLK_KP_2, false, 40, false},
        {SDL_SCANCODE_KP_3, SDLK_KP_3, false, 34, false},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, false, 37, false},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, false, 12, false},
        {SDL_SCANCODE_KP_6, SDLK_KP_6, false, 39, false},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, false, 36, false},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, false, 38, false},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, false, 33, false},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, false, 46, false},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, true, 0x6E, false},
        {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, true, 226, false},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, true, 186, false},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, true, 187, false},
        {SDL_SCANCODE_COMMA, SDLK_COMMA, true, 188, false},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, true, 189, false},
        {SDL_SCANCODE_PERIOD, SDLK_PERIOD, true, 190, false},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, true, 191, false},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, true, 192, false},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, true, 219, false},
        {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, true, 220, false},
        {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, true, 221, false},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, true, 222, false},
        {SDL_SCANCODE_RALT, SDLK_RALT, true, 18, true},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, true, 17, false},
        {SDL_SCANCODE_UP, SDLK_UP, false, 38, true},
    };
    // extended is seeded with the opposite of the expected value, so each check shows virtualKey
    // wrote the flag. A letter symbol decides the code, as with Q typing "a" giving 'A'; a
    // non-Latin symbol and the number row fall back to the key's place. Without Num Lock, keypad 8
    // gives 38 like the Up arrow and differs only by Up's extended flag.
    for (const Case& c : cases) {
        bool extended = !c.extended;
        EXPECT_EQ(HostWindow::virtualKey(c.sym, c.sc, &extended, c.numLock), c.vk) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(extended, c.extended) << SDL_GetScancodeName(c.sc);
    }
}

TEST_F(HostWindowTest, KeyMessagesKeepTheHeldStateUntilTheFocusGoes) {
    // The held-key table is used only between Init and Release.
    HostInput_Init();
    Key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8);   // Num Lock off in the event's modifiers
    w->pumpEvents(rec);
    // Right Shift marks both 16, the code its key messages carry, and 161 as held, but not 160.
    EXPECT_TRUE(HostInput_KeyHeld(16));
    EXPECT_TRUE(HostInput_KeyHeld(161));
    EXPECT_FALSE(HostInput_KeyHeld(160));
    // The event's modifiers have Num Lock off, so keypad 8 is held as 38.
    EXPECT_TRUE(HostInput_KeyHeld(38));
    Key(SDL_KEYUP, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
    w->pumpEvents(rec);
    EXPECT_FALSE(HostInput_KeyHeld(16));
    EXPECT_FALSE(HostInput_KeyHeld(161));
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    w->pumpEvents(rec);
    // Losing focus clears keypad 8 even though no key-up for it was ever pushed.
    EXPECT_FALSE(HostInput_KeyHeld(38));
    HostInput_Release();
}
