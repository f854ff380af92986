/*
 * Holds the event context globals and runs object event handlers, following the parent chain to
 * find them. Instance_PerformEventAll and Instance_PerformEvent go through
 * Instance_PerformObjectEvent, which holds events back while a room change is pending. That in
 * turn calls PerformEvent, which finds the handler with Event_FindInherited, counts nesting in
 * g_depth and runs the handler inside a ContextScope, so the previous context comes back when it
 * returns. TimeLine_PerformMoment sets the context the same way for a time-line moment.
 * Instance_Destroy runs the destroy and clean-up events once and marks the instance.
 */
#include "Run/Run_Event.h"

#include "Code/Code_RValue.h"
#include "Object/Event_Class.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Class.h"
#include "Object/TimeLine_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/RunLoop.h"
#include "Services/ErrorReport.h"
#include "Script/Script_Main.h"

int event_type = 0;
int event_number = 0;
int event_object = 0;
int event_action = 0;
const char* event_shader_name = nullptr;

namespace {
// Nesting count for PerformEvent; it is raised before a handler runs and lowered again on every
// path after the raise.
int g_depth = 0;

// Saves the context and puts it back when the scope ends.
struct ContextScope {
    // The default member initializers copy the current context before the constructor body
    // overwrites it, so the destructor restores the outer values even when scopes nest;
    // event_action is not saved.
    int object = event_object, type = event_type, number = event_number;
    ContextScope(int o, int t, int n) {
        event_object = o;
        event_type = t;
        event_number = n;
    }
    ~ContextScope() {
        event_object = object;
        event_type = type;
        event_number = number;
    }
};

// The chain walk of one (type, number); a parent cycle is cut after as many steps as there are objects.
CEvent* FindUpChain(CObject* start, int type, int number, CObject** owner) {
    // The hop limit is one more than the number of objects, so a chain without a cycle is never
    // cut short.
    int hops = Object_GetCount() + 1;
    // Stops at the first object whose own table has the handler, nearest object first.
    for (CObject* o = start; o && hops-- > 0; o = Object_ParentOf(o)) {
        if (CEvent* e = Object_GetEvent(o, type, number)) {
            *owner = o;
            return e;
        }
    }
    return nullptr;
}

bool RoomChangePending() { return Run_GetPendingRoom() != ROOM_PENDING_NONE; }
}  // namespace

CEvent* Event_FindInheritedFrom(CObject* start, int type, int number, CObject** owner) {
    *owner = start;
    if (start == nullptr) return nullptr;
    if (CEvent* e = FindUpChain(start, type, number, owner)) return e;
    // Only collision events fall back further: there the event number is an object index, and
    // handlers for that object's ancestors are accepted too.
    CObject* other = type == EVENT_COLLISION ? Object_Lookup(number) : nullptr;
    if (other == nullptr) return nullptr;
    int hops = Object_GetCount() + 1;
    // Each ancestor of the other object is tried against the whole chain of start before moving
    // on. For example, if start has parent P and the other object O has parent Q, the order is
    // (start,O), (P,O), then (start,Q), (P,Q).
    for (CObject* a = Object_ParentOf(other); a && hops-- > 0; a = Object_ParentOf(a))
        if (CEvent* e = FindUpChain(start, type, a->index, owner)) return e;
    *owner = start;
    return nullptr;
}

CEvent* Event_FindInherited(int object, int type, int number, int* owner) {
    *owner = object;
    CObject* found = nullptr;
    CEvent* e = Event_FindInheritedFrom(Object_Lookup(object), type, number, &found);
    // found is non-null whenever a handler came back, because FindUpChain sets the owner together
    // with the event.
    if (e) *owner = found->index;
    return e;
}

void PerformEvent(CInstance* self, CInstance* other, int object, int type, int number) {
    int owner;
    CEvent* handler = Event_FindInherited(object, type, number, &owner);
    if (handler == nullptr) return;
    // Depth is counted only once a handler exists; the 33rd nested call reports the error and
    // undoes its own increment.
    if (++g_depth > EVENT_MAX_DEPTH) {
        Error_Report("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting",
                     true);
        --g_depth;
        return;
    }
    {
        // The context names the owner, which is the parent object for an inherited handler rather
        // than the instance's own object.
        ContextScope scope(owner, type, number);
        handler->Execute(self, other);
    }
    --g_depth;
}

void Instance_PerformObjectEvent(CInstance* self, CInstance* other, int object, int type, int number) {
    // Clean-up bypasses the room-change gate and is held back only after an error abort.
    if (type == EVENT_CLEANUP) {
        if (g_ErrorAbort) return;
    } else if (RoomChangePending()) {
        const bool persistent = (self && self->persistent) || (g_RunRoom && g_RunRoom->persistent);
        const bool passes = type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM ||
                            type == EVENT_OTHER || type == EVENT_PRECREATE;
        // Both conditions are needed to pass. For example, a step event of a persistent instance
        // is still dropped, and so is a create event for a non-persistent instance in a
        // non-persistent room.
        if (!persistent || !passes) return;
    }
    PerformEvent(self, other, object, type, number);
}

void Instance_PerformEvent(CInstance* instance, CInstance* other, int type, int number) {
    if (instance == nullptr) return;
    Instance_PerformObjectEvent(instance, other, instance->object_index, type, number);
}

void Instance_PerformEventAll(int type, int number) {
    if (RoomChangePending() || g_RunRoom == nullptr) return;
    CInstance* next;
    // next is read before the event runs, so the walk goes on even if that event unlinks the
    // current instance.
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = next) {
        next = p->next;
        if (p->marked || p->deactivated) continue;
        Instance_PerformObjectEvent(p, p, p->object_index, type, number);
    }
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int timeLine, int moment) {
    if (RoomChangePending()) return;
    CTimeLine* line = TimeLine_Find(timeLine);
    if (line == nullptr) return;
    // A zero word means the moment has no code.
    const uintptr_t word = line->GetEvent(moment);
    if (word == 0) return;
    // The context number is the moment's step time, not its index.
    ContextScope scope(timeLine, EVENT_TIMELINE, line->GetTime(moment));
    if (CTimeLine::IsScript(word)) {
        // The result slot starts as real 0 and is freed after the call, whatever the script stored
        // in it.
        RValue result = RValue_MakeReal(0.0);
        Script_Execute(CTimeLine::ScriptOf(word), self, other, 0, &result, nullptr);
        RValue_Free(&result);
    } else {
        CTimeLine::EventOf(word)->Execute(self, other);
    }
}

int Event_Depth() { return g_depth; }

namespace {
void DestroyEvents(CInstance* p) {
    // The flag is set before the events run, so a destroy handler that destroys the same instance
    // again returns at once in Instance_Destroy.
    p->destroyEventsDone = true;
    Instance_PerformEvent(p, p, EVENT_DESTROY, 0);
    Instance_PerformEvent(p, p, EVENT_CLEANUP, 0);
    p->marked = true;
    // Counts marked instances that are still waiting to be removed from the room.
    ++g_RoomPendingRemovals;
}
}  // namespace

void Instance_Destroy(CInstance* p) {
    // Null and already destroyed instances are ignored, so each instance gets its destroy events
    // at most once.
    if (p == nullptr || p->destroyEventsDone) return;
    DestroyEvents(p);
}
