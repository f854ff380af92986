#pragma once
// A server: a stream listener that accepts, greets and reads its connections, or a datagram
// listener; every connection has its own slot of the socket table.
#include <poll.h>

#include <cstdint>
#include <vector>

class zkSocket;

// The listener and the connections of a server, with the poll entry of each beside it (a handle of
// -1 is ignored by poll).
struct zkSocketSet {
    static constexpr int kCapacity = 1024;
    zkSocket* clients[kCapacity];
    pollfd fds[kCapacity];
    // One past the last slot in use: polls and copies stop there.
    int used = 0;

    zkSocketSet();
    void Add(zkSocket* socket);
    // Empties the socket's slot: its index, or -1 when it is not in the set.
    int Remove(zkSocket* socket);
    // Copies the slots in use (and the count) from the other set.
    void CopyFrom(const zkSocketSet& other);
};

// What the remote debugger hooks into; empty until it installs them.
struct zkServerHooks {
    void (*connected)(zkSocket* connection) = nullptr;
    void (*disconnected)(zkSocket* connection) = nullptr;
    void (*packet)(zkSocket* connection, const uint8_t* data, int size) = nullptr;
};
extern zkServerHooks g_ServerHooks;

class zkServer {
public:
    explicit zkServer(bool raw);
    ~zkServer();
    zkServer(const zkServer&) = delete;
    zkServer& operator=(const zkServer&) = delete;

    int Start(uint32_t kind, int port, int maxClients, bool debugger);
    void SetId(int id);
    void Poll();
    void PollTCP();
    void PollUDP();
    void HandlePacket(zkSocket* connection, const uint8_t* data, int size);
    bool RemoveClient(zkSocket* connection);
    // Reading stops: a script destroyed the server during one of its deliveries.
    void Stop() { m_stopped = true; }
    // Stops, and closes at once what its destroy will: the listener, so a connect is refused, and the
    // connections waiting for their login, so a client of this runner waiting for it fails now.
    void Close();
    // Places of their own for the connections of a handshake server that wait for their login: the
    // client maximum counts logged-in clients only, so these never keep a client out. With every
    // place taken the connection that has waited longest gives way to a newcomer; as a poll accepts
    // one connection at most, a client keeps its place for at least this many polls after its
    // greeting however fast others connect.
    static constexpr int kLoginPlaces = 64;

    zkSocket* m_listener = nullptr;
    zkSocketSet* m_clients = nullptr;
    zkSocketSet* m_working = nullptr;
    uint8_t* m_receive = nullptr;
    int m_receiveCapacity = 0;
    uint32_t m_debuggerBufferSize = 131072;
    uint32_t m_id = 0;
    bool m_raw = false;
    uint32_t m_kind = 0;
    int32_t m_maxClients = 1014;
    int32_t m_clientCount = 0;
    // What the last poll took from all the connections together (bytes, packets and unframed
    // deliveries), within one shared budget.
    int64_t m_polledBytes = 0;
    int32_t m_polledPackets = 0;

private:
    // "Client Refused" and the refusal.
    void SendRefusal(zkSocket* connection);
    void Refuse(zkSocket* connection);
    void Accept();
    void Disconnect(zkSocket* connection);
    void CloseSilentLogins();
    // The connections waiting for their login, and in *oldest the one accepted first (null if none).
    int AwaitingLogin(zkSocket** oldest = nullptr) const;
    // The client maximum, judged on the logged-in clients alone.
    bool Full() const;
    // The connection that has waited longest for its login gives way; false when none waits.
    bool GiveWay();
    void DropUnlogged(zkSocket* connection, const char* why);
    // Accepts and reads what the readiness call marks, within the poll's budget.
    void ServeReady();
    void Serve(zkSocketSet& set, int depth);
    // The copy of the set that the serve at this depth works on: m_working for the outermost. A serve
    // runs within another when an event of the outer one waits on a blocking connect, which polls every
    // server.
    zkSocketSet* WorkingSet(int depth);
    bool m_stopped = false;
    // Serves (or datagram polls) under way, one within the other; their working sets lose a connection
    // the moment it leaves the server, so none of them reads it after an event removed it.
    int m_serving = 0;
    // Serves begun so far: an outer serve learns whether one ran within it.
    uint32_t m_serveCount = 0;
    std::vector<zkSocketSet*> m_nestedSets;
    // Where the next poll begins serving, so that a poll whose budget ran out is followed by one
    // that serves the connections it could not reach first; otherwise the order turns by one.
    int m_nextServe = 0;
};
