// The remote debugger's link: the server, the per-frame service, the request and reply wire and
// the commands that steer the game (pause, resume, step, restart, quit, breakpoints, status).
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "Code/Code_DataView.h"
#include "Code/VM.h"
#include "Debug/Debug_GameData.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_ReplyQueue.h"
#include "Debug/Debug_Tags.h"
#include "Debug/Debug_VM.h"
#include "Debug/Debug_Wire.h"
#include "Debug/Profiler.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Net/HostNet.h"
#include "IO/IO_Main.h"
#include "Networking/Network_Main.h"
#include "Networking/zkServer.h"
#include "Networking/zkSocket.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Main.h"
#include "Services/Console.h"
#include "Services/DebugCapture.h"
#include "Services/RunSettings.h"
#include "Support/Support_Timer.h"

bool (*g_DebugQuitRequested)() = [] { return false; };

namespace {
// The thread that started the server: the main thread, which owns the graphics device.
std::thread::id g_mainThread;
}  // namespace

bool Debug_OnMainThread() { return std::this_thread::get_id() == g_mainThread; }

namespace {

constexpr int kSampleCapacity = 128;
constexpr int kCaptureCapacity = 32768;
constexpr int kPausedWaitMillis = 5;
// Replies the socket could not take at once wait in a queue and go out as it makes room, so no reply
// holds the frame. While the queue holds more than this the link reads no new request (they wait in
// the socket), so what waits for a debugger stays bounded however much it asks.
constexpr size_t kReplyQueueBound = size_t{8} << 20;
// What one service of the link may run of its requests' expressions, as each request has its own
// budget: a request is begun only while the service has run less, and those after it wait for the
// next service, in order, so a write of many looping watches does not hold one frame.
constexpr uint32_t kServiceBranchBudget = kDebugRequestBranchBudget;

zkServer* g_server = nullptr;
zkSocket* g_connection = nullptr;
std::atomic<bool> g_quitRequested{false};
bool g_breakpointsReceived = false;
// Set while the link is served (by the frame, the paused wait or the keep-alive thread): what a
// request runs (a watch that runs long, a dialog it opens) must not serve the link again, which would
// answer the next request inside this one and could read or free the connection this one is still
// reading and writing.
std::atomic<bool> g_serving{false};
// The replies not yet sent, the connection they are for, and when it last took bytes of them (or they
// began to wait).
DebugReplyQueue g_replies;
const zkSocket* g_repliesFor = nullptr;
uint64_t g_repliesMoved = 0;
// Requests of the debugger read while the service could take no more, whole, in the order read: the
// next services serve them before reading more. One poll's reading at most.
std::deque<std::vector<uint8_t>> g_putOff;
// The branches the requests of the current service have run.
uint32_t g_serviceBranches = 0;
int g_picked = -1;
uint8_t g_lastMouse = 0;
float* g_samples = nullptr;
int g_sampleCount = 0;
float g_fpsSum = 0.0f;
int g_fpsCount = 0;
char* g_pendingError = nullptr;
const uint8_t* g_debugFile = nullptr;
size_t g_debugFileSize = 0;
// The ping to the debugger's machine: nothing in this runner switches it on or makes its socket.
bool g_pingOn = false;
char g_pingAddress[64] = "";
int g_pingPort = 0;
uint64_t g_pingLast = 0;
int g_pingSocket = -1;

void Out(const char* text) {
    if (main_csol) main_csol->Output("%s", text);
}

// Claims the link's service for the scope; claimed() is false when it is being served already.
class ServiceClaim {
public:
    ServiceClaim() {
        bool idle = false;
        m_claimed = g_serving.compare_exchange_strong(idle, true);
    }
    ~ServiceClaim() {
        if (m_claimed) g_serving.store(false);
    }
    ServiceClaim(const ServiceClaim&) = delete;
    ServiceClaim& operator=(const ServiceClaim&) = delete;
    bool claimed() const { return m_claimed; }

private:
    bool m_claimed;
};

void DropReplies() {
    g_replies.Clear();
    g_repliesFor = nullptr;
}

void DropPutOff() { std::deque<std::vector<uint8_t>>().swap(g_putOff); }

// Whether a send failed for another reason than a full socket.
bool SendFailed(long n) {
    if (n >= 0) return false;
    const HostNetError why = HostNet_LastError();
    return why != HostNetError::WouldBlock && why != HostNetError::Interrupted;
}

// Sends what the socket takes now of the replies waiting for the connection, without waiting for room.
void FlushReplies(zkSocket* connection) {
    if (g_replies.Empty()) return;
    if (connection == nullptr || connection != g_repliesFor || connection->m_handle < 0) return DropReplies();
    const long taken = g_replies.SendTo(connection);
    if (taken > 0) g_repliesMoved = Timer_GetMicros();
    if (taken < 0) {
        // Nothing more reaches this debugger: what waits for it goes, and the poll finds its end.
        DropReplies();
        DropPutOff();
    }
}

// Sends the reply after those still waiting, queueing what the socket cannot take now.
void SendReply(zkSocket* connection, const uint8_t* bytes, int length) {
    if (connection->m_handle < 0 || length <= 0) return;
    if (connection != g_repliesFor) DropReplies();
    FlushReplies(connection);
    g_repliesFor = connection;
    size_t sent = 0;
    if (g_replies.Empty()) {
        const long n = connection->Send(bytes, length);
        if (SendFailed(n)) {
            // Lost, as the socket is. Nothing more reaches this debugger: the requests it left are not
            // run for it, and the next poll finds its end.
            if (connection == g_connection) DropPutOff();
            return;
        }
        if (n > 0) sent = static_cast<size_t>(n);
        if (sent == static_cast<size_t>(length)) return;
        // The debugger's wait for this reply counts from now.
        g_repliesMoved = Timer_GetMicros();
    }
    g_replies.Append(bytes + sent, static_cast<size_t>(length) - sent);
}

// Whether the service may begin another request: its branches are not spent, and the replies waiting
// are within their bound.
bool ServiceTakesMore() { return g_serviceBranches < kServiceBranchBudget && g_replies.Held() <= kReplyQueueBound; }

void ServeRequest(zkSocket* connection, const uint8_t* data, int size) {
    const uint32_t before = g_VMBranchCount;
    ProcessDebugPacket(connection, data, size);
    const uint64_t ran = g_VMBranchCount - before;
    g_serviceBranches = static_cast<uint32_t>(std::min<uint64_t>(g_serviceBranches + ran, kServiceBranchBudget));
}

void DestroyPingSocket() {
    if (g_pingSocket < 0) return;
    if (main_csol) main_csol->Output("DebuggerDestroyIPSocket %d\n", g_pingSocket);
    Network_Destroy(g_pingSocket);
    g_pingSocket = -1;
    g_pingOn = false;
}

void OnConnected(zkSocket* connection) {
    g_connection = connection;
    DestroyPingSocket();
    Debug_SetConnected(true);
}

void OnDisconnected(zkSocket* connection) {
    if (connection != g_connection) return;
    // The debugger that asked to quit has gone: the server reads nothing more, so a connection greeted
    // before it logged in cannot take the link in the same poll, and the service shuts the server.
    if (g_quitRequested && g_server) g_server->Stop();
    Debug_ClearBreakpoints();
    Debug_Resume(true);
    Debug_SetConnected(false);
    g_RunLoop.pacing = true;
    Profiler_SetEnabled(false);
    g_connection = nullptr;
    DropReplies();
    DropPutOff();
    // The handles given to this debugger die with it (the arrays it was shown are let go).
    Debug_ReleaseGameData();
}

// A request read by the server's poll: served now, or put off behind those waiting when the service
// can take no more.
void OnPacket(zkSocket* connection, const uint8_t* data, int size) {
    if (connection == g_connection && (!g_putOff.empty() || !ServiceTakesMore())) {
        g_putOff.emplace_back(data, data + std::max(size, 0));
        return;
    }
    ServeRequest(connection, data, size);
}

// Ends the connection outside the server's reading, as the server's end does: the set is its only owner.
void DropConnection(zkSocket* connection) {
    OnDisconnected(connection);
    g_server->RemoveClient(connection);
    connection->Shutdown();
    delete connection;
}

}  // namespace

// Memory in use: the heap's blocks in use less what the link itself holds.
uint32_t Debug_MemoryInUse(const DebugWriter& reply) {
    int64_t used = static_cast<int64_t>(mallinfo2().uordblks);
    if (g_server) used -= g_server->m_receiveCapacity;
    used -= reply.Capacity();
    used -= static_cast<int64_t>(g_replies.Held());
    for (const std::vector<uint8_t>& request : g_putOff) used -= static_cast<int64_t>(request.capacity());
    used -= kCaptureCapacity;
    if (used < 0) return 0;
    return used > int64_t(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(used);
}

void Debug_WriteCapturedTextTo(DebugWriter& w) {
    static char text[kCaptureCapacity];
    const long n = Debug_TakeCapturedText(text, sizeof text);
    if (n < 0) {
        w.U32(1);
        w.U8(0);
        return;
    }
    w.U32(static_cast<uint32_t>(n + 1));
    w.Bytes(text, static_cast<size_t>(n));
    w.U8(0);
}

namespace {

void SendStatus(DebugWriter& w, DebugReader& r) {
    const uint32_t echo = r.U32();
    const int32_t flags = r.S32();
    w.U32(Debug_Paused() ? 1 : 0);
    w.U32(echo);
    if (g_General.major >= 2) {
        w.U32(static_cast<uint32_t>(g_sampleCount));
        for (int i = 0; i < g_sampleCount; ++i) w.F32(g_samples[i]);
        w.S32(g_RunLoop.fps);
        g_sampleCount = 0;
    } else {
        const double average = static_cast<double>(g_fpsSum) / static_cast<double>(g_fpsCount);
        // No sample: the quotient is not a number, which converts to the lowest integer.
        w.S32(std::isfinite(average) && std::fabs(average) < 2147483648.0 ? static_cast<int32_t>(average)
                                                                           : INT32_MIN);
        g_fpsSum = 0.0f;
        g_fpsCount = 0;
    }
    w.U32(Debug_MemoryInUse(w));
    w.U64(0);
    if (g_General.major >= 2) {
        const int count = Debug_TagCount();
        w.U16(static_cast<uint16_t>(count));
        for (int i = 0; i < count; ++i) {
            w.U16(Debug_TagId(i));
            w.Text(Debug_TagText(i));
        }
        Debug_ClearTags();
    }
    Debug_WriteCapturedTextTo(w);
    Profiler_SetEnabled((flags & 1) != 0);
    g_RunLoop.pacing = (flags & 2) == 0;
    Profiler_WriteToBuffer(&w);
}

void ReadCommand(uint32_t command, DebugWriter& w, DebugReader& r) {
    switch (command) {
        case 1: SendStatus(w, r); break;
        case 7: Debug_SendInstances(w, r); break;
        case 8: Debug_SendObjects(w, r); break;
        case 10: Debug_SendWatches(w, r); break;
        case 11: Debug_SendSnapshot(w, r); break;
        case 12: Debug_SendArrays(w, r); break;
        case 13: Debug_SendDataStructures(w, r); break;
        case 15: w.U32(static_cast<uint32_t>(g_picked)); break;
        case 16: Debug_SendBuffers(w, r); break;
        case 17: Debug_SetDataStructureValue(w, r); break;
        case 18: Debug_SendImages(w, r); break;
        default:
            if (dbg_csol) dbg_csol->Output("Debug_ReadCommand: unknown command %d\n", static_cast<int>(command));
            break;
    }
}

void ProcessCommand(uint32_t command, DebugWriter& w, DebugReader& r) {
    w.U32(kDebugMagic);
    const int length = w.Placeholder();
    w.U32(command);
    if (command == 19) {
        int32_t count = r.S32();
        // Every entry has at least its code word: a count beyond what the packet holds is cut.
        if (count < 0 || r.Short()) count = 0;
        if (static_cast<size_t>(count) > r.Left() / 4) count = static_cast<int32_t>(r.Left() / 4);
        w.U32(static_cast<uint32_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const int32_t code = r.S32();
            w.U32(static_cast<uint32_t>(code));
            ReadCommand(static_cast<uint32_t>(code), w, r);
        }
    } else {
        ReadCommand(command, w, r);
    }
    w.PatchU32(length, static_cast<uint32_t>(w.Position()));
}

}  // namespace

void Debug_ProcessCommand(uint32_t command, const uint8_t* packet, int size, DebugWriter& w) {
    DebugReader r(packet, size > 0 ? static_cast<size_t>(size) : 0);
    for (int i = 0; i < 4; ++i) r.U32();
    ProcessCommand(command, w, r);
}

namespace {

void SendDebugFile(DebugWriter& w) {
    w.U32(kDebugMagic);
    const int length = w.Placeholder();
    if (g_debugFile && g_debugFileSize) w.Bytes(g_debugFile, g_debugFileSize);
    else w.U32(0);
    w.PatchU32(length, static_cast<uint32_t>(w.Position()));
    if (dbg_csol) dbg_csol->Output("Debug_SendZKDebug: packet size %d\n", w.Position());
}

}  // namespace

// --- server and service ---------------------------------------------------------------------------

int Debug_StartServer(int port) {
    if (g_server) return g_server->m_listener ? g_server->m_listener->m_port : -1;
    auto* server = new zkServer(false);
    // One debugger, on this machine only.
    if (server->Start(0, port, 1, true) != 0) {
        delete server;
        return -1;
    }
    g_server = server;
    g_mainThread = std::this_thread::get_id();
    g_quitRequested = false;
    g_ServerHooks.connected = OnConnected;
    g_ServerHooks.disconnected = OnDisconnected;
    g_ServerHooks.packet = OnPacket;
    return g_server->m_listener->m_port;
}

bool Debug_ServerExists() { return g_server != nullptr; }

void Debug_StopServer() {
    if (!g_server) return;
    if (zkSocket* connection = g_connection) DropConnection(connection);
    delete g_server;
    g_server = nullptr;
    g_connection = nullptr;
    DropReplies();
    DropPutOff();
    g_quitRequested = false;
    MemoryManager::Free(g_samples);
    g_samples = nullptr;
    g_sampleCount = 0;
    g_fpsSum = 0.0f;
    g_fpsCount = 0;
    g_picked = -1;
    g_lastMouse = 0;
    Debug_ReleaseGameData();
}

namespace {
// Whether the debugger has taken none of the replies waiting for it for the stall's length: then it has
// stopped reading, and the link is closed; one that reads what comes keeps it however long the replies
// take. The socket takes more only as the reader's kernel makes room, which it does only once the
// reader has freed a good part of what it holds (on loopback, 256 to 384 KiB of about 2 MiB; some MiB
// of a buffer grown to 32 MiB by fast reading), so a reader that frees less than that within the stall
// counts as stopped. The kernel's count of the bytes the socket still holds falls at the same moments
// as the socket makes room, so it would tell no sooner.
bool RepliesStalled() {
    return g_connection && !g_replies.Empty() && Timer_GetMicros() - g_repliesMoved > kDebugReaderStallMicros;
}

// One service of the link: the replies waiting sent, a debugger that stopped reading closed, the
// requests put off by earlier services served, then one poll of the server for new ones (while this
// service takes more), and the replies sent again.
void PollLink() {
    g_serviceBranches = 0;
    FlushReplies(g_connection);
    if (RepliesStalled()) {
        if (main_csol)
            main_csol->Output("Debugger: %zu bytes of replies not read; closing the link\n", g_replies.Waiting());
        DropConnection(g_connection);
        return;
    }
    while (!g_putOff.empty() && g_connection && ServiceTakesMore()) {
        const std::vector<uint8_t> request = std::move(g_putOff.front());
        g_putOff.pop_front();
        ServeRequest(g_connection, request.data(), static_cast<int>(request.size()));
    }
    // Past what this service takes, the debugger's requests wait in its socket; the server is polled
    // all the same, so another debugger is answered (refused while this one holds the place) and a
    // stopped one's place is not kept from it by the wait.
    if (g_connection) g_connection->m_readHeld = !(g_putOff.empty() && ServiceTakesMore());
    if (g_server) g_server->Poll();
    if (g_server) FlushReplies(g_connection);
}

}  // namespace

void Debug_ForgetConnection(const zkSocket* connection) {
    if (connection && connection == g_repliesFor) DropReplies();
    if (connection && connection == g_connection) DropPutOff();
}

void Debug_PollServer() {
    const ServiceClaim claim;
    if (g_server && claim.claimed()) PollLink();
}

void Debug_Update() {
    Debug_CountService();
    // Inside a request (the keep-alive of a watch that runs long) the link is not served again.
    const ServiceClaim claim;
    if (!g_server || !claim.claimed()) return;
    Debug_NoteService();
    Debug_RemoveBreakpoints();
    PollLink();
    Debug_ApplyBreakpoints();
    if (g_pingOn) Debug_PingIP();
    if (Debug_Paused()) Debug_PickInstance();
    if (!Debug_Paused()) {
        const float sample = g_RunLoop.fpsReal;
        if (g_General.major >= 2) {
            if (!g_samples)
                g_samples = static_cast<float*>(
                    MemoryManager::Alloc(sizeof(float) * kSampleCapacity, __FILE__, __LINE__, true));
            if (g_sampleCount < kSampleCapacity) g_samples[g_sampleCount++] = sample;
        } else {
            g_fpsSum += sample;
            ++g_fpsCount;
        }
    }
    if (!Debug_IsConnected() && g_quitRequested) {
        Out("Killing debug server\n");
        g_quitRequested = false;
        Debug_StopServer();
    }
}

bool Debug_WaitWhilePaused() {
    // The link cannot be served inside a request, so nothing could release the game there.
    if (!g_server || g_serving.load()) return false;
    Debug_SetPaused(true);
    do {
        Debug_PickInstance();
        Debug_NoteService();
        if (g_VMPumpMessages) g_VMPumpMessages();
        // Waits a little instead of spinning: for the debugger's next request (unless the replies
        // waiting are past their bound) or for room for the replies. Requests put off are served at once,
        // unless the replies are past their bound: then only room for them lets anything go on.
        if (g_connection && g_connection->m_handle >= 0 && (g_putOff.empty() || g_replies.Held() > kReplyQueueBound)) {
            short events = g_replies.Empty() ? 0 : POLLOUT;
            if (g_replies.Held() <= kReplyQueueBound) events |= POLLIN;
            HostNet_PollOne(g_connection->m_handle, events, kPausedWaitMillis);
        }
        if (!g_server) return false;
        {
            const ServiceClaim claim;
            if (!claim.claimed()) return false;
            PollLink();
        }
        if (Debug_StepMode() >= 0) return true;
    } while (Debug_Paused() && !g_DebugQuitRequested() && g_server);
    return false;
}

// --- the game held and released -------------------------------------------------------------------

void Debug_Pause() {
    Profiler_SetSuspended(true);
    Debug_CancelStep();
    Debug_SetPaused(true);
}

void Debug_Resume(bool bringToFront) {
    Profiler_SetSuspended(false);
    Debug_SetPaused(false);
    Debug_CancelStep();
    if (bringToFront) GR_Window_BringToFront();
}

void Debug_Step(int kind) {
    // Only the three kinds exist; any other word names nothing.
    if (kind < 0 || kind > 2) return;
    Debug_RequestStep(kind);
    Debug_SetPaused(false);
}

void Debug_PingIP() {
    const uint64_t now = Timer_GetMicros();
    if (now - g_pingLast < 500000) return;
    g_pingLast = now;
    if (main_csol) main_csol->Output("PingIP %s Port:%d\n", g_pingAddress, g_pingPort);
    if (g_pingSocket < 0 || g_pingSocket >= kSocketSlots || !g_SocketSlots[g_pingSocket].inUse ||
        !g_SocketSlots[g_pingSocket].socket)
        return;
    const long sent = g_SocketSlots[g_pingSocket].socket->SendDatagram(g_pingAddress, g_pingPort, "QVS:Ping", 8, true);
    if (dbg_csol) dbg_csol->Output("---sent= %d\n", static_cast<int>(sent));
}

void Debug_Quit() {
    g_quitRequested = true;
    Out("Got Debugger quit command\n");
}

int Debug_PickedInstance() { return g_picked; }

void Debug_PickInstance() {
    const uint8_t state = g_IOPending.mouseDown[0];
    if (state == g_lastMouse) return;
    g_lastMouse = state;
    if (!state) return;
    g_picked = -1;
    int x = 0, y = 0;
    GR_Window_ToRoomCoords(g_IOPending.mouseX[0], g_IOPending.mouseY[0], &x, &y);
    if (!g_RunRoom) return;
    for (CInstance* i = g_RunRoom->activeInstances.first; i; i = i->next) {
        if (i->deactivated || i->marked) continue;
        if (i->CollisionPoint(static_cast<float>(x), static_cast<float>(y), true)) {
            g_picked = i->id;
            return;
        }
    }
}

void Debug_SendError(const char* text) {
    MemoryManager::Free(g_pendingError);
    g_pendingError = nullptr;
    if (!text) return;
    const size_t n = std::strlen(text) + 1;
    g_pendingError = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(g_pendingError, text, n);
}

char* Debug_TakePendingError() {
    char* text = g_pendingError;
    g_pendingError = nullptr;
    return text;
}

void Debug_SetDebugInfoFile(const uint8_t* bytes, size_t size) {
    g_debugFile = bytes;
    g_debugFileSize = bytes ? size : 0;
}

const char* Debug_PlacedInstanceName(uint32_t n) {
    const DataView v{g_debugFile, g_debugFileSize};
    if (g_debugFile == nullptr || DataView_CheckForm(v) != FormState::Ok) return nullptr;
    ChunkWalker walk(v);
    DataChunk c;
    while (walk.Next(&c)) {
        if (!c.Is("INST")) continue;
        uint32_t count = 0, ref = 0;
        if (!v.List(c.offset, c.offset + c.length, &count) || n >= count || !v.U32(c.offset + 4 + size_t{n} * 4, &ref))
            return nullptr;
        return v.String(ref);
    }
    return nullptr;
}

// --- packets --------------------------------------------------------------------------------------

void ProcessDebugPacket(zkSocket* connection, const uint8_t* data, int size) {
    // The framing gives whole packets; one too short for its command word names nothing.
    if (!connection || !data || size < 16) return;
    DebugReader r(data, static_cast<size_t>(size));
    r.U32();
    r.U32();
    r.U32();
    const uint32_t command = r.U32();
    DebugWriter w;
    w.Bind(connection->m_debuggerBuffer, connection->m_debuggerCapacity);
    // Every expression the request runs (its watches) shares one budget.
    DebugRequestBudget budget;
    bool reply = false;
    switch (command) {
        case 1: case 7: case 8: case 10: case 11: case 12: case 13: case 16: case 17: case 18: case 19:
            Debug_ProcessCommand(command, data, size, w);
            reply = true;
            break;
        case 2:
            Debug_SendGameStructure(w);
            reply = true;
            break;
        case 3: Debug_Pause(); break;
        case 4: Debug_Resume(true); break;
        case 6: Debug_Step(static_cast<int>(r.U32())); break;
        case 9:
            Debug_SetBreakpoints(r);
            g_breakpointsReceived = true;
            break;
        case 14:
            Run_RestartGame();
            if (Debug_TagsWanted()) Debug_AddTag(DEBUG_TAG_GAME, "Game restarted");
            break;
        case 15: {
            w.U32(kDebugMagic);
            const int length = w.Placeholder();
            w.U32(15);
            w.U32(static_cast<uint32_t>(g_picked));
            w.PatchU32(length, static_cast<uint32_t>(w.Position()));
            reply = true;
            break;
        }
        case 20: Debug_Quit(); break;
        case 21:
            SendDebugFile(w);
            reply = true;
            break;
        default:
            if (main_csol) main_csol->Output("ProcessDebugPacket called with unknown command %d\n", static_cast<int>(command));
            break;
    }
    if (reply) SendReply(connection, w.Data(), w.Position());
    w.Release(&connection->m_debuggerBuffer, &connection->m_debuggerCapacity);
}
