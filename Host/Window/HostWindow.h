#pragma once
// The game window over SDL2: one top-level window, created hidden, with an OpenGL drawable, and the
// event pump that turns SDL events into window messages in the shape the engine's window procedure
// takes (virtual-key codes with the extended bit, characters, buttons 1-3, wheel notches, sizes).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

// System cursors, in the order of the engine's cursor table.
enum class HostCursor : uint8_t {
    Arrow, None, Cross, IBeam, SizeNESW, SizeNS, SizeNWSE, SizeWE, UpArrow, Wait, Hand, No,
    AppStarting, Help, SizeAll, Count
};

enum HostWindowStyle : uint32_t {
    HostStyleResizable = 0x1,
    HostStyleBorderless = 0x2,
};

enum class HostMsg : uint8_t {
    Size,          // x, y = client size; code = 0 restored, 1 minimised, 2 maximised
    Activate,      // code = 0: the window lost the activation to another application
    SetFocus,
    KillFocus,
    ActivateApp,   // code = 1 activated, 0 deactivated
    Close,
    KeyDown,       // code = virtual key; flags: HostKeyExtended, HostKeyRepeat, HostKeySystem
    KeyUp,         // code = virtual key; flags: HostKeyExtended, HostKeySystem
    Char,          // code = character (a Unicode code point)
    KeyMenu,       // code = the key pressed with Alt (13 for Return)
    MouseMove,     // x, y = client position
    ButtonDown,    // code = 1 left, 2 right, 3 middle; x, y
    ButtonUp,      // as ButtonDown; flags: HostButtonNonClient
    Wheel,         // code = signed delta, 120 per notch upwards
    Sizing,        // the user started dragging an edge
    ExitSizeMove,  // the user finished moving or sizing; x, y = client size
    DeviceChange,  // a game controller was added or removed
};

enum HostMsgFlags : uint32_t {
    HostKeyExtended = 0x1,
    HostKeyRepeat = 0x2,   // the key was already down
    HostKeySystem = 0x4,   // pressed while Alt is held (a system key)
    HostButtonNonClient = 0x8,
};

struct HostMessage {
    HostMsg kind;
    int32_t code = 0;
    int32_t x = 0, y = 0;
    uint32_t flags = 0;
};

// Receives the translated messages. The result tells whether the message was handled; a system key
// down of F4 that is not handled closes the window, as the system's default handling does.
class HostWindowSink {
public:
    virtual ~HostWindowSink() = default;
    virtual bool onMessage(const HostMessage& msg) = 0;
};

struct HostDisplayMode {
    int width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
};

struct HostDisplay {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;   // bounds on the desktop
    HostDisplayMode current;
    std::vector<HostDisplayMode> modes;
};

class HostWindow {
public:
    // Creates the window hidden, centred when x or y is HostWindow::Centred. Null with the reason in
    // *error on failure.
    static constexpr int Centred = -0x7fff0000;
    static std::unique_ptr<HostWindow> create(int width, int height, int x, int y, uint32_t style,
                                              std::string* error);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    void show();
    bool shown() const { return m_shown; }
    void setCaption(const char* utf8);
    void setStyle(uint32_t style);
    uint32_t style() const { return m_style; }
    void setPosition(int x, int y);            // client top-left on the desktop
    void position(int* x, int* y) const;
    void setClientSize(int width, int height);
    bool clientSize(int* width, int* height) const;
    void drawableSize(int* width, int* height) const;
    // Outer frame thickness around the client area; false when the system does not tell (then 0).
    bool frameExtents(int* top, int* left, int* bottom, int* right) const;
    void setMinimumSize(int width, int height);  // 0 or less: no limit on that side
    void setMaximumSize(int width, int height);
    bool setFullscreen(bool on);                // desktop full screen; the display mode never changes
    bool fullscreen() const;
    void raise();
    void warpMouse(int x, int y);               // client coordinates
    bool hasFocus() const;
    void captureMouse(bool on);
    void setCursor(HostCursor kind);
    SDL_Window* sdl() const { return m_window; }

    // Drains the event queue into the sink.
    void pumpEvents(HostWindowSink& sink);

    // Desktop queries (the video subsystem is started for the call when no window holds it).
    static std::vector<HostDisplay> displays();
    static bool desktopSize(int* width, int* height);
    // Test seam: the desktop size reported instead of the system's (0 × 0: the system's again).
    static void overrideDesktopSize(int width, int height);
    // Pixels per inch of the first display; false (and 0) when the system does not tell.
    static bool displayDpi(float* horizontal, float* vertical);
    // The system clipboard as UTF-8 text; an empty text clears it.
    static bool setClipboardText(const char* utf8);
    static std::string clipboardText();
    static bool hasClipboardText();
    static bool cursorScreenPosition(int* x, int* y);
    static void setCursorScreenPosition(int x, int y);

    // Keeps the OpenGL libraries loaded so far mapped for the life of the process: SDL unloads them
    // with the last window, and a relaunch in the same process would load the whole driver (and its
    // compiler back end) again. Unloading also strands the memory the driver holds from its globals.
    static void keepGlLibrariesLoaded();

    // Virtual-key code of an SDL key, 0 when it has none; *extended tells the right-hand Alt and
    // Control and the navigation block from their twins. Without Num Lock the keypad gives the
    // navigation keys.
    static int virtualKey(int sdlKeycode, int sdlScancode, bool* extended, bool numLock = true);

private:
    HostWindow() = default;
    void translate(const SDL_Event& e, HostWindowSink& sink);

    SDL_Window* m_window = nullptr;
    void* m_cursors[static_cast<int>(HostCursor::Count)] = {};
    uint32_t m_style = 0;
    bool m_shown = false;
    bool m_cursorHidden = false;
    bool m_altHeld = false;   // the last key event had the left Alt down: its text is a system key's, not typing
};
