/*
 * Storage for the profiling flag and hooks, both off at start.
 */
#include "Services/ProfileHook.h"

std::atomic<bool> g_ProfilingThisFrame{false};
ProfileHooks g_ProfileHooks;
