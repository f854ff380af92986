#pragma once
// Events and trace frames for compiled game code. Every handler and script opens its trace frame
// first, named after itself: `QVL_TRACE();` in qvl_Object_obj_x_Step_0 names the frame so.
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
