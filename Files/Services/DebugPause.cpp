/*
 * Holds the debugger's pause flag in one process-wide atomic boolean.
 */
#include "Services/DebugPause.h"

#include <atomic>

namespace {
// Starts unpaused; its atomic loads and stores need no lock.
std::atomic<bool> g_paused{false};
}  // namespace

bool Debug_Paused() { return g_paused; }
void Debug_SetPaused(bool paused) { g_paused = paused; }
