#pragma once
// The keyboard, joystick and mouse events of the objects, fired once per step from the step state
// in that order.

// Event types and the mouse numbers used here.
enum : int {
    EV_KEYBOARD = 5,
    EV_MOUSE = 6,
    EV_KEYPRESS = 9,
    EV_KEYRELEASE = 10,
};

// Fires the event on every instance whose object has a handler (no position test). Instances made
// while the pass runs are skipped.
void IO_FireEvent(int type, int number);
// The same for a mouse event, on the instances under the room mouse position (precise).
void IO_FireEventAtMouse(int number);

void IO_DispatchKeyboardEvents();
void Joystick_DispatchEvents();
void IO_DispatchMouseEvents();

// The room mouse position the current mouse dispatch uses, and the one before it.
struct IO_RoomMouse {
    int x, y, previousX, previousY;
};
extern IO_RoomMouse g_IORoomMouse;
