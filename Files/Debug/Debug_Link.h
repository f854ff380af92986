#pragma once
// The remote debugger link as the rest of the engine sees it. No socket layer is built yet: nothing
// connects, so nothing is ever sent; the connection flag, the tag hand-over and the keep-alive that
// serves the link while a modal dialog blocks the main thread are here for that layer.

// Whether a remote debugger is connected.
bool Debug_IsConnected();
// Marks the link connected or not, with "Debugger connected\n" / "Debugger disconnected\n" on the
// output console. Called by the socket layer when a debugger logs in or goes.
void Debug_SetConnected(bool connected);

// An error report for the debugger, which shows it instead of the error dialog (called only while
// connected).
void Debug_SendError(const char* text);

// Keeps the game halted while the debugger holds it paused.
void Debug_WaitWhilePaused();

// A modal dialog is about to block the main thread: suspend the profiler and start the keep-alive
// thread, which serves the link every 16 ms until Debug_EndModalWait stops and joins it (and
// resumes the profiler). Callers check Debug_IsConnected first; a second Begin while one runs only
// suspends the profiler.
void Debug_BeginModalWait();
void Debug_EndModalWait();
// Whether a keep-alive thread runs, and how often the link has been served by it.
bool Debug_ModalWaitRunning();
int Debug_KeepAlivePolls();

// Runs a modal dialog's scope inside the modal wait when a debugger is connected.
class DebugModalWait {
public:
    DebugModalWait() : m_on(Debug_IsConnected()) {
        if (m_on) Debug_BeginModalWait();
    }
    ~DebugModalWait() {
        if (m_on) Debug_EndModalWait();
    }
    DebugModalWait(const DebugModalWait&) = delete;
    DebugModalWait& operator=(const DebugModalWait&) = delete;

private:
    bool m_on;
};
