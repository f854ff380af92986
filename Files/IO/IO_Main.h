#pragma once
// Keyboard and mouse state, kept twice: the pending copy that the window-message handlers write at
// any moment, and the step copy that everything running in a step reads. IO_StartStep latches the
// pending copy into the step copy once per step, so the step copy never changes inside a step.
#include <cstdint>

class IniFile;

constexpr int kIOKeyCount = 256;
constexpr int kIOMouseDevices = 10;
constexpr int kIOMouseButtons = 3;         // 1 left, 2 right, 3 middle
constexpr int kIOKeyStringSize = 1025;     // codes, terminator included
constexpr int kIOKeyStringMax = 1024;      // characters a set string keeps
constexpr int kIOPointerCount = 128;

// One copy of the keyboard and mouse state. The field widths are those of the input recording.
// The pending copy uses device 0 of the mouse tables and its own previous key; the key map lives in
// the step copy only.
struct IO_State {
    int32_t currentKey;                            // keyboard_key: held now, 0 none
    int32_t lastKey;                               // keyboard_lastkey
    int32_t previousKey;                           // pending: current before the last key went down
    uint16_t lastChar;                             // keyboard_lastchar
    uint16_t keyString[kIOKeyStringSize];          // keyboard_string, 0-terminated
    uint8_t keyDown[kIOKeyCount];
    uint8_t keyPressed[kIOKeyCount];
    uint8_t keyReleased[kIOKeyCount];
    int32_t mouseLastButton[kIOMouseDevices];
    int32_t mouseButton[kIOMouseDevices];
    uint8_t mouseDown[kIOMouseDevices * kIOMouseButtons];      // device * 3 + button - 1
    uint8_t mousePressed[kIOMouseDevices * kIOMouseButtons];
    uint8_t mouseReleased[kIOMouseDevices * kIOMouseButtons];
    uint8_t wheelUp[kIOMouseDevices];
    uint8_t wheelDown[kIOMouseDevices];
    int32_t cursorX, cursorY;                      // screen position of the system cursor
    int32_t mouseX[kIOMouseDevices];               // window client position per device
    int32_t mouseY[kIOMouseDevices];
    int32_t lastWindowMouseX, lastWindowMouseY;    // step: the window position of the last latch;
                                                   // pending: the position the window last reported
    int32_t keyMap[kIOKeyCount];                   // step: logical key of each virtual key
};

// One touch or pointer contact: flags (bit 31 while held), x, y (window client position), a word
// this layer does not use, and a word every mouse event and latch sets to 0.
struct PointerRecord {
    int32_t flags, x, y, unused, consumed;
};
static_assert(sizeof(PointerRecord) * kIOPointerCount == 2560, "the pointer list is 2,560 bytes");

extern IO_State g_IOPending;
extern IO_State g_IOStep;
extern int32_t g_IOKeyStringLength;        // one length for both copies of the string
extern PointerRecord g_IOPointers[kIOPointerCount];      // live, written by the message handlers
extern PointerRecord g_IOPointersStep[kIOPointerCount];  // the step's copy, taken by the main loop

// Accessors of the step state. Keys outside 0-255, devices outside 0-9 and buttons outside 1-3
// read 0 and are ignored by the setters.
uint8_t IO_KeyDown(int key);
uint8_t IO_KeyPressed(int key);
uint8_t IO_KeyReleased(int key);
uint8_t IO_ButtonDown(int button, int device);
uint8_t IO_ButtonPressed(int button, int device);
uint8_t IO_ButtonReleased(int button, int device);
uint8_t IO_WheelUp(int device);
uint8_t IO_WheelDown(int device);
int32_t IO_GetMouseButton(int device);
int32_t IO_GetLastButton(int device);
// Store 1-3 only (0 is refused), into the step state only.
void IO_SetMouseButton(int value, int device);
void IO_SetLastButton(int value, int device);
int32_t IO_GetCurrentKey();
int32_t IO_GetLastKey();
// The step state only: holds until the next latch. Keys above 255 are ignored.
void IO_SetCurrentKey(int key);
// Step and pending last key; the pending current key becomes 0, so the value lasts until a key goes
// down.
void IO_SetLastKey(int key);
uint16_t IO_GetLastChar();
// The byte widened with its sign (195 gives 65475) into the step and pending last character.
void IO_SetLastChar(int8_t byte);
// The step string as UTF-8 in a buffer the state owns, valid until the next call.
const char* IO_GetKeyboardString();
// Decodes at most 1,024 characters of UTF-8 (null empties the string) into the step string and
// copies it into the pending one. Malformed, cut and non-BMP sequences become U+FFFD.
void IO_SetKeyboardString(const char* text);
// The mapped key, or the key itself outside 0-255.
int IO_GetKeyMap(int key);
void IO_SetKeyMap(int key, int to);
void IO_ResetKeyMap();
int32_t IO_GetDeviceMouseX(int device);
int32_t IO_GetDeviceMouseY(int device);

// Clears down, pressed and released of the key in both copies.
void IO_ClearKey(int key);
// Clears down, pressed and released of the button of the device in the step state and, for device
// 0, in the pending state.
void IO_ClearButton(int button, int device);
// Empties the keyboard string and clears the keys and device 0's mouse in both copies.
void IO_Clear();

// What the step's input phase hands to the recording, the gamepads and the virtual buttons (null
// hooks are skipped). Playback, when its hook answers true, has filled the step state instead of the
// latch.
struct IO_StepHooks {
    bool (*readPlayback)();
    void (*pollGamepads)();
    void (*updateVirtualButtons)();
    void (*writeRecord)();
    void (*release)();      // IO_End: gamepads, recording file, virtual buttons
};
extern IO_StepHooks g_IOHooks;

// Start-up: pointer records zeroed, IO_Clear, identity key map, first latch pending.
void IO_Init();
// Once per step before any event: clears the one-step flags, latches (or plays back), polls the
// gamepads and virtual buttons, records.
void IO_StartStep();
// Copies the pending state into the step state (see IO_StartStep).
void IO_LatchMessages();
// Shut-down: releases what the hooks hold.
void IO_End();
// The input's end of frame, between the step and the frame's end: draws the shown virtual buttons
// as white rectangles in window space (nothing for a GUI size of 0 or less).
void IO_DrawVirtualButtons();
// The main loop's copy of the live pointer records before each frame.
void IO_CopyPointerRecords();

// Reads the virtual buttons of section "IO_VIRTUAL_BUTTONS" of "options.ini" (IO_VirtualButtons.h).
void IO_InitVirtualButtons(IniFile* ini);

// The checks of the keyboard and mouse built-ins over the step state: held, pressed or released.
enum IO_Which : int { IO_HELD = 0, IO_PRESSED = 1, IO_RELEASED = 2 };
// Key 0: none of the 256 keys; key 1: any of them; 2-255: that key; anything else 0.
int IO_CheckKey(int key, IO_Which which);
// Device 0. Button 0: none of the three; -1: any; 1-3: that button; anything else 0.
int IO_CheckButton(int button, IO_Which which);
// The same for mouse device 0-9; any other device 0.
int IO_DeviceMouseCheckButton(int device, int button, IO_Which which);

// Num Lock as the system reports it: on and its key not held.
bool IO_GetNumLock();
// Changes the lock when it differs from the wish and sends the Num Lock key down and up.
void IO_SetNumLock(bool on);
// A synthetic key event for this game only: it reaches the window's key path at the next message
// pump and the step state at the latch after that.
void IO_InjectKey(bool down, int key);
// Whether the key is held right now by the game's own account of the delivered key messages
// (outside the step state and the key map).
bool IO_KeyHeldNow(int key);

// keyboard_wait and mouse_wait: pump messages every 50 ms until a key (a button) goes down. They
// return at once without a window and leave when the run stops.
void IO_WaitForKey();
void IO_WaitForButton();
