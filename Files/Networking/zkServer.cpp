#include "Networking/zkServer.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "Networking/Network_Main.h"
#include "Networking/zkSocket.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Support/Support_Timer.h"

zkServerHooks g_ServerHooks;

zkSocketSet::zkSocketSet() {
    for (int i = 0; i < kCapacity; ++i) {
        clients[i] = nullptr;
        fds[i] = pollfd{-1, POLLIN, 0};
    }
}

void zkSocketSet::Add(zkSocket* socket) {
    for (int i = 0; i < kCapacity; ++i) {
        if (clients[i] != nullptr) continue;
        clients[i] = socket;
        fds[i] = pollfd{socket->m_handle, POLLIN, 0};
        if (i + 1 > used) used = i + 1;
        return;
    }
}

int zkSocketSet::Remove(zkSocket* socket) {
    for (int i = 0; i < kCapacity; ++i) {
        if (clients[i] != socket) continue;
        clients[i] = nullptr;
        fds[i] = pollfd{-1, POLLIN, 0};
        while (used > 0 && clients[used - 1] == nullptr) --used;
        return i;
    }
    return -1;
}

void zkSocketSet::CopyFrom(const zkSocketSet& other) {
    used = other.used;
    std::memcpy(clients, other.clients, sizeof clients[0] * static_cast<size_t>(used));
    std::memcpy(fds, other.fds, sizeof fds[0] * static_cast<size_t>(used));
}

zkServer::zkServer(bool raw) : m_raw(raw) {
    m_receive = static_cast<uint8_t*>(MemoryManager::Alloc(65536, __FILE__, __LINE__, true));
    m_receiveCapacity = 65536;
    if (!g_NetworkStarted) Network_InitWinsock();
}

zkServer::~zkServer() {
    // A debugger connection has no slot to own it: the ones still in the set (one that has not logged
    // in, say) go with the server. A game connection's slot owns it.
    if (m_clients) {
        for (int i = 0; i < m_clients->used; ++i) {
            zkSocket* connection = m_clients->clients[i];
            if (connection != nullptr && connection != m_listener && connection->m_debugger) delete connection;
        }
    }
    delete m_listener;
    delete m_clients;
    delete m_working;
    for (zkSocketSet* set : m_nestedSets) delete set;
    MemoryManager::Free(m_receive);
}

int zkServer::Start(uint32_t kind, int port, int maxClients, bool debugger) {
    tagIConsole* out = Network_Console();
    m_maxClients = maxClients;
    m_kind = kind;
    if (kind != 0 && kind != 1 && kind != 3 && kind != 4) return -1;
    auto* listener = new zkSocket(kind);
    listener->m_debugger = debugger;
    listener->Open();
    if (listener->m_handle < 0) {
        out->Output("Error: Can't open main server socket\n");
        delete listener;
        return -1;
    }
    // The debugger's server listens on this machine only, whatever the loopback mode.
    const HostNetAddress at{debugger ? htonl(INADDR_LOOPBACK) : HostNet_BindAddress(), static_cast<uint16_t>(port)};
    int r = listener->Bind(at);
    if (r != 0) {
        out->Output("cannot bind port ");
        delete listener;
        return r;
    }
    if (kind == 0 || kind == 3) {
        r = listener->Listen(5);
        if (r != 0) {
            out->Output("cannot listen on selected port");
            delete listener;
            return r;
        }
    } else {
        listener->m_debuggerBuffer =
            static_cast<uint8_t*>(MemoryManager::Alloc(m_debuggerBufferSize, __FILE__, __LINE__, true));
        listener->m_debuggerCapacity = static_cast<int>(m_debuggerBufferSize);
    }
    m_listener = listener;
    // Port 0 asks the system for one: the port scripts see is the one bound.
    HostNetAddress bound;
    m_listener->m_port = port == 0 && HostNet_LocalName(listener->m_handle, &bound) == 0 ? bound.port : port;
    m_clients = new zkSocketSet();
    m_clients->Add(m_listener);
    m_working = new zkSocketSet();
    return 0;
}

void zkServer::SetId(int id) {
    m_id = static_cast<uint32_t>(id);
    if (m_listener) m_listener->m_id = id;
}

void zkServer::Poll() {
    if (!m_listener) return;
    if (m_kind == 0 || m_kind == 3) PollTCP();
    else PollUDP();
}

void zkServer::Close() {
    m_stopped = true;
    if (m_listener) m_listener->Shutdown();
    if (!m_clients) return;
    for (int i = 0; i < m_clients->used; ++i) {
        zkSocket* connection = m_clients->clients[i];
        if (connection != nullptr && connection != m_listener && connection->m_state == 1) connection->Shutdown();
    }
}

bool zkServer::RemoveClient(zkSocket* connection) {
    if (!m_clients) return false;
    const int at = m_clients->Remove(connection);
    if (at < 0) return false;
    // The serves under way (an event of theirs removed it) read it no more.
    for (int depth = 0; depth < m_serving; ++depth) {
        zkSocketSet* set = WorkingSet(depth);
        if (at < set->used && set->clients[at] == connection) {
            set->clients[at] = nullptr;
            set->fds[at].fd = -1;
        }
    }
    --m_clientCount;
    return true;
}

void zkServer::SendRefusal(zkSocket* connection) {
    Network_Console()->Output("Client Refused: %s\n", connection->m_ip);
    if (connection->Send(kRefusal, kRefusalSize) != kRefusalSize) Network_Console()->Output("send error\n");
}

zkSocketSet* zkServer::WorkingSet(int depth) {
    if (depth == 0) return m_working;
    while (static_cast<int>(m_nestedSets.size()) < depth) m_nestedSets.push_back(new zkSocketSet());
    return m_nestedSets[static_cast<size_t>(depth - 1)];
}

void zkServer::Refuse(zkSocket* connection) {
    connection->ReadPeerName();
    SendRefusal(connection);
    connection->Shutdown();
    delete connection;
}

void zkServer::Accept() {
    HostNetAddress peer;
    const int handle = m_listener->Accept(&peer);
    // A connection that went away between readiness and accept is not counted.
    if (handle < 0) return;
    HostNet_SetNonBlocking(handle, true);
    auto* connection = new zkSocket(handle, m_kind, true);
    connection->m_peer = peer;
    connection->m_raw = m_raw;
    connection->m_acceptedAt = Timer_GetMicros();
    if (Full()) return Refuse(connection);
    // Its own places taken (or the set's): the one that has waited longest for its login gives way.
    if (AwaitingLogin() >= kLoginPlaces || m_clientCount >= zkSocketSet::kCapacity - 1) GiveWay();
    int slot = -1;
    if (m_listener->m_debugger) {
        connection->m_debugger = true;
    } else {
        slot = Network_AllocSlot();
        // No slot free in the table: one held by a connection waiting for its login is let go.
        if (slot < 0 && GiveWay()) slot = Network_AllocSlot();
        if (slot < 0) return Refuse(connection);
        g_SocketSlots[slot].accepted = 1;
        g_SocketSlots[slot].socket = connection;
    }
    ++m_clientCount;
    m_clients->Add(connection);
    connection->ReadPeerName();
    Network_Console()->Output("Client(%d) Connected: %s\n", slot, connection->m_ip);
    connection->m_port = m_listener->m_port;
    if (!m_raw) {
        connection->m_state = 1;
        if (connection->Send(kGreeting, kGreetingSize) != kGreetingSize) {
            // A peer gone before its greeting (a reset before the accept): nothing was reported to
            // the script, which could never name the connection, so its slot is freed at once.
            RemoveClient(connection);
            Network_Console()->Output("send error\n");
            if (connection->m_debugger) delete connection;
            else Network_FreeSocketSlot(connection);
            return;
        }
        if (connection->m_debugger) {
            connection->m_debuggerBuffer =
                static_cast<uint8_t*>(MemoryManager::Alloc(m_debuggerBufferSize, __FILE__, __LINE__, true));
            connection->m_debuggerCapacity = static_cast<int>(m_debuggerBufferSize);
        }
        if (slot >= 0) connection->m_id = slot;
    } else {
        connection->m_state = 2;
        if (slot >= 0) connection->m_id = slot;
        // Its event is a delivery of the connection: a destroy of it waits for the event to return, and
        // a serve within the event (a blocking connect's) leaves it alone.
        std::optional<SlotDelivery> delivery;
        if (slot >= 0) delivery.emplace(slot);
        Network_EventConnect(static_cast<int>(m_id), connection->m_id, connection->m_port,
                             static_cast<int>(connection->m_otherPort), connection->m_ip, true);
    }
}

void zkServer::Disconnect(zkSocket* connection) {
    Network_Console()->Output("Client(%d) Disconnected: %s\n", connection->m_id, connection->m_ip);
    const int port = connection->m_port, otherPort = static_cast<int>(connection->m_otherPort);
    char ip[64];
    std::memcpy(ip, connection->m_ip, sizeof ip);
    if (connection->m_debugger && g_ServerHooks.disconnected) g_ServerHooks.disconnected(connection);
    RemoveClient(connection);
    connection->Shutdown();
    const uint32_t state = connection->m_state;
    connection->m_state = 3;
    if (connection->m_debugger) {
        delete connection;
        return;
    }
    const int slot = Network_FreeSocketSlot(connection);
    if (state == 2) Network_EventConnect(static_cast<int>(m_id), slot, port, otherPort, ip, false);
}

void zkServer::CloseSilentLogins() {
    const uint64_t now = Timer_GetMicros();
    const uint64_t limit = static_cast<uint64_t>(std::max<int32_t>(g_NetworkLoginTimeout, 0)) * 1000;
    for (int i = 0; i < m_clients->used && !m_stopped; ++i) {
        zkSocket* connection = m_clients->clients[i];
        if (connection == nullptr || connection == m_listener || connection->m_state != 1 ||
            now - connection->m_acceptedAt <= limit)
            continue;
        // Bytes that came in time but have not been read yet (a long frame, a poll whose budget ran
        // out) may be the login: they are read by the next poll before the time-out is judged.
        if (connection->BytesAvailable() > 0) continue;
        DropUnlogged(connection, "did not log in");
    }
}

void zkServer::DropUnlogged(zkSocket* connection, const char* why) {
    Network_Console()->Output("Client(%d) %s: %s\n", connection->m_debugger ? -1 : connection->m_id, why,
                              connection->m_ip);
    RemoveClient(connection);
    connection->Shutdown();
    if (connection->m_debugger) delete connection;
    else Network_FreeSocketSlot(connection);
}

int zkServer::AwaitingLogin(zkSocket** oldest) const {
    int awaiting = 0;
    zkSocket* first = nullptr;
    for (int i = 0; i < m_clients->used; ++i) {
        zkSocket* connection = m_clients->clients[i];
        if (connection == nullptr || connection == m_listener || connection->m_state != 1) continue;
        ++awaiting;
        if (!first || connection->m_acceptedAt < first->m_acceptedAt) first = connection;
    }
    if (oldest) *oldest = first;
    return awaiting;
}

bool zkServer::Full() const { return m_clientCount - AwaitingLogin() >= m_maxClients; }

bool zkServer::GiveWay() {
    // Whatever it sent: only a whole login counts, and a peer that keeps its login back holds no place.
    zkSocket* oldest = nullptr;
    AwaitingLogin(&oldest);
    if (!oldest) return false;
    DropUnlogged(oldest, "gave way before logging in");
    return true;
}

void zkServer::PollTCP() {
    // A serve within a serve leaves the outer one's counts alone.
    if (m_serving == 0) {
        m_polledBytes = 0;
        m_polledPackets = 0;
    }
    ServeReady();
    // Judged after the reading, so a login that waits is read before its connection could be closed.
    if (!m_raw && !m_stopped) CloseSilentLogins();
}

void zkServer::ServeReady() {
    const int depth = m_serving;
    zkSocketSet* set = WorkingSet(depth);
    set->CopyFrom(*m_clients);
    for (int i = 0; i < set->used; ++i) {
        if (set->clients[i] != nullptr && set->clients[i] != m_listener && set->clients[i]->m_readHeld) {
            set->clients[i] = nullptr;
            set->fds[i].fd = -1;
        }
    }
    if (depth > 0) {
        // Within a serve of this server (an event of it waits on a blocking connect): the outer serve's
        // connections, and one whose delivery is under way, wait for it, so nothing is read twice or
        // out of order and the outer serve's readiness marks stay true. What has joined since (a client
        // of this runner connecting to it) is accepted, greeted and read. Every serve under way counts,
        // not only the one this runs within, whose set has left out the connections of those around it.
        for (int i = 0; i < set->used; ++i) {
            zkSocket* connection = set->clients[i];
            if (connection == nullptr || connection == m_listener) continue;
            const int slot = connection->m_id;
            bool waits = !connection->m_debugger && slot >= 0 && slot < kSocketSlots &&
                         g_SocketSlots[slot].socket == connection && g_SocketSlots[slot].busy > 0;
            for (int outer = 0; outer < depth && !waits; ++outer) {
                const zkSocketSet* under = WorkingSet(outer);
                waits = i < under->used && under->clients[i] == connection;
            }
            if (waits) {
                set->clients[i] = nullptr;
                set->fds[i].fd = -1;
            }
        }
    }
    ++m_serving;
    ++m_serveCount;
    Serve(*set, depth);
    --m_serving;
}

void zkServer::Serve(zkSocketSet& set, int depth) {
    const int ready = HostNet_PollMany(set.fds, static_cast<size_t>(set.used), 0);
    bool held = false;
    for (int i = 0; i < set.used && !held; ++i) held = set.clients[i] && set.clients[i]->HoldsHeader();
    if (ready == 0 && !held) return;
    if (ready < 0) {
        Network_ReportError();
        return;
    }
    // One budget for all the connections, and each ready connection gets its share of what is left
    // (at least a packet): many flooding peers cost a poll no more than one does, and one poll visits
    // every ready connection, so a quiet peer waits no longer for them. What a connection leaves of its
    // share goes to the ones after it; the order turns from poll to poll.
    zkPollBudget budget;
    const int count = set.used;
    const int start = depth == 0 && m_nextServe < count ? m_nextServe : 0;
    // A connection that has left the server (an event destroyed it) is gone from the set: nothing of
    // it is read.
    auto isReady = [&](int i) {
        zkSocket* connection = set.clients[i];
        return connection != nullptr && connection != m_listener &&
               ((set.fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 || connection->HoldsHeader());
    };
    int waiting = 0;
    for (int i = 0; i < count; ++i) waiting += isReady(i);
    int resume = -1;
    bool accept = false;
    const uint32_t servesBefore = m_serveCount;
    for (int k = 0; k < count && !m_stopped; ++k) {
        const int i = (start + k) % count;
        zkSocket* connection = set.clients[i];
        // Accepted once the others are served: a connection made now cannot take the place of
        // one this loop has still to visit.
        if (connection == m_listener) {
            accept = (set.fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            continue;
        }
        if (!isReady(i)) continue;
        const int others = --waiting;
        // The budget is spent: this one is served first next time, its bytes waiting meanwhile.
        if (budget.Spent()) {
            if (resume < 0) resume = i;
            continue;
        }
        const int slot = connection->m_debugger ? -1 : connection->m_id;
        if (slot < 0 && !connection->m_debugger) continue;
        if (slot >= 0 && (slot >= kSocketSlots || g_SocketSlots[slot].socket != connection)) continue;
        zkPollBudget share;
        share.packets = std::max(1, budget.packets / (others + 1));
        share.bytes = std::max<int64_t>(1, budget.bytes / (others + 1));
        const zkPollBudget given = share;
        bool read = false;
        bool destroyed = false;
        if (slot >= 0) {
            SlotDelivery delivery(slot);
            read = connection->ReadStream(this, &share);
            destroyed = delivery.Doomed();
        } else {
            read = connection->ReadStream(this, &share);
        }
        budget.packets -= given.packets - share.packets;
        budget.bytes -= given.bytes - share.bytes;
        // Destroyed by its own event: the destroy has run and nothing more is read from it.
        if (destroyed) continue;
        const bool stays = set.clients[i] == connection;
        // A debugger connection whose login failed has left the set; it has no slot to free it, so
        // it goes here, now that its reading has returned.
        if (connection->m_debugger && connection->Stopped() && !stays) {
            delete connection;
            continue;
        }
        if (!read && stays) Disconnect(connection);
    }
    // A serve within this one may have taken the waiting connection already.
    if (accept && !m_stopped &&
        (m_serveCount == servesBefore || HostNet_PollOne(m_listener->m_handle, POLLIN, 0) > 0))
        Accept();
    if (depth > 0) return;
    m_nextServe = resume >= 0 ? resume : (start + 1) % std::max(count, 1);
    const zkPollBudget whole;
    m_polledBytes = whole.bytes - budget.bytes;
    m_polledPackets = whole.packets - budget.packets;
}

void zkServer::PollUDP() {
    // A datagram of this server is being delivered (its event waits on a blocking connect): the
    // datagrams behind it wait for that delivery to end.
    if (m_serving > 0) return;
    m_working->CopyFrom(*m_clients);
    if (HostNet_PollMany(m_working->fds, static_cast<size_t>(m_working->used), 0) <= 0) return;
    ++m_serving;
    zkSocket* listener = m_listener;
    for (int i = 0; i < m_working->used && !m_stopped; ++i) {
        if (m_working->clients[i] != listener || (m_working->fds[i].revents & POLLIN) == 0) continue;
        int64_t taken = 0;
        for (int packets = 0; !m_stopped && packets < kPollPacketShare && taken < kPollByteShare; ++packets) {
            // As for a datagram socket: an empty datagram (a waiting count of 0) is taken and dropped.
            const int waiting = listener->BytesAvailable();
            if (waiting > m_receiveCapacity) {
                m_receive = static_cast<uint8_t*>(
                    MemoryManager::Realloc(m_receive, static_cast<size_t>(m_receiveCapacity) + 32768, __FILE__, __LINE__));
                m_receiveCapacity += 32768;
            }
            int port = 0;
            const long got = listener->RecvFrom(m_receive, m_receiveCapacity, listener->m_ip, sizeof listener->m_ip, &port);
            if (got < 0) break;
            if (got == 0) continue;
            taken += got;
            listener->m_port = port;
            listener->m_otherPort = static_cast<uint32_t>(port);
            HandlePacket(listener, m_receive, static_cast<int>(got));
        }
    }
    --m_serving;
}

void zkServer::HandlePacket(zkSocket* connection, const uint8_t* data, int size) {
    const bool datagram = m_kind == 1 || m_kind == 4;
    if (!datagram && connection->m_state == 1) {
        // Its reading stops here and it goes once the read returns (its slot is busy meanwhile).
        auto letGo = [&] {
            RemoveClient(connection);
            connection->Stop();
            if (connection->m_debugger) connection->Shutdown();
            else Network_Destroy(connection->m_id);
        };
        if (size >= 12 && Net_ReadU32(data) == kLoginWord1 && Net_ReadU32(data + 4) == kLoginWord2 &&
            Net_ReadU32(data + 8) == 16) {
            // The maximum is judged as the login completes: the places may have been taken by other
            // logins since this connection was greeted.
            if (Full()) {
                SendRefusal(connection);
                return letGo();
            }
            uint8_t accept[12];
            Net_WriteU32(accept, kAcceptWord1);
            Net_WriteU32(accept + 4, kAcceptWord2);
            Net_WriteU32(accept + 8, 12);
            connection->Send(accept, 12);
            connection->m_state = 2;
            if (connection->m_debugger) {
                if (g_ServerHooks.connected) g_ServerHooks.connected(connection);
            } else {
                Network_EventConnect(static_cast<int>(m_id), connection->m_id, connection->m_port,
                                     static_cast<int>(connection->m_otherPort), connection->m_ip, true);
            }
            return;
        }
        Network_Console()->Output("ERROR: login failed\n");
        return letGo();
    }
    if (datagram || connection->m_state == 2) {
        if (connection->m_debugger) {
            // Only debugger packets: anything else the debugger's peer sends never reaches the game.
            if (size >= 8 && Net_ReadU32(data) == kDebugPacketMagic && Net_ReadU32(data + 4) == 44 &&
                g_ServerHooks.packet)
                g_ServerHooks.packet(connection, data, size);
            return;
        }
        connection->DeliverData(size, data);
    }
}
