// The window procedure, the resize countdown and the window services.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "Files/Graphics_API/GpuRig.h"
#include "IO/IO_Main.h"

namespace ZK_UNITY_ID {

namespace {

// The keys the pending state holds down, in code order.
std::vector<int> Held() {
    std::vector<int> out;
    // Scanning every code from 0 to 255 in order gives a vector that compares directly with
    // expected lists such as {0x12, 0xA5}, with the generic code before the side code.
    for (int k = 0; k < 256; ++k)
        if (g_IOPending.keyDown[k]) out.push_back(k);
    return out;
}

// The same scan over the released flags, used to check that a key-up releases every code its
// key-down held.
std::vector<int> Released() {
    std::vector<int> out;
    for (int k = 0; k < 256; ++k)
        if (g_IOPending.keyReleased[k]) out.push_back(k);
    return out;
}

// Fields not set here keep the values HostMessage{kind} gives them; the defaults of zero let most
// tests name only the kind and the code.
HostMessage Msg(HostMsg kind, int code = 0, int x = 0, int y = 0, uint32_t flags = 0) {
    HostMessage m{kind};
    m.code = code;
    m.x = x;
    m.y = y;
    m.flags = flags;
    return m;
}

// Run-wide state without a window.
class WindowProc : public ::testing::Test {
protected:
    // IO is brought up after the run-wide state and taken down before it, so TearDown undoes SetUp
    // in reverse order.
    void SetUp() override {
        RunWide_Init();
        IO_Init();
    }
    void TearDown() override {
        IO_End();
        RunWide_Release();
    }
};

TEST_F(WindowProc, KeysSplitIntoGenericThenSideCodes) {
    struct Case {
        int vk;
        uint32_t flags;
        std::vector<int> down;
    } cases[] = {
        {0x12, HostKeyExtended | HostKeySystem, {0x12, 0xA5}},   // right Alt
        {0x12, HostKeySystem, {0x12, 0xA4}},                     // left Alt
        {0x11, HostKeyExtended, {0x11, 0xA3}},                   // right Control
        {0x11, 0, {0x11, 0xA2}},                                 // left Control
        {0x10, 0, {0x10}},                                       // Shift: the generic code only
        {'A', 0, {'A'}},
    };
    // Each case starts from IO_Clear, so codes held by the previous case cannot show up in Held()
    // or Released(). The extended flag picks the right-hand code for Alt and Control, and its
    // absence the left-hand one. Shift and letters hold only their own code.
    for (const Case& c : cases) {
        IO_Clear();
        EXPECT_TRUE(GR_Window_Proc(Msg(HostMsg::KeyDown, c.vk, 0, 0, c.flags)));
        EXPECT_EQ(Held(), c.down) << std::hex << c.vk;
        EXPECT_EQ(g_IOPending.currentKey, c.down.back()) << "the side code comes second";
        EXPECT_TRUE(GR_Window_Proc(Msg(HostMsg::KeyUp, c.vk, 0, 0, c.flags)));
        EXPECT_TRUE(Held().empty()) << std::hex << c.vk;
        EXPECT_EQ(Released(), c.down) << std::hex << c.vk;
    }
}

TEST_F(WindowProc, HeldKeyRepeatsWithTheAlreadyDownFlagAndIsPressedOnce) {
    GR_Window_Proc(Msg(HostMsg::KeyDown, 'A'));
    g_IOPending.keyPressed[0x41] = 0;   // the step latched it
    // A repeat key-down must leave keyPressed at 0 while keyDown stays 1, so a held key reads as
    // pressed once per hold.
    GR_Window_Proc(Msg(HostMsg::KeyDown, 'A', 0, 0, HostKeyRepeat));
    EXPECT_EQ(g_IOPending.keyPressed[0x41], 0);
    EXPECT_EQ(g_IOPending.keyDown[0x41], 1);
}

TEST_F(WindowProc, AltF4EndsTheGameOnlyWhileAGameChangeIsUnderWay) {
    // The lambdas capture nothing, so they reach the counter and the flag through statics, which
    // are reset here because statics outlive the test.
    static int ends;
    static bool changing;
    ends = 0;
    changing = false;
    g_GRServices.gameChangeUnderWay = [] { return changing; };
    g_GRServices.requestGameEnd = [] { ++ends; };
    // F4 with the system flag outside a game change returns false and holds no key. During a
    // change it is handled: requestGameEnd runs once and F4 is held.
    EXPECT_FALSE(GR_Window_Proc(Msg(HostMsg::KeyDown, 0x73, 0, 0, HostKeySystem))) << "left to the default: close";
    EXPECT_TRUE(Held().empty());
    changing = true;
    EXPECT_TRUE(GR_Window_Proc(Msg(HostMsg::KeyDown, 0x73, 0, 0, HostKeySystem)));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Held(), std::vector<int>{0x73});
    EXPECT_TRUE(GR_Window_Proc(Msg(HostMsg::KeyDown, 0x73))) << "F4 without Alt is a plain key";
}

TEST_F(WindowProc, ResizeProtocol) {
    GR_WindowState& w = g_GRWindow;
    // A restored size of 300 × 200 is recorded as the request, starts the countdown at 10 and
    // marks the window as placed.
    GR_Window_Proc(Msg(HostMsg::Size, 0, 300, 200));
    EXPECT_EQ(w.requestedW, 300);
    EXPECT_EQ(w.requestedH, 200);
    EXPECT_EQ(w.resetCountdown, 10);
    EXPECT_TRUE(w.placed);

    // Minimising changes nothing; a zero client size clears the request but still counts down.
    w.resetCountdown = 3;
    // Code 1 changes nothing, so the countdown stays at 3. Code 2 with a zero size sets the
    // request to -1 × -1 yet restarts the countdown at 10.
    GR_Window_Proc(Msg(HostMsg::Size, 1));
    EXPECT_EQ(w.resetCountdown, 3);
    GR_Window_Proc(Msg(HostMsg::Size, 2, 0, 0));
    EXPECT_EQ(w.requestedW, -1);
    EXPECT_EQ(w.requestedH, -1);
    EXPECT_EQ(w.resetCountdown, 10);

    // While an edge is dragged sizes are ignored; the end of the drag takes the size once.
    w.resetCountdown = 0;
    // Once Sizing has started a drag, a Size message leaves the countdown at 0. The end of the
    // drag takes its own size, and a width of 0 comes back as 1.
    EXPECT_TRUE(GR_Window_Proc(Msg(HostMsg::Sizing)));
    GR_Window_Proc(Msg(HostMsg::Size, 0, 640, 480));
    EXPECT_EQ(w.resetCountdown, 0);
    EXPECT_TRUE(GR_Window_Proc(Msg(HostMsg::ExitSizeMove, 0, 0, 480)));
    EXPECT_FALSE(w.sizing);
    EXPECT_EQ(w.requestedW, 1);
    EXPECT_EQ(w.requestedH, 480);
    EXPECT_EQ(w.resetCountdown, 10);
    w.resetCountdown = 0;
    // With no Sizing before it, ExitSizeMove is a plain move and leaves the countdown alone.
    GR_Window_Proc(Msg(HostMsg::ExitSizeMove, 0, 50, 50));
    EXPECT_EQ(w.resetCountdown, 0) << "a move that was no drag";

    // Nothing while full screen is wanted.
    w.fullscreenWanted = true;
    // While full screen is wanted, a Size message starts no countdown.
    GR_Window_Proc(Msg(HostMsg::Size, 0, 800, 600));
    EXPECT_EQ(w.resetCountdown, 0);
}

TEST_F(WindowProc, ResetCountdownRecoversNineFramesAfterTheLastResize) {
    static int recoveries;
    recoveries = 0;
    g_GRServices.releaseSurfaces = [] { ++recoveries; };   // the first step of every recovery
    GR_Window_Proc(Msg(HostMsg::Size, 0, 300, 200));
    int frame = 0;
    // The restart after the service at frame 4 sets the countdown to 10 again, and the loop stops
    // at frame 13, nine services later, with the countdown at 0. The cap of 20 frames ends the
    // loop if no recovery comes.
    while (recoveries == 0 && frame < 20) {
        ++frame;
        GR_Window_ServiceResetCountdown();
        if (frame == 4) GR_Window_Proc(Msg(HostMsg::Size, 0, 320, 240));   // a later resize restarts it
    }
    EXPECT_EQ(frame, 4 + 9);
    EXPECT_EQ(g_GRWindow.resetCountdown, 0);
    // A service with the countdown already at 0 does not recover a second time.
    GR_Window_ServiceResetCountdown();
    EXPECT_EQ(recoveries, 1);
    // A full-screen request is carried out at the next frame.
    GR_Window_SetFullscreen(true);
    GR_Window_ServiceResetCountdown();
    EXPECT_EQ(recoveries, 2);
}

TEST_F(WindowProc, ButtonsCountCapturesAndTheWheelReportsZeroDeltas) {
    // Each button down raises captureCount and each release lowers it. The release of button 3,
    // which never went down, leaves the count at 0 rather than going below it.
    GR_Window_Proc(Msg(HostMsg::ButtonDown, 1, 5, -6));
    GR_Window_Proc(Msg(HostMsg::ButtonDown, 2, 5, 6));
    EXPECT_EQ(g_GRWindow.captureCount, 2);
    GR_Window_Proc(Msg(HostMsg::ButtonUp, 1, 5, 6));
    EXPECT_EQ(g_GRWindow.captureCount, 1);
    GR_Window_Proc(Msg(HostMsg::ButtonUp, 2, 5, 6));
    GR_Window_Proc(Msg(HostMsg::ButtonUp, 3, 5, 6));
    EXPECT_EQ(g_GRWindow.captureCount, 0) << "a stray release keeps the count at 0";
    EXPECT_EQ(g_IOPending.mouseReleased[2], 1);

    // A zero delta returns 1 and sets neither wheel flag. The message with -120 sets wheelDown,
    // and a delta of 240 returns 0 and sets wheelUp.
    EXPECT_EQ(GR_Window_Wheel(0), 1);
    EXPECT_FALSE(g_IOPending.wheelUp[0] || g_IOPending.wheelDown[0]);
    EXPECT_TRUE(GR_Window_Proc(Msg(HostMsg::Wheel, -120)));
    EXPECT_TRUE(g_IOPending.wheelDown[0]);
    EXPECT_EQ(GR_Window_Wheel(240), 0);
    EXPECT_TRUE(g_IOPending.wheelUp[0]);

    // The x of 70000 is read as a signed 16-bit half, giving 70000 − 65536 = 4464, while -3 stays
    // -3.
    GR_Window_Proc(Msg(HostMsg::MouseMove, 0, 70000, -3));   // signed 16-bit halves
    EXPECT_EQ(g_IOPending.lastWindowMouseX, 70000 - 65536);
    EXPECT_EQ(g_IOPending.lastWindowMouseY, -3);
}

TEST_F(WindowProc, FocusActivationAndAltEnter) {
    GR_Window_Proc(Msg(HostMsg::SetFocus));
    EXPECT_EQ(g_GRWindow.shared.focus, 1);
    GR_Window_Proc(Msg(HostMsg::KeyDown, 'B'));
    // Losing activation drops focus to 0 and clears the B that was held before it.
    GR_Window_Proc(Msg(HostMsg::ActivateApp, 0));
    EXPECT_EQ(g_GRWindow.shared.focus, 0);
    EXPECT_EQ(g_IOPending.keyDown[0x42], 0) << "activation clears held input";

    static int pauses;
    pauses = 0;
    g_GRServices.osPauseEvent = [] { ++pauses; };
    GR_Window_Proc(Msg(HostMsg::Activate, 0));
    EXPECT_EQ(pauses, 1);

    // KeyMenu with code 13 asks for full screen only once fullscreenKeyOption is set, and then
    // sets the countdown to 1, as SetFullscreen does.
    GR_Window_Proc(Msg(HostMsg::KeyMenu, 13));
    EXPECT_FALSE(g_GRWindow.fullscreenWanted) << "the full-screen key is off";
    g_GROptions.fullscreenKeyOption = true;
    GR_Window_Proc(Msg(HostMsg::KeyMenu, 13));
    EXPECT_TRUE(g_GRWindow.fullscreenWanted);
    EXPECT_EQ(g_GRWindow.resetCountdown, 1);

    // After Close, the pump reports that the game should stop.
    GR_Window_Proc(Msg(HostMsg::Close));
    EXPECT_FALSE(GR_Window_PumpMessages());
}

TEST(WindowSize, ClampsToTheScreenKeepingTheAspectWhenAsked) {
    struct Case {
        int w, h, screenW, screenH, allowance;
        uint32_t flags;
        int wantW, wantH;
    } cases[] = {
        {1920, 1080, 1280, 1024, 39, GR_OPTION_KEEP_ASPECT, 1280, 720},
        {1920, 1080, 1280, 1024, 39, 0, 1280, 985},
        {1920, 1080, 1280, 1024, 39, GR_OPTION_BORDERLESS, 1280, 1024},
        {1000, 1000, 1280, 1024, 39, GR_OPTION_KEEP_ASPECT, 985, 985},
        {640, 480, 1280, 1024, 39, GR_OPTION_KEEP_ASPECT, 640, 480},
    };
    // With the screen at 1280 × 1024 and an allowance of 39, the height limit is 985. Keeping the
    // aspect, 1920 × 1080 fits the width as 1280 × 720. Without it, both sides are cut to 1280 ×
    // 985. Borderless takes no allowance and gives 1280 × 1024. A 1000 × 1000 window is held to
    // 985 by the height, and 640 × 480 fits unchanged.
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        GR_Window_ClampSize(&w, &h, c.screenW, c.screenH, c.allowance, c.flags);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " flags " << c.flags;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " flags " << c.flags;
    }
}

TEST_F(WindowProc, FullScreenAndSizeRequestsAreOnlyRecorded) {
    GR_WindowState& w = g_GRWindow;
    g_D3D.backBufferWidth = 640;
    g_D3D.backBufferHeight = 480;
    // The first request stores the back buffer size as the restore size. The second request, made
    // after the back buffer width changes to 1024, keeps 640 and sets no countdown.
    GR_Window_SetFullscreen(true);
    EXPECT_EQ(w.restoreW, 640);
    EXPECT_EQ(w.restoreH, 480);
    EXPECT_EQ(w.resetCountdown, 1);
    w.resetCountdown = 0;
    g_D3D.backBufferWidth = 1024;
    GR_Window_SetFullscreen(true);
    EXPECT_EQ(w.restoreW, 640) << "asking again changes nothing";
    EXPECT_EQ(w.resetCountdown, 0);
    EXPECT_TRUE(GR_Window_GetFullscreen());

    // Each SetSize call records its size, but only one made in a window with no reset due starts
    // the countdown at 10. A width of 0 is ignored, and the request stays at 320.
    GR_Window_SetSize(300, 200);
    EXPECT_EQ(w.requestedW, 300);
    EXPECT_EQ(w.resetCountdown, 0) << "full screen wanted: recorded only";
    GR_Window_SetFullscreen(false);
    w.resetCountdown = 1;
    GR_Window_SetSize(320, 200);
    EXPECT_EQ(w.resetCountdown, 1) << "a reset already due is left alone";
    w.resetCountdown = 0;
    GR_Window_SetSize(320, 240);
    EXPECT_EQ(w.resetCountdown, 10);
    w.resetCountdown = 0;
    GR_Window_SetSize(0, 240);
    EXPECT_EQ(w.requestedW, 320);
    EXPECT_EQ(w.resetCountdown, 0);

    GR_Window_SetRectangle(5, 5, 100, 100);
    EXPECT_TRUE(w.placed);
}

TEST_F(WindowProc, ColourCaptionAndCursorKind) {
    // The set colour is returned with alpha 0xFF added, and the getter gives back the 24-bit
    // value.
    EXPECT_EQ(GR_Window_SetColour(0x123456), 0xFF123456u);
    EXPECT_EQ(g_GRWindow.colour, 0xFF123456u);
    EXPECT_EQ(GR_Window_GetColour(), 0x123456u);

    // There is no caption until one is set. Setting null stores an empty string, and a later
    // change to the caller's buffer does not reach the stored caption.
    EXPECT_EQ(GR_Window_GetCaption(), nullptr);
    GR_Window_SetCaption(nullptr);
    EXPECT_STREQ(GR_Window_GetCaption(), "");
    char text[] = "Level 1";
    GR_Window_SetCaption(text);
    text[0] = 'X';
    EXPECT_STREQ(GR_Window_GetCaption(), "Level 1") << "the caption is a copy";

    GR_Window_SetCursor(5);
    EXPECT_EQ(GR_Window_GetCursor(), 5);
    EXPECT_EQ(g_GRWindow.shownCursor, HostCursor::Arrow) << "out of range: stored, nothing shown";
    struct Case {
        int kind;
        HostCursor cursor;
    } cases[] = {{-20, HostCursor::Help}, {-1, HostCursor::None}, {-15, HostCursor::No}, {-21, HostCursor::Hand},
                 {-22, HostCursor::SizeAll}, {0, HostCursor::Arrow}, {-19, HostCursor::AppStarting}};
    for (const Case& c : cases) {
        GR_Window_SetCursor(c.kind);
        EXPECT_EQ(g_GRWindow.shownCursor, c.cursor) << c.kind;
    }
    // With the cursor option off, the shown cursor stays at the AppStarting left by the -19 case,
    // while the getter still reports the stored kind.
    g_GROptions.showCursorOption = false;
    GR_Window_SetCursor(-20);
    EXPECT_EQ(g_GRWindow.shownCursor, HostCursor::AppStarting) << "with the cursor option off no kind shows";
    EXPECT_EQ(GR_Window_GetCursor(), -20);
}

TEST_F(WindowProc, DisplayModesAreAnsweredButNeverChanged) {
    std::vector<HostDisplay> d = HostWindow::displays();
    ASSERT_FALSE(d.empty());
    ASSERT_FALSE(d[0].modes.empty());
    const HostDisplayMode& m = d[0].modes[0];
    // A parameter of -1 is not checked, so matching on width and depth alone also passes. A width
    // one past a listed mode fails, and setting the display size always fails here.
    EXPECT_TRUE(GR_Display_TestMode(m.width, m.height, -1, -1));
    EXPECT_TRUE(GR_Display_TestMode(m.width, -1, -1, m.bitsPerPixel));
    EXPECT_FALSE(GR_Display_TestMode(m.width + 1, m.height, -1, -1));
    EXPECT_FALSE(GR_Display_SetSize(m.width, m.height));
    EXPECT_EQ(GR_Display_ScreenWidth(), d[0].current.width);
    EXPECT_EQ(GR_Display_GetColourDepth(), 32);
}

// With the real window on the offscreen driver.
TEST(GameWindow, CreatedHiddenShownAtTheFirstPresentAndFedBySdlEvents) {
    rig::EngineRig r;
    g_GROptions.displayName = "Game";
    // The recorded backend calls begin with the rectangle adjustment, the class registration and
    // the window creation, in that order.
    ASSERT_TRUE(r.Open(320, 200, GR_OPTION_RESIZABLE | GR_OPTION_CURSOR));
    EXPECT_EQ(r.Lines()[0], "AdjustWindowRectEx");
    EXPECT_EQ(r.Lines()[1], "RegisterClassEx");
    EXPECT_EQ(r.Lines()[2], "CreateWindowEx");
    EXPECT_STREQ(SDL_GetWindowTitle(g_GRWindow.window->sdl()), "Game");
    EXPECT_EQ(GR_Window_GetCursor(), 0);
    EXPECT_EQ(GR_Window_GetClientWidth(), 320);
    EXPECT_EQ(GR_Window_GetClientHeight(), 200);
    EXPECT_EQ(GR_Window_GetWidth(), 320);
    // The window stays hidden until the first frame ends, and that clears notYetShown.
    EXPECT_FALSE(g_GRWindow.window->shown());
    ASSERT_TRUE(GR_D3D_BeginFrame());
    ASSERT_TRUE(GR_D3D_EndFrame(true));
    EXPECT_TRUE(g_GRWindow.window->shown());
    EXPECT_FALSE(g_GRWindow.notYetShown);

    // Right Alt through SDL's queue and the pump.
    IO_Init();
    // A right Alt pushed through SDL's queue gives the same generic-then-side codes as a key-down
    // message with the extended flag.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_RALT;
    e.key.keysym.sym = SDLK_RALT;
    e.key.keysym.mod = KMOD_RALT;
    SDL_PushEvent(&e);
    EXPECT_TRUE(GR_Window_PumpMessages());
    EXPECT_EQ(Held(), (std::vector<int>{0x12, 0xA5}));
    IO_End();

    // Off-screen rectangles give zeros and then the monitor.
    double* rects = nullptr;
    // A rectangle entirely off-screen still returns 1. Its eight doubles are four zeros followed
    // by the first display's bounds.
    ASSERT_EQ(GR_Window_GetVisibleRects(-500, -500, -400, -400, &rects), 1);
    std::vector<HostDisplay> d = HostWindow::displays();
    EXPECT_EQ(std::vector<double>(rects, rects + 8),
              (std::vector<double>{0, 0, 0, 0, double(d[0].x), double(d[0].y), double(d[0].x + d[0].width),
                                   double(d[0].y + d[0].height)}));
    MM_Free(rects);
    // A right edge of 5000 comes back as the first display's width, while the other three edges
    // are kept.
    ASSERT_EQ(GR_Window_GetVisibleRects(10, 20, 5000, 30, &rects), 1);
    EXPECT_EQ(std::vector<double>(rects, rects + 4), (std::vector<double>{10, 20, double(d[0].width), 30}));
    MM_Free(rects);
}

// A size the game asks for is carried out over the next frames, and the window is centred for the new
// size once it is in effect: the window system's report of that resize is no user's placing, and a
// centring asked for while the resize is under way waits for it.
TEST(GameWindow, AResizedWindowIsCentredForItsNewSizeOnceTheResizeTookEffect) {
    rig::EngineRig r;
    ASSERT_TRUE(r.Open(320, 200));
    HostWindow* window = g_GRWindow.window;
    window->setPosition(0, 0);
    // The countdown has just been set, yet the next service already gives the window the new
    // client size of 640 × 400.
    GR_Window_SetSize(640, 400);         // window_set_size
    GR_Window_ServiceResetCountdown();   // the next frame gives the window the size
    int cw = 0, ch = 0;
    window->clientSize(&cw, &ch);
    EXPECT_EQ(cw, 640);
    EXPECT_EQ(ch, 400);
    // The window system's report of that size does not mark the window as placed.
    GR_Window_Proc(Msg(HostMsg::Size, 0, 640, 400));   // reported back by the window system
    EXPECT_FALSE(g_GRWindow.placed);
    GR_Window_Centre();                  // window_center, a frame later
    // Twelve services run the countdown out. The centring requested during the resize takes effect
    // once the countdown has run out.
    for (int frame = 0; frame < 12; ++frame) GR_Window_ServiceResetCountdown();
    EXPECT_EQ(g_GRWindow.resetCountdown, 0);
    EXPECT_EQ(GR_Window_GetWidth(), 640);
    int top = 0, left = 0, bottom = 0, right = 0;
    window->frameExtents(&top, &left, &bottom, &right);
    int x = 0, y = 0;
    window->position(&x, &y);
    // The outer width, client plus left and right frames, is centred on the screen, and the left
    // frame is added back to reach the client position.
    EXPECT_EQ(x, (GR_Display_ScreenWidth() - (640 + left + right)) / 2 + left);
    EXPECT_EQ(y, (GR_Display_ScreenHeight() - (400 + top + bottom)) / 2 + top);
}

}  // namespace

}  // namespace ZK_UNITY_ID
