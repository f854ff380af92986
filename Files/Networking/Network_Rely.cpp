/*
 * Sends and receives reliable datagrams. Rely_Send frames a payload as type 1, sends it through
 * the slot's socket and keeps a copy in the pending list. Rely_Receive checks the CRC and records
 * each sequence in a per-sender ring; type 2 datagrams carry acknowledged sequences that remove
 * pending copies. Rely_Update sends each sender's collected sequences back as one acknowledgement
 * datagram once a second and resends overdue copies. The counter, pending list and peer list are
 * shared by all sockets, so Rely_ForgetSocket must run before a slot id is reused.
 */
#include "Networking/Network_Rely.h"

#include <algorithm>
#include <cstring>
#include <list>

#include "Networking/Network_Main.h"
#include "Networking/zkServer.h"
#include "Networking/zkSocket.h"
#include "Services/Console.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Timer.h"

namespace {

// Seconds a peer's received sequences may wait before Rely_Update flushes them as an
// acknowledgement.
constexpr double kAckInterval = 1.0;
// Seconds a pending datagram waits unacknowledged before Rely_Update sends it again.
constexpr double kResendTime = 3.0;

// One counter for data and acknowledgement datagrams alike, starting at 1.
uint32_t g_Sequence = 1;
std::list<RelyPending> g_Pending;
std::list<RelyPeer> g_Peers;

// Timer readings are microseconds; a `then` later than `now` counts as 0, so nothing is judged
// overdue.
double SecondsSince(uint64_t then, uint64_t now) { return now >= then ? double(now - then) / 1e6 : 0.0; }

// Bytes 5 to 7 stay zero, and the CRC is written last so it covers type, sequence and payload: a
// 3-byte payload gives 15 bytes with the CRC over the last 11.
std::vector<uint8_t> Build(uint8_t type, uint32_t sequence, const uint8_t* payload, size_t size) {
    std::vector<uint8_t> d(12 + size, 0);
    d[4] = type;
    Net_WriteU32(d.data() + 8, sequence);
    if (size > 0) std::memcpy(d.data() + 12, payload, size);
    Net_WriteU32(d.data(), CRC32_HashData(d.data() + 4, d.size() - 4));
    return d;
}

// A server slot sends through its listener; a free or out-of-range id gives null, so Rely_SendRaw
// returns -1.
zkSocket* SocketOf(int id) {
    if (id < 0 || id >= kSocketSlots || !g_SocketSlots[id].inUse) return nullptr;
    const SocketSlot& s = g_SocketSlots[id];
    return s.server ? s.server->m_listener : s.socket;
}

}  // namespace

uint32_t Rely_NextSequence() { return g_Sequence; }
int Rely_PendingCount() { return static_cast<int>(g_Pending.size()); }
int Rely_PeerCount(int socket) {
    return static_cast<int>(std::count_if(g_Peers.begin(), g_Peers.end(), [socket](const RelyPeer& p) { return p.socket == socket; }));
}

void Rely_Reset() {
    g_Sequence = 1;
    g_Pending.clear();
    g_Peers.clear();
}

int Rely_SendRaw(int socket, const char* host, int port, const uint8_t* data, int length) {
    zkSocket* s = SocketOf(socket);
    if (!s || length < 0) return -1;
    return static_cast<int>(s->SendDatagram(host, port, data, length, false));
}

// At the cap the list's front goes first: entries are appended and resent ones move to the back,
// so the front has waited longest.
void Rely_AddPending(int socket, const char* host, int port, std::vector<uint8_t> datagram, uint32_t sequence) {
    if (static_cast<int>(g_Pending.size()) >= kRelyMaxPending) {
        const RelyPending& oldest = g_Pending.front();
        Network_Console()->Output("RELY: too many unacknowledged packets, dropping packet %u to %s:%d\n",
                                  oldest.sequence, oldest.host.c_str(), oldest.port);
        g_Pending.pop_front();
    }
    RelyPending p;
    p.sequence = sequence;
    p.datagram = std::move(datagram);
    p.host = host ? host : "";
    p.port = port;
    p.socket = socket;
    p.sent = Timer_GetMicros();
    g_Pending.push_back(std::move(p));
}

// The sequence is used and the copy is queued even when the send fails. A 100-byte payload sends
// 112 bytes and returns 100.
int Rely_Send(int socket, const char* host, int port, const uint8_t* payload, int size) {
    if (size < 0) return -1;
    const uint32_t sequence = g_Sequence++;
    std::vector<uint8_t> d = Build(1, sequence, payload, static_cast<size_t>(size));
    const int r = Rely_SendRaw(socket, host, port, d.data(), static_cast<int>(d.size()));
    Rely_AddPending(socket, host, port, std::move(d), sequence);
    if (r < 0) return r;
    if (r <= 12) return -4;
    return r - 12;
}

// Acknowledgements carry their own sequence and are queued for resend too, so the receiver records
// and acknowledges them like data.
int Rely_SendAcks(int socket, const char* host, int port, const std::vector<uint32_t>& sequences) {
    const uint32_t sequence = g_Sequence++;
    std::vector<uint8_t> list(sequences.size() * 4);
    for (size_t i = 0; i < sequences.size(); ++i) Net_WriteU32(list.data() + i * 4, sequences[i]);
    std::vector<uint8_t> d = Build(2, sequence, list.data(), list.size());
    const int r = Rely_SendRaw(socket, host, port, d.data(), static_cast<int>(d.size()));
    Rely_AddPending(socket, host, port, std::move(d), sequence);
    return r;
}

RelyPeer* Rely_FindPeer(const char* host, int port, int socket) {
    for (RelyPeer& p : g_Peers) {
        if (p.port == port && p.socket == socket && p.host == host) return &p;
    }
    return nullptr;
}

std::vector<uint32_t> Rely_BuildAckList(const RelyPeer& peer) {
    std::vector<uint32_t> list;
    // Walks from readCursor to writeCursor, wrapping at kRelyRing; equal cursors give an empty
    // list.
    for (int i = peer.readCursor; i != peer.writeCursor; i = (i + 1) % kRelyRing) list.push_back(peer.received[i]);
    return list;
}

void Rely_FlushPeer(RelyPeer& peer) {
    // With nothing new, no datagram is sent and lastFlush is left as it was.
    if (peer.readCursor == peer.writeCursor) return;
    Rely_SendAcks(peer.socket, peer.host.c_str(), peer.port, Rely_BuildAckList(peer));
    peer.readCursor = peer.writeCursor;
    peer.lastFlush = Timer_GetMicros();
}

bool Rely_RecordReceived(int socket, const char* host, int port, uint32_t sequence) {
    const uint64_t now = Timer_GetMicros();
    RelyPeer* peer = Rely_FindPeer(host, port, socket);
    if (peer) {
        // Every one of the ring's entries is compared, so a sequence still held from this sender
        // is refused as a repeat.
        for (uint32_t seen : peer->received) {
            if (seen == sequence) {
                Network_Console()->Output("Already received packet %d from %s:%d\n", static_cast<int>(sequence), host, port);
                return false;
            }
        }
    } else {
        // A new sender past the socket's cap replaces the one with the oldest lastHeard.
        if (Rely_PeerCount(socket) >= kRelyMaxPeersPerSocket) {
            // The least recently heard sender of this socket makes room.
            auto victim = g_Peers.end();
            for (auto it = g_Peers.begin(); it != g_Peers.end(); ++it) {
                if (it->socket == socket && (victim == g_Peers.end() || it->lastHeard < victim->lastHeard)) victim = it;
            }
            if (victim != g_Peers.end()) g_Peers.erase(victim);
        }
        RelyPeer fresh;
        fresh.host = host;
        fresh.port = port;
        fresh.socket = socket;
        fresh.lastFlush = now;
        g_Peers.push_back(fresh);
        // A std::list element keeps its address when other elements are added or erased, so this
        // pointer stays valid.
        peer = &g_Peers.back();
    }
    peer->lastHeard = now;
    peer->received[peer->writeCursor] = sequence;
    peer->writeCursor = static_cast<uint8_t>((peer->writeCursor + 1) % kRelyRing);
    // One ring place stays empty so the cursors never meet when full: with readCursor 0 and
    // writeCursor 254, pending is 254 and the peer is flushed.
    const int pending = (peer->writeCursor - peer->readCursor + kRelyRing) % kRelyRing;
    if (pending >= kRelyRing - 1) Rely_FlushPeer(*peer);
    return true;
}

bool Rely_Acknowledge(uint32_t sequence) {
    for (auto it = g_Pending.begin(); it != g_Pending.end(); ++it) {
        if (it->sequence != sequence) continue;
        g_Pending.erase(it);
        return true;
    }
    return false;
}

bool Rely_Receive(int socket, const uint8_t* data, int size, const char* host, int port, int* payloadOffset) {
    tagIConsole* out = Network_Console();
    // Too short for even the plain header: nothing of it is read.
    if (!data || size < 8) {
        out->Output("RELY: short packet from %s:%d, discarding!\n", host, port);
        return false;
    }
    if (CRC32_HashData(data + 4, static_cast<size_t>(size - 4)) != Net_ReadU32(data)) {
        out->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host, port);
        return false;
    }
    const uint8_t type = data[4];
    // Plain datagrams have no sequence and are neither recorded nor acknowledged.
    if (type == 0) {
        *payloadOffset = 8;
        return true;
    }
    if (type != 1 && type != 2) {
        out->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", host, port);
        return false;
    }
    if (size < 12) {
        out->Output("RELY: short packet from %s:%d, discarding!\n", host, port);
        return false;
    }
    const uint32_t sequence = Net_ReadU32(data + 8);
    if (type == 1) {
        if (!Rely_RecordReceived(socket, host, port, sequence)) return false;
        *payloadOffset = 12;
        return true;
    }
    // The acknowledgement datagram is recorded so it is acknowledged in turn; a repeated one
    // applies nothing, and none is delivered to the caller.
    if (Rely_RecordReceived(socket, host, port, sequence)) {
        // Only whole 4-byte words after the header are read; trailing bytes are ignored.
        for (int at = 12; at + 4 <= size; at += 4) Rely_Acknowledge(Net_ReadU32(data + at));
    }
    return false;
}

void Rely_Update() {
    if (g_Peers.empty() && g_Pending.empty()) return;
    const uint64_t now = Timer_GetMicros();
    for (RelyPeer& peer : g_Peers) {
        if (SecondsSince(peer.lastFlush, now) > kAckInterval) Rely_FlushPeer(peer);
    }
    // One overdue datagram is resent per call; one whose send fails is dropped, and the next is
    // checked.
    while (!g_Pending.empty()) {
        RelyPending& head = g_Pending.front();
        if (!(SecondsSince(head.sent, now) > kResendTime)) break;
        const int r = Rely_SendRaw(head.socket, head.host.c_str(), head.port, head.datagram.data(),
                                   static_cast<int>(head.datagram.size()));
        if (r >= 0) {
            head.sent = Timer_GetMicros();
            // Moves the resent node to the back without copying, keeping the list ordered by send
            // time.
            g_Pending.splice(g_Pending.end(), g_Pending, g_Pending.begin());
            break;
        }
        g_Pending.pop_front();
    }
}

// Peers and pending copies both hold the socket id, so both lists are cleared of it.
void Rely_ForgetSocket(int socket) {
    g_Peers.remove_if([socket](const RelyPeer& p) { return p.socket == socket; });
    g_Pending.remove_if([socket](const RelyPending& p) { return p.socket == socket; });
}
