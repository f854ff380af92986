#include "IO/IO_Window.h"

#include <cstring>

IO_PendingInput g_IOPending;

namespace {
void Remember(int entry) {
    IO_PendingInput& s = g_IOPending;
    if (s.historyCount == static_cast<int>(sizeof s.history / sizeof s.history[0])) {
        std::memmove(s.history, s.history + 1, sizeof s.history - sizeof s.history[0]);
        --s.historyCount;
    }
    s.history[s.historyCount++] = entry;
}
}  // namespace

void IO_OnKeyDown(int vk, int, bool repeat) {
    if (vk < 0 || vk > 255) return;
    IO_PendingInput& s = g_IOPending;
    s.lastKey = s.currentKey = vk;
    if (s.keyDown[vk] != 1 && !repeat) s.keyPressed[vk] = 1;
    s.keyDown[vk] = 1;
    Remember(vk);
}

void IO_OnKeyUp(int vk, int) {
    if (vk < 0 || vk > 255) return;
    IO_PendingInput& s = g_IOPending;
    if (s.currentKey == vk) s.currentKey = 0;
    s.keyDown[vk] = 0;
    s.keyReleased[vk] = 1;
    Remember(-vk);
}

void IO_OnChar(int code) { g_IOPending.lastChar = code & 0xFFFF; }

void IO_OnMouseDown(int button, int x, int y) {
    if (button < 1 || button > 3) return;
    IO_PendingInput& s = g_IOPending;
    s.lastButton = button;
    if (!s.buttonDown[button]) s.buttonPressed[button] = 1;
    s.buttonDown[button] = 1;
    s.mouseX = x;
    s.mouseY = y;
}

void IO_OnMouseUp(int button, int x, int y) {
    if (button < 1 || button > 3) return;
    IO_PendingInput& s = g_IOPending;
    s.buttonDown[button] = 0;
    s.buttonPressed[button] = 0;
    s.buttonReleased[button] = 1;
    s.mouseX = x;
    s.mouseY = y;
}

void IO_OnWheelUp(int, int, int, bool* handled) {
    g_IOPending.wheelUp = true;
    if (handled) *handled = true;
}

void IO_OnWheelDown(int, int, int, bool* handled) {
    g_IOPending.wheelDown = true;
    if (handled) *handled = true;
}

void IO_SetWindowMouse(int x, int y) {
    g_IOPending.mouseX = x;
    g_IOPending.mouseY = y;
}

void IO_Window_ClearInput() { std::memset(&g_IOPending, 0, sizeof g_IOPending); }
