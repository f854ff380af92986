// The network_* built-ins: argument checks and results; the work is the socket layer's.
#include <algorithm>
#include <iterator>

#include "Buffer/Buffer_Manager.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Networking/Network_Main.h"
#include "Networking/Network_Rely.h"
#include "Networking/zkServer.h"
#include "Networking/zkSocket.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Starts the socket layer only while g_NetworkStarted is false. The create, connect, resolve and
// broadcast built-ins call it first; send, destroy, timeout and config do not, and rely on a
// socket already existing.
void StartOnce() {
    if (!g_NetworkStarted) Network_InitWinsock();
}

// Every caller returns right after reporting, so the built-in keeps the result value it set before
// the report.
void ScriptError(const char* text) { Error_Report(text, false); }

// The slot of a socket argument, or null when it is outside the table or not in use.
SocketSlot* SlotArg(int id) {
    // The range test comes before the inUse read, so the table is never indexed outside its
    // bounds. For example, id == kSocketSlots or id == -1 yields null without touching the table.
    if (id < 0 || id >= kSocketSlots || !g_SocketSlots[id].inUse) return nullptr;
    return &g_SocketSlots[id];
}

// The slot's socket; a server slot stands for its listener.
zkSocket* SocketOf(SocketSlot* s) {
    if (!s) return nullptr;
    // Because a server slot stands for its listener, passing a server id to send or set_timeout
    // acts on the listening socket.
    return s->server ? s->server->m_listener : s->socket;
}

// The first size bytes of the buffer, clamped to what it holds; false for no buffer or a negative size.
bool BufferBytes(int id, int size, const uint8_t** data, int* length) {
    IBuffer* b = Buffer_Find(id);
    // Only the length is clamped, and the data always starts at the buffer's first byte. A size of
    // 100 on a 40-byte buffer gives length 40. A size of 0 still succeeds, with length 0.
    if (!b || size < 0) return false;
    *data = b->data;
    *length = std::min(size, b->size);
    return true;
}

int NewSocket(int kind) {
    // The Bluetooth report does not stop creation: a slot and a socket of that kind are still
    // made.
    if (kind == kSocketBluetooth) ScriptError("Error: Bluetooth not yet implemented");
    const int slot = Network_AllocSlot();
    // When the slot table is full, the error is reported and -1 is returned, which the callers
    // pass on unchanged as their failure result.
    if (slot < 0) {
        ScriptError("Cannot allocate any more sockets");
        return -1;
    }
    auto* socket = new zkSocket(static_cast<uint32_t>(kind));
    socket->m_id = slot;
    // Every socket made here gets a 65,536-byte receive buffer before it is stored in its slot.
    socket->AllocReceiveBuffer(65536);
    g_SocketSlots[slot].socket = socket;
    return slot;
}

ZK_BUILTIN(F_NetworkCreateSocket) {
    // The result is preset to -1 so that every early return reports failure.
    Function_SetReal(result, -1);
    StartOnce();
    const int kind = ZKGetInt32(args, 0);
    const int slot = NewSocket(kind);
    if (slot < 0) return;
    // Only kinds 1 and 4 get a handle at creation; other kinds leave this built-in without one.
    if (kind == 1 || kind == 4) g_SocketSlots[slot].socket->CreateHandle();
    Function_SetReal(result, slot);
}

ZK_BUILTIN(F_NetworkCreateSocketExt) {
    Function_SetReal(result, -1);
    StartOnce();
    const int kind = ZKGetInt32(args, 0), port = ZKGetInt32(args, 1);
    const int slot = NewSocket(kind);
    if (slot < 0) return;
    zkSocket* socket = g_SocketSlots[slot].socket;
    socket->CreateHandle();
    // Kind 3 skips the bind. For other kinds, the port is cast to 16 bits, so 70000 binds port
    // 4464. A failed bind frees the slot and leaves -1.
    if (kind != 3 && socket->Bind(HostNetAddress{HostNet_BindAddress(), static_cast<uint16_t>(port)}) != 0) {
        Network_Destroy(slot);
        return;
    }
    Function_SetReal(result, slot);
}

// Both the plain and raw server built-ins come here; raw only reaches the zkServer constructor.
void CreateServer(RValue& result, const RValue* args, bool raw) {
    Function_SetReal(result, -1);
    StartOnce();
    const int kind = ZKGetInt32(args, 0), port = ZKGetInt32(args, 1), maxClients = ZKGetInt32(args, 2);
    // A count equal to kMaxServerClients passes this test. The upper bound is checked before the
    // lower one, and both leave -1.
    if (maxClients > kMaxServerClients) {
        char text[128];
        std::snprintf(text, sizeof text, "Maximum number of clients for server must be less than %d on this platform",
                      kMaxServerClients);
        return ScriptError(text);
    }
    if (maxClients < 1) return ScriptError("Maximum number of clients for server cannot be less than 1");
    // As in NewSocket, the Bluetooth report does not stop the server from being made.
    if (kind == kSocketBluetooth) ScriptError("Error: Bluetooth not yet implemented");
    const int slot = Network_AllocSlot();
    if (slot < 0) return ScriptError("Cannot allocate anymore sockets");
    auto* server = new zkServer(raw);
    // The server is placed in the slot before Start, so it already has a slot while it starts.
    g_SocketSlots[slot].server = server;
    if (server->Start(static_cast<uint32_t>(kind), port, maxClients, false) < 0) {
        // The slot's server pointer is cleared before the delete, so Network_Destroy(slot) is not
        // handed the deleted server.
        g_SocketSlots[slot].server = nullptr;
        delete server;
        Network_Destroy(slot);
        return;
    }
    // The id is given to the server only after Start succeeds.
    server->SetId(slot);
    Function_SetReal(result, slot);
}

ZK_BUILTIN(F_NetworkCreateServer) { CreateServer(result, args, false); }
ZK_BUILTIN(F_NetworkCreateServerRaw) { CreateServer(result, args, true); }

// A connect's socket: ids above the table and slots without a socket are refused like negative ones.
zkSocket* ConnectTarget(const RValue* args) {
    SocketSlot* s = SlotArg(ZKGetInt32(args, 0));
    // Server slots have no socket of their own, so a connect on a server id is refused here as
    // well.
    if (!s || !s->socket) {
        ScriptError("Illegal socket index");
        return nullptr;
    }
    return s->socket;
}

void F_NetworkConnect(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Connect failures leave 0, not the -1 used by the create and send built-ins.
    Function_SetReal(result, 0);
    StartOnce();
    // Only this connect checks the argument count; the raw form does not.
    if (argc != 3) return ScriptError("Illegal argument count");
    zkSocket* socket = ConnectTarget(args);
    if (!socket) return;
    ZKStringArg host(ZKGetString(args, 1));
    // A host that yields no text is sent as an empty string.
    Function_SetReal(result, socket->Connect(host.c_str() ? host.c_str() : "", ZKGetInt32(args, 2)));
}

ZK_BUILTIN(F_NetworkConnectRaw) {
    Function_SetReal(result, 0);
    StartOnce();
    zkSocket* socket = ConnectTarget(args);
    if (!socket) return;
    ZKStringArg host(ZKGetString(args, 1));
    Function_SetReal(result, socket->ConnectRaw(host.c_str() ? host.c_str() : "", ZKGetInt32(args, 2)));
}

void Send(RValue& result, const RValue* args, bool framed) {
    Function_SetReal(result, -1);
    // A server id resolves to its listener, so sending on a server slot uses the listening socket.
    zkSocket* socket = SocketOf(SlotArg(ZKGetInt32(args, 0)));
    const uint8_t* data = nullptr;
    int length = 0;
    if (!socket || !BufferBytes(ZKGetInt32(args, 1), ZKGetInt32(args, 2), &data, &length)) return;
    Function_SetReal(result, static_cast<double>(framed ? socket->SendPacket(data, length) : socket->Send(data, length)));
}

ZK_BUILTIN(F_NetworkSendPacket) { Send(result, args, true); }
ZK_BUILTIN(F_NetworkSendRaw) { Send(result, args, false); }

// Registered with three arguments though it reads four: a call that passes three reads the size as
// undefined rather than past the arguments.
void F_NetworkSendBroadcast(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
    BuiltinArgs<4> all(argc, passed);
    const RValue* args = all.v;
    Function_SetReal(result, -1);
    StartOnce();
    const int port = ZKGetInt32(args, 1);
    // The buffer is checked before the socket. A bad buffer is reported, while a bad socket
    // silently leaves -1.
    if (!Buffer_Find(ZKGetInt32(args, 2))) return ScriptError("Illegal Buffer ID");
    zkSocket* socket = SocketOf(SlotArg(ZKGetInt32(args, 0)));
    const uint8_t* data = nullptr;
    int length = 0;
    if (!socket || !BufferBytes(ZKGetInt32(args, 2), ZKGetInt32(args, 3), &data, &length)) return;
    const int r = socket->SendBroadcast(port, data, length);
    // On success the result is the clamped length, not the return of SendBroadcast. For example, a
    // 40-byte buffer with a size of 100 returns 40.
    Function_SetReal(result, r < 0 ? r : length);
}

void SendUdp(RValue& result, const RValue* args, bool framed) {
    Function_SetReal(result, -1);
    // The raw id is kept because Rely_Send takes the slot id rather than the socket.
    const int id = ZKGetInt32(args, 0);
    SocketSlot* s = SlotArg(id);
    const uint8_t* data = nullptr;
    int length = 0;
    if (!s || !BufferBytes(ZKGetInt32(args, 3), ZKGetInt32(args, 4), &data, &length)) return;
    ZKStringArg host(ZKGetString(args, 1));
    const char* text = host.c_str() ? host.c_str() : "";
    const int port = ZKGetInt32(args, 2);
    // Only a framed send on a slot whose own socket is marked reliable goes through Rely_Send. Raw
    // sends, unreliable sockets and server slots all fall through to SendDatagram.
    if (framed && s->socket && s->socket->m_reliable) return Function_SetReal(result, Rely_Send(id, text, port, data, length));
    zkSocket* socket = SocketOf(s);
    if (!socket) return;
    Function_SetReal(result, static_cast<double>(socket->SendDatagram(text, port, data, length, framed)));
}

ZK_BUILTIN(F_NetworkSendUdp) { SendUdp(result, args, true); }
ZK_BUILTIN(F_NetworkSendUdpRaw) { SendUdp(result, args, false); }

ZK_BUILTIN(F_NetworkResolve) {
    StartOnce();
    ZKStringArg host(ZKGetString(args, 0));
    // The text starts empty and is emptied again on failure, so a failed resolve returns "" rather
    // than partly written text.
    char text[64] = "";
    if (!Network_ResolveToText(host.c_str() ? host.c_str() : "", text, sizeof text)) text[0] = 0;
    RValue_SetString(&result, text);
}

// The id goes to Network_Destroy unchecked, and no result is set here.
ZK_BUILTIN(F_NetworkDestroy) { Network_Destroy(ZKGetInt32(args, 0)); }

ZK_BUILTIN(F_NetworkSetTimeout) {
    Function_SetReal(result, 0);
    zkSocket* socket = SocketOf(SlotArg(ZKGetInt32(args, 0)));
    if (!socket) return;
    // The two timeouts are cast to unsigned, so -1 becomes 4294967295.
    Function_SetReal(result, socket->SetTimeouts(static_cast<uint32_t>(ZKGetInt32(args, 1)),
                                                 static_cast<uint32_t>(ZKGetInt32(args, 2))));
}

ZK_BUILTIN(F_NetworkSetConfig) {
    Function_SetReal(result, 0);
    const int code = ZKGetInt32(args, 0);
    const int value = ZKGetInt32(args, 1);
    // Codes 2 to 4 act only on a socket slot: a server slot has no socket of its own to change.
    SocketSlot* s = SlotArg(value);
    // The value is looked up as a slot for every code, but only codes 2 to 4 use the lookup. For
    // codes 0 and 1 it is the setting itself.
    zkSocket* socket = s ? s->socket : nullptr;
    switch (code) {
        case 0: g_NetworkConnectTimeout = value; break;
        // Any nonzero value turns non-blocking mode on.
        case 1: g_NetworkNonBlocking = value != 0; break;
        case 2:
            if (socket) socket->m_reliable = true;
            break;
        case 3:
            if (socket) socket->m_reliable = false;
            break;
        case 4:
            // The result changes only when code 4 finds a socket. Codes 0 to 3 and a missing
            // socket leave 0.
            if (socket) Function_SetReal(result, socket->SetAbortiveClose());
            break;
        default:
            ScriptError("network_set_config : unknown parameter");
            // Unknown codes are reported and return -1. An unused slot only ever leaves 0.
            Function_SetReal(result, -1);
            break;
    }
}

// Each row pairs a script name with its built-in and the argument count it is registered with.
const FunctionRow kEntries[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
    {"network_create_server", F_NetworkCreateServer, 3},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
    {"network_connect", F_NetworkConnect, 3},
    {"network_connect_raw", F_NetworkConnectRaw, 3},
    {"network_send_packet", F_NetworkSendPacket, 3},
    {"network_send_raw", F_NetworkSendRaw, 3},
    {"network_send_broadcast", F_NetworkSendBroadcast, 3},
    {"network_send_udp", F_NetworkSendUdp, 5},
    {"network_send_udp_raw", F_NetworkSendUdpRaw, 5},
    {"network_resolve", F_NetworkResolve, 1},
    {"network_destroy", F_NetworkDestroy, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3},
    {"network_set_config", F_NetworkSetConfig, 2},
};
// The assert pins the table at 15 rows, so adding or removing a built-in also means changing this
// count.
static_assert(std::size(kEntries) == 15);

}  // namespace

void Function_Network_Init() {
    // The socket table is cleared and the data-structure free-all hook is set before the rows are
    // registered.
    Network_ClearTable();
    DS_SetFreeAllHook(Network_ForgetEventMap);
    Function_AddRows(kEntries, 0);
}
