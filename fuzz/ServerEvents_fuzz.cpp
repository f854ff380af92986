// libFuzzer target: a script-like network handler acting inside the events it is given. A game
// server (framed or raw) and a framed one beside it listen on loopback; up to four clients of this
// process, driven by the input, connect, log in, write packets and close; and an object's network
// event runs a handler that, on each event, does what the input's next action byte says: nothing,
// destroy the event's own connection, another connection or socket it has learnt of, either server,
// make a blocking or a non-blocking connect to one of this runner's framed servers, or send from a
// socket it made. Whatever an event destroys is read no more, and a connect's wait reads nothing of
// what is being delivered.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "FuzzStartUp.h"
#include "LoopbackClient.h"
#include "Networking/Network_Main.h"
#include "Networking/zkServer.h"
#include "Networking/zkSocket.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Calls a registered built-in as compiled code does; its number result, or -1.
double Call(const char* name, std::vector<RValue> args) {
    int id = -1;
    RValue result = RValue_MakeUndefined();
    if (Function_Find(name, &id)) Function_Entry(id)->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& v : args) RValue_Free(&v);
    const double number = RValue_Kind(&result) == VALUE_REAL ? result.val : -1;
    RValue_Free(&result);
    return number;
}

RValue Text(const char* text) {
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    return v;
}

// A number of the event's async_load map, or -1.
int EventKey(const char* key) {
    CDS_Map* map = DS_FindMap(g_AsyncLoad);
    if (!map) return -1;
    RValue k = Text(key);
    const RValue* v = map->Find(&k);
    RValue_Free(&k);
    return v && RValue_Kind(v) == VALUE_REAL ? static_cast<int>(v->val) : -1;
}

// What the handler knows and does: the ids its events told of, the servers and the sockets it made.
struct Script {
    const uint8_t* actions = nullptr;
    size_t count = 0;
    size_t at = 0;
    int servers[2] = {-1, -1};
    int ports[2] = {0, 0};
    bool framed[2] = {true, true};
    std::vector<int> known;   // connections and sockets, as a script keeps them
    std::vector<int> made;    // the sockets it made, in the order it made them
    int connecting = 0;       // blocking connects under way, one within the other

    int Next() { return at < count ? actions[at++] : -1; }
    void Learn(int id) {
        if (id >= 0 && std::find(known.begin(), known.end(), id) == known.end()) known.push_back(id);
    }
    void Forget(int id) {
        known.erase(std::remove(known.begin(), known.end(), id), known.end());
        made.erase(std::remove(made.begin(), made.end(), id), made.end());
    }
    void Destroy(int id) {
        if (id < 0) return;
        Call("network_destroy", {RValue_MakeReal(id)});
        Forget(id);
        for (int& s : servers)
            if (s == id) s = -1;
    }
    // A blocking or non-blocking connect to one of this runner's framed servers still serving (a
    // server whose destroy waits takes no connection: a connect to it is refused).
    void Connect(bool blocking, int pick) {
        if (connecting >= 3 || made.size() >= 6) return;
        int target = -1;
        for (int k = 0; k < 2; ++k) {
            const int s = servers[(pick + k) % 2];
            if (s >= 0 && framed[(pick + k) % 2] && !g_SocketSlots[s].doomed) {
                target = (pick + k) % 2;
                break;
            }
        }
        if (target < 0) return;
        const int socket = static_cast<int>(Call("network_create_socket", {RValue_MakeReal(0)}));
        if (socket < 0) return;
        made.push_back(socket);
        Learn(socket);
        if (!blocking) Call("network_set_config", {RValue_MakeReal(1), RValue_MakeReal(1)});
        ++connecting;
        Call("network_connect", {RValue_MakeReal(socket), Text("127.0.0.1"), RValue_MakeReal(ports[target])});
        --connecting;
        if (!blocking) Call("network_set_config", {RValue_MakeReal(1), RValue_MakeReal(0)});
    }
    void Send(int pick) {
        if (made.empty()) return;
        const int socket = made[static_cast<size_t>(pick) % made.size()];
        const int buffer = Buffer_Create(4, 0, 1);
        Call("network_send_packet", {RValue_MakeReal(socket), RValue_MakeReal(buffer), RValue_MakeReal(4)});
        Buffer_Free(buffer);
    }
};

Script g_script;

void OnNetworkEvent(CInstance*, CInstance*) {
    Script& s = g_script;
    const int type = EventKey("type");
    const int id = EventKey(type == 3 ? "id" : "socket");
    if (type == 1) s.Learn(id);
    if (type == 2) s.Forget(id);
    const int action = s.Next();
    if (action < 0) return;
    switch (action % 8) {
        case 1: s.Destroy(id); break;
        case 2:
            if (!s.known.empty()) s.Destroy(s.known[static_cast<size_t>(std::max(s.Next(), 0)) % s.known.size()]);
            break;
        case 3: s.Destroy(s.servers[0]); break;
        case 4: s.Destroy(s.servers[1]); break;
        case 5: s.Connect(true, action >> 3); break;
        case 6: s.Connect(false, action >> 3); break;
        case 7: s.Send(action >> 3); break;
        default: break;
    }
}

// Reads and drops what the servers have sent the client, without waiting.
void Drain(int client) {
    uint8_t sink[4096];
    while (recv(client, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Byte 0: bit 0 makes the first server raw. Byte 1: how many bytes at the end of the input are the
// handler's actions, one taken per event (and one more for a pick). The bytes between drive the clients,
// an operation byte each (its low three bits the operation, bit 3 the server of a new client, the high
// bits the client), most followed by a length byte and data; the network is polled twice after each.
// Operations: 0 a new client, 1 a login, 2 a framed packet, 3 bytes as they are, 4 a login and a packet
// in one write, 5 bytes then the close, 6 three framed packets in one write, 7 polls only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    setenv("ZK_NET_LOOPBACK", "1", 0);
    FuzzStartUp startUp;
    Function_Network_Init();
    Object_Init();
    auto* object = new CObject(0);
    Object_SetEvent(object, EVENT_OTHER, 68, OnNetworkEvent);
    Object_Insert(object);
    Object_RebuildEventLists();
    auto* instance = new CInstance(0, 0, 100001, 0, true);

    const size_t actions = std::min<size_t>(data[1], size - 2);
    const uint8_t* drive = data + 2;
    const size_t driveSize = size - 2 - actions;
    g_script = Script{};
    g_script.actions = data + size - actions;
    g_script.count = actions;
    g_script.framed[0] = (data[0] & 1) == 0;
    for (int k = 0; k < 2; ++k) {
        const int id = static_cast<int>(Call(g_script.framed[k] ? "network_create_server" : "network_create_server_raw",
                                             {RValue_MakeReal(0), RValue_MakeReal(0), RValue_MakeReal(4)}));
        g_script.servers[k] = id;
        if (id >= 0) g_script.ports[k] = g_SocketSlots[id].server->m_listener->m_port;
    }
    std::vector<int> clients;
    auto client = [&](uint8_t op) { return clients.empty() ? -1 : clients[static_cast<size_t>(op >> 4) % clients.size()]; };
    for (size_t at = 0; at < driveSize;) {
        const uint8_t op = drive[at++];
        const size_t length = at < driveSize ? std::min<size_t>(drive[at], driveSize - at - 1) : 0;
        const uint8_t* payload = at < driveSize ? drive + at + 1 : drive + driveSize;
        std::vector<uint8_t> bytes;
        switch (op & 7) {
            case 0:
                if (clients.size() < 4 && g_script.ports[(op >> 3) & 1] > 0) {
                    const int c = fuzzclient::ConnectTo(g_script.ports[(op >> 3) & 1]);
                    if (c >= 0) clients.push_back(c);
                }
                break;
            case 1:
            case 4:
                PutU32(&bytes, kLoginWord1);
                PutU32(&bytes, kLoginWord2);
                PutU32(&bytes, 16);
                PutU32(&bytes, 0);
                if ((op & 7) == 1) break;
                [[fallthrough]];
            case 2:
            case 6:
                // Framed packets of the data that follows, one, or three in one write.
                for (int n = 0; n < ((op & 7) == 6 ? 3 : 1); ++n) {
                    PutU32(&bytes, kPacketMagic);
                    PutU32(&bytes, 12);
                    PutU32(&bytes, static_cast<uint32_t>(length));
                    bytes.insert(bytes.end(), payload, payload + length);
                }
                at += 1 + length;
                break;
            case 3:
                bytes.assign(payload, payload + length);
                at += 1 + length;
                break;
            case 5:
                // The data that follows written, then the client closed.
                if (client(op) >= 0) {
                    const int c = client(op);
                    if (length > 0) send(c, payload, length, MSG_NOSIGNAL);
                    close(c);
                    clients.erase(std::find(clients.begin(), clients.end(), c));
                }
                at += 1 + length;
                break;
            default: break;
        }
        if (!bytes.empty() && client(op) >= 0) send(client(op), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        for (int k = 0; k < 2; ++k) {
            Network_Poll();
            for (int c : clients) Drain(c);
        }
    }
    for (int c : clients) close(c);
    for (int k = 0; k < 3; ++k) Network_Poll();
    Network_DestroyAll();
    delete instance;
    return 0;
}
