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

class CInstance;

// Performs event (type, number) of the instance's object, looked up along the parent chain, with the
// instance as self; the event context is set for the handler and restored after it. No instance, or
// no handler, does nothing.
void Instance_PerformEvent(CInstance* self, CInstance* other, int type, int number);
