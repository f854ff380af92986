/*
 * Turns the step's keyboard, joystick and mouse state into object events. Each dispatch walks the
 * instances of the objects listed for an event and performs the event on those that pass a test.
 * It skips deactivated and marked instances, and any whose creation serial is above the dispatch
 * stamp taken from g_DispatchSerial. Mouse dispatch first moves g_IORoomMouse to device 0's room
 * position, then fires held, pressed and released buttons, enter and leave, and the wheel.
 * Joystick dispatch decides once whether any object wants joystick events and stays off if none
 * did.
 */
#include "IO/IO_Events.h"

#include "Debug/Profiler.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Input/HostInput.h"
#include "IO/IO_Gesture.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Event.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"

IO_RoomMouse g_IORoomMouse;

namespace {

// Calls visit(instance) for every active instance not marked for destruction of every object in the
// (type, number) list whose creation stamp is not above `newest`.
template <typename Visit>
void ForEachListed(int type, int number, uint64_t newest, Visit visit) {
    ObjectEventWalk walk(type, number);
    for (int i = 0; i < walk.count(); ++i) {
        CObject* object = Object_Lookup(walk[i]);
        if (!object) continue;
        for (auto* node = object->instances.first; node;) {
            // next is read before the visit, so the walk carries on if the visited node is
            // unlinked during its event.
            auto* next = node->next;
            CInstance* inst = node->item;
            if (!inst->deactivated && !inst->marked && inst->creationSerial <= newest) visit(inst);
            node = next;
        }
    }
}

template <typename Test>
void Fire(int type, int number, Test test) {
    // Each dispatch takes a fresh stamp; instances with a higher creation serial, such as ones
    // given a later serial during these events, are passed over.
    const uint64_t stamp = g_DispatchSerial++;
    ForEachListed(type, number, stamp, [&](CInstance* inst) {
        if (test(inst)) Instance_PerformEvent(inst, inst, type, number);
    });
}

void FireHeldButtons() {
    bool any = false;
    // Buttons 1-3 fire mouse-position events 0-2 and global events 50-52; with none down or
    // pressed, event 3 fires at the mouse instead.
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonDown(b, 0) && !IO_ButtonPressed(b, 0)) continue;
        any = true;
        IO_FireEventAtMouse(b - 1);
        IO_FireEvent(EV_MOUSE, 49 + b);
    }
    if (!any) IO_FireEventAtMouse(3);
}

constexpr int kMouseEnter = 10, kMouseLeave = 11;

void FireEnterLeave() {
    const float x = static_cast<float>(g_IORoomMouse.x), y = static_cast<float>(g_IORoomMouse.y);
    const uint64_t stamp = g_DispatchSerial++;
    // Instances stamped at or after this stamp are new (or already evaluated).
    for (int number : {kMouseEnter, kMouseLeave}) {
        // A stamp of 0 would wrap stamp - 1, so the enter and leave states are not updated on that
        // dispatch.
        if (stamp == 0) break;
        ForEachListed(EV_MOUSE, number, stamp - 1, [&](CInstance* inst) {
            // Once per instance, even when both lists hold its object.
            inst->creationSerial = stamp;
            uint32_t state = inst->CollisionPoint(x, y, true) ? 1u : 2u;
            // Bits 0-1 hold the state (1 inside, 2 outside) and bits 2-3 its change; going from
            // outside to inside, (1 ^ 2) << 2 | 1 gives 13, which passes the enter test 5 but not
            // the leave test 10, while staying inside gives 1 and fires neither.
            inst->mouseOver = ((state ^ (inst->mouseOver & 3u)) << 2) | state;
        });
    }
    Fire(EV_MOUSE, kMouseEnter, [](CInstance* inst) { return (inst->mouseOver & 5u) == 5u; });
    Fire(EV_MOUSE, kMouseLeave, [](CInstance* inst) { return (inst->mouseOver & 10u) == 10u; });
}

bool WantsJoystickEvents() {
    // Joystick 1 uses events 16-19 and 21-28, and joystick 2 uses events 31-34 and 36-43.
    for (int base : {16, 31}) {
        for (int n = base; n < base + 4; ++n)
            if (Object_EventListCount(EV_MOUSE, n) > 0) return true;
        for (int n = base + 5; n <= base + 12; ++n)
            if (Object_EventListCount(EV_MOUSE, n) > 0) return true;
    }
    return false;
}

}  // namespace

void IO_FireEvent(int type, int number) {
    Fire(type, number, [](CInstance*) { return true; });
}

void IO_FireEventAtMouse(int number) {
    const float x = static_cast<float>(g_IORoomMouse.x), y = static_cast<float>(g_IORoomMouse.y);
    Fire(EV_MOUSE, number, [x, y](CInstance* inst) { return inst->CollisionPoint(x, y, true); });
}

void IO_DispatchKeyboardEvents() {
    bool anyDown = false, anyPressed = false, anyReleased = false;
    // Keys below 8 are not scanned; a pressed key also counts as down, so it fires both its down
    // and its press events in the same step.
    for (int key = 8; key < kIOKeyCount; ++key) {
        const bool pressed = IO_KeyPressed(key) != 0;
        if (IO_KeyDown(key) || pressed) {
            IO_FireEvent(EV_KEYBOARD, key);
            anyDown = true;
        }
        if (pressed) {
            IO_FireEvent(EV_KEYPRESS, key);
            anyPressed = true;
        }
        if (IO_KeyReleased(key)) {
            IO_FireEvent(EV_KEYRELEASE, key);
            anyReleased = true;
        }
    }
    // Number 1 fires when any key fired that kind of event, and number 0 when none did.
    IO_FireEvent(EV_KEYBOARD, anyDown ? 1 : 0);
    IO_FireEvent(EV_KEYPRESS, anyPressed ? 1 : 0);
    IO_FireEvent(EV_KEYRELEASE, anyReleased ? 1 : 0);
}

void Joystick_DispatchEvents() {
    if (g_OptNoDirectInput) return;
    // The want is decided on the first call and kept, so event lists gained later do not turn
    // dispatch on.
    if (!g_Joystick.decided) {
        g_Joystick.decided = true;
        g_Joystick.wanted = WantsJoystickEvents();
    }
    if (!g_Joystick.wanted) return;
    if (g_Joystick.detectPending) {
        g_Joystick.detectPending = false;
        Joystick_Detect();
    }
    for (int sys = 0; sys < 2; ++sys) {
        HostJoystickPos p;
        if (!Joystick_Present(sys) || !HostInput_Devices().joystickPos(sys, &p)) continue;
        const int base = sys == 0 ? 16 : 31;
        // Positions below 20000 or above 44000 count as a direction, leaving the band between as a
        // dead zone; button n fires base + 4 + n, so button 1 on the first joystick fires 21.
        if (p.x < 20000) IO_FireEvent(EV_MOUSE, base + 0);
        if (p.x > 44000) IO_FireEvent(EV_MOUSE, base + 1);
        if (p.y < 20000) IO_FireEvent(EV_MOUSE, base + 2);
        if (p.y > 44000) IO_FireEvent(EV_MOUSE, base + 3);
        for (int button = 1; button <= 8; ++button)
            if ((p.buttons >> (button - 1)) & 1u) IO_FireEvent(EV_MOUSE, base + 4 + button);
    }
}

void IO_DispatchMouseEvents() {
    // While the visible flag is off nothing fires and the previous position is not updated; the
    // return comes before Profiler_Begin, so no End is left unmatched.
    if (!g_GRWindow.visible) return;
    Profiler_Begin(6, 9);
    if (g_General.layerMode) Gesture_Update();
    IO_RoomMouse& m = g_IORoomMouse;
    m.previousX = m.x;
    m.previousY = m.y;
    GR_Window_DeviceMouseToRoom(0, &m.x, &m.y);

    // Layer-mode data fires held buttons after the presses.
    const bool heldAfterPresses = g_General.layerMode;
    if (!heldAfterPresses) FireHeldButtons();
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonPressed(b, 0)) continue;
        // Presses fire events 4-6 at the mouse, event 12 once per pressed button, and global
        // events 53-55; releases below follow with 7-9, 13 and 56-58.
        IO_FireEventAtMouse(3 + b);
        IO_FireEvent(EV_MOUSE, 12);
        IO_FireEvent(EV_MOUSE, 52 + b);
    }
    if (heldAfterPresses) FireHeldButtons();
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonReleased(b, 0)) continue;
        IO_FireEventAtMouse(6 + b);
        IO_FireEvent(EV_MOUSE, 13);
        IO_FireEvent(EV_MOUSE, 55 + b);
    }
    FireEnterLeave();
    if (IO_WheelUp(0)) IO_FireEvent(EV_MOUSE, 60);
    if (IO_WheelDown(0)) IO_FireEvent(EV_MOUSE, 61);
    Profiler_End();
}
