#pragma once
// Events and trace frames for compiled game code. Every handler and script opens its trace frame
// first, named after itself: `QVL_TRACE();` in qvl_Object_obj_x_Step_0 names the frame so.
//
// A handler is bound by its name, `qvl_Object_<object>_<Type>_<number>`, the event type and number
// as the engine keeps them: Create_0, Destroy_0, Alarm_<n>; Step_1 (begin), Step_0, Step_2 (end);
// Draw_0 (Draw_64 the GUI, Draw_73 the end); Other_<10 + k> user event k, Other_4 room start,
// Other_7 animation end, Other_0 outside the room, Other_<40 + n> outside view n; and
// Collision_<index>, the index being the other object's R:: constant. A collision handler's name
// carries that index bare, so a `static_assert(R::<object> == index);` stands beside it.
#include "Code/Code_CallStack.h"
#include "Function/Function_Misc.h"
#include "Run/Run_Event.h"

#define QVL_TRACE() CallStackScope qvl_trace_frame(__func__)

namespace kit {

// Sees every user event performed through the kit, before it runs (tests log them); null: none.
using EventObserver = void (*)(CInstance* self, CInstance* other, int n);
inline EventObserver g_EventObserver = nullptr;

// event_user(n): user event n (other event 10 + n) of self's object.
inline void EventUser(CInstance* self, CInstance* other, int n) {
    if (g_EventObserver) g_EventObserver(self, other, n);
    F_EventUser(self, other, n);
}
// event_inherited(): the parent's handler of the running event.
inline void EventInherited(CInstance* self, CInstance* other) { F_EventInherited(self, other); }
// event_perform(type, number) on self.
inline void EventPerform(CInstance* self, CInstance* other, int type, int number) {
    Instance_PerformEvent(self, other, type, number);
}

}  // namespace kit
