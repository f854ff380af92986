/*
 * Holds the run state, the quit flags and the main thread's identity, and forwards the pump, the
 * wait, the services and the launch query to hooks that upper modules install; a null hook does
 * nothing. A quit comes from Runner_PostQuit, from the host's signal or from the window closing.
 * The next Platform_ProcessMessages on the main thread turns it into g_RunState = 0 and sets the
 * received flag.
 */
#include "Services/Process.h"

#include <thread>

#include "Host/Host_Events.h"
#include "Platform/OutOfMemory.h"
#include "Platform/Thread.h"
#include "Services/Options.h"

uint8_t g_RunState = 0;
ProcessHooks g_ProcessHooks;

namespace {
std::thread::id g_mainThread;
bool g_quitPosted = false;
bool g_quitReceived = false;

// Windows belong to the main thread, and a headless run shows no box.
bool MayShowOutOfMemoryBox() { return !g_OptHeadless && Runner_IsMainThread(); }
// The hook is installed during static initialisation, as a side effect of this constant's
// initialiser.
[[maybe_unused]] const bool g_outOfMemoryHookInstalled = (g_OutOfMemoryHooks.mayShowBox = MayShowOutOfMemoryBox, true);
}  // namespace

void Runner_PostQuit() {
    g_quitPosted = true;
    Host_PostQuit();
}

void Platform_StepServices() {
    if (g_ProcessHooks.stepServices) g_ProcessHooks.stepServices();
}

void Platform_RunQueuedScripts() {
    if (g_ProcessHooks.runQueuedScripts) g_ProcessHooks.runQueuedScripts();
}

void Platform_ProcessMessages() {
    // Until Runner_RecordMainThread runs, g_mainThread is a default id that matches no thread, so
    // the pump does nothing.
    if (std::this_thread::get_id() != g_mainThread) return;
    const bool windowQuit = g_ProcessHooks.pumpWindow != nullptr && g_ProcessHooks.pumpWindow();
    if (Host_QuitSignalled()) g_quitPosted = true;
    if (g_quitPosted || windowQuit) {
        g_quitPosted = false;
        g_RunState = 0;
        g_quitReceived = true;
    }
}

void Platform_WaitMessages(uint32_t micros) {
    Host_WaitEvents(micros, std::this_thread::get_id() == g_mainThread && g_ProcessHooks.windowOpen != nullptr &&
                                g_ProcessHooks.windowOpen());
}

bool Runner_QuitReceived() { return g_quitReceived; }

void Runner_ClearQuit() { g_quitPosted = g_quitReceived = false; }

void Runner_RecordMainThread() { g_mainThread = std::this_thread::get_id(); }

void Runner_MarkMainThread() { Thread_SetTlsValue(TLS_SLOT_MAIN_THREAD, &g_mainThread); }

// This tests the thread-local mark, not g_mainThread, so it is false until Runner_MarkMainThread
// has run on this thread.
bool Runner_IsMainThread() { return Thread_GetTlsValue(TLS_SLOT_MAIN_THREAD) != nullptr; }

bool Runner_LaunchPending() { return g_ProcessHooks.launchPending != nullptr && g_ProcessHooks.launchPending(); }
