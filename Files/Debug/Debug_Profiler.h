#pragma once
// Profiler markers around the phases of a frame. First form: the profiler does not exist yet, so a
// marker costs nothing.

// Opens a marker for (category, name id) while the profiler runs.
inline void Profiler_Begin(int, int) {}
// Closes the innermost marker.
inline void Profiler_End() {}
