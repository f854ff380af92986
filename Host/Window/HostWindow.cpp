/*
 * Implements the SDL2 game window and turns SDL events into engine window messages. create takes a
 * video-subsystem reference, sets the OpenGL attributes and makes a hidden window, and the
 * destructor gives back its cursors, mouse capture, window and that reference. pumpEvents drains
 * the SDL queue through translate, which maps each event to HostMessage values for the sink. While
 * doing so it updates held-key state in HostInput and uses virtualKey for key codes. m_altHeld is
 * set by key events and read when text arrives, m_cursors caches cursors made on first use, and
 * the static desktop and clipboard queries each hold a VideoRef so they work with no window open.
 */
#include "Host/Window/HostWindow.h"

#include "Host/Input/HostInput.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// Virtual-key codes the engine's input works with.
enum : int {
    // Only the codes this file returns or compares against; letters and digits use their ASCII
    // values, and keypad digits and F keys are reached by offsets from VK_NUMPAD0 and VK_F1.
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
    VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
    VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_CLEAR = 0x0C, VK_OEM_102 = 0xE2,
    VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
    VK_F4 = 0x73, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF,
    VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};

// One video-subsystem reference per window and per desktop query, so queries work with or without
// a window and the subsystem stops with the last user.
struct VideoRef {
    // True only when SDL_InitSubSystem succeeded; the destructor quits only then, so SDL's
    // per-subsystem init count stays balanced.
    bool ok;
    VideoRef() : ok(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    ~VideoRef() { if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

// Example: a 32-bit format with 24 used bits has 4 bytes per pixel and gives 32; a 2-byte format
// keeps SDL's own bit count, such as 15 or 16.
int BitsPerPixel(Uint32 format) {
    // A 32-bit pixel with an unused byte counts as 32 bits, as display settings report it.
    int bytes = SDL_BYTESPERPIXEL(format);
    return bytes >= 3 ? bytes * 8 : SDL_BITSPERPIXEL(format);
}

HostDisplayMode ModeOf(const SDL_DisplayMode& m) {
    return HostDisplayMode{m.w, m.h, BitsPerPixel(m.format), m.refresh_rate};
}

// Decodes one code point of UTF-8; advances *p. Malformed bytes give U+FFFD.
uint32_t NextCodePoint(const unsigned char*& p) {
    uint32_t c = *p++;
    if (c < 0x80) return c;
    // The lead byte's high bits give the number of continuation bytes: 0xC3 gives 1 and 0xE2 gives
    // 2, while a stray continuation byte (0x80–0xBF) gives -1.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Strips the length marker from the lead: 0x3F >> 1 = 0x1F keeps five bits of a two-byte lead,
    // and 0x3F >> 2 = 0x0F keeps four bits of a three-byte lead.
    c &= 0x3F >> extra;
    for (int i = 0; i < extra; ++i) {
        // A byte that is not a continuation is left unconsumed for the next call. The terminating
        // zero also fails this test, so decoding stops there and reads no further.
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        // Example: C3 A9 gives 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (*p++ & 0x3F);
    }
    return c;
}

}  // namespace

// Each return path balances the InitSubSystem below: a failure here quits it at once, and a
// success leaves it to the destructor. The window stays hidden until show().
std::unique_ptr<HostWindow> HostWindow::create(int width, int height, int x, int y, uint32_t style,
                                               std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // The window procedure counts held buttons and captures the mouse itself.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // Drawing goes into framebuffer objects; the window's own buffers need no depth or stencil.
    SDL_GL_ResetAttributes();
    // These attributes apply to OpenGL contexts created afterwards for this window: a 3.3 core
    // profile, double-buffered.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (style & HostStyleResizable) flags |= SDL_WINDOW_RESIZABLE;
    if (style & HostStyleBorderless) flags |= SDL_WINDOW_BORDERLESS;
    // Only the Centred value is replaced by SDL's centring position; any other value is used as a
    // desktop coordinate.
    int px = x == Centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x;
    int py = y == Centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
    // Sizes below 1 are raised to 1; for example a 0 x 600 request makes a 1 x 600 window.
    SDL_Window* w = SDL_CreateWindow("", px, py, width < 1 ? 1 : width, height < 1 ? 1 : height, flags);
    if (!w) {
        if (error) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Runs after SDL_CreateWindow with SDL_WINDOW_OPENGL, which has SDL load the OpenGL library,
    // so that library is among the objects the walk finds.
    keepGlLibrariesLoaded();
    std::unique_ptr<HostWindow> hw(new HostWindow);
    hw->m_window = w;
    hw->m_style = style;
    return hw;
}

// RTLD_NOLOAD makes dlopen succeed only for an object already mapped, so nothing new is loaded.
// RTLD_NODELETE keeps the match mapped even after every dlclose. The returned handle is never
// stored.
void HostWindow::keepGlLibrariesLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program's entry has an empty name, hence the check of the first character.
            const char* n = info->dlpi_name;
            if (n && *n && (std::strstr(n, "/dri/") || std::strstr(n, "libEGL") || std::strstr(n, "libGL") ||
                            std::strstr(n, "libglapi") || std::strstr(n, "libgallium") || std::strstr(n, "libLLVM")))
                dlopen(n, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            // Returning 0 continues the walk over every loaded object.
            return 0;
        },
        nullptr);
}

HostWindow::~HostWindow() {
    // SDL's cursor visibility is global, so a cursor hidden through setCursor is shown again
    // before the window goes.
    if (m_cursorHidden) SDL_ShowCursor(SDL_ENABLE);
    for (void*& c : m_cursors) {
        if (c) SDL_FreeCursor(static_cast<SDL_Cursor*>(c));
        c = nullptr;
    }
    if (m_window) {
        // Mouse capture is global in SDL; it is released before the window is destroyed.
        SDL_CaptureMouse(SDL_FALSE);
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void HostWindow::show() {
    SDL_ShowWindow(m_window);
    m_shown = true;
}

void HostWindow::setCaption(const char* utf8) { SDL_SetWindowTitle(m_window, utf8 ? utf8 : ""); }

// Both flags are applied on every call, so a cleared bit undoes its effect: style 0 gives a
// fixed-size window with a border.
void HostWindow::setStyle(uint32_t style) {
    m_style = style;
    SDL_SetWindowResizable(m_window, (style & HostStyleResizable) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowBordered(m_window, (style & HostStyleBorderless) ? SDL_FALSE : SDL_TRUE);
}

void HostWindow::setPosition(int x, int y) {
    int px = x == Centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x;
    int py = y == Centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
    SDL_SetWindowPosition(m_window, px, py);
}

void HostWindow::position(int* x, int* y) const { SDL_GetWindowPosition(m_window, x, y); }

void HostWindow::setClientSize(int width, int height) {
    SDL_SetWindowSize(m_window, width < 1 ? 1 : width, height < 1 ? 1 : height);
}

// With no SDL window, writes 0 x 0 and returns false.
bool HostWindow::clientSize(int* width, int* height) const {
    if (!m_window) {
        *width = *height = 0;
        return false;
    }
    SDL_GetWindowSize(m_window, width, height);
    return true;
}

// Counts drawable pixels, which can exceed clientSize where SDL scales window coordinates on
// high-density displays.
void HostWindow::drawableSize(int* width, int* height) const {
    SDL_GL_GetDrawableSize(m_window, width, height);
}

bool HostWindow::frameExtents(int* top, int* left, int* bottom, int* right) const {
    // SDL returns 0 on success. Otherwise all four outputs are set to 0, so callers may use them
    // either way.
    if (SDL_GetWindowBordersSize(m_window, top, left, bottom, right) == 0) return true;
    *top = *left = *bottom = *right = 0;
    return false;
}

void HostWindow::setMinimumSize(int width, int height) {
    // A value of 0 or less becomes 1, the smallest size, which leaves that side unlimited.
    SDL_SetWindowMinimumSize(m_window, width > 0 ? width : 1, height > 0 ? height : 1);
}

void HostWindow::setMaximumSize(int width, int height) {
    // SDL has no "no limit" value once a limit was set; a size no display reaches stands for it.
    const int none = 32767;
    // Example: setMaximumSize(0, 600) caps the height at 600 and the width at 32767.
    SDL_SetWindowMaximumSize(m_window, width > 0 ? width : none, height > 0 ? height : none);
}

bool HostWindow::setFullscreen(bool on) {
    return SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool HostWindow::fullscreen() const {
    // SDL_WINDOW_FULLSCREEN is one of the bits in SDL_WINDOW_FULLSCREEN_DESKTOP, so this is true
    // for desktop full screen as well.
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void HostWindow::raise() { SDL_RaiseWindow(m_window); }

void HostWindow::warpMouse(int x, int y) { SDL_WarpMouseInWindow(m_window, x, y); }

bool HostWindow::hasFocus() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void HostWindow::captureMouse(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

void HostWindow::setCursor(HostCursor kind) {
    // None only hides the cursor and keeps the current one set; the next other kind shows it
    // again.
    if (kind == HostCursor::None) {
        SDL_ShowCursor(SDL_DISABLE);
        m_cursorHidden = true;
        return;
    }
    // Indexed by the HostCursor value, so entries must stay in HostCursor's order, one per kind up
    // to Count. The entry for None is not read, since None returns above.
    static const SDL_SystemCursor kSystem[] = {
        SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_CROSSHAIR,
        SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
        SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_ARROW,  // no up-arrow cursor in SDL
        SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_WAITARROW,
        SDL_SYSTEM_CURSOR_ARROW,  // no help cursor in SDL
        SDL_SYSTEM_CURSOR_SIZEALL,
    };
    int i = static_cast<int>(kind);
    if (i < 0 || i >= static_cast<int>(HostCursor::Count)) return;
    // Each cursor is created on first use and cached until the destructor frees it. If creation
    // fails the slot stays null, the next call retries, and the current cursor is left as it was.
    if (!m_cursors[i]) m_cursors[i] = SDL_CreateSystemCursor(kSystem[i]);
    if (m_cursors[i]) SDL_SetCursor(static_cast<SDL_Cursor*>(m_cursors[i]));
    if (m_cursorHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        m_cursorHidden = false;
    }
}

void HostWindow::pumpEvents(HostWindowSink& sink) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(e, sink);
}

void HostWindow::translate(const SDL_Event& e, HostWindowSink& sink) {
    // The initial kind is a placeholder; only branches that send m set its fields.
    HostMessage m{HostMsg::Close};
    switch (e.type) {
    case SDL_QUIT:
        sink.onMessage(HostMessage{HostMsg::Close});
        return;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: {
            m.kind = HostMsg::Size;
            // Code 2 when the window is now maximised, else 0. Resize, restore and maximise all
            // read the size from the window, not from the event.
            m.code = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) ? 2 : 0;
            SDL_GetWindowSize(m_window, &m.x, &m.y);
            sink.onMessage(m);
            return;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            sink.onMessage(HostMessage{HostMsg::Size, 1});
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            sink.onMessage(HostMessage{HostMsg::SetFocus});
            sink.onMessage(HostMessage{HostMsg::ActivateApp, 1});
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys released elsewhere never come back as messages.
            HostInput_ClearHeld();
            sink.onMessage(HostMessage{HostMsg::KillFocus});
            // Activate is sent only on focus loss, with code 0; gaining focus sends SetFocus and
            // ActivateApp 1 and no Activate.
            sink.onMessage(HostMessage{HostMsg::Activate, 0});
            sink.onMessage(HostMessage{HostMsg::ActivateApp, 0});
            return;
        case SDL_WINDOWEVENT_CLOSE:
            sink.onMessage(HostMessage{HostMsg::Close});
            return;
        default:
            return;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Alt with a key is a system key and types nothing. Right Alt alone or with Ctrl is AltGr on
        // many layouts, which does type, so only the left Alt without Ctrl or AltGr counts here.
        m_altHeld = (e.key.keysym.mod & KMOD_LALT) != 0 && (e.key.keysym.mod & (KMOD_CTRL | KMOD_MODE)) == 0;
        bool extended = false;
        int vk = virtualKey(e.key.keysym.sym, e.key.keysym.scancode, &extended,
                            (e.key.keysym.mod & KMOD_NUM) != 0);
        // Keys without a virtual key send nothing and are not noted as held.
        if (vk == 0) return;
        // Both Shift keys map to VK_SHIFT, so side tells them apart for HostInput: 1 for left, 2
        // for right, 0 for other keys.
        int side = e.key.keysym.scancode == SDL_SCANCODE_LSHIFT ? 1 : e.key.keysym.scancode == SDL_SCANCODE_RSHIFT ? 2 : 0;
        HostInput_NoteKey(vk, e.type == SDL_KEYDOWN, side);
        // Unlike m_altHeld, either Alt counts here, and so does the Alt key itself: pressing left
        // Alt alone gives a VK_MENU KeyDown with HostKeySystem.
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
        m.kind = e.type == SDL_KEYDOWN ? HostMsg::KeyDown : HostMsg::KeyUp;
        m.code = vk;
        m.flags = (extended ? HostKeyExtended : 0u) | (alt ? HostKeySystem : 0u);
        if (e.type == SDL_KEYDOWN && e.key.repeat) m.flags |= HostKeyRepeat;
        // The result is used only to decide whether Alt+F4 closes the window; key-ups end right
        // after it.
        bool handled = sink.onMessage(m);
        if (e.type != SDL_KEYDOWN) return;
        if (alt && vk == VK_F4 && !handled) {
            sink.onMessage(HostMessage{HostMsg::Close});
        } else if (alt && vk == VK_RETURN) {
            // Alt+Return sends KeyMenu 13 whether or not the sink handled the key. Without Alt,
            // Backspace, Tab, Return and Escape also send a Char whose code is the virtual key,
            // which equals the ASCII control code (0x08, 0x09, 0x0D, 0x1B).
            sink.onMessage(HostMessage{HostMsg::KeyMenu, 13});
        } else if (!alt && (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)) {
            // Control characters that text input does not deliver.
            sink.onMessage(HostMessage{HostMsg::Char, vk});
        }
        return;
    }
    case SDL_TEXTINPUT: {
        // m_altHeld comes from the latest key event, so text that follows a left-Alt key down is
        // dropped.
        if (m_altHeld) return;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text.text);
        while (*p) {
            // Character messages carry 16-bit codes: characters beyond them are not typed.
            uint32_t c = NextCodePoint(p);
            // Example: U+1F600 needs four bytes and is dropped, while a malformed byte still sends
            // U+FFFD.
            if (c < 0x10000) sink.onMessage(HostMessage{HostMsg::Char, static_cast<int32_t>(c)});
        }
        return;
    }
    case SDL_MOUSEMOTION:
        sink.onMessage(HostMessage{HostMsg::MouseMove, 0, e.motion.x, e.motion.y});
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Only the left, right and middle buttons map to codes 1 to 3; any other button is
        // ignored.
        int button = e.button.button == SDL_BUTTON_LEFT ? 1
                   : e.button.button == SDL_BUTTON_RIGHT ? 2
                   : e.button.button == SDL_BUTTON_MIDDLE ? 3 : 0;
        if (button == 0) return;
        sink.onMessage(HostMessage{e.type == SDL_MOUSEBUTTONDOWN ? HostMsg::ButtonDown : HostMsg::ButtonUp,
                                   button, e.button.x, e.button.y});
        return;
    }
    case SDL_MOUSEWHEEL: {
        // SDL reports flipped values when the system reverses scrolling, so negating restores the
        // physical direction, with positive meaning up.
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (y == 0) return;
        // Clamping keeps the delta within ±120000; for example y = 2 sends 240.
        if (y > 1000) y = 1000;
        if (y < -1000) y = -1000;
        sink.onMessage(HostMessage{HostMsg::Wheel, y * 120});
        return;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        // Adding and removing a controller or joystick send the same message with no device
        // detail.
        sink.onMessage(HostMessage{HostMsg::DeviceChange});
        return;
    default:
        return;
    }
}

std::vector<HostDisplay> HostWindow::displays() {
    std::vector<HostDisplay> out;
    // Holds the video subsystem for this call, so the query works whether or not a window exists.
    VideoRef video;
    if (!video.ok) return out;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        HostDisplay d;
        const char* name = SDL_GetDisplayName(i);
        d.name = name ? name : "";
        SDL_Rect r;
        // A display whose bounds or desktop mode cannot be read is still listed, with those fields
        // left at 0.
        if (SDL_GetDisplayBounds(i, &r) == 0) {
            d.x = r.x; d.y = r.y; d.width = r.w; d.height = r.h;
        }
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(i, &m) == 0) d.current = ModeOf(m);
        int count = SDL_GetNumDisplayModes(i);
        for (int k = 0; k < count; ++k)
            if (SDL_GetDisplayMode(i, k, &m) == 0) d.modes.push_back(ModeOf(m));
        out.push_back(std::move(d));
    }
    return out;
}

namespace {
// Set by overrideDesktopSize; desktopSize uses it only when both entries are positive.
int g_desktopOverride[2] = {0, 0};
}  // namespace

void HostWindow::overrideDesktopSize(int width, int height) {
    g_desktopOverride[0] = width;
    g_desktopOverride[1] = height;
}

bool HostWindow::desktopSize(int* width, int* height) {
    // Example: an override of (1920, 0) is ignored and the system's size is reported.
    if (g_desktopOverride[0] > 0 && g_desktopOverride[1] > 0) {
        *width = g_desktopOverride[0];
        *height = g_desktopOverride[1];
        return true;
    }
    VideoRef video;
    SDL_DisplayMode m;
    // Asks only display 0.
    if (!video.ok || SDL_GetDesktopDisplayMode(0, &m) != 0) {
        *width = *height = 0;
        return false;
    }
    *width = m.w;
    *height = m.h;
    return true;
}

bool HostWindow::displayDpi(float* horizontal, float* vertical) {
    VideoRef video;
    *horizontal = *vertical = 0;
    return video.ok && SDL_GetDisplayDPI(0, nullptr, horizontal, vertical) == 0;
}

bool HostWindow::setClipboardText(const char* utf8) {
    VideoRef video;
    return video.ok && SDL_SetClipboardText(utf8 ? utf8 : "") == 0;
}

std::string HostWindow::clipboardText() {
    VideoRef video;
    if (!video.ok) return std::string();
    // SDL allocates the returned text; it is copied into out before SDL_free, and a null result
    // gives an empty string.
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

bool HostWindow::hasClipboardText() {
    VideoRef video;
    return video.ok && SDL_HasClipboardText() == SDL_TRUE;
}

bool HostWindow::cursorScreenPosition(int* x, int* y) {
    VideoRef video;
    if (!video.ok) {
        *x = *y = 0;
        return false;
    }
    // Desktop coordinates; the button mask SDL returns is not used.
    SDL_GetGlobalMouseState(x, y);
    return true;
}

void HostWindow::setCursorScreenPosition(int x, int y) {
    VideoRef video;
    if (video.ok) SDL_WarpMouseGlobal(x, y);
}

int HostWindow::virtualKey(int sym, int scancode, bool* extended, bool numLock) {
    *extended = false;
    // Letters follow the layout where it types a Latin letter, else the key's place; the number row
    // is always by place.
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    // Letters follow the layout keycode first. If the key at A's place types q, sym is SDLK_q and
    // the result is 'Q'. A key typing a non-Latin letter falls through to its scancode.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return '0';
    // Checked before the switch, which maps the same keypad scancodes to the numpad keys when Num
    // Lock is on.
    if (!numLock) {
        // The keypad without Num Lock is the navigation block.
        static const int kKeypad[] = {VK_INSERT, VK_END, VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR, VK_RIGHT,
                                      VK_HOME, VK_UP, VK_PRIOR};
        if (scancode == SDL_SCANCODE_KP_0) return kKeypad[0];
        // Example: KP_1 gives VK_END, KP_5 gives VK_CLEAR and KP_8 gives VK_UP. These leave
        // *extended false, which sets them apart from the separate navigation keys.
        if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return kKeypad[1 + scancode - SDL_SCANCODE_KP_1];
        if (scancode == SDL_SCANCODE_KP_PERIOD) return VK_DELETE;
    }
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_KP_ENTER: *extended = true; return VK_RETURN;
    // Not extended for either side; translate tells left from right by scancode instead.
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: return VK_CONTROL;
    case SDL_SCANCODE_RCTRL: *extended = true; return VK_CONTROL;
    case SDL_SCANCODE_LALT: return VK_MENU;
    case SDL_SCANCODE_RALT: *extended = true; return VK_MENU;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_PAGEUP: *extended = true; return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: *extended = true; return VK_NEXT;
    case SDL_SCANCODE_END: *extended = true; return VK_END;
    case SDL_SCANCODE_HOME: *extended = true; return VK_HOME;
    case SDL_SCANCODE_LEFT: *extended = true; return VK_LEFT;
    case SDL_SCANCODE_UP: *extended = true; return VK_UP;
    case SDL_SCANCODE_RIGHT: *extended = true; return VK_RIGHT;
    case SDL_SCANCODE_DOWN: *extended = true; return VK_DOWN;
    case SDL_SCANCODE_PRINTSCREEN: *extended = true; return VK_SNAPSHOT;
    case SDL_SCANCODE_INSERT: *extended = true; return VK_INSERT;
    case SDL_SCANCODE_DELETE: *extended = true; return VK_DELETE;
    case SDL_SCANCODE_LGUI: *extended = true; return VK_LWIN;
    case SDL_SCANCODE_RGUI: *extended = true; return VK_RWIN;
    case SDL_SCANCODE_APPLICATION: *extended = true; return VK_APPS;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_1: case SDL_SCANCODE_KP_2: case SDL_SCANCODE_KP_3: case SDL_SCANCODE_KP_4:
    case SDL_SCANCODE_KP_5: case SDL_SCANCODE_KP_6: case SDL_SCANCODE_KP_7: case SDL_SCANCODE_KP_8:
    case SDL_SCANCODE_KP_9:
        // Example: KP_3 gives VK_NUMPAD0 + 3.
        return VK_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1);
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: *extended = true; return VK_DIVIDE;
    case SDL_SCANCODE_NUMLOCKCLEAR: *extended = true; return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    default: break;
    }
    // Relies on SDL's F1–F12 and F13–F24 scancodes being contiguous: F5 gives VK_F1 + 4, and F13
    // follows F12 as VK_F1 + 12.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return VK_F1 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return VK_F1 + 12 + (scancode - SDL_SCANCODE_F13);
    // 0 means the key has no virtual key; translate drops such key events.
    return 0;
}
