#include "Debug/Debug_Link.h"

#include <atomic>

#include "Debug/Profiler.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Platform/Thread.h"

namespace {

constexpr uint32_t kKeepAliveMillis = 16;

std::atomic<bool> g_connected{false};
// Main thread only: made by Debug_BeginModalWait, joined and freed by Debug_EndModalWait.
Thread* g_keepAlive = nullptr;
std::atomic<int> g_keepAlivePolls{0};

// Serves the link once from the keep-alive thread: commands run on it while the dialog holds the
// main thread.
void ServeLink() {
    g_keepAlivePolls.fetch_add(1, std::memory_order_relaxed);
    Debug_PollServer();
}

int KeepAliveMain(Thread* self) {
    for (;;) {
        ServeLink();
        if (self->StopRequested()) return 0;
        Thread::Sleep(kKeepAliveMillis);
    }
}

}  // namespace

bool Debug_IsConnected() { return g_connected.load(std::memory_order_acquire); }

void Debug_SetConnected(bool connected) {
    g_connected.store(connected, std::memory_order_release);
    if (main_csol) main_csol->Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
}

void Debug_BeginModalWait() {
    if (!Debug_OnMainThread()) return;
    Profiler_SetSuspended(true);
    if (g_keepAlive) return;
    auto* thread = new Thread();
    if (!thread->Start(KeepAliveMain, nullptr, Thread::Normal)) {
        // Without the thread the dialog still works; the debugger just goes unanswered meanwhile.
        delete thread;
        return;
    }
    g_keepAlive = thread;
}

void Debug_EndModalWait() {
    if (!Debug_OnMainThread()) return;
    Profiler_SetSuspended(false);
    if (g_keepAlive == nullptr) return;
    g_keepAlive->RequestStop();
    g_keepAlive->Join();
    delete g_keepAlive;
    g_keepAlive = nullptr;
}

bool Debug_ModalWaitRunning() { return g_keepAlive != nullptr; }

int Debug_KeepAlivePolls() { return g_keepAlivePolls.load(std::memory_order_relaxed); }

namespace {
// The error dialog sits below the link: it hands it its way to the debugger.
bool ErrorToDebugger(const char* text) {
    if (!Debug_IsConnected()) return false;
    Debug_SendError(text);
    Debug_WaitWhilePaused();
    MM_Free(Debug_TakePendingError());
    return true;
}

[[maybe_unused]] const bool g_hooksInstalled =
    (g_ErrorHooks.showInDebugger = ErrorToDebugger, true);
}  // namespace
