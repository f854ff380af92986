#pragma once
// The frame profiler's sections. First form: the profiler never runs, so opening and closing a
// section does nothing.
inline bool Profiler_Active() { return false; }
inline void Profiler_Begin(int category, int name) {}
inline void Profiler_End() {}
// Closes the section left open when an exception leaves a profiled scope.
inline void Profiler_EndIfActive() {}
