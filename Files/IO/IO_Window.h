#pragma once
// The input handlers the window procedure calls for key, character, button, wheel and mouse-move
// messages. They write only the pending state (and live pointer record 0 for the left button); the
// step sees the change at the next latch.

// The modifier bits (shift 1, alt 2, ctrl 4) are passed and not used.
void IO_OnKeyDown(int vk, int modifiers, bool repeat);
void IO_OnKeyUp(int vk, int modifiers);
void IO_OnChar(int code);
void IO_OnMouseDown(int button, int x, int y);
void IO_OnMouseUp(int button, int x, int y);
void IO_OnWheelUp(int modifiers, int x, int y, bool* handled);
void IO_OnWheelDown(int modifiers, int x, int y, bool* handled);
// The pending window mouse position, from mouse-move messages.
void IO_SetWindowMouse(int x, int y);
