#pragma once
// Profiler markers around the phases of a frame. First form: the profiler never runs, so opening and
// closing a marker costs nothing.
inline bool Profiler_Active() { return false; }
// Opens a marker for (category, name id) while the profiler runs.
inline void Profiler_Begin(int category, int name) {}
// Closes the innermost marker.
inline void Profiler_End() {}
// Closes the marker left open when an exception leaves a profiled scope.
inline void Profiler_EndIfActive() {}
