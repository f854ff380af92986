#include "Networking/Network_Main.h"

#include <cctype>
#include <cstring>

#include "Code/Code_StringHelpers.h"
#include "Networking/Network_Rely.h"
#include "Networking/zkServer.h"
#include "Networking/zkSocket.h"
#include "Run/Run_Dispatch.h"
#include "Services/Console.h"
#include "Support/Support_Data_Structures.h"

SocketSlot g_SocketSlots[kSocketSlots];
int32_t g_NetworkConnectTimeout = 50000;
int32_t g_NetworkLoginTimeout = 5000;
bool g_NetworkNonBlocking = false;
bool g_NetworkStarted = false;
int g_NetworkEventMap = -1;

namespace {

int g_InUse = 0;
// One past the highest slot in use: the poll stops there.
int g_HighWater = 0;

void LowerHighWater() {
    while (g_HighWater > 0 && !g_SocketSlots[g_HighWater - 1].inUse) --g_HighWater;
}

void Release(int slot) {
    SocketSlot& s = g_SocketSlots[slot];
    s.inUse = 0;
    s.accepted = 0;
    s.doomed = false;
    --g_InUse;
    LowerHighWater();
}

}  // namespace

tagIConsole* Network_Console() {
    static DummyConsole quiet;
    return dbg_output_csol ? dbg_output_csol : &quiet;
}

void Network_ClearTable() {
    std::memset(g_SocketSlots, 0, sizeof g_SocketSlots);
    g_InUse = 0;
    g_HighWater = 0;
}

int Network_SlotsInUse() { return g_InUse; }

int Network_AllocSlot() {
    for (int i = 0; i < kSocketSlots; ++i) {
        SocketSlot& s = g_SocketSlots[i];
        if (s.inUse) continue;
        s = SocketSlot{};
        s.inUse = 1;
        ++g_InUse;
        if (i + 1 > g_HighWater) g_HighWater = i + 1;
        return i;
    }
    return -1;
}

int Network_FreeSocketSlot(zkSocket* socket) {
    for (int i = 0; i < kSocketSlots; ++i) {
        SocketSlot& s = g_SocketSlots[i];
        if (!s.inUse || s.socket != socket) continue;
        zkSocket* owned = s.socket;
        zkServer* server = s.server;
        s.socket = nullptr;
        s.server = nullptr;
        Release(i);
        Rely_ForgetSocket(i);
        delete owned;
        delete server;
        return i;
    }
    return -1;
}

void Network_PollServers() {
    for (int i = 0; i < g_HighWater; ++i) {
        if (!g_SocketSlots[i].inUse || !g_SocketSlots[i].server) continue;
        // An event of the server may destroy it: the destroy waits for its poll to return.
        SlotDelivery delivery(i);
        g_SocketSlots[i].server->Poll();
    }
}

void Network_HexDump(tagIConsole* console, const uint8_t* bytes, int length) {
    if (!console || !bytes) return;
    char line[16 * 5 + 32];
    for (int row = 0; row < length; row += 16) {
        const int n = length - row < 16 ? length - row : 16;
        int at = std::snprintf(line, sizeof line, "%08x :: ", row);
        for (int i = 0; i < n; ++i) at += std::snprintf(line + at, sizeof line - at, " %02x", bytes[row + i]);
        at += std::snprintf(line + at, sizeof line - at, "\t");
        for (int i = 0; i < n; ++i) {
            const unsigned char c = bytes[row + i];
            at += std::snprintf(line + at, sizeof line - at, " %c", std::isalnum(c) ? c : '.');
        }
        console->Output("%s\n", line);
    }
}

SlotDelivery::SlotDelivery(int slot) : m_slot(slot) { ++g_SocketSlots[slot].busy; }

SlotDelivery::~SlotDelivery() {
    SocketSlot& s = g_SocketSlots[m_slot];
    if (--s.busy == 0 && s.doomed) {
        s.doomed = false;
        Network_Destroy(m_slot);
    }
}

bool SlotDelivery::Doomed() const { return g_SocketSlots[m_slot].doomed; }

void Network_Destroy(int slot) {
    if (slot < 0 || slot >= kSocketSlots) return;
    SocketSlot& s = g_SocketSlots[slot];
    if (!s.inUse) return;
    if (s.busy > 0) {
        // Its delivery is under way: the reader stops and the destroy runs when the delivery returns.
        // A server closes what its destroy would close at once (the connects under way fail now rather
        // than wait for it), and a datagram socket its handle: their ports are free for a datagram
        // server or socket made in the same event.
        s.doomed = true;
        if (s.socket) {
            s.socket->Stop();
            if (!s.accepted && (s.socket->m_kind == 1 || s.socket->m_kind == 4)) s.socket->Shutdown();
        }
        if (s.server) s.server->Close();
        return;
    }
    zkServer* server = s.server;
    zkSocket* socket = s.socket;
    s.socket = nullptr;
    s.server = nullptr;
    Release(slot);
    if (server) {
        // Its logged-in connections stay, plain sockets now; one that has not logged in was never
        // reported to the script, which could never free it, so it goes with the server.
        int unlogged[zkSocketSet::kCapacity];
        int unloggedCount = 0;
        for (int i = 0; i < kSocketSlots; ++i) {
            SocketSlot& c = g_SocketSlots[i];
            if (!c.inUse || !c.accepted || !c.socket || !server->RemoveClient(c.socket)) continue;
            c.accepted = 0;
            if (c.socket->m_state == 1 && unloggedCount < zkSocketSet::kCapacity) unlogged[unloggedCount++] = i;
        }
        delete server;
        for (int k = 0; k < unloggedCount; ++k) Network_Destroy(unlogged[k]);
    }
    if (socket) {
        for (int i = 0; i < g_HighWater; ++i) {
            if (g_SocketSlots[i].inUse && g_SocketSlots[i].server) g_SocketSlots[i].server->RemoveClient(socket);
        }
        Rely_ForgetSocket(slot);
        socket->Shutdown();
        socket->m_state = 3;
        delete socket;
    }
}

void Network_DestroyAll() {
    for (int i = 0; i < kSocketSlots; ++i) Network_Destroy(i);
    Network_ReleaseEventKeys();
}

void Network_Poll() {
    for (int i = 0; i < g_HighWater; ++i) {
        SocketSlot& s = g_SocketSlots[i];
        if (!s.inUse) continue;
        SlotDelivery delivery(i);
        if (s.socket && s.socket->PollConnect()) continue;
        if (s.server) {
            s.server->Poll();
            continue;
        }
        zkSocket* socket = s.socket;
        if (!socket || !socket->m_receive || s.accepted || socket->m_connecting || socket->m_handshaking) continue;
        switch (socket->m_kind) {
            case 0:
            case 3: socket->ReadStream(nullptr); break;
            case 1:
            case 4: socket->ReadDatagrams(); break;
            default: break;
        }
    }
    Rely_Update();
}

// --- events -------------------------------------------------------------------------------------------

void Network_ForgetEventMap() {
    g_NetworkEventMap = -1;
    g_AsyncLoad = -1;
}

void Network_PrepareEventMap() {
    DsMutexGuard lock;
    // A map the script destroyed (or one of another owner reusing the id) is not ours: make a new one.
    if (g_NetworkEventMap >= 0 && DS_FindMap(g_NetworkEventMap) != nullptr) {
        DS_FindMap(g_NetworkEventMap)->Clear();
        return;
    }
    g_NetworkEventMap = DS_CreateMap(8);
}

namespace {

// The event map's keys, made once with their hashes and added by reference: an event allocates no
// key text (the map takes a reference to each and drops it at the next clear).
enum EventKey { kType, kId, kSocket, kPort, kOtherPort, kIp, kBuffer, kSize, kSucceeded, kEventKeys };
constexpr const char* kEventKeyNames[kEventKeys] = {"type", "id",     "socket", "port",     "other_port",
                                                     "ip",   "buffer", "size",   "succeeded"};
struct EventKeyValue {
    RValue key;
    uint32_t hash;
};
EventKeyValue g_eventKeys[kEventKeys];
bool g_eventKeysMade = false;

// Fills the event map (emptied, or made anew) under one hold of the store lock.
class EventMap {
public:
    EventMap() {
        if (!g_eventKeysMade) {
            for (int i = 0; i < kEventKeys; ++i) {
                g_eventKeys[i].key = RValue_MakeUndefined();
                RValue_CreateString(&g_eventKeys[i].key, kEventKeyNames[i]);
                g_eventKeys[i].hash = DS_HashValue(&g_eventKeys[i].key);
            }
            g_eventKeysMade = true;
        }
        Network_PrepareEventMap();
        m_map = DS_FindMap(g_NetworkEventMap);
    }
    EventMap(const EventMap&) = delete;
    EventMap& operator=(const EventMap&) = delete;
    void Real(EventKey k, double number) {
        const RValue value = RValue_MakeReal(number);
        if (m_map) m_map->AddHashed(&g_eventKeys[k].key, g_eventKeys[k].hash, &value);
    }
    // A null text is an empty string rather than the number 0.
    void Text(EventKey k, const char* text) {
        RValue value = RValue_MakeUndefined();
        RValue_CreateString(&value, text ? text : "");
        if (m_map) m_map->AddHashed(&g_eventKeys[k].key, g_eventKeys[k].hash, &value);
        RValue_Free(&value);
    }

private:
    DsMutexGuard m_lock;
    CDS_Map* m_map = nullptr;
};

void Fire() {
    g_AsyncLoad = g_NetworkEventMap;
    Dispatch_NetworkEvent();
    g_AsyncLoad = -1;
}

// The socket whose address a data or connect-result event reports: the slot's, or its server's listener.
const zkSocket* Reporter(int id) {
    if (id < 0 || id >= kSocketSlots) return nullptr;
    const SocketSlot& s = g_SocketSlots[id];
    if (s.server) return s.server->m_listener;
    return s.socket;
}

}  // namespace

void Network_ReleaseEventKeys() {
    if (!g_eventKeysMade) return;
    for (EventKeyValue& k : g_eventKeys) RValue_Free(&k.key);
    g_eventKeysMade = false;
}

void Network_EventConnect(int server, int socket, int port, int otherPort, const char* ip, bool connected) {
    {
        EventMap map;
        map.Real(kType, connected ? 1 : 2);
        map.Real(kId, server);
        map.Real(kSocket, socket);
        map.Real(kPort, port);
        map.Real(kOtherPort, otherPort);
        map.Text(kIp, ip);
    }
    Fire();
}

void Network_EventConnectResult(int socket, bool succeeded) {
    const zkSocket* from = Reporter(socket);
    {
        EventMap map;
        map.Real(kType, 4);
        map.Real(kSocket, socket);
        map.Real(kId, socket);
        map.Real(kSucceeded, succeeded ? 1 : 0);
        map.Text(kIp, from ? from->m_ip : "");
        map.Real(kPort, from ? from->m_port : 0);
    }
    Fire();
}

void Network_EventData(int socket, int buffer, int size) {
    const zkSocket* from = Reporter(socket);
    {
        EventMap map;
        map.Real(kType, 3);
        map.Real(kId, socket);
        map.Real(kBuffer, buffer);
        map.Real(kSize, size);
        map.Text(kIp, from ? from->m_ip : "");
        map.Real(kPort, from ? from->m_port : 0);
    }
    Fire();
}
