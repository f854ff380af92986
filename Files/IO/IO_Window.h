#pragma once
// The input handlers the window procedure calls, in their first form: they write the pending key and
// mouse state that the step latches, and keep a short history of key transitions.
#include <cstdint>

struct IO_PendingInput {
    uint8_t keyDown[256], keyPressed[256], keyReleased[256];
    int lastKey, currentKey;
    int lastChar;
    uint8_t buttonDown[4], buttonPressed[4], buttonReleased[4];
    int lastButton;
    bool wheelUp, wheelDown;
    int mouseX, mouseY;          // window mouse position
    // Key transitions in arrival order, for the record of what the window sent: +vk down, -vk up.
    int history[64];
    int historyCount;
};
extern IO_PendingInput g_IOPending;

void IO_OnKeyDown(int vk, int modifiers, bool repeat);
void IO_OnKeyUp(int vk, int modifiers);
void IO_OnChar(int code);
void IO_OnMouseDown(int button, int x, int y);
void IO_OnMouseUp(int button, int x, int y);
void IO_OnWheelUp(int modifiers, int x, int y, bool* handled);
void IO_OnWheelDown(int modifiers, int x, int y, bool* handled);
void IO_SetWindowMouse(int x, int y);
// Forgets every held key and button (the application lost or regained the focus).
void IO_Window_ClearInput();
