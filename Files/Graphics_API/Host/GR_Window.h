#pragma once
// The game window: creation, the window procedure that turns window messages into input and into
// full-screen, focus and resize requests, the display helpers, message boxes, and the window
// services the game calls (requests are recorded here and carried out by the device reset).
#include <cstdint>

#include "Host/Window/HostWindow.h"

// Flags every copy of the program once shared; here they belong to this process only.
struct GR_SharedFlags {
    uint8_t fullscreen;   // full screen in effect after the last device creation or reset
    uint8_t focus;        // the window has the keyboard focus
    uint8_t reserved[2];
    uint32_t alive;       // cleared when the window is destroyed
};

struct GR_WindowState {
    HostWindow* window;           // the main window, also the device window
    uint32_t windowedStyle;       // HostWindowStyle bits used while windowed
    HostCursor shownCursor;
    bool cursorShown;
    int windowW, windowH;         // outer size
    int clientW, clientH;         // cached client size, refreshed at every frame start
    int windowedW, windowedH;     // last client size used while windowed
    int requestedW, requestedH;   // client size asked for by resizing, -1 when none
    int restoreW, restoreH;       // back-buffer size saved on the way to full screen, -1 when none
    int minW, maxW, minH, maxH;   // track limits, 0 or less: none
    int frameAllowance;           // caption and frame height of a decorated window, 0 when unknown
    bool fullscreenWanted;
    int resetCountdown;           // 0 none, 1 reset at the next frame, above 1 follow the resize
    bool placed;                  // the size came from the user or the game: the reset keeps the place
    bool centreWanted;            // window_center asked while a resize was under way
    int roomW, roomH;             // the size the current room asks for, 0 before the first room
    double gameScaleX, gameScaleY;  // the size the game set over the room's size then; 0: never set
    bool sizing;                  // an edge is being dragged
    int captureCount;             // mouse buttons held over the window
    bool notYetShown;
    bool quitPosted;              // the window asked the main loop to end
    GR_SharedFlags shared;
    // Window services.
    char* caption;                // last caption (UTF-8, tracked allocation), null before the first
    uint32_t colour;              // window colour, alpha forced to 255
    int cursorKind;
    bool visible;                 // the window-visible flag window_get_visible reports; starts true
};
extern GR_WindowState g_GRWindow;

// Creation and the procedure.
// False, with the reason on standard error, when the window cannot be made.
bool GR_Window_Create(int width, int height);
void GR_Window_Destroy();
bool GR_Window_Proc(const HostMessage& msg);       // true: handled, no default action
bool GR_Window_PumpMessages();                      // false once the window asked to quit
int GR_Window_ShowMessage(const char* text);
void GR_Window_FollowUserResize();
// The frame loop's part of the reset countdown: follows the user's resize while it is above 1 and
// recovers the device when it reaches 1, nine frames after the last resize message.
void GR_Window_ServiceResetCountdown();
// The requested size limited to the screen (keep-aspect scales the other side); the frame
// allowance counts for the height unless the window is borderless.
void GR_Window_ClampSize(int* width, int* height, int screenW, int screenH, int allowance, uint32_t flags);

void GR_Window_KeyDown(int vk, bool extended, bool alreadyDown, int modifiers);
// The synthetic key events of keyboard_key_press and _release, through the key path; window or not.
void GR_Window_DeliverInjectedKeys();
void GR_Window_KeyUp(int vk, bool extended, int modifiers);
void GR_Window_ButtonDown(int button, int x, int y);
void GR_Window_ButtonUp(int button, int x, int y);
int GR_Window_Wheel(int delta);                     // 0 when a notch was handled, 1 for no delta

// Display helpers.
int GR_Display_ScreenWidth();
int GR_Display_ScreenHeight();
int GR_Display_GetFrequency();
int GR_Display_GetColourDepth();
bool GR_Display_TestMode(int width, int height, int frequency, int depth);
bool GR_Display_SetMode(int width, int height, int frequency, int depth);
bool GR_Display_SetSize(int width, int height);
bool GR_Display_SetFrequency(int frequency);
bool GR_Display_SetColourDepth(int depth);
int GR_Display_CursorScreenX();
int GR_Display_CursorScreenY();
void GR_Display_SetCursorScreenPos(int x, int y);
// Called at the end of graphics start-up; nothing is left to do there.
void GR_Display_AfterInit();

// Window services.
void GR_Window_SetFullscreen(bool on);
bool GR_Window_GetFullscreen();
// The game's request: carried out by the reset, and its scale over the room's size kept for the rooms
// that follow.
void GR_Window_SetSize(int width, int height);
// A room start's request for a room that asks for width x height: that size, or that size at the
// scale the game chose once it set a size itself, within the screen; nothing when the window has it.
void GR_Window_SizeToRoom(int width, int height);
void GR_Window_SetPosition(int x, int y);
void GR_Window_SetRectangle(int x, int y, int width, int height);
// window_center: the window's outer rectangle centred on the screen; while a resize is under way,
// once the reset has carried it out.
void GR_Window_Centre();
int GR_Window_GetX();
int GR_Window_GetY();
int GR_Window_GetClientWidth();
int GR_Window_GetClientHeight();
int GR_Window_GetWidth();
int GR_Window_GetHeight();
void GR_Window_SetMinWidth(int value);
void GR_Window_SetMaxWidth(int value);
void GR_Window_SetMinHeight(int value);
void GR_Window_SetMaxHeight(int value);
// Eight doubles per adapter (overlap, then monitor rectangle) in *out (tracked allocation, the caller
// frees it; none when there is no adapter); returns the adapter count.
int GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2, double** out);
void GR_Window_BringToFront();
void GR_Window_SetCursor(int kind);
int GR_Window_GetCursor();
void GR_Window_SetMousePos(int x, int y);
uint32_t GR_Window_SetColour(uint32_t colour);
uint32_t GR_Window_GetColour();
void GR_Window_SetCaption(const char* text);
void GR_Window_ApplyCaption();
const char* GR_Window_GetCaption();

// The room position of a mouse device (0 for devices above 9): through the views with a room, else
// the window position.
void GR_Window_DeviceMouseToRoom(int device, int* x, int* y);
int GR_Window_MouseToRoomX(int device);
int GR_Window_MouseToRoomY(int device);

void GR_Window_InitState();
void GR_Window_ReleaseState();
