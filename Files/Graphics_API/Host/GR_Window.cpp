/*
 * Runs the game's single host window and feeds its events into the input layer, with all state
 * kept in g_GRWindow. GR_Window_PumpMessages hands each host message to GR_Window_Proc, which
 * forwards keys, mouse, wheel and focus to IO and turns user resizes into a requested size plus a
 * countdown. Resize and full-screen requests are deferred: each call of
 * GR_Window_ServiceResetCountdown follows the requested size while the countdown is above 1,
 * recovers the device when it reaches 1, and only then does any centring held back. The rest
 * answers display queries and sets cursor, caption, colour and size limits.
 */
#include "Graphics_API/Host/GR_Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Graphics_API/GR_View.h"
#include "Graphics_API/Graphics_API.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Host/Host_Message.h"
#include "Host/Input/HostInput.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Main.h"
#include "IO/IO_Window.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Main.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Services/Process.h"

// Zeroed and given its defaults by GR_Window_InitState, which must run before any other function
// here.
GR_WindowState g_GRWindow;

namespace {

// Key codes as they arrive in msg.code; used to report the left and right variants of Alt and
// Ctrl.
enum : int { VK_CONTROL = 0x11, VK_MENU = 0x12, VK_F4 = 0x73, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3,
             VK_LMENU = 0xA4, VK_RMENU = 0xA5 };
// Modifier bits passed to the input layer; the procedure below derives only MOD_ALT, from the
// system-key flag.
enum : int { MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4 };

// Lets pumpEvents hand each message to GR_Window_Proc and returns whatever that reports.
class ProcSink final : public HostWindowSink {
public:
    bool onMessage(const HostMessage& msg) override { return GR_Window_Proc(msg); }
};

// The system cursor each cursor kind 0 .. -22 selects.
const HostCursor kCursorOfKind[23] = {
    HostCursor::Arrow, HostCursor::None, HostCursor::Arrow, HostCursor::Cross, HostCursor::IBeam,
    HostCursor::None, HostCursor::SizeNESW, HostCursor::SizeNS, HostCursor::SizeNWSE, HostCursor::SizeWE,
    HostCursor::UpArrow, HostCursor::Wait, HostCursor::Hand, HostCursor::No, HostCursor::No, HostCursor::No,
    HostCursor::No, HostCursor::No, HostCursor::No, HostCursor::AppStarting, HostCursor::Help, HostCursor::Hand,
    HostCursor::SizeAll,
};

// Does nothing without a window; GR_Window_Create calls it, so limits stored before creation still
// take effect.
void ApplyTrackLimits() {
    HostWindow* w = g_GRWindow.window;
    if (!w) return;
    w->setMinimumSize(g_GRWindow.minW, g_GRWindow.minH);
    w->setMaximumSize(g_GRWindow.maxW, g_GRWindow.maxH);
}

// The outer rectangle at the size the window has now, centred on the screen.
void CentreNow() {
    GR_WindowState& w = g_GRWindow;
    if (!w.window) return;
    int cw = 0, ch = 0, top = 0, left = 0, bottom = 0, right = 0;
    w.window->clientSize(&cw, &ch);
    w.window->frameExtents(&top, &left, &bottom, &right);
    // Outer size is client plus frame: client 800x600 with frame edges top 30, left 8, bottom 8,
    // right 8 gives 816x638, placed on a 1920x1080 desktop at (552 + 8, 221 + 30).
    w.windowW = cw + left + right;
    w.windowH = ch + top + bottom;
    // The window layer places the client area: the frame's left and top edges come before it.
    w.window->setPosition((GR_Display_ScreenWidth() - w.windowW) / 2 + left,
                          (GR_Display_ScreenHeight() - w.windowH) / 2 + top);
}

// Only the first display counts; returns false, leaving *mode unchanged, when there is none or its
// width is not positive.
bool CurrentMode(HostDisplayMode* mode) {
    std::vector<HostDisplay> d = HostWindow::displays();
    if (d.empty() || d[0].current.width <= 0) return false;
    *mode = d[0].current;
    return true;
}

}  // namespace

// -1 in the requested and restore sizes means no size has been asked for; the colour starts opaque
// black.
void GR_Window_InitState() {
    std::memset(&g_GRWindow, 0, sizeof g_GRWindow);
    g_GRWindow.requestedW = g_GRWindow.requestedH = -1;
    g_GRWindow.restoreW = g_GRWindow.restoreH = -1;
    g_GRWindow.notYetShown = true;
    g_GRWindow.colour = 0xFF000000u;
    g_GRWindow.shownCursor = HostCursor::Arrow;
    g_GRWindow.visible = true;
}

// The window goes first; clearing the pointer keeps a later GR_Window_SetCaption from freeing the
// block twice.
void GR_Window_ReleaseState() {
    GR_Window_Destroy();
    MM_Free(g_GRWindow.caption);
    g_GRWindow.caption = nullptr;
}

// Never enlarges: width is cut to the screen, then height to the screen less the frame allowance.
// With keep-aspect, 2560x1440 on 1920x1080 with allowance 40 becomes 1920x1080, then 1848x1040.
void GR_Window_ClampSize(int* width, int* height, int screenW, int screenH, int allowance, uint32_t flags) {
    bool keep = (flags & GR_OPTION_KEEP_ASPECT) != 0;
    if (*width > screenW) {
        if (keep) *height = static_cast<int>(*height * (static_cast<float>(screenW) / static_cast<float>(*width)));
        *width = screenW;
    }
    int room = screenH - ((flags & GR_OPTION_BORDERLESS) ? 0 : allowance);
    if (*height > room) {
        if (keep) *width = static_cast<int>(*width * (static_cast<float>(room) / static_cast<float>(*height)));
        *height = room;
    }
}

// Returns false, with the host's error on stderr, when no window can be made. windowedW/H keep the
// size asked for; clientW/H keep the clamped one, which is skipped when the desktop size is
// unknown.
bool GR_Window_Create(int width, int height) {
    GR_WindowState& w = g_GRWindow;
    uint32_t flags = g_GROptions.gameOptionFlags;
    int screenW = 0, screenH = 0;
    HostWindow::desktopSize(&screenW, &screenH);
    int cw = width, ch = height;
    if (screenW > 0 && screenH > 0) GR_Window_ClampSize(&cw, &ch, screenW, screenH, w.frameAllowance, flags);
    w.clientW = w.windowW = cw;
    w.clientH = w.windowH = ch;
    // The style to use while windowed, kept apart from the style the window is created with.
    w.windowedStyle = ((flags & GR_OPTION_RESIZABLE) ? HostStyleResizable : 0u) |
                      ((flags & GR_OPTION_BORDERLESS) ? HostStyleBorderless : 0u);
    uint32_t style = w.windowedStyle;
    // Full screen opens borderless and remembers the asked size for when full screen is left.
    if (flags & GR_OPTION_FULLSCREEN) {
        w.restoreW = width;
        w.restoreH = height;
        style = HostStyleBorderless;
    }
    w.windowedW = width;
    w.windowedH = height;

    dbg_csol->Output("AdjustWindowRectEx\n");
    dbg_csol->Output("RegisterClassEx\n");
    dbg_csol->Output("CreateWindowEx\n");
    std::string error;
    std::unique_ptr<HostWindow> window = HostWindow::create(cw, ch, HostWindow::Centred, HostWindow::Centred, style, &error);
    if (!window) {
        dbg_csol->Output("Failed to create mainwindow\n");
        std::fprintf(stderr, "Failed to create the game window: %s\n", error.c_str());
        return false;
    }
    // From here the state owns the window; GR_Window_Destroy deletes it.
    w.window = window.release();
    w.shared.alive = 1;
    w.notYetShown = true;
    w.quitPosted = false;
    // Given to the message layer here and withdrawn in GR_Window_Destroy before the window is
    // deleted.
    Host_SetMessageWindow(w.window->sdl());
    int top, left, bottom, right;
    // frameAllowance is what later clamps subtract from screen height; this first clamp used its
    // earlier value, zero after GR_Window_InitState.
    if (w.window->frameExtents(&top, &left, &bottom, &right)) {
        w.windowW = cw + left + right;
        w.windowH = ch + top + bottom;
        w.frameAllowance = top + bottom;
    }
    GR_Window_SetCaption(g_GROptions.displayName);
    // The cursor shows only when both the game flag and the option allow; otherwise kind -1, which
    // the cursor table maps to no cursor.
    if ((flags & GR_OPTION_CURSOR) && g_GROptions.showCursorOption) {
        w.cursorShown = true;
        w.shownCursor = HostCursor::Arrow;
        w.window->setCursor(HostCursor::Arrow);
        w.cursorKind = 0;
    } else {
        w.cursorShown = false;
        w.window->setCursor(HostCursor::None);
        w.cursorKind = -1;
    }
    ApplyTrackLimits();
    return true;
}

// No-op without a window. Posting quit makes GR_Window_PumpMessages report false from now on.
void GR_Window_Destroy() {
    GR_WindowState& w = g_GRWindow;
    if (!w.window) return;
    w.shared.alive = 0;
    w.quitPosted = true;
    Host_SetMessageWindow(nullptr);
    delete w.window;
    w.window = nullptr;
    w.notYetShown = true;
}

// False once Close or GR_Window_Destroy has posted quit; with no window it only reports that flag.
bool GR_Window_PumpMessages() {
    if (g_GRWindow.window) {
        ProcSink sink;
        g_GRWindow.window->pumpEvents(sink);
    }
    return !g_GRWindow.quitPosted;
}

// Always returns 1; the caption falls back to empty, and the headless option is passed through.
int GR_Window_ShowMessage(const char* text) {
    const char* caption = g_GRWindow.caption ? g_GRWindow.caption : "";
    Host_ShowMessage(caption, text ? text : "", g_OptHeadless);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The window procedure

void GR_Window_KeyDown(int vk, bool extended, bool alreadyDown, int modifiers) {
    IO_OnKeyDown(vk, modifiers, alreadyDown);
    if (vk == VK_MENU) IO_OnKeyDown(extended ? VK_RMENU : VK_LMENU, modifiers, alreadyDown);
    else if (vk == VK_CONTROL) IO_OnKeyDown(extended ? VK_RCONTROL : VK_LCONTROL, modifiers, alreadyDown);
}

// Drains the injected queue; each key goes out as non-extended with no modifiers, so an injected
// Alt also reports VK_LMENU.
void GR_Window_DeliverInjectedKeys() {
    HostInjectedKey k;
    while (HostInput_TakeInjected(&k)) {
        HostInput_NoteKey(k.vk, k.down, 0);
        if (k.down) GR_Window_KeyDown(k.vk, false, false, 0);
        else GR_Window_KeyUp(k.vk, false, 0);
    }
}

void GR_Window_KeyUp(int vk, bool extended, int modifiers) {
    IO_OnKeyUp(vk, modifiers);
    if (vk == VK_MENU) IO_OnKeyUp(extended ? VK_RMENU : VK_LMENU, modifiers);
    else if (vk == VK_CONTROL) IO_OnKeyUp(extended ? VK_RCONTROL : VK_LCONTROL, modifiers);
}

// Mouse capture starts on the first button held; together with GR_Window_ButtonUp it lasts until
// the last is released.
void GR_Window_ButtonDown(int button, int x, int y) {
    if (++g_GRWindow.captureCount == 1 && g_GRWindow.window) g_GRWindow.window->captureMouse(true);
    IO_OnMouseDown(button, x, y);
}

void GR_Window_ButtonUp(int button, int x, int y) {
    // Clamped at zero so a release without a press cannot leave the count negative.
    if (--g_GRWindow.captureCount <= 0) {
        g_GRWindow.captureCount = 0;
        if (g_GRWindow.window) g_GRWindow.window->captureMouse(false);
    }
    IO_OnMouseUp(button, x, y);
}

// The input layer's handled flag is not used; returns 1 only for a zero delta, so GR_Window_Proc
// reports any real wheel move as handled.
int GR_Window_Wheel(int delta) {
    bool handled = false;
    if (delta > 0) IO_OnWheelUp(0, 0, 0, &handled);
    else if (delta < 0) IO_OnWheelDown(0, 0, 0, &handled);
    return delta == 0 ? 1 : 0;
}

// True means the message was dealt with here; false leaves it to the host's default handling. Only
// Alt is derived as a modifier.
bool GR_Window_Proc(const HostMessage& msg) {
    GR_WindowState& w = g_GRWindow;
    int modifiers = (msg.flags & HostKeySystem) ? MOD_ALT : 0;
    switch (msg.kind) {
    case HostMsg::Size:
        // The report of a resize being carried out is not the user's: the place stays the game's.
        if (w.resetCountdown > 1 && msg.x == w.requestedW && msg.y == w.requestedH) return false;
        // Outside a drag and while windowed, a size report of kind 0 or 2 is taken as the user's:
        // either zero dimension records -1 instead of the size.
        if (!w.sizing && !w.fullscreenWanted && (msg.code == 0 || msg.code == 2)) {
            w.placed = true;
            if (msg.x != 0 && msg.y != 0) {
                w.requestedW = msg.x;
                w.requestedH = msg.y;
            } else {
                w.requestedW = w.requestedH = -1;
            }
            // From 10, nine service calls follow the size and the ninth also recovers the device.
            w.resetCountdown = 10;
        }
        return false;
    case HostMsg::Activate:
        // Code 0 calls the pause hook when one is installed.
        if (msg.code == 0 && g_GRServices.osPauseEvent) g_GRServices.osPauseEvent();
        return false;
    case HostMsg::SetFocus:
        w.shared.focus = 1;
        return true;
    case HostMsg::KillFocus:
        w.shared.focus = 0;
        return true;
    case HostMsg::Close:
        w.quitPosted = true;
        return true;
    case HostMsg::ActivateApp:
        // Input is cleared on each change of application activation, and focus follows the code.
        IO_Clear();
        w.shared.focus = msg.code != 0;
        return false;
    case HostMsg::KeyDown:
        if (msg.code == VK_F4 && (msg.flags & HostKeySystem)) {
            // Alt+F4 ends the game only while another game is being launched; otherwise the
            // default handling closes the window.
            if (!g_GRServices.gameChangeUnderWay || !g_GRServices.gameChangeUnderWay()) return false;
            if (g_GRServices.requestGameEnd) g_GRServices.requestGameEnd();
        }
        GR_Window_KeyDown(msg.code, (msg.flags & HostKeyExtended) != 0, (msg.flags & HostKeyRepeat) != 0, modifiers);
        return true;
    case HostMsg::KeyUp:
        GR_Window_KeyUp(msg.code, (msg.flags & HostKeyExtended) != 0, modifiers);
        return true;
    case HostMsg::Char:
        IO_OnChar(msg.code);
        return true;
    case HostMsg::KeyMenu:
        // Code 13 with the full-screen key option toggles full screen.
        if (msg.code == 13 && g_GROptions.fullscreenKeyOption) GR_Window_SetFullscreen(!w.fullscreenWanted);
        return false;
    case HostMsg::MouseMove:
        // Each coordinate's low 16 bits are read as signed, so 65535 arrives as -1.
        IO_SetWindowMouse(static_cast<int16_t>(msg.x), static_cast<int16_t>(msg.y));
        return false;
    case HostMsg::ButtonDown:
        GR_Window_ButtonDown(msg.code, static_cast<int16_t>(msg.x), static_cast<int16_t>(msg.y));
        return false;
    case HostMsg::ButtonUp:
        GR_Window_ButtonUp(msg.code, static_cast<int16_t>(msg.x), static_cast<int16_t>(msg.y));
        return false;
    case HostMsg::Wheel:
        return GR_Window_Wheel(msg.code) == 0;
    // During a drag, size reports are ignored (see the Size case); ExitSizeMove records the final
    // size, at least 1x1.
    case HostMsg::Sizing:
        w.sizing = true;
        return true;
    case HostMsg::ExitSizeMove:
        if (w.sizing) {
            w.sizing = false;
            w.placed = true;
            w.requestedW = msg.x < 1 ? 1 : msg.x;
            w.requestedH = msg.y < 1 ? 1 : msg.y;
            w.resetCountdown = 10;
        }
        return true;
    case HostMsg::DeviceChange:
        // Joysticks are detected again and the controller rescan hook runs when present.
        Joystick_Detect();
        if (g_GRServices.rescanControllers) g_GRServices.rescanControllers();
        return false;
    }
    return false;
}

// Does nothing in full screen, with no requested size (-1) or with no window; the device's screen
// size follows the window.
void GR_Window_FollowUserResize() {
    GR_WindowState& w = g_GRWindow;
    if (w.fullscreenWanted || w.requestedW == -1 || !w.window) return;
    // The window keeps its top-left corner.
    w.window->setClientSize(w.requestedW, w.requestedH);
    GR_D3D_SetScreenSize(w.requestedW, w.requestedH);
}

// A full-screen change sets the countdown to 1, so the next call recovers the device without
// following a size.
void GR_Window_ServiceResetCountdown() {
    GR_WindowState& w = g_GRWindow;
    if (w.resetCountdown > 1) {
        GR_Window_FollowUserResize();
        --w.resetCountdown;
    }
    if (w.resetCountdown == 1) {
        GR_D3D_RecoverDevice();
        w.resetCountdown = 0;
    }
    // Centring waits until the countdown is zero so it uses the final size.
    if (w.resetCountdown == 0 && w.centreWanted) {
        w.centreWanted = false;
        CentreNow();
    }
}

// ---------------------------------------------------------------------------------------------
// Display helpers

int GR_Display_ScreenWidth() {
    // 0 when the host reports no desktop size.
    int w = 0, h = 0;
    HostWindow::desktopSize(&w, &h);
    return w;
}

int GR_Display_ScreenHeight() {
    int w = 0, h = 0;
    HostWindow::desktopSize(&w, &h);
    return h;
}

// -1 when no current mode can be read.
int GR_Display_GetFrequency() {
    HostDisplayMode m;
    return CurrentMode(&m) ? m.refreshRate : -1;
}

int GR_Display_GetColourDepth() {
    HostDisplayMode m;
    return CurrentMode(&m) ? m.bitsPerPixel : -1;
}

// First display only; a non-positive argument matches anything, so (1920, 1080, 0, 0) accepts any
// refresh and depth.
bool GR_Display_TestMode(int width, int height, int frequency, int depth) {
    std::vector<HostDisplay> d = HostWindow::displays();
    if (d.empty()) return false;
    for (const HostDisplayMode& m : d[0].modes)
        if ((width <= 0 || m.width == width) && (height <= 0 || m.height == height) &&
            (frequency <= 0 || m.refreshRate == frequency) && (depth <= 0 || m.bitsPerPixel == depth))
            return true;
    return false;
}

bool GR_Display_SetMode(int width, int height, int frequency, int depth) {
    // The desktop's mode is never changed: full screen covers the desktop at its own mode.
    dbg_output_csol->Output("Display mode change to %dx%d %dHz %d bits refused\n", width, height, frequency, depth);
    return false;
}

// All three go through GR_Display_SetMode and so are refused.
bool GR_Display_SetSize(int width, int height) { return GR_Display_SetMode(width, height, -1, -1); }
bool GR_Display_SetFrequency(int frequency) { return GR_Display_SetMode(-1, -1, frequency, -1); }
bool GR_Display_SetColourDepth(int depth) { return GR_Display_SetMode(-1, -1, -1, depth); }

int GR_Display_CursorScreenX() {
    int x = 0, y = 0;
    HostWindow::cursorScreenPosition(&x, &y);
    return x;
}

int GR_Display_CursorScreenY() {
    int x = 0, y = 0;
    HostWindow::cursorScreenPosition(&x, &y);
    return y;
}

void GR_Display_SetCursorScreenPos(int x, int y) {
    // The cursor moves only while the window has focus.
    if (g_GRWindow.shared.focus) HostWindow::setCursorScreenPosition(x, y);
}

void GR_Display_AfterInit() {}

// ---------------------------------------------------------------------------------------------
// Window services

void GR_Window_SetFullscreen(bool on) {
    // Entering full screen records the back-buffer size to return to; countdown 1 asks the next
    // service call for device recovery.
    GR_WindowState& w = g_GRWindow;
    if (on == w.fullscreenWanted) return;
    if (!w.fullscreenWanted) {
        w.restoreW = g_D3D.backBufferWidth;
        w.restoreH = g_D3D.backBufferHeight;
    }
    w.fullscreenWanted = on;
    w.resetCountdown = 1;
}

bool GR_Window_GetFullscreen() { return g_GRWindow.fullscreenWanted; }

namespace {

// The size is recorded even when nothing changes, for a later follow. A pending full-screen
// recovery (1) and countdowns above 10 are kept; anything else restarts at 10.
void RequestSize(int width, int height) {
    GR_WindowState& w = g_GRWindow;
    w.requestedW = width;
    w.requestedH = height;
    int cw = 0, ch = 0;
    if (w.window) w.window->clientSize(&cw, &ch);
    if ((cw == width && ch == height) || w.fullscreenWanted) return;
    if (w.resetCountdown <= 10 && w.resetCountdown != 1) w.resetCountdown = 10;
}

}  // namespace

// Non-positive sizes are ignored. The scale is against the room size, else the created size: room
// 640x480 and SetSize(1280, 960) give 2 and 2.
void GR_Window_SetSize(int width, int height) {
    GR_WindowState& w = g_GRWindow;
    if (width <= 0 || height <= 0) return;
    const int baseW = w.roomW > 0 ? w.roomW : w.windowedW, baseH = w.roomH > 0 ? w.roomH : w.windowedH;
    if (baseW > 0 && baseH > 0) {
        w.gameScaleX = static_cast<double>(width) / baseW;
        w.gameScaleY = static_cast<double>(height) / baseH;
    }
    RequestSize(width, height);
}

void GR_Window_SizeToRoom(int width, int height) {
    GR_WindowState& w = g_GRWindow;
    w.roomW = width;
    w.roomH = height;
    if (w.gameScaleX > 0 && w.gameScaleY > 0) {
        // Capped at the int maximum before converting, so a huge product cannot overflow; with
        // scale 2, room 800x600 asks 1600x1200, then is cut to the screen.
        width = static_cast<int>(std::min(std::round(width * w.gameScaleX), 2147483647.0));
        height = static_cast<int>(std::min(std::round(height * w.gameScaleY), 2147483647.0));
    }
    const int sw = GR_Display_ScreenWidth(), sh = GR_Display_ScreenHeight();
    if (sw > 0) width = std::min(width, sw);
    if (sh > 0) height = std::min(height, sh);
    // Compared with the created size, not the current client size.
    if (width != GR_Window_GetWidth() || height != GR_Window_GetHeight()) RequestSize(width, height);
}

void GR_Window_SetPosition(int x, int y) {
    // The window layer places the client area itself.
    if (g_GRWindow.window) g_GRWindow.window->setPosition(x, y);
}

// Marks the window as placed by the game.
void GR_Window_SetRectangle(int x, int y, int width, int height) {
    GR_Window_SetPosition(x, y);
    GR_Window_SetSize(width, height);
    g_GRWindow.placed = true;
}

void GR_Window_Centre() {
    // Centred now, a window about to change size would be off centre once it has.
    if (g_GRWindow.resetCountdown != 0) g_GRWindow.centreWanted = true;
    else CentreNow();
}

// 0 without a window.
int GR_Window_GetX() {
    int x = 0, y = 0;
    if (g_GRWindow.window) g_GRWindow.window->position(&x, &y);
    return x;
}

int GR_Window_GetY() {
    int x = 0, y = 0;
    if (g_GRWindow.window) g_GRWindow.window->position(&x, &y);
    return y;
}

// 0 when there is no window or its client size cannot be read.
int GR_Window_GetClientWidth() {
    int w = 0, h = 0;
    if (!g_GRWindow.window || !g_GRWindow.window->clientSize(&w, &h)) {
        dbg_csol->Output("GetClientRect failed (%d)\n", 0);
        return 0;
    }
    return w;
}

int GR_Window_GetClientHeight() {
    int w = 0, h = 0;
    if (!g_GRWindow.window || !g_GRWindow.window->clientSize(&w, &h)) return 0;
    return h;
}

// Return the size given at creation, not the current client size.
int GR_Window_GetWidth() { return g_GRWindow.windowedW; }
int GR_Window_GetHeight() { return g_GRWindow.windowedH; }

// Each limit is stored even without a window and pushed to it when one exists.
void GR_Window_SetMinWidth(int value) {
    g_GRWindow.minW = value;
    ApplyTrackLimits();
}

void GR_Window_SetMaxWidth(int value) {
    g_GRWindow.maxW = value;
    ApplyTrackLimits();
}

void GR_Window_SetMinHeight(int value) {
    g_GRWindow.minH = value;
    ApplyTrackLimits();
}

void GR_Window_SetMaxHeight(int value) {
    g_GRWindow.maxH = value;
    ApplyTrackLimits();
}

// One 8-double record per adapter: the part of the rectangle on that adapter's display, then the
// display's bounds. Display (0,0)-(1920,1080) and rectangle (-100,50)-(500,2000) give
// (0,50)-(500,1080). A miss leaves the first four unwritten; *out is null when no adapters.
int GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2, double** out) {
    *out = nullptr;
    int n = g_D3D.adapterCount;
    if (n <= 0) return n;
    std::vector<HostDisplay> displays = HostWindow::displays();
    auto* block = static_cast<double*>(MM_Alloc(sizeof(double) * 8 * n));
    for (int i = 0; i < n; ++i) {
        double* r = block + 8 * i;
        int monitor = g_D3D.adapters[i].monitor;
        if (monitor < 0 || monitor >= static_cast<int>(displays.size())) continue;   // zeros
        const HostDisplay& d = displays[monitor];
        double left = d.x, top = d.y, right = d.x + d.width, bottom = d.y + d.height;
        if (x2 > left && x1 < right && y2 > top && y1 < bottom) {
            r[0] = x1 > left ? x1 : left;
            r[1] = y1 > top ? y1 : top;
            r[2] = x2 < right ? x2 : right;
            r[3] = y2 < bottom ? y2 : bottom;
        }
        r[4] = left;
        r[5] = top;
        r[6] = right;
        r[7] = bottom;
    }
    *out = block;
    return n;
}

// Shown first, then raised.
void GR_Window_BringToFront() {
    if (!g_GRWindow.window) return;
    g_GRWindow.window->show();
    g_GRWindow.window->raise();
}

// The kind is stored even when out of range or the cursor option is off; 0 .. -22 index the table
// by -kind, so -3 gives Cross.
void GR_Window_SetCursor(int kind) {
    g_GRWindow.cursorKind = kind;
    if (kind < -22 || kind > 0) return;
    if (!g_GROptions.showCursorOption) return;
    HostCursor c = kCursorOfKind[-kind];
    g_GRWindow.shownCursor = c;
    g_GRWindow.cursorShown = c != HostCursor::None;
    if (g_GRWindow.window) g_GRWindow.window->setCursor(c);
}

int GR_Window_GetCursor() { return g_GRWindow.cursorKind; }

void GR_Window_SetMousePos(int x, int y) {
    if (g_GRWindow.shared.focus && g_GRWindow.window) g_GRWindow.window->warpMouse(x, y);
}

// Alpha is forced opaque and stripped on read: 0x00336699 is stored as 0xFF336699 and read back as
// 0x336699.
uint32_t GR_Window_SetColour(uint32_t colour) {
    g_GRWindow.colour = colour | 0xFF000000u;
    return g_GRWindow.colour;
}

uint32_t GR_Window_GetColour() { return g_GRWindow.colour & 0x00FFFFFFu; }

// Null counts as empty; the copy is a tracked block owned by the state and applied at once when a
// window exists.
void GR_Window_SetCaption(const char* text) {
    if (!text) text = "";
    size_t n = std::strlen(text);
    MM_Free(g_GRWindow.caption);
    g_GRWindow.caption = static_cast<char*>(MM_Alloc(n + 1));
    std::memcpy(g_GRWindow.caption, text, n + 1);
    GR_Window_ApplyCaption();
}

void GR_Window_ApplyCaption() {
    if (g_GRWindow.window) g_GRWindow.window->setCaption(g_GRWindow.caption ? g_GRWindow.caption : "");
}

const char* GR_Window_GetCaption() { return g_GRWindow.caption; }

void GR_Window_DeviceMouseToRoom(int device, int* x, int* y) {
    // Only devices 0 to 9 are read; others give (0, 0). Conversion to room coordinates happens
    // only while a room runs.
    if (device < 0 || device > 9) {
        *x = *y = 0;
        return;
    }
    *x = IO_GetDeviceMouseX(device);
    *y = IO_GetDeviceMouseY(device);
    if (g_RunRoom) GR_Window_ToRoomCoords(*x, *y, x, y);
}

int GR_Window_MouseToRoomX(int device) {
    int x, y;
    GR_Window_DeviceMouseToRoom(device, &x, &y);
    return x;
}

int GR_Window_MouseToRoomY(int device) {
    int x, y;
    GR_Window_DeviceMouseToRoom(device, &x, &y);
    return y;
}

namespace {
// The process's message pump and its wait reach the window through these.
bool PumpForProcess() {
    // Returns true once quit is posted, the opposite sense to GR_Window_PumpMessages.
    GR_Window_DeliverInjectedKeys();
    GR_Window_PumpMessages();
    return g_GRWindow.quitPosted;
}
bool OpenForProcess() { return g_GRWindow.window != nullptr; }
// The comma expression installs both hooks during static initialisation, before any code runs.
[[maybe_unused]] const bool g_processHooksInstalled =
    (g_ProcessHooks.pumpWindow = PumpForProcess, g_ProcessHooks.windowOpen = OpenForProcess, true);
}  // namespace
