// Servers against Python clients on loopback: the handshake, refused logins and clients, the
// client maximum, datagram servers, and destroying a server or a connection inside an event.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <cstring>
#include <memory>

#include "Files/Networking/NetworkTestSupport.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Timer.h"

using namespace nettest;

namespace {

const std::string kGreetingHex = "51563a53747564696f2d436f6e6e65637400";
const std::string kByeHex = "51563a425945";

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

const std::string kLogin = FromHex(U32(kLoginWord1) + U32(kLoginWord2) + U32(16) + U32(0));
const std::string kAccept = FromHex(U32(kAcceptWord1) + U32(kAcceptWord2) + U32(12));

// A clock the test moves by hand, so waits of seconds cost no real time.
uint64_t g_fakeNow = 0;
uint64_t FakeNow() { return g_fakeNow; }
struct FakeClock {
    FakeClock() {
        g_fakeNow = Timer_GetMicros();
        Timer_SetClock(FakeNow);
    }
    ~FakeClock() { Timer_SetClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void Advance(int milliseconds) { g_fakeNow += static_cast<uint64_t>(milliseconds) * 1000; }
};

// A loopback client of the test's own: its connect is complete before the server accepts it, and
// it is read without waiting.
struct RawClient {
    explicit RawClient(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawClient() { close(fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    // Takes what has arrived; true once the server has closed the connection.
    bool Take() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) ended = true;
            return ended;
        }
    }
    // All of the bytes, waiting for room when the system's buffer is full; false if they could not go.
    bool Send(const std::string& bytes) {
        size_t sent = 0;
        for (int waits = 0; sent < bytes.size() && waits < 1000;) {
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 5);
            ++waits;
        }
        return sent == bytes.size();
    }
    int LocalPort() const {
        sockaddr_in at{};
        socklen_t length = sizeof at;
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
        return ntohs(at.sin_port);
    }
    bool Greeted() const { return got.compare(0, kGreetingSize, std::string(kGreeting, kGreetingSize)) == 0; }
    bool Accepted() const { return Greeted() && got.compare(kGreetingSize, 12, kAccept) == 0; }
    int fd = -1;
    bool ended = false;
    std::string got;
};

class ServerTest : public NetTest {
protected:
    // A server on an ephemeral loopback port; its id, and its port in *port.
    int Server(bool raw, int maxClients, int kind, int* port) {
        const int id = static_cast<int>(Call(raw ? "network_create_server_raw" : "network_create_server",
                                             {N(kind), N(0), N(maxClients)}));
        EXPECT_GE(id, 0);
        if (id < 0) return id;
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        getsockname(g_SocketSlots[id].server->m_listener->m_handle, reinterpret_cast<sockaddr*>(&sa), &len);
        *port = ntohs(sa.sin_port);
        return id;
    }
    // Connects the peer's next client and takes it through accept and the login.
    void Login(LoopbackPeer& peer, int index) {
        ASSERT_EQ(peer.Ask("connect"), std::to_string(index));
        Frames(3);
        ASSERT_EQ(peer.Ask("read " + std::to_string(index) + " 18 2000"), kGreetingHex);
        peer.Ask("login " + std::to_string(index));
        const size_t before = events.size();
        ASSERT_TRUE(Until([&] { return events.size() > before; }));
        ASSERT_EQ(peer.Ask("read " + std::to_string(index) + " 12 2000"),
                  U32(kAcceptWord1) + U32(kAcceptWord2) + U32(12));
    }

    void TearDown() override {
        StopServer();
        g_ServerHooks = zkServerHooks{};
        NetTest::TearDown();
    }
    // A server of either kind for the login tests, on an ephemeral loopback port (returned): a game
    // server made by the built-in and polled with the others, or the debugger's kind, polled on its
    // own, its logins counted by the hook.
    int StartServer(bool debugger, int maxClients) {
        StopServer();
        int port = 0;
        if (!debugger) {
            gameServer = Server(false, maxClients, 0, &port);
            return port;
        }
        debuggerLogins = 0;
        g_ServerHooks.connected = [](zkSocket*) { ++debuggerLogins; };
        debuggerServer = std::make_unique<zkServer>(false);
        EXPECT_EQ(debuggerServer->Start(0, 0, maxClients, true), 0);
        return debuggerServer->m_listener->m_port;
    }
    zkServer* Current() const { return debuggerServer ? debuggerServer.get() : g_SocketSlots[gameServer].server; }
    void PollServer() {
        if (debuggerServer) debuggerServer->Poll();
        else Frame();
    }
    int Logins() const { return debuggerServer ? debuggerLogins : Events("1"); }
    void StopServer() {
        debuggerServer.reset();
        if (gameServer >= 0) Call("network_destroy", {N(gameServer)});
        gameServer = -1;
    }

    std::unique_ptr<zkServer> debuggerServer;
    int gameServer = -1;
    static inline int debuggerLogins = 0;
};

TEST_F(ServerTest, AClientLogsInThenItsPacketsAndItsLeavingAreEvents) {
    int port = 0;
    const int server = Server(false, 3, 0, &port);
    LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
    Login(peer, 0);
    ASSERT_EQ(events.size(), 1u);
    const int connection = static_cast<int>(events[0].Num("socket"));
    EXPECT_EQ(events[0].Get("type"), "1");
    EXPECT_EQ(events[0].Num("id"), server);
    EXPECT_EQ(events[0].Num("port"), port);
    EXPECT_EQ(events[0].Get("ip"), "127.0.0.1");
    EXPECT_GT(events[0].Num("other_port"), 0);
    EXPECT_TRUE(g_SocketSlots[connection].accepted);

    peer.Ask("send 0 " + Framed("cafe"));
    ASSERT_TRUE(Until([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1].Get("type"), "3");
    EXPECT_EQ(events[1].Num("id"), connection);
    EXPECT_EQ(Hex(events[1].bytes), "cafe");
    EXPECT_EQ(events[1].Num("port"), port);
    // Two events of one run share the map id.
    EXPECT_EQ(events[0].map, events[1].map);

    peer.Ask("close 0");
    ASSERT_TRUE(Until([&] { return events.size() == 3; }));
    EXPECT_EQ(events[2].Get("type"), "2");
    EXPECT_EQ(events[2].Num("socket"), connection);
    EXPECT_FALSE(g_SocketSlots[connection].inUse);
    EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 0);
}

TEST_F(ServerTest, AWrongLoginOrALeaveBeforeLoginGivesNoEventAndTheFourthClientIsRefused) {
    int port = 0;
    const int server = Server(false, 3, 0, &port);
    LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
    // Client 0 sends something else first; client 1 leaves before its login.
    ASSERT_EQ(peer.Ask("connect"), "0");
    Frames(3);
    peer.Ask("send 0 " + Framed("00"));
    ASSERT_TRUE(Until([&] { return console.text.find("ERROR: login failed\n") != std::string::npos; }));
    EXPECT_EQ(peer.Ask("read 0 18 1000"), kGreetingHex);
    EXPECT_EQ(peer.Ask("closed 0 2000"), "closed");
    ASSERT_EQ(peer.Ask("connect"), "1");
    Frames(3);
    peer.Ask("close 1");
    Frames(10);
    EXPECT_EQ(events.size(), 0u);
    EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 0);

    // Three logged in, the fourth gets the refusal and the count stays.
    Login(peer, 2);
    Login(peer, 3);
    Login(peer, 4);
    ASSERT_EQ(peer.Ask("connect"), "5");
    Frames(5);
    EXPECT_EQ(peer.Ask("read 5 64 2000"), kByeHex);
    EXPECT_EQ(peer.Ask("closed 5 2000"), "closed");
    EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 3);
    EXPECT_EQ(Events("1"), 3);
}

TEST_F(ServerTest, WithEveryTableSlotTakenAClientIsRefusedAndNotCounted) {
    int port = 0;
    const int server = Server(true, 5, 0, &port);
    std::vector<int> fillers;
    for (int id; (id = Network_AllocSlot()) >= 0;) fillers.push_back(id);
    LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
    ASSERT_EQ(peer.Ask("connect"), "0");
    Frames(5);
    EXPECT_EQ(peer.Ask("read 0 64 2000"), kByeHex);
    EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 0);
    EXPECT_EQ(events.size(), 0u);
    for (int id : fillers) Network_Destroy(id);
}

// A peer that resets its connection before the accept leaves nothing the greeting can reach. Such
// connections were never reported to a script, so none may keep a slot of the shared table: after
// many of them the table is as before and a real client still logs in.
TEST_F(ServerTest, ConnectionsResetBeforeTheirGreetingGiveTheirSlotsBack) {
    int port = 0;
    const int server = Server(false, 60, 0, &port);
    const int slotsBefore = Network_SlotsInUse();
    LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
    // A few at a time, so the listen queue never drops a connect.
    for (int round = 0; round < 12; ++round) {
        ASSERT_EQ(peer.Ask("resets 4"), "4");
        Frames(10);
    }
    Frames(20);
    int slotsNow = 0;
    for (int i = 0; i < kSocketSlots; ++i) slotsNow += g_SocketSlots[i].inUse;
    EXPECT_EQ(slotsNow, slotsBefore);
    EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 0);
    EXPECT_EQ(events.size(), 0u);
    Login(peer, 0);
    EXPECT_EQ(Events("1"), 1);
    EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 1);
}

// Many peers flooding at once cost a poll no more than one does: one budget serves all the
// connections of a server, in turn, and what is left waits for the next frames. Nothing is lost or
// reordered and no connection waits for the others to run dry.
TEST_F(ServerTest, FloodingClientsShareOnePollBudgetAndEveryPacketArrivesInOrder) {
    constexpr int kClients = 20, kPackets = 2000;
    int port = 0;
    const int server = Server(false, kClients, 0, &port);
    LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
    for (int c = 0; c < kClients; ++c) ASSERT_NO_FATAL_FAILURE(Login(peer, c));
    std::map<int, int> next;  // connection id -> the number its next packet should carry
    for (const Event& e : events) next[static_cast<int>(e.Num("socket"))] = 0;
    ASSERT_EQ(next.size(), static_cast<size_t>(kClients));
    events.clear();
    ASSERT_EQ(peer.Ask("floodall " + std::to_string(kPackets), 20000), "ok");
    const zkServer* s = g_SocketSlots[server].server;
    int outOfOrder = 0, overBudget = 0, polls = 0;
    size_t servedAll = 0;  // the events delivered when every connection had had its first turn
    for (; polls < 2000 && events.size() < size_t{kClients} * kPackets; ++polls) {
        const size_t before = events.size();
        Frame();
        const int served = static_cast<int>(events.size() - before);
        overBudget += served > kPollPacketShare || s->m_polledPackets > kPollPacketShare ||
                      s->m_polledBytes > kPollByteShare;
        EXPECT_EQ(s->m_polledPackets, served) << "poll " << polls;
        for (size_t k = before; k < events.size(); ++k) {
            const Event& e = events[k];
            ASSERT_EQ(e.bytes.size(), 2u);
            int& want = next[static_cast<int>(e.Num("id"))];
            outOfOrder += (e.bytes[0] | e.bytes[1] << 8) != want;
            ++want;
        }
        if (servedAll == 0 && std::all_of(next.begin(), next.end(), [](const auto& p) { return p.second > 0; }))
            servedAll = events.size();
        if (served == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(overBudget, 0);
    EXPECT_EQ(outOfOrder, 0);
    ASSERT_EQ(events.size(), size_t{kClients} * kPackets);
    for (const auto& [id, count] : next) EXPECT_EQ(count, kPackets) << "connection " << id;
    // In turn: every connection was reached before three quarters of the flood had been served.
    EXPECT_GT(servedAll, 0u);
    EXPECT_LE(servedAll, size_t{kClients} * kPackets * 3 / 4);
}

// A quiet peer among flooding ones is not kept waiting a poll per flooder: each poll visits every
// ready connection with its share of the one budget, so its packet comes in the first polls, while the
// budget still holds and every flooder's packets arrive whole and in order.
TEST_F(ServerTest, AQuietPeerAmongFiftyFloodersIsServedWithinThreePolls) {
    constexpr int kFlooders = 50, kPackets = 400;
    const int port = StartServer(false, kFlooders + 1);
    const int server = gameServer;
    std::vector<std::unique_ptr<RawClient>> clients;   // the flooders, then the quiet one
    for (int c = 0; c <= kFlooders; ++c) {
        clients.push_back(std::make_unique<RawClient>(port));
        clients.back()->Send(kLogin);
        Frame();
    }
    ASSERT_TRUE(Until([&] { return Events("1") == kFlooders + 1; }));
    std::map<int, int> idOfPort;
    for (const Event& e : events) idOfPort[static_cast<int>(e.Num("other_port"))] = static_cast<int>(e.Num("socket"));
    std::map<int, int> next;  // flooder's connection id -> the number its next packet should carry
    for (int c = 0; c < kFlooders; ++c) next[idOfPort[clients[static_cast<size_t>(c)]->LocalPort()]] = 0;
    const int quiet = idOfPort[clients.back()->LocalPort()];
    ASSERT_EQ(next.size(), size_t{kFlooders});
    events.clear();
    std::string flood;   // packets whose 2-byte payload is their number
    for (int n = 0; n < kPackets; ++n) flood += FromHex(Framed(U32(static_cast<uint32_t>(n)).substr(0, 4)));
    for (int c = 0; c < kFlooders; ++c) ASSERT_TRUE(clients[static_cast<size_t>(c)]->Send(flood));
    ASSERT_TRUE(clients.back()->Send(FromHex(Framed("beef"))));
    const zkServer* s = g_SocketSlots[server].server;
    int outOfOrder = 0, overBudget = 0, quietAt = 0;
    const size_t all = size_t{kFlooders} * kPackets + 1;
    for (int polls = 1; polls <= 2000 && events.size() < all; ++polls) {
        const size_t before = events.size();
        Frame();
        const int served = static_cast<int>(events.size() - before);
        overBudget += served > kPollPacketShare || s->m_polledPackets > kPollPacketShare ||
                      s->m_polledBytes > kPollByteShare;
        for (size_t k = before; k < events.size(); ++k) {
            const Event& e = events[k];
            const int id = static_cast<int>(e.Num("id"));
            if (id == quiet) {
                EXPECT_EQ(Hex(e.bytes), "beef");
                quietAt = polls;
                continue;
            }
            ASSERT_EQ(e.bytes.size(), 2u);
            int& want = next[id];
            outOfOrder += (e.bytes[0] | e.bytes[1] << 8) != want;
            ++want;
        }
        if (served == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(quietAt, 1);
    EXPECT_LE(quietAt, 3);
    EXPECT_EQ(overBudget, 0);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(events.size(), all);
    for (const auto& [id, count] : next) EXPECT_EQ(count, kPackets) << "connection " << id;
}

// The login time-out is judged on what the client did, not on how long the runner's frame took: a
// login that came in time but waits unread behind a long frame is read first and accepted, while a
// client that sent nothing is still closed.
TEST_F(ServerTest, ALoginWaitingBehindALongFrameIsReadBeforeTheTimeOutIsJudged) {
    const int32_t saved = g_NetworkLoginTimeout;
    g_NetworkLoginTimeout = 200;
    int port = 0;
    const int server = Server(false, 3, 0, &port);
    LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
    ASSERT_EQ(peer.Ask("connect"), "0");
    ASSERT_EQ(peer.Ask("connect"), "1");
    ASSERT_TRUE(Until([&] { return g_SocketSlots[server].server->m_clientCount == 2; }));
    ASSERT_EQ(peer.Ask("read 0 18 2000"), kGreetingHex);
    ASSERT_EQ(peer.Ask("login 0"), "ok");   // client 1 stays silent
    // A frame far longer than the time-out, with the login waiting through it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Frame();
    ASSERT_EQ(Events("1"), 1);
    EXPECT_EQ(console.text.find("Client(" + events[0].Get("socket") + ") did not log in"), std::string::npos);
    EXPECT_EQ(peer.Ask("read 0 12 2000"), U32(kAcceptWord1) + U32(kAcceptWord2) + U32(12));
    EXPECT_EQ(peer.Ask("closed 1 2000"), "closed");
    EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 1);
    EXPECT_NE(console.text.find("did not log in"), std::string::npos);
    g_NetworkLoginTimeout = saved;
}

// A login is one 16-byte packet however the client's writes cut it: written word by word, with the
// first byte of a framed packet in the last write, it gives one connect event and then that packet
// as one data event; no word of the login reaches the game as data.
TEST_F(ServerTest, ALoginWrittenWordByWordIsOnePacketAndNoneOfItIsData) {
    int port = 0;
    Server(false, 3, 0, &port);
    LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
    ASSERT_EQ(peer.Ask("connect"), "0");
    Frames(3);
    ASSERT_EQ(peer.Ask("read 0 18 2000"), kGreetingHex);
    const std::string packet = Framed("0102030405060708");
    const std::vector<std::string> writes = {U32(kLoginWord1), U32(kLoginWord2), U32(16), U32(0) + packet.substr(0, 2),
                                             packet.substr(2, 10), packet.substr(12)};
    for (const std::string& w : writes) {
        ASSERT_EQ(peer.Ask("send 0 " + w), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Frames(2);
    }
    ASSERT_TRUE(Until([&] { return Events("3") >= 1; }, 100));
    Frames(5);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Get("type"), "1");
    EXPECT_EQ(events[1].Get("type"), "3");
    EXPECT_EQ(Hex(events[1].bytes), "0102030405060708");
    EXPECT_EQ(peer.Ask("read 0 12 2000"), U32(kAcceptWord1) + U32(kAcceptWord2) + U32(12));
}

// A server's connections: a raw one delivers bytes that could begin a header in the frame they
// arrive; a framed one holds them, and delivers them before its disconnect event when the peer closes.
TEST_F(ServerTest, HeldBytesWaitOnlyOnFramedConnectionsAndArriveBeforeTheDisconnect) {
    const std::string start = U32(kPacketMagic).substr(0, 6);   // "dec0ad"
    for (const bool raw : {true, false}) {
        SCOPED_TRACE(raw ? "raw" : "framed");
        events.clear();
        int port = 0;
        const int server = Server(raw, 3, 0, &port);
        LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
        if (raw) {
            ASSERT_EQ(peer.Ask("connect"), "0");
            ASSERT_TRUE(Until([&] { return events.size() == 1; }));
        } else {
            ASSERT_NO_FATAL_FAILURE(Login(peer, 0));
        }
        ASSERT_EQ(peer.Ask("send 0 de"), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Frames(2);
        EXPECT_EQ(Events("3"), raw ? 1 : 0);
        ASSERT_EQ(peer.Ask("send 0 " + start.substr(2)), "ok");
        ASSERT_EQ(peer.Ask("close 0"), "ok");
        ASSERT_TRUE(Until([&] { return Events("2") == 1; }));
        std::vector<std::string> got;
        for (const Event& e : events) got.push_back(e.Get("type") + ":" + Hex(e.bytes));
        const std::vector<std::string> want = raw ? std::vector<std::string>{"1:", "3:de", "3:" + start.substr(2), "2:"}
                                                  : std::vector<std::string>{"1:", "3:" + start, "2:"};
        EXPECT_EQ(got, want);
        Call("network_destroy", {N(server)});
    }
}

TEST_F(ServerTest, DestroyingTheServerInsideAConnectionsEventStopsItAndKeepsTheConnection) {
    int port = 0;
    const int server = Server(true, 3, 0, &port);
    LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
    ASSERT_EQ(peer.Ask("connect"), "0");
    ASSERT_TRUE(Until([&] { return events.size() == 1; }));
    const int connection = static_cast<int>(events[0].Num("socket"));
    onEvent = [&](const Event& e) {
        if (e.Get("type") == "3") Call("network_destroy", {N(server)});
    };
    peer.Ask("send 0 " + Framed("01") + Framed("02"));
    ASSERT_TRUE(Until([&] { return !g_SocketSlots[server].inUse; }));
    // The connection is a plain socket now: its remaining data arrives under its own id.
    ASSERT_TRUE(Until([&] { return Events("3") == 2; }));
    EXPECT_EQ(events.back().Num("id"), connection);
    EXPECT_FALSE(g_SocketSlots[connection].accepted);
    onEvent = nullptr;
    peer.Ask("close 0");
    Frames(10);
    EXPECT_EQ(Events("2"), 0);  // its leaving is no longer reported
}

TEST_F(ServerTest, DestroyingAConnectionGivesNoDisconnectAndLowersTheCount) {
    int port = 0;
    const int server = Server(true, 3, 0, &port);
    LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
    ASSERT_EQ(peer.Ask("connect"), "0");
    ASSERT_TRUE(Until([&] { return events.size() == 1; }));
    const int connection = static_cast<int>(events[0].Num("socket"));
    onEvent = [&](const Event& e) {
        if (e.Get("type") == "3") Call("network_destroy", {N(connection)});
    };
    peer.Ask("send 0 " + Framed("01") + Framed("02"));
    ASSERT_TRUE(Until([&] { return !g_SocketSlots[connection].inUse; }));
    Frames(10);
    EXPECT_EQ(Events("3"), 1);
    EXPECT_EQ(Events("2"), 0);
    EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 0);
    EXPECT_EQ(peer.Ask("closed 0 2000"), "closed");
}

TEST_F(ServerTest, DatagramServerEventsCarryEachSendersAddressAndPort) {
    int port = 0;
    const int server = Server(false, 3, 1, &port);
    LoopbackPeer peer(PeerScript(), {"udp"});
    peer.Ask("sendto " + std::to_string(port) + " " + Framed("aa"));
    peer.Ask("sendfrom " + std::to_string(port) + " " + Framed("bb"));
    ASSERT_TRUE(Until([&] { return events.size() == 2; }));
    EXPECT_EQ(events[0].Num("id"), server);
    EXPECT_EQ(events[0].Num("port"), peer.Port());
    EXPECT_EQ(Hex(events[0].bytes), "aa");
    EXPECT_NE(events[1].Num("port"), peer.Port());
    EXPECT_EQ(events[1].Get("ip"), "127.0.0.1");
    // A length word claiming more than the datagram holds drops it.
    peer.Ask("sendto " + std::to_string(port) + " " + U32(kPacketMagic) + U32(12) + U32(100) + "0102");
    Frames(10);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_NE(console.text.find("claims 100 bytes"), std::string::npos);
}

// An empty datagram reads as "nothing waiting" by its count alone: it must be taken out of the way,
// or every datagram behind it waits for good. Each kind of datagram reader, from one sender.
TEST_F(ServerTest, AnEmptyDatagramIsPassedOverAndTheDatagramsBehindItAreRead) {
    // A reliable datagram of type 0: its payload starts at byte 8.
    auto reliable = [](const std::string& payload) {
        std::string d = std::string(4, '\0') + std::string(4, '\0') + payload;
        const uint32_t crc = CRC32_HashData(d.data() + 4, d.size() - 4);
        for (int i = 0; i < 4; ++i) d[static_cast<size_t>(i)] = static_cast<char>(crc >> (8 * i));
        return d;
    };
    auto plain = [](const std::string& payload) { return payload; };
    struct Case {
        const char* what;
        std::function<int()> make;  // the reader's id
        std::function<std::string(const std::string&)> wrap;
    };
    int serverPort = 0;
    const Case cases[] = {
        {"datagram server", [&] { return Server(false, 3, 1, &serverPort); }, plain},
        {"datagram socket", [&] { return static_cast<int>(Call("network_create_socket_ext", {N(1), N(0)})); }, plain},
        {"reliable socket",
         [&] {
             const int id = static_cast<int>(Call("network_create_socket_ext", {N(1), N(0)}));
             Call("network_set_config", {N(2), N(id)});
             return id;
         },
         reliable},
    };
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    for (const Case& c : cases) {
        events.clear();
        const int id = c.make();
        ASSERT_GE(id, 0) << c.what;
        zkSocket* reader = g_SocketSlots[id].server ? g_SocketSlots[id].server->m_listener : g_SocketSlots[id].socket;
        HostNetAddress local;
        ASSERT_EQ(HostNet_LocalName(reader->m_handle, &local), 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(local.port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (const std::string& d : {c.wrap("a1"), std::string(), c.wrap("b2"), std::string(), std::string(), c.wrap("c3")})
            ASSERT_EQ(sendto(sender, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                      static_cast<ssize_t>(d.size()));
        Until([&] { return events.size() >= 3; }, 100);
        std::vector<std::string> got;
        for (const Event& e : events) got.push_back(e.Get("type") == "3" ? std::string(e.bytes.begin(), e.bytes.end()) : "");
        EXPECT_EQ(got, (std::vector<std::string>{"a1", "b2", "c3"})) << c.what;
        Call("network_destroy", {N(id)});
    }
    close(sender);
}

// Connections that have not logged in hold no place of the maximum, whatever they sent: squatters
// that send the login's first byte and reconnect the moment they are closed keep neither a game client
// nor the debugger out, one squatter or as many as the maximum.
TEST_F(ServerTest, OneByteSquattersThatReconnectKeepNoClientOut) {
    const int32_t saved = g_NetworkLoginTimeout;
    g_NetworkLoginTimeout = 5000;
    struct Case {
        bool debugger;
        int squatters;   // the maximum as well
    };
    for (const Case& c : {Case{false, 1}, Case{false, 4}, Case{true, 1}}) {
        SCOPED_TRACE(std::string(c.debugger ? "debugger server" : "game server") + ", maximum " +
                     std::to_string(c.squatters));
        events.clear();
        const int port = StartServer(c.debugger, c.squatters);
        FakeClock clock;
        std::vector<std::unique_ptr<RawClient>> squatters(static_cast<size_t>(c.squatters));
        std::unique_ptr<RawClient> client;
        bool loginSent = false;
        for (int step = 0; step < 400 && !(client && client->Accepted()); ++step) {   // 20 s of the clock
            for (auto& squatter : squatters) {
                if (squatter) squatter->Take();
                if (!squatter || squatter->ended) squatter = std::make_unique<RawClient>(port);
                const bool greeted = squatter->Greeted();
                PollServer();
                squatter->Take();
                if (squatter->Greeted() && !greeted) squatter->Send("\x31");
            }
            clock.Advance(50);
            if (!client) {
                client = std::make_unique<RawClient>(port);
                loginSent = false;
            }
            PollServer();
            client->Take();
            if (client->Greeted() && !loginSent) {
                client->Send(kLogin);
                loginSent = true;
            }
            if (client->ended && !client->Accepted()) client.reset();
        }
        EXPECT_TRUE(client && client->Accepted());
        EXPECT_EQ(Logins(), 1);
        StopServer();
    }
    g_NetworkLoginTimeout = saved;
}

// A joiner in the middle of its login keeps its place: at a maximum of 2 with one client logged in,
// against a peer connecting every 10 ms and sending nothing, each joiner that is greeted and sends its
// login 100 ms later is logged in. A joiner refused while the place is held tries again.
TEST_F(ServerTest, ASlowJoinerKeepsItsPlaceAgainstAConnectFlood) {
    const int port = StartServer(false, 2);
    FakeClock clock;
    RawClient first(port);
    for (int i = 0; i < 20 && !first.Accepted(); ++i) {
        PollServer();
        first.Take();
        if (first.Greeted() && first.got.size() == kGreetingSize) first.Send(kLogin);
    }
    ASSERT_TRUE(first.Accepted());
    std::vector<std::unique_ptr<RawClient>> flood;
    std::unique_ptr<RawClient> joiner;
    uint64_t greetedAt = 0;
    bool loginSent = false;
    int joined = 0, displaced = 0;
    for (int step = 0; step < 6000 && joined + displaced < 10; ++step) {
        if (!joiner) {
            joiner = std::make_unique<RawClient>(port);
            greetedAt = 0;
            loginSent = false;
        }
        clock.Advance(5);
        PollServer();
        joiner->Take();
        if (joiner->Accepted()) {
            ++joined;
            joiner.reset();
        } else if (joiner->ended) {
            displaced += joiner->Greeted();   // greeted and then closed; a refused one just tries again
            joiner.reset();
        } else if (joiner->Greeted()) {
            if (greetedAt == 0) greetedAt = g_fakeNow;
            if (!loginSent && g_fakeNow - greetedAt >= 100000) {
                joiner->Send(kLogin);
                loginSent = true;
            }
        }
        flood.push_back(std::make_unique<RawClient>(port));
        clock.Advance(5);
        PollServer();
        // The flood's connections that were refused or closed are let go.
        flood.erase(std::remove_if(flood.begin(), flood.end(), [](const auto& c) { return c->Take(); }), flood.end());
        ASSERT_FALSE(first.Take()) << "the logged-in client was closed";
    }
    EXPECT_EQ(joined, 10);
    EXPECT_EQ(displaced, 0);
    EXPECT_EQ(Events("1"), 1 + joined);
}

// Before its login a connection is read no further than the login's 16 bytes: anything else where the
// login should be fails the login at once, and a header announcing a large packet commits nothing.
TEST_F(ServerTest, AnythingButALoginFailsAtOnceAndNoMoreThanALoginIsRead) {
    const std::string body(65536, '\x5a');
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"a framed header announcing 1 MiB", FromHex(U32(kPacketMagic) + U32(12) + U32(1u << 20)) + body},
        {"a debugger header announcing 1 MiB", FromHex(U32(kDebugPacketMagic) + U32(44) + U32(1u << 20)) + body},
        {"the first bytes of a framed header", FromHex(U32(kPacketMagic).substr(0, 6))},
    };
    for (const bool debugger : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(debugger ? "debugger server: " : "game server: ") + c.what);
            const int failures = Count(console.text, "ERROR: login failed\n");
            const int port = StartServer(debugger, 3);
            RawClient client(port);
            for (int i = 0; i < 20 && !client.Greeted(); ++i) {
                PollServer();
                client.Take();
            }
            ASSERT_TRUE(client.Greeted());
            client.Send(c.bytes);
            int64_t read = 0;
            for (int i = 0; i < 20 && !client.ended; ++i) {
                PollServer();
                read += Current()->m_polledBytes;
                client.Take();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_TRUE(client.ended);
            EXPECT_LE(read, 16);
            EXPECT_EQ(Count(console.text, "ERROR: login failed\n"), failures + 1);
            EXPECT_EQ(Logins(), 0);
            EXPECT_EQ(Current()->m_clientCount, 0);
            StopServer();
        }
    }
}

// A server stopped while a connection has not logged in frees it: the debugger's kind, whose
// connections have no slot of their own, and a game server, whose script never learnt of it.
TEST_F(ServerTest, StoppingAServerFreesAConnectionThatHasNotLoggedIn) {
    for (const bool debugger : {true, false}) {
        SCOPED_TRACE(debugger ? "debugger server" : "game server");
        const int64_t bytes = MemoryManager::TotalBytes();
        const int slots = Network_SlotsInUse();
        const int port = StartServer(debugger, 3);
        RawClient client(port);
        for (int i = 0; i < 20 && !client.Greeted(); ++i) {
            PollServer();
            client.Take();
        }
        ASSERT_TRUE(client.Greeted());
        StopServer();
        EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
        EXPECT_EQ(Network_SlotsInUse(), slots);
        for (int i = 0; i < 100 && !client.Take(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(client.ended);
    }
}

}  // namespace

namespace {

// A thousand loopback connects take minutes on a loaded machine (the listen backlog is 5), so this
// run is asked for with ZK_NET_LIMIT_TEST=1.
TEST_F(ServerTest, AtTheRealLimitOf1014ClientsThe1015thIsRefused) {
    const char* asked = std::getenv("ZK_NET_LIMIT_TEST");
    if (!asked || std::strcmp(asked, "1") != 0) GTEST_SKIP() << "the 1014-client run is asked for with ZK_NET_LIMIT_TEST=1";
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t want = 4096;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < want)
        GTEST_SKIP() << "the hard limit of open files (" << limit.rlim_max << ") is below " << want;
    const rlimit saved = limit;
    limit.rlim_cur = want;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    {
        int port = 0;
        const int server = Server(true, kMaxServerClients, 0, &port);
        setenv("ZK_NET_PEER_SECONDS", "600", 1);
        LoopbackPeer peer(PeerScript(), {"client", std::to_string(port)});
        peer.Command("connectmany " + std::to_string(kMaxServerClients));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::getenv("ZK_NET_LIMIT_SECONDS") ? std::atoi(std::getenv("ZK_NET_LIMIT_SECONDS")) : 300);
        while (g_SocketSlots[server].server->m_clientCount < kMaxServerClients &&
               std::chrono::steady_clock::now() < deadline) {
            Frame();
        }
        ASSERT_EQ(peer.ReadLine(10000), std::to_string(kMaxServerClients)) << g_SocketSlots[server].server->m_clientCount;
        EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, kMaxServerClients);
        ASSERT_EQ(peer.Ask("connect"), std::to_string(kMaxServerClients));
        Frames(5);
        EXPECT_EQ(peer.Ask("read " + std::to_string(kMaxServerClients) + " 64 2000"), kByeHex);
        EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, kMaxServerClients);
        EXPECT_EQ(Events("1"), kMaxServerClients);
        Network_DestroyAll();
    }
    unsetenv("ZK_NET_PEER_SECONDS");
    setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
