#pragma once
// Profiler markers around the phases of a frame. First form: the profiler never runs, so opening and
// closing a marker costs nothing.
#include <atomic>

inline bool Profiler_Active() { return false; }
// Opens a marker for (category, name id) while the profiler runs.
inline void Profiler_Begin(int category, int name) {}
// Closes the innermost marker.
inline void Profiler_End() {}
// Closes the marker left open when an exception leaves a profiled scope.
inline void Profiler_EndIfActive() {}

// Suspended while a modal dialog blocks the main thread (set by the debugger's modal wait, which
// may run on another thread).
inline std::atomic<bool> g_ProfilerSuspended{false};
inline void Profiler_SetSuspended(bool suspended) { g_ProfilerSuspended.store(suspended, std::memory_order_relaxed); }
inline bool Profiler_Suspended() { return g_ProfilerSuspended.load(std::memory_order_relaxed); }
