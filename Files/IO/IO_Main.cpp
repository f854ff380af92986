/*
 * Keeps two input states: g_IOPending collects what host messages report between steps, and
 * g_IOStep is what the game's input queries read during a step. IO_StartStep clears the step's
 * one-frame flags (pressed, released, wheel). Unless a playback hook reports that it supplied the
 * step, it then latches pending into step and polls gamepads and virtual buttons; a recording hook
 * runs last either way. Latching ORs pending's pressed and released flags into the step and then
 * clears them in pending, so a press and a release between two steps are both seen. Getters
 * range-check keys, devices and buttons and answer 0 for anything outside, except the key map,
 * which answers the key itself.
 */
#include "IO/IO_Main.h"
#include "IO/IO_Gamepad.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Graphics_API/Host/GR_Window.h"
#include "Host/Input/HostInput.h"
#include "IO/IO_Gesture.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Recording.h"
#include "IO/IO_VirtualButtons.h"
#include "Services/Process.h"
#include "Services/ErrorReport.h"

IO_State g_IOPending;
IO_State g_IOStep;
int32_t g_IOKeyStringLength = 0;
PointerRecord g_IOPointers[kIOPointerCount];
PointerRecord g_IOPointersStep[kIOPointerCount];
IO_StepHooks g_IOHooks;

namespace {

// Cleared by IO_Init. The first latch after that copies the step state into pending before
// latching, so state set on the step before then survives instead of being overwritten by an empty
// pending state.
bool g_firstLatchDone = false;
// UTF-8 of the step string: at most three bytes per code below 0x10000, and the terminator.
char g_stringText[kIOKeyStringSize * 3 + 1];

bool KeyOk(int key) { return key >= 0 && key < kIOKeyCount; }
bool DeviceOk(int device) { return device >= 0 && device < kIOMouseDevices; }
bool ButtonOk(int button) { return button >= 1 && button <= kIOMouseButtons; }
// Buttons of all devices share one flat table: device 1's button 1 sits at slot kIOMouseButtons.
int ButtonSlot(int button, int device) { return device * kIOMouseButtons + button - 1; }

// One code point of UTF-8 from p, never reading past `end` or a terminator; advances p. Bad, cut,
// over-long and surrogate sequences, and characters beyond 16 bits, give U+FFFD.
uint16_t DecodeBounded(const unsigned char*& p) {
    unsigned c = *p++;
    if (c < 0x80) return static_cast<uint16_t>(c);
    // The lead byte decides how many continuation bytes follow: F0-F4 three, E0-EF two, C2-DF one.
    // C0, C1, F5-FF and lone continuation bytes are rejected at once.
    int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the lead byte's payload bits: 0x1F for one extra byte, 0x0F for two, 0x07 for
    // three.
    uint32_t v = c & (0x3Fu >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((*p & 0xC0) != 0x80) return 0xFFFD;   // also stops at the terminator
        v = (v << 6) | (*p++ & 0x3Fu);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Example: E0 80 80 decodes to 0, which is below 0x800, so it gives U+FFFD. Every four-byte
    // sequence gives U+FFFD, either as over-long or as above 0xFFFF.
    if (v < kMin[extra] || v > 0xFFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0xFFFD;
    return static_cast<uint16_t>(v);
}

// Only device 0 is cleared; its buttons are the first kIOMouseButtons slots.
void ClearDevice0(IO_State& s) {
    s.mouseButton[0] = s.mouseLastButton[0] = 0;
    s.wheelUp[0] = s.wheelDown[0] = 0;
    for (int b = 0; b < kIOMouseButtons; ++b) s.mouseDown[b] = s.mousePressed[b] = s.mouseReleased[b] = 0;
}

// Shift messages carry the common code only; the sides come from the held state.
void PollShiftSide(int key) {
    // Pressed and released are judged against the step's down flag from the previous latch, so a
    // held key reads as pressed only on the first latch that sees it.
    if (HostInput_KeyHeld(key)) {
        g_IOPending.keyDown[key] = 1;
        g_IOPending.keyPressed[key] = g_IOStep.keyDown[key] == 0;
        g_IOPending.keyReleased[key] = 0;
    } else {
        g_IOPending.keyDown[key] = 0;
        g_IOPending.keyPressed[key] = 0;
        g_IOPending.keyReleased[key] = g_IOStep.keyDown[key] == 1;
    }
}

}  // namespace

uint8_t IO_KeyDown(int key) { return KeyOk(key) ? g_IOStep.keyDown[key] : 0; }
uint8_t IO_KeyPressed(int key) { return KeyOk(key) ? g_IOStep.keyPressed[key] : 0; }
uint8_t IO_KeyReleased(int key) { return KeyOk(key) ? g_IOStep.keyReleased[key] : 0; }

uint8_t IO_ButtonDown(int button, int device) {
    return ButtonOk(button) && DeviceOk(device) ? g_IOStep.mouseDown[ButtonSlot(button, device)] : 0;
}
uint8_t IO_ButtonPressed(int button, int device) {
    return ButtonOk(button) && DeviceOk(device) ? g_IOStep.mousePressed[ButtonSlot(button, device)] : 0;
}
uint8_t IO_ButtonReleased(int button, int device) {
    return ButtonOk(button) && DeviceOk(device) ? g_IOStep.mouseReleased[ButtonSlot(button, device)] : 0;
}

uint8_t IO_WheelUp(int device) { return DeviceOk(device) ? g_IOStep.wheelUp[device] : 0; }
uint8_t IO_WheelDown(int device) { return DeviceOk(device) ? g_IOStep.wheelDown[device] : 0; }

int32_t IO_GetMouseButton(int device) { return DeviceOk(device) ? g_IOStep.mouseButton[device] : 0; }
int32_t IO_GetLastButton(int device) { return DeviceOk(device) ? g_IOStep.mouseLastButton[device] : 0; }

void IO_SetMouseButton(int value, int device) {
    if (ButtonOk(value) && DeviceOk(device)) g_IOStep.mouseButton[device] = value;
}

void IO_SetLastButton(int value, int device) {
    if (ButtonOk(value) && DeviceOk(device)) g_IOStep.mouseLastButton[device] = value;
}

int32_t IO_GetCurrentKey() { return g_IOStep.currentKey; }
int32_t IO_GetLastKey() { return g_IOStep.lastKey; }

void IO_SetCurrentKey(int key) {
    if (key < kIOKeyCount) g_IOStep.currentKey = key;
}

void IO_SetLastKey(int key) {
    // The last key is set in both states and pending's current key is cleared, so the next latch
    // keeps the last key and copies 0 into the step's current key.
    g_IOStep.lastKey = g_IOPending.lastKey = key;
    g_IOPending.currentKey = 0;
}

uint16_t IO_GetLastChar() { return g_IOStep.lastChar; }

void IO_SetLastChar(int8_t byte) {
    // The byte is sign-extended: -1 (0xFF) gives 0xFFFF, and 0x80-0xFF become 0xFF80-0xFFFF.
    g_IOStep.lastChar = g_IOPending.lastChar = static_cast<uint16_t>(static_cast<int16_t>(byte));
}

const char* IO_GetKeyboardString() {
    char* out = g_stringText;
    // Each UTF-16 unit up to the first zero becomes one to three UTF-8 bytes. The buffer allows
    // three bytes per unit plus a terminator, so the whole array fits. Example: U+00E9 gives C3
    // A9.
    for (int i = 0; i < kIOKeyStringSize && g_IOStep.keyString[i] != 0; ++i) {
        unsigned c = g_IOStep.keyString[i];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *out = '\0';
    // The answer points into one shared buffer that the next call overwrites.
    return g_stringText;
}

void IO_SetKeyboardString(const char* text) {
    int n = 0;
    if (text) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        while (*p && n < kIOKeyStringMax) g_IOStep.keyString[n++] = DecodeBounded(p);
    }
    // The tail is zeroed so the string ends in a zero unit. The whole array is then copied into
    // pending so the next latch does not bring the old text back.
    std::memset(g_IOStep.keyString + n, 0, sizeof g_IOStep.keyString - n * sizeof(uint16_t));
    g_IOKeyStringLength = n;
    std::memcpy(g_IOPending.keyString, g_IOStep.keyString, sizeof g_IOPending.keyString);
}

int IO_GetKeyMap(int key) { return KeyOk(key) ? g_IOStep.keyMap[key] : key; }

void IO_SetKeyMap(int key, int to) {
    if (KeyOk(key)) g_IOStep.keyMap[key] = to;
}

void IO_ResetKeyMap() {
    for (int k = 0; k < kIOKeyCount; ++k) g_IOStep.keyMap[k] = k;
}

int32_t IO_GetDeviceMouseX(int device) { return DeviceOk(device) ? g_IOStep.mouseX[device] : 0; }
int32_t IO_GetDeviceMouseY(int device) { return DeviceOk(device) ? g_IOStep.mouseY[device] : 0; }

void IO_ClearKey(int key) {
    if (!KeyOk(key)) return;
    // Clearing both states stops the next latch from copying the key's down flag back from
    // pending.
    for (IO_State* s : {&g_IOStep, &g_IOPending}) s->keyDown[key] = s->keyPressed[key] = s->keyReleased[key] = 0;
}

void IO_ClearButton(int button, int device) {
    if (!ButtonOk(button) || !DeviceOk(device)) return;
    int slot = ButtonSlot(button, device);
    g_IOStep.mouseDown[slot] = g_IOStep.mousePressed[slot] = g_IOStep.mouseReleased[slot] = 0;
    // Only device 0's slots are latched from pending, so other devices need clearing in the step
    // state alone.
    if (device == 0) g_IOPending.mouseDown[slot] = g_IOPending.mousePressed[slot] = g_IOPending.mouseReleased[slot] = 0;
}

void IO_Clear() {
    std::memset(g_IOStep.keyString, 0, sizeof g_IOStep.keyString);
    std::memcpy(g_IOPending.keyString, g_IOStep.keyString, sizeof g_IOPending.keyString);
    g_IOKeyStringLength = 0;
    for (IO_State* s : {&g_IOStep, &g_IOPending}) {
        s->currentKey = s->lastKey = 0;
        s->lastChar = 0;
        std::memset(s->keyDown, 0, sizeof s->keyDown);
        std::memset(s->keyPressed, 0, sizeof s->keyPressed);
        std::memset(s->keyReleased, 0, sizeof s->keyReleased);
        ClearDevice0(*s);
    }
}

void IO_Init() {
    HostInput_Init();
    // Both states and both pointer tables are zeroed before IO_Clear and the key-map reset.
    std::memset(&g_IOPending, 0, sizeof g_IOPending);
    std::memset(&g_IOStep, 0, sizeof g_IOStep);
    std::memset(g_IOPointers, 0, sizeof g_IOPointers);
    std::memset(g_IOPointersStep, 0, sizeof g_IOPointersStep);
    IO_Clear();
    IO_ResetKeyMap();
    g_firstLatchDone = false;
    IO_ResetVirtualButtons();
    Gesture_ResetParameters();
    // Only the virtual-button hook is assigned here; the other hooks keep whatever was assigned to
    // g_IOHooks.
    g_IOHooks.updateVirtualButtons = IO_UpdateVirtualButtons;
    IO_OpenRecording();
    Joystick_Init();
}

void IO_LatchMessages() {
    IO_State& p = g_IOPending;
    IO_State& s = g_IOStep;
    if (!g_firstLatchDone) {
        g_firstLatchDone = true;
        std::memcpy(p.keyString, s.keyString, sizeof p.keyString);
        p.currentKey = s.currentKey;
        p.lastKey = s.lastKey;
        p.lastChar = s.lastChar;
        std::memcpy(p.keyDown, s.keyDown, sizeof p.keyDown);
        std::memcpy(p.keyPressed, s.keyPressed, sizeof p.keyPressed);
        std::memcpy(p.keyReleased, s.keyReleased, sizeof p.keyReleased);
        p.mouseButton[0] = s.mouseButton[0];
        p.mouseLastButton[0] = s.mouseLastButton[0];
        for (int b = 0; b < kIOMouseButtons; ++b) {
            p.mouseDown[b] = s.mouseDown[b];
            p.mousePressed[b] = s.mousePressed[b];
            p.mouseReleased[b] = s.mouseReleased[b];
        }
        p.wheelUp[0] = s.wheelUp[0];
        p.wheelDown[0] = s.wheelDown[0];
    }

    // Only with a window: a run without one never starts the video system for this.
    s.cursorX = s.cursorY = 0;
    if (g_GRWindow.window) HostInput_Devices().cursorScreen(&s.cursorX, &s.cursorY);

    // Device 0's mouse position and pointer 0 both come from pending's last window position, and
    // the pointer is marked unconsumed on every latch.
    s.mouseX[0] = s.lastWindowMouseX = p.lastWindowMouseX;
    s.mouseY[0] = s.lastWindowMouseY = p.lastWindowMouseY;
    g_IOPointers[0].x = p.lastWindowMouseX;
    g_IOPointers[0].y = p.lastWindowMouseY;
    g_IOPointers[0].consumed = 0;

    PollShiftSide(160);
    PollShiftSide(161);

    // Down flags and the key string are copied, so they follow the latest state. Pressed and
    // released are ORed, so pending's flags add to what the step already holds.
    std::memcpy(s.keyString, p.keyString, sizeof s.keyString);
    s.lastKey = p.lastKey;
    s.currentKey = p.currentKey;
    s.lastChar = p.lastChar;
    std::memcpy(s.keyDown, p.keyDown, sizeof s.keyDown);
    for (int k = 0; k < kIOKeyCount; ++k) {
        s.keyPressed[k] |= p.keyPressed[k];
        s.keyReleased[k] |= p.keyReleased[k];
    }

    s.mouseLastButton[0] = p.mouseLastButton[0];
    s.mouseButton[0] = p.mouseButton[0];
    for (int b = 0; b < kIOMouseButtons; ++b) {
        s.mouseDown[b] = p.mouseDown[b];
        s.mousePressed[b] |= p.mousePressed[b];
        s.mouseReleased[b] |= p.mouseReleased[b];
    }
    s.wheelUp[0] = p.wheelUp[0];
    s.wheelDown[0] = p.wheelDown[0];

    // Clearing pending's one-frame flags after the copy reports each press, release and wheel
    // event in one step only.
    std::memset(p.keyPressed, 0, sizeof p.keyPressed);
    std::memset(p.keyReleased, 0, sizeof p.keyReleased);
    p.wheelUp[0] = p.wheelDown[0] = 0;
    for (int b = 0; b < kIOMouseButtons; ++b) p.mousePressed[b] = p.mouseReleased[b] = 0;
}

void IO_StartStep() {
    IO_State& s = g_IOStep;
    // The one-frame flags of every device are cleared first, so a step filled by playback starts
    // from zeroed flags, and a live latch ORs new ones in.
    std::memset(s.keyPressed, 0, sizeof s.keyPressed);
    std::memset(s.keyReleased, 0, sizeof s.keyReleased);
    std::memset(s.wheelUp, 0, sizeof s.wheelUp);
    std::memset(s.wheelDown, 0, sizeof s.wheelDown);
    std::memset(s.mousePressed, 0, sizeof s.mousePressed);
    std::memset(s.mouseReleased, 0, sizeof s.mouseReleased);
    // When the playback hook answers true, live input, gamepads and virtual buttons are not read
    // for this step.
    if (!(g_IOHooks.readPlayback && g_IOHooks.readPlayback())) {
        IO_LatchMessages();
        if (g_IOHooks.pollGamepads) g_IOHooks.pollGamepads();
        if (g_IOHooks.updateVirtualButtons) g_IOHooks.updateVirtualButtons();
    }
    if (g_IOHooks.writeRecord) g_IOHooks.writeRecord();
}

void IO_End() {
    Gamepad_Shutdown();
    Gesture_Shutdown();
    IO_CloseRecording();
    if (g_IOHooks.release) g_IOHooks.release();
    HostInput_Release();
}

// Snapshots the pointer records for the step: later changes to g_IOPointers reach g_IOPointersStep
// only at the next call.
void IO_CopyPointerRecords() { std::memcpy(g_IOPointersStep, g_IOPointers, sizeof g_IOPointersStep); }

int IO_CheckKey(int key, IO_Which which) {
    const uint8_t* table = which == IO_PRESSED ? g_IOStep.keyPressed
                         : which == IO_RELEASED ? g_IOStep.keyReleased : g_IOStep.keyDown;
    // Keys 0 and 1 query the whole chosen table: 0 answers 1 when no key is set, and 1 answers 1
    // when any key is set.
    if (key == 0 || key == 1) {
        bool any = std::memchr(table, 1, kIOKeyCount) != nullptr;
        return key == 0 ? !any : any;
    }
    return key >= 2 && key < kIOKeyCount ? table[key] : 0;
}

int IO_DeviceMouseCheckButton(int device, int button, IO_Which which) {
    if (!DeviceOk(device)) return 0;
    const uint8_t* table = which == IO_PRESSED ? g_IOStep.mousePressed
                         : which == IO_RELEASED ? g_IOStep.mouseReleased : g_IOStep.mouseDown;
    // Moves the table to the device's first button slot, so button b is table[b - 1].
    table += ButtonSlot(1, device);
    if (button == 0 || button == -1) {
        // The no-button and any-button queries (0 and -1) look at the first three buttons only.
        bool any = table[0] || table[1] || table[2];
        return button == 0 ? !any : any;
    }
    return ButtonOk(button) ? table[button - 1] : 0;
}

int IO_CheckButton(int button, IO_Which which) { return IO_DeviceMouseCheckButton(0, button, which); }

// Num lock reads as off while key 144 is held.
bool IO_GetNumLock() { return HostInput_Devices().numLock() && !HostInput_KeyHeld(144); }

void IO_SetNumLock(bool on) {
    // When the wanted state differs from the reported one, the host's lock state is toggled and a
    // press and release of key 144 are injected.
    if (on == IO_GetNumLock()) return;
    HostInputDevices& d = HostInput_Devices();
    d.setNumLock(!d.numLock());
    HostInput_Inject(true, 144);
    HostInput_Inject(false, 144);
}

void IO_InjectKey(bool down, int key) { HostInput_Inject(down, key); }

bool IO_KeyHeldNow(int key) { return HostInput_KeyHeld(key); }

namespace {
// Pumps until `done` or the run stops; nothing to wait for without a window.
template <typename Done>
void WaitFor(Done done) {
    // Returns at once without a window or when the run state is not 1; otherwise it pumps host
    // messages every 50 ms until the condition holds or the run state changes.
    while (g_GRWindow.window && g_RunState == 1) {
        Platform_ProcessMessages();
        if (done() || g_RunState != 1) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
}  // namespace

void IO_WaitForKey() {
    // The last key is cleared first, so only a key arriving after the call ends the wait. The
    // condition reads g_IOPending because no latch runs while waiting.
    IO_SetLastKey(0);
    WaitFor([] { return g_IOPending.lastKey != 0; });
}

void IO_WaitForButton() {
    // Both states' last button for device 0 are cleared, so an earlier click cannot end the wait.
    g_IOStep.mouseLastButton[0] = g_IOPending.mouseLastButton[0] = 0;
    WaitFor([] { return g_IOPending.mouseLastButton[0] != 0; });
}

namespace {
// An error shown to the player releases every key and button.
[[maybe_unused]] const bool g_errorHookInstalled = (g_ErrorHooks.clearInput = IO_Clear, true);
}  // namespace
