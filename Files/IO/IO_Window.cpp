/*
 * Translates window messages into the pending input state. Keys go through the key map and keep
 * current, previous and last key, with the down, pressed and released flags. Characters build the
 * key string, with backspace handling and a wrap when it fills. Mouse buttons and wheel set device
 * 0's flags, and the left button is mirrored into live pointer record 0, whose top flag bit marks
 * a contact for the virtual-button hit test.
 */
#include "IO/IO_Window.h"

#include "IO/IO_Main.h"

namespace {

// The logical key of a virtual key, or -1 when the map sends it outside the tables (a script may
// map to any number; the map keeps it for keyboard_get_map).
int MappedKey(int vk) {
    // A key the map sends outside 0 to kIOKeyCount - 1 returns -1, and the handlers then ignore
    // the message.
    int key = IO_GetKeyMap(vk);
    return key >= 0 && key < kIOKeyCount ? key : -1;
}

void SetPointer0(int32_t flags, int x, int y) {
    PointerRecord& r = g_IOPointers[0];
    r.flags = flags;
    r.x = x;
    r.y = y;
    r.consumed = 0;
}

}  // namespace

void IO_OnKeyDown(int vk, int, bool repeat) {
    int key = MappedKey(vk);
    if (key < 0) return;
    IO_State& s = g_IOPending;
    // Keeps the key held before this one so that releasing this key can fall back to it.
    if (s.previousKey != s.currentKey) s.previousKey = s.currentKey;
    s.lastKey = s.currentKey = key;
    // Auto-repeats and keys already down never set pressed again.
    if (s.keyDown[key] != 1 && !repeat) s.keyPressed[key] = 1;
    s.keyDown[key] = 1;
}

void IO_OnKeyUp(int vk, int) {
    int key = MappedKey(vk);
    if (key < 0) return;
    IO_State& s = g_IOPending;
    // Example: hold A, then B, then release B, and the current key goes back to A; had A been
    // released first, it would be 0.
    if (key == s.currentKey) {
        bool previousHeld = s.previousKey >= 0 && s.previousKey < kIOKeyCount && s.keyDown[s.previousKey];
        s.currentKey = previousHeld && s.previousKey != s.currentKey ? s.previousKey : 0;
    }
    s.keyDown[key] = 0;
    s.keyReleased[key] = 1;
}

void IO_OnChar(int code) {
    IO_State& s = g_IOPending;
    int32_t& length = g_IOKeyStringLength;
    s.lastChar = static_cast<uint16_t>(code);
    // Near the end of the buffer, the string restarts holding only its last character.
    if (length >= kIOKeyStringSize - 2) {
        s.keyString[0] = s.keyString[length - 1];
        s.keyString[1] = 0;
        length = 1;
    }
    // A backspace on an empty string falls through, and since 8 is below 32 nothing is added.
    if (code == 8 && length > 0) {
        --length;
        s.keyString[length] = 0;
        return;
    }
    // Only the low 16 bits are tested, so control codes below 32 are dropped.
    if ((code & 0xFFFF) >= 32) {
        s.keyString[length++] = static_cast<uint16_t>(code);
        s.keyString[length] = 0;
    }
}

void IO_OnMouseDown(int button, int x, int y) {
    if (button < 1 || button > kIOMouseButtons) return;
    IO_State& s = g_IOPending;
    s.mouseLastButton[0] = s.mouseButton[0] = button;
    if (s.mouseDown[button - 1] == 0) s.mousePressed[button - 1] = 1;
    s.mouseDown[button - 1] = 1;
    if (button == 1) SetPointer0(static_cast<int32_t>(0x80000003u), x, y);
}

void IO_OnMouseUp(int button, int x, int y) {
    if (button < 1 || button > kIOMouseButtons) return;
    IO_State& s = g_IOPending;
    // Cleared whichever button went up, even if another is still held.
    s.mouseButton[0] = 0;
    // A click that went down and up since the last latch is seen as a release only.
    s.mouseDown[button - 1] = s.mousePressed[button - 1] = 0;
    s.mouseReleased[button - 1] = 1;
    // Flags of 0 end the contact for the hit test.
    if (button == 1) SetPointer0(0, x, y);
}

void IO_OnWheelUp(int, int, int, bool* handled) {
    g_IOPending.wheelUp[0] = 1;
    if (handled) *handled = true;
}

void IO_OnWheelDown(int, int, int, bool* handled) {
    g_IOPending.wheelDown[0] = 1;
    if (handled) *handled = true;
}

void IO_SetWindowMouse(int x, int y) {
    g_IOPending.lastWindowMouseX = x;
    g_IOPending.lastWindowMouseY = y;
}
