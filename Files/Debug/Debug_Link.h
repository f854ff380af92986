#pragma once
// The remote debugger link as the rest of the engine sees it: one debugger server on the loopback
// interface, which nothing in the runner or the game starts (Debug_StartServer does, for tools and
// tests). Without it every entry point returns at once.
#include <cstddef>
#include <cstdint>

class zkSocket;

// Starts the debugger server on 127.0.0.1 at the port (0: one the system picks); answers the port
// bound, or -1. Only one debugger may connect.
int Debug_StartServer(int port);
bool Debug_ServerExists();
// Shuts the server down at once (run end, tests); a connection gets its disconnect first.
void Debug_StopServer();

// The per-frame service: polls the link (commands run here), samples the frame rate, picks the
// instance under a press while paused, ends the server after a quit once the debugger has gone.
void Debug_Update();
// Polls the server once; the keep-alive thread's and the paused wait's service.
void Debug_PollServer();

// The debugger holds the game: pause, resume (bringToFront: the game window comes to the front),
// step (0 into, 1 over, 2 out) and the quit request of the link.
void Debug_Pause();
void Debug_Resume(bool bringToFront);
void Debug_Step(int kind);
void Debug_Quit();
// The ping to the debugger's machine (at most every half second); never switched on here.
void Debug_PingIP();
// The instance picked by a press while paused, -1 none.
int Debug_PickedInstance();
void Debug_PickInstance();

// How long a debugger may take none of the replies waiting for it before the link counts it as
// stopped and closes. A reader's own kernel takes more of them only once the reader has freed a good
// part of what that kernel holds, so one reading 128 KiB every 5 s from a few MiB held is seen taking
// bytes only every 10 to 20 s; this is several times that. A reader whose kernel buffer has grown to
// tens of MiB by fast reading frees that much only every minute or more at such a pace, and is closed.
constexpr uint64_t kDebugReaderStallMicros = 60000000;

// One packet of the debugger (called by the server's packet hook).
void ProcessDebugPacket(zkSocket* connection, const uint8_t* data, int size);
// A connection that goes without the server knowing it (one made by hand, as a fuzz target makes one
// for each input): the link lets go of what it keeps for it, the replies waiting and the requests put
// off, so nothing of it reaches a connection made later in its place.
void Debug_ForgetConnection(const zkSocket* connection);
// A generic command's whole reply (header, payload, length) for the request packet.
class DebugWriter;
void Debug_ProcessCommand(uint32_t command, const uint8_t* packet, int size, DebugWriter& reply);

// The debug-information file loaded beside the game data (null: none); its bytes stay the
// loader's. Sent whole by command 21.
void Debug_SetDebugInfoFile(const uint8_t* bytes, size_t size);
// Entry `n` of that file's instance section ("INST": u32 count, then count u32 references to
// zero-terminated names inside the file), one per placed instance with creation code, counted across
// the rooms; null without the file or the entry, or for a reference that leads outside the file.
const char* Debug_PlacedInstanceName(uint32_t n);

// The host's quit request, read by the paused wait; the start-up installs it.
extern bool (*g_DebugQuitRequested)();

// Whether a remote debugger is connected.
bool Debug_IsConnected();
// Marks the link connected or not, with "Debugger connected\n" / "Debugger disconnected\n" on the
// output console. Called by the socket layer when a debugger logs in or goes.
void Debug_SetConnected(bool connected);

// An error report for the debugger, which shows it instead of the error dialog (called only while
// connected): the text is kept until the next paused snapshot sends it.
void Debug_SendError(const char* text);
// Takes the pending error text (null when none); the caller frees it with MM_Free.
char* Debug_TakePendingError();

// Keeps the game halted while the debugger holds it paused: serves the link until it resumes, a
// step is asked for (then true), the host asks to quit or the debugger goes. Without a server it
// returns false at once.
bool Debug_WaitWhilePaused();

// Whether the caller runs on the thread that started the server: the main thread, which owns the
// graphics device and the modal wait.
bool Debug_OnMainThread();

// A modal dialog is about to block the main thread: suspend the profiler and start the keep-alive
// thread, which serves the link every 16 ms until Debug_EndModalWait stops and joins it (and
// resumes the profiler). Callers check Debug_IsConnected first; a second Begin while one runs only
// suspends the profiler. Both are the main thread's: on any other thread (a dialog a debugger's watch
// opens on the keep-alive thread itself) they do nothing, since that thread cannot stop and join
// itself and the main thread's dialog is still showing.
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
