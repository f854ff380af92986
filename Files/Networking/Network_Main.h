#pragma once
// The socket table that scripts address by id, the network settings, the per-frame poll and the
// network events (other event 68 with async_load describing what happened).
#include <cstdint>

#include "Host/Net/HostNet.h"

class tagIConsole;
class zkSocket;
class zkServer;

constexpr int kSocketSlots = 1024;
// The handshake's fixed words.
constexpr uint32_t kLoginWord1 = 0x5A4B4C31u;
constexpr uint32_t kLoginWord2 = 0x00000001u;
constexpr uint32_t kAcceptWord1 = 0x5A4B4C31u;
constexpr uint32_t kAcceptWord2 = 0x00000002u;
constexpr char kGreeting[] = "QV:Studio-Connect";  // sent with its terminating zero: 18 bytes
constexpr int kGreetingSize = 18;
constexpr char kRefusal[] = "QV:BYE";  // sent without its zero: 6 bytes
constexpr int kRefusalSize = 6;
// The most clients a server may be asked for.
constexpr int kMaxServerClients = 1014;

struct SocketSlot {
    uint8_t inUse;
    uint8_t accepted;
    zkSocket* socket;
    zkServer* server;
    // A delivery of this slot is under way; a destroy asked meanwhile waits for it to return.
    int busy;
    bool doomed;
};
extern SocketSlot g_SocketSlots[kSocketSlots];

// Settings of network_set_config.
extern int32_t g_NetworkConnectTimeout;  // milliseconds
// How long a server's connection may wait before it logs in (milliseconds); then it is closed, so a
// silent client cannot hold a place that a real one needs.
extern int32_t g_NetworkLoginTimeout;
extern bool g_NetworkNonBlocking;
extern bool g_NetworkStarted;
// The event map's id (-1 until the first event).
extern int g_NetworkEventMap;

int Network_InitWinsock();
void Network_ClearTable();
int Network_AllocSlot();
int Network_FreeSocketSlot(zkSocket* socket);
void Network_PollServers();
// The IPv4 address of the host text (port 0), or false with the failure kept as the last error.
bool Network_ResolveAddress(const char* host, HostNetAddress* out);
// The dotted text of the host's address into out; false when it does not resolve.
bool Network_ResolveToText(const char* host, char* out, int size);
void Network_ReportError();
void Network_HexDump(tagIConsole* console, const uint8_t* bytes, int length);
// The console that network messages go to.
tagIConsole* Network_Console();

void Network_Poll();
void Network_Destroy(int slot);
void Network_DestroyAll();
// Counts of slots in use (the poll stops after the last one).
int Network_SlotsInUse();

void Network_PrepareEventMap();
void Network_EventConnect(int server, int socket, int port, int otherPort, const char* ip, bool connected);
void Network_EventConnectResult(int socket, bool succeeded);
void Network_EventData(int socket, int buffer, int size);
// Frees the event map's key texts (made again by the next event); Network_DestroyAll calls it.
void Network_ReleaseEventKeys();
// Forgets the event map (all data structures were released).
void Network_ForgetEventMap();

// Marks a slot busy while its delivery runs; on the way out a destroy asked meanwhile is carried out.
// Done() tells whether the slot was destroyed.
class SlotDelivery {
public:
    explicit SlotDelivery(int slot);
    ~SlotDelivery();
    bool Doomed() const;
    SlotDelivery(const SlotDelivery&) = delete;
    SlotDelivery& operator=(const SlotDelivery&) = delete;

private:
    int m_slot;
};
