#pragma once
// The current event context, saved and restored around every event handler and read by scripts
// and error reports.

extern int event_type;     // event type; 100000 while a time-line moment runs, -1 for a shader report
extern int event_number;   // event number; the moment's step; the shader stage (0 vertex, 1 fragment)
extern int event_object;   // object whose handler runs (a parent when inherited), or the time line
extern int event_action;   // stays 0 in this runner

// Shader compilation reports (event_type -1): the shader's name. The context fields are 32-bit and
// cannot carry a pointer, so the name travels here.
extern const char* event_shader_name;

class CEvent;
class CInstance;
class CObject;

// Event type of a running time-line moment.
constexpr int EVENT_TIMELINE = 100000;
// PerformEvent calls that may be in progress at once.
constexpr int EVENT_MAX_DEPTH = 32;

// The handler for (type, number) along the chain from `start` (own table first, then each parent by
// index until a negative or missing one), else for a collision the handler for each ancestor of
// the other object n in turn, nearest first, searched up the whole chain again. *owner is the
// object whose table held it. Bad arguments are reported at each object of the chain.
CEvent* Event_FindInheritedFrom(CObject* start, int type, int number, CObject** owner);
// The same from an object index; *owner becomes the owner's index (the index itself when nothing
// is found).
CEvent* Event_FindInherited(int object, int type, int number, int* owner);

// Finds and runs the handler with the event context set to (owner, type, number), saved and
// restored around it. Deeper than 32 nested calls is a fatal report and runs nothing.
void PerformEvent(CInstance* self, CInstance* other, int object, int type, int number);
// The gate: a clean-up runs unless the error-abort flag is set; while a room change is pending any
// other type runs only for a persistent instance or in a persistent room, and only create, destroy,
// alarm, other and pre-create. Then PerformEvent.
void Instance_PerformObjectEvent(CInstance* self, CInstance* other, int object, int type, int number);
// The instance's own object through the gate; nothing for a null instance.
void Instance_PerformEvent(CInstance* instance, CInstance* other, int type, int number);
// The event for every live instance of the current room's active list, itself as other; nothing
// while a room change is pending or without a room.
void Instance_PerformEventAll(int type, int number);
// Runs moment `moment` of time line `timeLine` with the context (time line, 100000, the moment's
// step): an odd code word runs script word >> 1 with no arguments, an event its code. Nothing while
// a room change is pending, for a missing time line or a moment without code. Not counted in the
// nesting depth.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int timeLine, int moment);

// Nested PerformEvent calls now in progress.
int Event_Depth();

// Destroy and clean-up events once, then the destroyed mark; the purge deletes it later.
void Instance_Destroy(CInstance* instance);
