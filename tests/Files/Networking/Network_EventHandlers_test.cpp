// Handlers that act inside a network event, as a game's script does: one that destroys connections or
// their server from a data, a connect or a disconnect event, and one that makes a blocking connect (to a
// server of this runner or of another program) while its server's delivery is under way. Clients and
// the other program's server are the test's own sockets on loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Files/Networking/NetworkTestSupport.h"
#include "Services/ErrorReport.h"
#include "Services/RunLoop.h"

namespace ZK_UNITY_ID {

using namespace nettest;

std::string Bytes(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// A framed packet carrying the text.
std::string Packet(const std::string& payload) {
    return Bytes(U32(kPacketMagic) + U32(12) + U32(static_cast<uint32_t>(payload.size()))) + payload;
}

const std::string kLoginBytes = Bytes(U32(kLoginWord1) + U32(kLoginWord2) + U32(16) + U32(0));
const std::string kAcceptBytes = Bytes(U32(kAcceptWord1) + U32(kAcceptWord2) + U32(12));

sockaddr_in Loopback(int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return at;
}

// A loopback client: its connect completes before the server accepts it; then it is read and written
// without waiting.
struct Client {
    explicit Client(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in to = Loopback(port);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        sockaddr_in at{};
        socklen_t length = sizeof at;
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
        localPort = ntohs(at.sin_port);
    }
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    // Takes what has arrived; true once the server has closed the connection (or it was closed here).
    bool Take() {
        char buffer[4096];
        while (fd >= 0 && !ended) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) ended = true;
            break;
        }
        return ended || fd < 0;
    }
    bool Send(const std::string& bytes) {
        return fd >= 0 && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool Greeted() const { return got.compare(0, kGreetingSize, std::string(kGreeting, kGreetingSize)) == 0; }
    int fd = -1;
    int localPort = 0;
    bool ended = false;
    std::string got;
};

// Another program's server: a thread with a plain listening socket that greets each client it accepts
// 50 ms late, reads its login and accepts it.
class SlowGreeter {
public:
    SlowGreeter() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at = Loopback(0);
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        EXPECT_EQ(listen(listener, 8), 0);
        socklen_t length = sizeof at;
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
        port = ntohs(at.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    ~SlowGreeter() {
        stop = true;
        thread.join();
        for (int c : connections) close(c);
        close(listener);
    }
    SlowGreeter(const SlowGreeter&) = delete;
    SlowGreeter& operator=(const SlowGreeter&) = delete;
    int port = 0;
    std::atomic<int> accepted{0};

private:
    void Serve() {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            const int c = accept(listener, nullptr, nullptr);
            if (c < 0) continue;
            connections.push_back(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            send(c, kGreeting, kGreetingSize, MSG_NOSIGNAL);
            std::string login;
            char buffer[16];
            for (int waits = 0; login.size() < 16 && waits < 200 && !stop; ++waits) {
                pollfd r{c, POLLIN, 0};
                if (poll(&r, 1, 10) <= 0) continue;
                const ssize_t n = recv(c, buffer, 16 - login.size(), 0);
                if (n <= 0) break;
                login.append(buffer, static_cast<size_t>(n));
            }
            if (login == kLoginBytes && send(c, kAcceptBytes.data(), kAcceptBytes.size(), MSG_NOSIGNAL) == 12) ++accepted;
        }
    }
    int listener = -1;
    std::atomic<bool> stop{false};
    std::vector<int> connections;
    std::thread thread;
};

// A blocking connect's wait gives up after five seconds: one that ends because its connection has gone
// returns in milliseconds, far inside half that.
constexpr auto kWellBeforeTheWaitEnds = std::chrono::milliseconds(2500);

class HandlerTest : public NetTest {
protected:
    // A game server for eight clients on an ephemeral port, framed or raw: its id, and its port in *port.
    int MakeServer(bool raw, int* port) {
        const int id = static_cast<int>(Call(raw ? "network_create_server_raw" : "network_create_server", {N(0), N(0), N(8)}));
        EXPECT_GE(id, 0);
        *port = id >= 0 ? g_SocketSlots[id].server->m_listener->m_port : 0;
        return id;
    }
    // The index of the connect event of the client, or -1.
    int ConnectEventOf(const Client& c) const {
        for (size_t k = 0; k < events.size(); ++k)
            if (events[k].Get("type") == "1" && events[k].Num("other_port") == c.localPort) return static_cast<int>(k);
        return -1;
    }
    int IdOf(const Client& c) const {
        const int at = ConnectEventOf(c);
        return at < 0 ? -1 : static_cast<int>(events[static_cast<size_t>(at)].Num("socket"));
    }
    // A client taken through the greeting and, when asked, its login (a framed server), or through its
    // connect event (a raw one); false when it did not get there.
    bool Join(Client& c, bool raw, bool login) {
        bool sent = false;
        return Until([&] {
            c.Take();
            if (!raw && c.Greeted() && login && !sent) sent = c.Send(kLoginBytes);
            return (!raw && !login) ? c.Greeted() : IdOf(c) >= 0;
        });
    }
    // What the data events of a connection id carried, between two event indices.
    std::vector<std::string> Payloads(int id, size_t from, size_t to) const {
        std::vector<std::string> got;
        for (size_t k = from; k < to && k < events.size(); ++k)
            if (events[k].Get("type") == "3" && events[k].Num("id") == id) got.emplace_back(events[k].bytes.begin(), events[k].bytes.end());
        return got;
    }
};

enum class When { Data, Connect, Disconnect };
enum class Drop { Itself, Idle, Waiting, Server };
enum class Role { Actor, Idle, Waiting };

// A handler destroys, from a data, a connect or a disconnect event of one of two actors, the connection
// itself, the other idle connections, the others with bytes waiting, or the server. Nothing of a
// destroyed connection is read any more: it delivers nothing after that and its peer sees the close,
// while every packet of the connections left is delivered once and in order (a connection of a
// destroyed server goes on as a plain socket). The actors sit between the others in the server's set,
// so whichever is served first, others are served after it in the same poll.
TEST_F(HandlerTest, ConnectionsOrTheServerDestroyedInsideAnEventAreReadNoMoreAndTheOthersLoseNothing) {
    const char* const whenName[] = {"data", "connect", "disconnect"};
    const char* const dropName[] = {"itself", "the idle ones", "the ones with bytes waiting", "the server"};
    for (const bool raw : {false, true}) {
        for (const When when : {When::Data, When::Connect, When::Disconnect}) {
            for (const Drop drop : {Drop::Itself, Drop::Idle, Drop::Waiting, Drop::Server}) {
                SCOPED_TRACE(std::string(raw ? "raw" : "framed") + " server, " + whenName[static_cast<int>(when)] +
                             " event destroys " + dropName[static_cast<int>(drop)]);
                events.clear();
                onEvent = nullptr;
                int port = 0;
                const int server = MakeServer(raw, &port);
                struct Member {
                    char name;
                    Role role;
                    std::unique_ptr<Client> client;
                    std::vector<std::string> sent;
                    int id = -1;
                    size_t joinedAt = 0;   // the index of its connect event
                };
                std::vector<Member> members;
                for (const auto& [name, role] : std::vector<std::pair<char, Role>>{
                         {'A', Role::Actor}, {'I', Role::Idle}, {'W', Role::Waiting},
                         {'C', Role::Actor}, {'J', Role::Idle}, {'X', Role::Waiting}})
                    members.push_back(Member{name, role, nullptr, {}});
                // A raw server's actors connect in the step that fires the handler; a framed server's
                // log in then.
                for (Member& m : members) {
                    const bool later = m.role == Role::Actor && when == When::Connect;
                    if (later && raw) continue;
                    m.client = std::make_unique<Client>(port);
                    ASSERT_TRUE(Join(*m.client, raw, !later)) << m.name;
                }
                bool acted = false;
                int trigger = -1;
                char triggerName = 0;
                size_t triggerAt = 0;
                onEvent = [&](const Event& seen) {
                    if (acted) return;
                    const Event e = seen;
                    const std::string type = e.Get("type");
                    const char* want = when == When::Data ? "3" : when == When::Connect ? "1" : "2";
                    if (type != want) return;
                    const int id = static_cast<int>(e.Num(type == "3" ? "id" : "socket"));
                    const Member* actor = nullptr;
                    for (const Member& m : members)
                        if (m.role == Role::Actor && m.client &&
                            (type == "1" ? e.Num("other_port") == m.client->localPort : m.id == id))
                            actor = &m;
                    if (!actor) return;
                    acted = true;
                    trigger = id;
                    triggerName = actor->name;
                    triggerAt = events.size();
                    if (drop == Drop::Itself) Call("network_destroy", {N(id)});
                    if (drop == Drop::Server) Call("network_destroy", {N(server)});
                    for (const Member& m : members) {
                        if ((drop == Drop::Idle && m.role == Role::Idle) || (drop == Drop::Waiting && m.role == Role::Waiting))
                            Call("network_destroy", {N(m.id)});
                    }
                };
                for (Member& m : members) {
                    if (m.client) {
                        m.id = IdOf(*m.client);
                        m.joinedAt = static_cast<size_t>(std::max(ConnectEventOf(*m.client), 0));
                    }
                }
                // Everything of this step is sent before the next poll.
                for (Member& m : members) {
                    const std::string n(1, m.name);
                    if (m.role == Role::Waiting || (m.role == Role::Actor && when == When::Data)) {
                        m.sent = {n + "0", n + "1", n + "2"};
                        ASSERT_TRUE(m.client->Send(Packet(m.sent[0]) + Packet(m.sent[1]) + Packet(m.sent[2])));
                    }
                    if (m.role != Role::Actor) continue;
                    if (when == When::Connect && raw) m.client = std::make_unique<Client>(port);
                    if (when == When::Connect && !raw) ASSERT_TRUE(m.client->Send(kLoginBytes));
                    if (when == When::Disconnect) m.client->Close();
                }
                ASSERT_TRUE(Until([&] { return acted; }));
                Frames(5);
                for (Member& m : members) {
                    if (m.role == Role::Actor && m.client && m.id < 0 && ConnectEventOf(*m.client) >= 0) {
                        m.id = IdOf(*m.client);
                        m.joinedAt = static_cast<size_t>(ConnectEventOf(*m.client));
                    }
                }
                // Who is still connected: an actor that closed is not; a raw server's actor not yet
                // accepted, or a framed one whose login was not read, goes with its server.
                auto stays = [&](const Member& m) {
                    if (m.role == Role::Idle) return drop != Drop::Idle;
                    if (m.role == Role::Waiting) return drop != Drop::Waiting;
                    if (when == When::Disconnect) return false;
                    if (m.name == triggerName) return drop != Drop::Itself;
                    return !(when == When::Connect && drop == Drop::Server);
                };
                for (Member& m : members) {
                    if (!stays(m)) continue;
                    m.sent.push_back(std::string(1, m.name) + "9");
                    ASSERT_TRUE(m.client->Send(Packet(m.sent.back()))) << m.name;
                }
                auto settled = [&] {
                    bool all = true;
                    for (Member& m : members) {
                        const bool closed = m.client->Take();
                        if (stays(m)) all &= Payloads(m.id, m.joinedAt, events.size()) == m.sent;
                        else if (m.role != Role::Actor || when != When::Disconnect) all &= closed;
                    }
                    return all;
                };
                Until(settled, 200);
                for (Member& m : members) {
                    SCOPED_TRACE(std::string("client ") + m.name);
                    if (stays(m)) {
                        EXPECT_FALSE(m.client->ended);
                        EXPECT_EQ(Payloads(m.id, m.joinedAt, events.size()), m.sent);
                        continue;
                    }
                    // An actor that closed: its own leaving was the event.
                    if (m.role == Role::Actor && when == When::Disconnect) continue;
                    EXPECT_TRUE(m.client->ended);
                    if (m.id < 0) continue;
                    // Until its id is given to another connection, nothing more is heard of it.
                    size_t reused = events.size();
                    for (size_t k = triggerAt; k < events.size(); ++k)
                        if (events[k].Get("type") == "1" && events[k].Num("socket") == m.id) reused = std::min(reused, k);
                    const std::vector<std::string> before = Payloads(m.id, m.joinedAt, triggerAt);
                    EXPECT_EQ(before, std::vector<std::string>(m.sent.begin(), m.sent.begin() + static_cast<long>(std::min(before.size(), m.sent.size()))));
                    EXPECT_EQ(Payloads(m.id, triggerAt, reused), std::vector<std::string>{});
                    int disconnects = 0;
                    for (size_t k = triggerAt; k < reused; ++k)
                        disconnects += events[k].Get("type") == "2" && events[k].Num("socket") == m.id;
                    EXPECT_EQ(disconnects, 0);
                }
                if (when == When::Disconnect) {
                    int leavings = 0;
                    for (const Event& e : events) leavings += e.Get("type") == "2" && e.Num("socket") == trigger;
                    EXPECT_EQ(leavings, 1);
                }
                if (drop == Drop::Server) {
                    EXPECT_FALSE(g_SocketSlots[server].inUse && g_SocketSlots[server].server);
                    for (const Member& m : members)
                        if (stays(m)) EXPECT_FALSE(g_SocketSlots[m.id].accepted) << m.name;
                } else {
                    int staying = 0;
                    for (const Member& m : members) staying += stays(m);
                    EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, staying);
                }
                onEvent = nullptr;
                Network_DestroyAll();
            }
        }
    }
}

enum class Connecting { ThreeRounds, OnePacketThenClose, InTheConnectEvent };

// A handler makes a blocking connect, to a server of this runner (the same server when it is framed,
// another one when the delivering server is raw) or to another program's server that greets 50 ms
// late, while its own connection's delivery is under way. The wait serves the servers, so this runner's
// server answers its own client, but it reads nothing of the delivering connection: A's packets arrive
// once each, in order, after the handler's connect has returned, and A's leaving is one disconnect event.
TEST_F(HandlerTest, ABlockingConnectInsideAnEventReadsNothingOfTheConnectionBeingDelivered) {
    const char* const scenarioName[] = {"three packets in one write, three rounds", "one packet then close",
                                        "a connect inside the connect event"};
    for (const bool raw : {false, true}) {
        for (const bool own : {true, false}) {
            for (const Connecting scenario : {Connecting::ThreeRounds, Connecting::OnePacketThenClose, Connecting::InTheConnectEvent}) {
                SCOPED_TRACE(std::string(raw ? "raw" : "framed") + " server, a connect to " +
                             (own ? "this runner's server, " : "another program's server, ") +
                             scenarioName[static_cast<int>(scenario)]);
                events.clear();
                onEvent = nullptr;
                int port = 0;
                const int server = MakeServer(raw, &port);
                int targetServer = server, targetPort = port;
                if (raw && own) {
                    targetServer = static_cast<int>(Call("network_create_server", {N(0), N(0), N(8)}));
                    ASSERT_GE(targetServer, 0);
                    targetPort = g_SocketSlots[targetServer].server->m_listener->m_port;
                }
                std::unique_ptr<SlowGreeter> greeter;
                if (!own) {
                    greeter = std::make_unique<SlowGreeter>();
                    targetPort = greeter->port;
                }
                Client a(port);
                int aId = -1;
                std::vector<std::string> trail;   // A's events and the handler's connects, in order
                int connects = 0;
                onEvent = [&](const Event& seen) {
                    const Event e = seen;
                    const std::string type = e.Get("type");
                    if (type == "1" && e.Num("other_port") == a.localPort) aId = static_cast<int>(e.Num("socket"));
                    const bool fromA = aId >= 0 && e.Num(type == "3" ? "id" : "socket") == aId;
                    if (!fromA) return;
                    const std::string payload(e.bytes.begin(), e.bytes.end());
                    trail.push_back(type + ":" + payload);
                    const bool connect = scenario == Connecting::InTheConnectEvent ? type == "1"
                                                                                   : type == "3" && payload.rfind("CONN", 0) == 0;
                    if (!connect) return;
                    const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
                    const int result = static_cast<int>(Call("network_connect", {N(socket), S("127.0.0.1"), N(targetPort)}));
                    ++connects;
                    trail.push_back("connect " + std::to_string(result));
                };
                std::vector<std::string> want;
                if (scenario == Connecting::InTheConnectEvent) {
                    const std::string after = Packet("after-0") + Packet("after-1") + Packet("after-2");
                    if (!raw) ASSERT_TRUE(Join(a, raw, false));
                    // The login and the packets behind it in one write; a raw server's client writes
                    // before its accept.
                    ASSERT_TRUE(a.Send(raw ? after : kLoginBytes + after));
                    want = {"1:", "connect 0", "3:after-0", "3:after-1", "3:after-2"};
                    Until([&] { return trail.size() >= want.size(); });
                } else {
                    ASSERT_TRUE(Join(a, raw, true));
                    want = {"1:"};
                    if (scenario == Connecting::OnePacketThenClose) {
                        ASSERT_TRUE(a.Send(Packet("CONN 0")));
                        a.Close();
                        for (const char* w : {"3:CONN 0", "connect 0", "2:"}) want.emplace_back(w);
                        Until([&] { return trail.size() >= want.size(); });
                    }
                    for (int round = 0; scenario == Connecting::ThreeRounds && round < 3; ++round) {
                        const std::string r = std::to_string(round);
                        ASSERT_TRUE(a.Send(Packet("CONN " + r) + Packet("after-1 " + r) + Packet("after-2 " + r)));
                        for (const std::string& w : {"3:CONN " + r, std::string("connect 0"), "3:after-1 " + r, "3:after-2 " + r})
                            want.push_back(w);
                        Until([&] { return trail.size() >= want.size(); });
                    }
                }
                Frames(10);
                EXPECT_EQ(trail, want);
                // A, while connected, and the handler's clients.
                const bool aStays = targetServer == server && scenario != Connecting::OnePacketThenClose;
                if (own) EXPECT_EQ(g_SocketSlots[targetServer].server->m_clientCount, aStays + connects);
                else EXPECT_EQ(greeter->accepted.load(), connects);
                onEvent = nullptr;
                Network_DestroyAll();
            }
        }
    }
}

// The other connections of a server whose delivery waits on a blocking connect are left to that
// server's poll: those it found ready are read by it once the handler returns, none is taken for gone
// because the wait read it first. Two actors sit between two bystanders with packets waiting, so
// whichever actor is served first, a bystander is served after it in the same poll.
TEST_F(HandlerTest, ABlockingConnectInsideAnEventLeavesTheServersOtherConnectionsToItsPoll) {
    for (const bool raw : {false, true}) {
        for (const bool own : {true, false}) {
            SCOPED_TRACE(std::string(raw ? "raw" : "framed") + " server, a connect to " +
                         (own ? "this runner's server" : "another program's server"));
            events.clear();
            onEvent = nullptr;
            int port = 0;
            const int server = MakeServer(raw, &port);
            int targetPort = port;
            if (raw && own) {
                const int target = static_cast<int>(Call("network_create_server", {N(0), N(0), N(8)}));
                ASSERT_GE(target, 0);
                targetPort = g_SocketSlots[target].server->m_listener->m_port;
            }
            std::unique_ptr<SlowGreeter> greeter;
            if (!own) {
                greeter = std::make_unique<SlowGreeter>();
                targetPort = greeter->port;
            }
            std::vector<std::unique_ptr<Client>> clients;   // actor, bystander, actor, bystander
            std::vector<int> ids;
            for (int c = 0; c < 4; ++c) {
                clients.push_back(std::make_unique<Client>(port));
                ASSERT_TRUE(Join(*clients.back(), raw, true));
                ids.push_back(IdOf(*clients.back()));
            }
            std::vector<int> results;
            onEvent = [&](const Event& seen) {
                const Event e = seen;
                if (e.Get("type") != "3" || std::string(e.bytes.begin(), e.bytes.end()) != "CONN") return;
                const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
                results.push_back(static_cast<int>(Call("network_connect", {N(socket), S("127.0.0.1"), N(targetPort)})));
            };
            const size_t start = events.size();
            std::vector<std::vector<std::string>> sent(4);
            for (int c = 0; c < 4; ++c) {
                const std::string n = std::to_string(c);
                sent[static_cast<size_t>(c)] = c % 2 == 0 ? std::vector<std::string>{"CONN"}
                                                          : std::vector<std::string>{"b" + n + "-0", "b" + n + "-1", "b" + n + "-2"};
                std::string bytes;
                for (const std::string& p : sent[static_cast<size_t>(c)]) bytes += Packet(p);
                ASSERT_TRUE(clients[static_cast<size_t>(c)]->Send(bytes));
            }
            auto delivered = [&] {
                bool all = true;
                for (size_t c = 0; c < 4; ++c) all &= Payloads(ids[c], start, events.size()) == sent[c];
                return all;
            };
            Until(delivered);
            Frames(5);
            for (size_t c = 0; c < 4; ++c) {
                EXPECT_EQ(Payloads(ids[c], start, events.size()), sent[c]) << "client " << c;
                EXPECT_FALSE(clients[c]->Take()) << "client " << c;
            }
            EXPECT_EQ(Events("2"), 0);
            EXPECT_EQ(results, std::vector<int>(2, 0));
            EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 4 + (own && !raw ? 2 : 0));
            onEvent = nullptr;
            Network_DestroyAll();
        }
    }
}

// The wait of a blocking connect to this runner's server serves that server, whose connect event for
// the new client may destroy the connecting socket or the server itself; the connect is made from a data
// event or from outside any event. The destroy waits for what is under way to return: the connect ends,
// the socket or the server is gone after it, and the packets of the connection whose event made the
// connect all arrive once, in order.
TEST_F(HandlerTest, ASocketOrServerDestroyedByAnEventServedDuringAConnectsWaitGoesOnceTheWaitIsOver) {
    for (const bool fromEvent : {true, false}) {
        for (const bool dropServer : {false, true}) {
            SCOPED_TRACE(std::string("a connect made ") + (fromEvent ? "in a data event" : "outside any event") +
                         ", the new client's connect event destroys " + (dropServer ? "the server" : "the connecting socket"));
            events.clear();
            onEvent = nullptr;
            int port = 0;
            const int server = MakeServer(false, &port);
            Client a(port);
            ASSERT_TRUE(Join(a, false, true));
            const int aId = IdOf(a);
            int connecting = -1, result = 1;
            auto connect = [&] {
                connecting = static_cast<int>(Call("network_create_socket", {N(0)}));
                result = static_cast<int>(Call("network_connect", {N(connecting), S("127.0.0.1"), N(port)}));
            };
            onEvent = [&](const Event& seen) {
                const Event e = seen;
                const std::string type = e.Get("type");
                if (fromEvent && type == "3" && e.Num("id") == aId && connecting < 0) connect();
                if (type == "1" && connecting >= 0 && e.Num("socket") != aId)
                    Call("network_destroy", {N(dropServer ? server : connecting)});
            };
            ASSERT_TRUE(a.Send(Packet("CONN") + Packet("after-1") + Packet("after-2")));
            if (!fromEvent) connect();
            EXPECT_TRUE(Until([&] { return Payloads(aId, 0, events.size()).size() >= 3; }));
            Frames(5);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Payloads(aId, 0, events.size()), (std::vector<std::string>{"CONN", "after-1", "after-2"}));
            EXPECT_FALSE(g_SocketSlots[dropServer ? server : connecting].inUse);
            EXPECT_FALSE(a.Take());
            onEvent = nullptr;
            Network_DestroyAll();
        }
    }
}

// A datagram server's data event makes a blocking connect to this runner's stream server: the wait
// answers the connect, and the datagrams queued behind the one being delivered wait for it, then
// arrive once each and in order.
TEST_F(HandlerTest, ADatagramServersEventThatConnectsLeavesTheDatagramsBehindItForItsPoll) {
    const int datagrams = static_cast<int>(Call("network_create_server", {N(1), N(0), N(8)}));
    ASSERT_GE(datagrams, 0);
    const int datagramPort = g_SocketSlots[datagrams].server->m_listener->m_port;
    int port = 0;
    MakeServer(false, &port);
    std::vector<std::string> trail;
    onEvent = [&](const Event& seen) {
        const Event e = seen;
        if (e.Get("type") != "3" || e.Num("id") != datagrams) return;
        const std::string payload(e.bytes.begin(), e.bytes.end());
        trail.push_back(payload);
        if (payload != "d0") return;
        const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
        trail.push_back("connect " + std::to_string(static_cast<int>(Call("network_connect", {N(socket), S("127.0.0.1"), N(port)}))));
    };
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    const sockaddr_in to = Loopback(datagramPort);
    for (const char* d : {"d0", "d1", "d2"}) {
        const std::string bytes = Packet(d);
        ASSERT_EQ(sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(bytes.size()));
    }
    close(sender);
    Until([&] { return trail.size() >= 4; });
    Frames(5);
    EXPECT_EQ(trail, (std::vector<std::string>{"d0", "connect 0", "d1", "d2"}));
}


// Connects two deep: a handler's blocking connect waits while its server's poll is on the stack, and an
// event that the wait's serve of the same server delivers (the connect event of the handler's own client
// on a framed server, of a newcomer on a raw one) connects again, so the server is served a third time
// within the other two. The outermost serve's bystanders, found ready before either wait, are left to
// it by both: each packet arrives once and in order, and none of them is taken for gone.
TEST_F(HandlerTest, ConnectsTwoDeepLeaveTheOutermostServesConnectionsToIt) {
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw server, connects to a framed one of this runner" : "framed server, connects to itself");
        events.clear();
        onEvent = nullptr;
        int port = 0;
        const int server = MakeServer(raw, &port);
        int targetPort = port;
        if (raw) {
            const int target = static_cast<int>(Call("network_create_server", {N(0), N(0), N(8)}));
            ASSERT_GE(target, 0);
            targetPort = g_SocketSlots[target].server->m_listener->m_port;
        }
        std::vector<std::unique_ptr<Client>> clients;   // actor, bystander, actor, bystander
        std::vector<int> ids;
        for (int c = 0; c < 4; ++c) {
            clients.push_back(std::make_unique<Client>(port));
            ASSERT_TRUE(Join(*clients.back(), raw, true));
            ids.push_back(IdOf(*clients.back()));
        }
        int connecting = 0, deepest = 0;
        std::vector<int> results;
        auto connect = [&] {
            const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
            ++connecting;
            deepest = std::max(deepest, connecting);
            results.push_back(static_cast<int>(Call("network_connect", {N(socket), S("127.0.0.1"), N(targetPort)})));
            --connecting;
        };
        onEvent = [&](const Event& seen) {
            const Event e = seen;
            const std::string type = e.Get("type");
            if (type == "3" && connecting == 0 && std::string(e.bytes.begin(), e.bytes.end()) == "CONN") connect();
            // A connection of this server joining inside the first wait.
            else if (type == "1" && connecting == 1 && e.Num("id") == server) connect();
        };
        const size_t start = events.size();
        std::vector<std::vector<std::string>> sent(4);
        for (size_t c = 0; c < 4; ++c) {
            const std::string n = std::to_string(c);
            sent[c] = c % 2 == 0 ? std::vector<std::string>{"CONN"} : std::vector<std::string>{"b" + n + "-0", "b" + n + "-1", "b" + n + "-2"};
            std::string bytes;
            for (const std::string& p : sent[c]) bytes += Packet(p);
            ASSERT_TRUE(clients[c]->Send(bytes));
        }
        // A raw server's newcomer waits in the listener's queue, accepted by the first wait's serve.
        std::unique_ptr<Client> newcomer;
        if (raw) newcomer = std::make_unique<Client>(port);
        auto delivered = [&] {
            bool all = true;
            for (size_t c = 0; c < 4; ++c) all &= Payloads(ids[c], start, events.size()) == sent[c];
            return all;
        };
        Until(delivered);
        Frames(5);
        EXPECT_GE(deepest, 2);
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(Payloads(ids[c], start, events.size()), sent[c]) << "client " << c;
            EXPECT_FALSE(clients[c]->Take()) << "client " << c;
        }
        EXPECT_EQ(Events("2"), 0);
        EXPECT_EQ(results, std::vector<int>(results.size(), 0));
        onEvent = nullptr;
        Network_DestroyAll();
    }
}

// An event destroys an idle connection and connects to its own server: the newcomer takes the idle
// one's slot (its id) and its place in the server's set, and writes at once. The outer serve never reads
// it as the one it replaced, and the wait of a later event of that serve reads the newcomer's packet once.
// Or the newcomer's connect event, delivered by the wait's serve, destroys the server and makes a new one
// that it connects to: the outer serve stops there, and its connections, plain sockets now, deliver what
// they had sent once and in order.
TEST_F(HandlerTest, ANewcomerInTheSlotOfAConnectionDestroyedInsideAnEventIsNeverReadAsTheOldOne) {
    for (const bool remake : {false, true}) {
        SCOPED_TRACE(remake ? "the newcomer's connect event destroys the server and makes another"
                            : "the server stays");
        events.clear();
        onEvent = nullptr;
        int port = 0;
        int server = MakeServer(false, &port);
        std::vector<std::unique_ptr<Client>> clients;   // actor, idle, waiting, actor
        std::vector<int> ids;
        for (int c = 0; c < 4; ++c) {
            clients.push_back(std::make_unique<Client>(port));
            ASSERT_TRUE(Join(*clients.back(), false, true));
            ids.push_back(IdOf(*clients.back()));
        }
        const int idle = ids[1];
        int live = server, livePort = port;
        int connecting = 0, newcomer = -1;
        size_t newcomerAt = 0, triggerAt = 0;
        std::vector<int> results, made;
        auto connect = [&](int socket, int to) {
            ++connecting;
            results.push_back(static_cast<int>(Call("network_connect", {N(socket), S("127.0.0.1"), N(to)})));
            --connecting;
        };
        onEvent = [&](const Event& seen) {
            const Event e = seen;
            const std::string type = e.Get("type");
            if (type == "3" && connecting == 0 && std::string(e.bytes.begin(), e.bytes.end()) == "CONN") {
                const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
                made.push_back(socket);
                if (triggerAt == 0) {
                    triggerAt = events.size();
                    Call("network_destroy", {N(idle)});
                }
                connect(socket, livePort);
                if (socket == made.front()) {
                    const int buffer = BufferOf("c1-hello");
                    EXPECT_EQ(Call("network_send_packet", {N(socket), N(buffer), N(8)}), 20);
                }
            } else if (type == "1" && connecting == 1 && e.Num("id") == server && newcomer < 0) {
                newcomer = static_cast<int>(e.Num("socket"));
                newcomerAt = events.size() - 1;
                if (!remake) return;
                Call("network_destroy", {N(server)});
                live = static_cast<int>(Call("network_create_server", {N(0), N(0), N(8)}));
                ASSERT_GE(live, 0);
                livePort = g_SocketSlots[live].server->m_listener->m_port;
                const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
                made.push_back(socket);
                connect(socket, livePort);
            }
        };
        const size_t start = events.size();
        const std::vector<std::vector<std::string>> sent = {{"CONN"}, {}, {"w-0", "w-1", "w-2"}, {"CONN"}};
        for (size_t c = 0; c < 4; ++c) {
            std::string bytes;
            for (const std::string& p : sent[c]) bytes += Packet(p);
            if (!bytes.empty()) ASSERT_TRUE(clients[c]->Send(bytes));
        }
        auto delivered = [&] {
            bool all = newcomer >= 0 && Payloads(newcomer, newcomerAt, events.size()).size() == 1;
            for (size_t c = 0; c < 4; ++c)
                if (c != 1) all &= Payloads(ids[c], start, events.size()) == sent[c];
            return all;
        };
        Until(delivered);
        Frames(5);
        // The newcomer has the destroyed connection's id; nothing was heard under that id between the
        // destroy and the newcomer's connect event.
        EXPECT_EQ(newcomer, idle);
        EXPECT_EQ(Payloads(idle, triggerAt, newcomerAt), std::vector<std::string>{});
        EXPECT_EQ(Payloads(newcomer, newcomerAt, events.size()), std::vector<std::string>{"c1-hello"});
        EXPECT_TRUE(clients[1]->Take());
        for (size_t c = 0; c < 4; ++c) {
            if (c == 1) continue;
            EXPECT_EQ(Payloads(ids[c], start, events.size()), sent[c]) << "client " << c;
            EXPECT_FALSE(clients[c]->Take()) << "client " << c;
        }
        EXPECT_EQ(Events("2"), 0);
        EXPECT_EQ(results, std::vector<int>(remake ? 3 : 2, 0));
        if (remake) {
            EXPECT_FALSE(g_SocketSlots[server].inUse && g_SocketSlots[server].server);
            ASSERT_TRUE(g_SocketSlots[live].server);
            // The server made in the event took the connects made to it.
            EXPECT_EQ(g_SocketSlots[live].server->m_clientCount, 2);
        } else {
            EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 5);
        }
        onEvent = nullptr;
        Network_DestroyAll();
    }
}

enum class DatagramAct { DestroyItself, DestroyTheStreamServer, DestroyItselfThenConnect, ConnectWhoseEventDestroysIt,
                         ConnectWhoseEventDestroysTheStreamServer, ConnectWhoseEventDestroysTheSocket, ConnectTwoDeep };

// A datagram server's data event acts on the first of three datagrams: it destroys the datagram server
// itself, or this runner's stream server (with its client), or it connects to the stream server, whose
// connect event destroys the datagram server, the stream server, the connecting socket or connects
// again. A datagram server that is gone delivers nothing more; one that stays delivers the rest once and
// in order after the handler has returned. Every connect was answered (a socket destroyed by the connect
// event goes once the connect has returned), and no slot is left marked busy.
TEST_F(HandlerTest, ADatagramServersEventThatDestroysOrConnectsLeavesNothingHalfDone) {
    const char* const actName[] = {"destroys itself", "destroys the stream server", "destroys itself, then connects",
                                   "connects; the connect event destroys the datagram server",
                                   "connects; the connect event destroys the stream server",
                                   "connects; the connect event destroys the connecting socket",
                                   "connects; the connect event connects again"};
    for (const DatagramAct act : {DatagramAct::DestroyItself, DatagramAct::DestroyTheStreamServer, DatagramAct::DestroyItselfThenConnect,
                                  DatagramAct::ConnectWhoseEventDestroysIt, DatagramAct::ConnectWhoseEventDestroysTheStreamServer,
                                  DatagramAct::ConnectWhoseEventDestroysTheSocket, DatagramAct::ConnectTwoDeep}) {
        SCOPED_TRACE(std::string("the datagram event ") + actName[static_cast<int>(act)]);
        events.clear();
        onEvent = nullptr;
        const int datagrams = static_cast<int>(Call("network_create_server", {N(1), N(0), N(8)}));
        ASSERT_GE(datagrams, 0);
        const int datagramPort = g_SocketSlots[datagrams].server->m_listener->m_port;
        int port = 0;
        const int stream = MakeServer(false, &port);
        Client a(port);
        ASSERT_TRUE(Join(a, false, true));
        const int aId = IdOf(a);
        std::vector<std::string> trail;
        std::vector<int> sockets;
        onEvent = [&](const Event& seen) {
            const Event e = seen;
            const std::string type = e.Get("type");
            if (type == "1" && e.Num("id") == stream && !sockets.empty()) {
                if (act == DatagramAct::ConnectWhoseEventDestroysIt) Call("network_destroy", {N(datagrams)});
                if (act == DatagramAct::ConnectWhoseEventDestroysTheStreamServer) Call("network_destroy", {N(stream)});
                if (act == DatagramAct::ConnectWhoseEventDestroysTheSocket) Call("network_destroy", {N(sockets.back())});
                if (act == DatagramAct::ConnectTwoDeep && sockets.size() == 1) {
                    sockets.push_back(static_cast<int>(Call("network_create_socket", {N(0)})));
                    trail.push_back("connect " + std::to_string(static_cast<int>(Call("network_connect", {N(sockets.back()), S("127.0.0.1"), N(port)}))));
                }
                return;
            }
            if (type != "3" || e.Num("id") != datagrams) return;
            const std::string payload(e.bytes.begin(), e.bytes.end());
            trail.push_back(payload);
            if (payload != "d0") return;
            if (act == DatagramAct::DestroyItself || act == DatagramAct::DestroyItselfThenConnect) Call("network_destroy", {N(datagrams)});
            if (act == DatagramAct::DestroyTheStreamServer) {
                Call("network_destroy", {N(stream)});
                Call("network_destroy", {N(aId)});
            }
            if (act == DatagramAct::DestroyItself || act == DatagramAct::DestroyTheStreamServer) return;
            sockets.push_back(static_cast<int>(Call("network_create_socket", {N(0)})));
            trail.push_back("connect " + std::to_string(static_cast<int>(Call("network_connect", {N(sockets.front()), S("127.0.0.1"), N(port)}))));
        };
        const int sender = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(sender, 0);
        const sockaddr_in to = Loopback(datagramPort);
        for (const char* d : {"d0", "d1", "d2"}) {
            const std::string bytes = Packet(d);
            ASSERT_EQ(sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                      static_cast<ssize_t>(bytes.size()));
        }
        close(sender);
        const bool gone = act == DatagramAct::DestroyItself || act == DatagramAct::DestroyItselfThenConnect ||
                          act == DatagramAct::ConnectWhoseEventDestroysIt;
        std::vector<std::string> want = {"d0"};
        if (act == DatagramAct::ConnectTwoDeep) want.emplace_back("connect 0");
        if (act != DatagramAct::DestroyItself && act != DatagramAct::DestroyTheStreamServer)
            want.emplace_back("connect 0");
        if (!gone) {
            want.emplace_back("d1");
            want.emplace_back("d2");
        }
        Until([&] { return trail.size() >= want.size(); }, 100);
        Frames(5);
        EXPECT_EQ(trail, want);
        EXPECT_EQ(g_SocketSlots[datagrams].inUse && g_SocketSlots[datagrams].server != nullptr, !gone);
        const bool streamGone = act == DatagramAct::DestroyTheStreamServer || act == DatagramAct::ConnectWhoseEventDestroysTheStreamServer;
        EXPECT_EQ(g_SocketSlots[stream].inUse && g_SocketSlots[stream].server != nullptr, !streamGone);
        if (act == DatagramAct::ConnectWhoseEventDestroysTheSocket) EXPECT_FALSE(g_SocketSlots[sockets.back()].inUse);
        EXPECT_EQ(a.Take(), act == DatagramAct::DestroyTheStreamServer);
        for (int slot = 0; slot < kSocketSlots; ++slot) EXPECT_EQ(g_SocketSlots[slot].busy, 0) << slot;
        onEvent = nullptr;
        Network_DestroyAll();
    }
}

enum class Reconnected { ASocketInItsDataEvent, AConnectionInItsDataEvent, ASocketWhoseConnectWaits };

// A handler calls network_connect on a socket already connected whose reading or connect is under way:
// a socket of this runner in its own data event, a server's connection in its own, or the socket whose
// blocking connect waits, from the connect event that the wait's serve delivers. The connect is refused
// at once and the socket's stream is closed; nothing more is read of it, the connection leaves with one
// disconnect event, and the connect that waited fails as soon as it can, well before its own 5 s limit.
TEST_F(HandlerTest, AConnectOnASocketWhoseReadingOrConnectIsUnderWayFailsAtOnce) {
    const char* const name[] = {"a socket in its own data event", "a server's connection in its own data event",
                                "the socket whose connect waits, from the connect event"};
    for (const Reconnected which : {Reconnected::ASocketInItsDataEvent, Reconnected::AConnectionInItsDataEvent,
                                    Reconnected::ASocketWhoseConnectWaits}) {
        SCOPED_TRACE(std::string("a connect on ") + name[static_cast<int>(which)]);
        events.clear();
        onEvent = nullptr;
        int port = 0;
        const int server = MakeServer(false, &port);
        Client a(port);
        ASSERT_TRUE(Join(a, false, true));
        const int aId = IdOf(a);
        // A socket of this runner, connected to the server outside any event.
        const int own = static_cast<int>(Call("network_create_socket", {N(0)}));
        ASSERT_EQ(Call("network_connect", {N(own), S("127.0.0.1"), N(port)}), 0);
        int ownPeer = -1;
        Until([&] {
            for (const Event& e : events)
                if (e.Get("type") == "1" && e.Num("socket") != aId) ownPeer = static_cast<int>(e.Num("socket"));
            return ownPeer >= 0;
        });
        ASSERT_GE(ownPeer, 0);
        std::vector<std::string> trail;
        int waiting = -1, othersLeft = 0;
        onEvent = [&](const Event& seen) {
            const Event e = seen;
            const std::string type = e.Get("type");
            const int id = static_cast<int>(e.Num(type == "3" ? "id" : "socket"));
            const std::string payload(e.bytes.begin(), e.bytes.end());
            if (type == "3" && (id == own || id == aId)) trail.push_back((id == own ? "own:" : "a:") + payload);
            if (type == "2" && id == aId) trail.emplace_back("leaves a");
            // The server's end of a socket whose stream the connect closed.
            if (type == "2" && id != aId) ++othersLeft;
            auto reconnect = [&](int socket) {
                trail.push_back("again " + std::to_string(static_cast<int>(Call("network_connect", {N(socket), S("127.0.0.1"), N(port)}))));
            };
            if (which == Reconnected::ASocketInItsDataEvent && type == "3" && id == own && payload == "p0") reconnect(own);
            if (which == Reconnected::AConnectionInItsDataEvent && type == "3" && id == aId && payload == "p0") reconnect(aId);
            if (which == Reconnected::ASocketWhoseConnectWaits && type == "3" && id == aId && payload == "p0") {
                waiting = static_cast<int>(Call("network_create_socket", {N(0)}));
                const auto begun = std::chrono::steady_clock::now();
                const int result = static_cast<int>(Call("network_connect", {N(waiting), S("127.0.0.1"), N(port)}));
                const auto took = std::chrono::steady_clock::now() - begun;
                trail.push_back("connect " + std::to_string(result));
                EXPECT_LT(took, kWellBeforeTheWaitEnds);
            }
            if (which == Reconnected::ASocketWhoseConnectWaits && type == "1" && waiting >= 0 && e.Num("id") == server) reconnect(waiting);
        };
        const std::string three = Packet("p0") + Packet("p1") + Packet("p2");
        if (which == Reconnected::ASocketInItsDataEvent) {
            const int buffer = BufferOf(three);
            ASSERT_EQ(Call("network_send_raw", {N(ownPeer), N(buffer), N(static_cast<double>(three.size()))}), three.size());
        } else {
            ASSERT_TRUE(a.Send(three));
        }
        Until([&] { return !trail.empty() && trail.back() != "a:p0" && trail.back() != "own:p0"; }, 100);
        Frames(10);
        std::vector<std::string> want;
        if (which == Reconnected::ASocketInItsDataEvent) want = {"own:p0", "again -1"};
        if (which == Reconnected::AConnectionInItsDataEvent) want = {"a:p0", "again -1", "leaves a"};
        if (which == Reconnected::ASocketWhoseConnectWaits) want = {"a:p0", "again -1", "connect -1", "a:p1", "a:p2"};
        EXPECT_EQ(trail, want);
        EXPECT_EQ(othersLeft, which == Reconnected::AConnectionInItsDataEvent ? 0 : 1);
        EXPECT_EQ(a.Take(), which == Reconnected::AConnectionInItsDataEvent);
        onEvent = nullptr;
        Network_DestroyAll();
    }
}

enum class Ending { FatalError, GameEnd, GameRestart };

// A handler ends the game inside an event delivered within a connect's wait (a fatal error, game_end or
// game_restart), from a stream server's data event or a datagram server's. The end waits for the step,
// so the events under way return as they would: no slot is left marked busy or doomed for the next room,
// and both servers go on serving their peers. (The handler's instance is persistent, so the events after
// the request still reach it.)
TEST_F(HandlerTest, TheGamesEndAskedInsideAnEventWithinAConnectsWaitLeavesEveryServerServing) {
    const char* const endingName[] = {"a fatal error", "game_end", "game_restart"};
    CInstance* handler = Instance_FindById(100001);
    ASSERT_NE(handler, nullptr);
    handler->persistent = true;
    for (const bool fromDatagram : {false, true}) {
        for (const Ending ending : {Ending::FatalError, Ending::GameEnd, Ending::GameRestart}) {
            SCOPED_TRACE(std::string(fromDatagram ? "a datagram" : "a stream") + " server's event connects; " +
                         endingName[static_cast<int>(ending)] + " in the connect event");
            events.clear();
            onEvent = nullptr;
            const int datagrams = static_cast<int>(Call("network_create_server", {N(1), N(0), N(8)}));
            ASSERT_GE(datagrams, 0);
            const int datagramPort = g_SocketSlots[datagrams].server->m_listener->m_port;
            int port = 0;
            const int stream = MakeServer(false, &port);
            Client a(port);
            ASSERT_TRUE(Join(a, false, true));
            const int aId = IdOf(a);
            int connecting = 0, ended = 0;
            std::vector<std::string> trail;
            onEvent = [&](const Event& seen) {
                const Event e = seen;
                const std::string type = e.Get("type");
                const int id = static_cast<int>(e.Num(type == "3" ? "id" : "socket"));
                const std::string payload(e.bytes.begin(), e.bytes.end());
                if (type == "3" && (id == aId || id == datagrams)) trail.push_back(payload);
                if (type == "3" && payload == "CONN" && connecting == 0) {
                    ++connecting;
                    const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
                    trail.push_back("connect " + std::to_string(static_cast<int>(Call("network_connect", {N(socket), S("127.0.0.1"), N(port)}))));
                    --connecting;
                }
                if (type == "1" && connecting == 1 && e.Num("id") == stream) {
                    ++ended;
                    if (ending == Ending::FatalError) Error_Show("a fatal error inside a network event", true);
                    if (ending == Ending::GameEnd) Run_EndGame();
                    if (ending == Ending::GameRestart) Run_RestartGame();
                }
            };
            const int sender = socket(AF_INET, SOCK_DGRAM, 0);
            ASSERT_GE(sender, 0);
            const sockaddr_in to = Loopback(datagramPort);
            auto datagram = [&](const std::string& payload) {
                const std::string bytes = Packet(payload);
                return sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
                       static_cast<ssize_t>(bytes.size());
            };
            if (fromDatagram) {
                ASSERT_TRUE(datagram("CONN"));
                ASSERT_TRUE(datagram("d1"));
            } else {
                ASSERT_TRUE(a.Send(Packet("CONN") + Packet("a1")));
            }
            const std::vector<std::string> first = {"CONN", "connect 0", fromDatagram ? "d1" : "a1"};
            Until([&] { return trail.size() >= first.size(); }, 100);
            EXPECT_EQ(trail, first);
            EXPECT_EQ(ended, 1);
            EXPECT_NE(Run_GetPendingRoom(), ROOM_PENDING_NONE);
            for (int slot = 0; slot < kSocketSlots; ++slot) {
                EXPECT_EQ(g_SocketSlots[slot].busy, 0) << slot;
                EXPECT_FALSE(g_SocketSlots[slot].doomed) << slot;
            }
            // The next room: both servers read what comes.
            Run_SetPendingRoom(ROOM_PENDING_NONE);
            g_ErrorAborting = false;
            ASSERT_TRUE(a.Send(Packet("a2")));
            ASSERT_TRUE(datagram("d2"));
            Until([&] { return trail.size() >= first.size() + 2; }, 100);
            const std::vector<std::string> rest(trail.begin() + static_cast<long>(std::min(trail.size(), first.size())), trail.end());
            EXPECT_TRUE(rest == (std::vector<std::string>{"a2", "d2"}) || rest == (std::vector<std::string>{"d2", "a2"}));
            close(sender);
            onEvent = nullptr;
            Network_DestroyAll();
        }
    }
    handler->persistent = false;
}

// A socket whose connect was made without waiting (with the handshake or raw) is destroyed by an event
// that the wait of another, blocking connect serves, itself made from the first socket's connect-result
// event: the destroy waits for that event to return, then the socket is gone and its peer sees the
// close once; the blocking connect succeeds.
TEST_F(HandlerTest, ASocketConnectingWithoutWaitingDestroyedInsideAnotherConnectsWaitGoesOnceItsEventReturns) {
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "network_connect_raw" : "network_connect");
        events.clear();
        onEvent = nullptr;
        int port = 0;
        const int server = MakeServer(false, &port);
        int rawPort = 0;
        const int rawServer = MakeServer(true, &rawPort);
        Call("network_set_config", {N(1), N(1)});
        const int early = static_cast<int>(Call("network_create_socket", {N(0)}));
        ASSERT_EQ(Call(raw ? "network_connect_raw" : "network_connect", {N(early), S("127.0.0.1"), N(raw ? rawPort : port)}), 0);
        Call("network_set_config", {N(1), N(0)});
        int waited = -1, result = 1, earlyPeer = -1, results = 0;
        onEvent = [&](const Event& seen) {
            const Event e = seen;
            const std::string type = e.Get("type");
            if (type == "1" && waited < 0) earlyPeer = static_cast<int>(e.Num("socket"));
            if (type == "4" && e.Num("socket") == early) {
                ++results;
                EXPECT_EQ(e.Num("succeeded"), 1);
                waited = static_cast<int>(Call("network_create_socket", {N(0)}));
                result = static_cast<int>(Call("network_connect", {N(waited), S("127.0.0.1"), N(port)}));
                EXPECT_TRUE(g_SocketSlots[early].inUse);
            }
            if (type == "1" && waited >= 0 && e.Num("id") == server) Call("network_destroy", {N(early)});
        };
        Until([&] { return results > 0; });
        Frames(10);
        EXPECT_EQ(results, 1);
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(g_SocketSlots[early].inUse);
        ASSERT_GE(earlyPeer, 0);
        int leavings = 0;
        for (const Event& e : events) leavings += e.Get("type") == "2" && e.Num("socket") == earlyPeer;
        EXPECT_EQ(leavings, 1);
        EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 1);
        EXPECT_EQ(g_SocketSlots[rawServer].server->m_clientCount, 0);
        onEvent = nullptr;
        Network_DestroyAll();
    }
}

// Newcomers wait in the listener's queue when a data event makes a blocking connect to its own server:
// the wait's serves accept and greet each of them and the handler's client, one a serve. The outer poll,
// which had found the listener ready, accepts nothing more once they are taken (no failed accept is
// reported), and its counts are its own: the one packet it read.
TEST_F(HandlerTest, NewcomersTakenByAConnectsWaitAreAcceptedOnceAndTheOuterPollCountsItsOwnReadingOnly) {
    int port = 0;
    const int server = MakeServer(false, &port);
    Client a(port);
    ASSERT_TRUE(Join(a, false, true));
    int result = 1;
    onEvent = [&](const Event& seen) {
        const Event e = seen;
        if (e.Get("type") != "3" || std::string(e.bytes.begin(), e.bytes.end()) != "CONN") return;
        const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
        result = static_cast<int>(Call("network_connect", {N(socket), S("127.0.0.1"), N(port)}));
    };
    console.text.clear();
    std::vector<std::unique_ptr<Client>> newcomers;
    for (int c = 0; c < 3; ++c) newcomers.push_back(std::make_unique<Client>(port));
    ASSERT_TRUE(a.Send(Packet("CONN")));
    // Loopback has queued the connects and the packet: one poll finds them.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Frame();
    EXPECT_EQ(result, 0);
    zkServer* s = g_SocketSlots[server].server;
    EXPECT_EQ(s->m_polledPackets, 1);
    EXPECT_EQ(s->m_polledBytes, static_cast<int64_t>(Packet("CONN").size()));
    EXPECT_EQ(s->m_clientCount, 5);
    Frames(5);
    EXPECT_EQ(s->m_clientCount, 5);
    for (auto& c : newcomers) {
        c->Take();
        EXPECT_EQ(c->got, std::string(kGreeting, kGreetingSize));
    }
    EXPECT_EQ(console.text.find("WOULDBLOCK"), std::string::npos) << console.text;
}

// A free loopback port: bound and let go.
int FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = Loopback(0);
    bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t length = sizeof at;
    getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length);
    close(probe);
    return ntohs(at.sin_port);
}

enum class Remade { ServerFromItsEvent, ServerFromAConnectsWait, SocketFromItsEvent };

// A handler destroys a datagram server (or a datagram socket bound to a port) and makes a new one on
// the same port in the same event: from the server's or socket's own data event, or from the connect
// event of a connect's wait that the datagram server's event made. The new one takes the port as it would
// outside any event, and the next datagram to the port reaches it.
TEST_F(HandlerTest, ADatagramServerOrSocketDestroyedInsideItsOwnEventLetsItsPortGoForOneMadeInTheSameEvent) {
    const char* const name[] = {"a datagram server from its event", "a datagram server from an event of a connect's wait",
                                "a datagram socket from its event"};
    for (const Remade which : {Remade::ServerFromItsEvent, Remade::ServerFromAConnectsWait, Remade::SocketFromItsEvent}) {
        SCOPED_TRACE(name[static_cast<int>(which)]);
        events.clear();
        onEvent = nullptr;
        const int port = FreePort();
        const bool socketKind = which == Remade::SocketFromItsEvent;
        const int old = static_cast<int>(socketKind ? Call("network_create_socket_ext", {N(1), N(port)})
                                                    : Call("network_create_server", {N(1), N(port), N(8)}));
        ASSERT_GE(old, 0);
        int streamPort = 0;
        const int stream = MakeServer(false, &streamPort);
        int made = -2, connecting = 0;
        auto remake = [&] {
            Call("network_destroy", {N(old)});
            made = static_cast<int>(socketKind ? Call("network_create_socket_ext", {N(1), N(port)})
                                               : Call("network_create_server", {N(1), N(port), N(8)}));
        };
        onEvent = [&](const Event& seen) {
            const Event e = seen;
            const std::string type = e.Get("type");
            if (made != -2) return;
            if (type == "3" && e.Num("id") == old && which != Remade::ServerFromAConnectsWait) remake();
            if (type == "3" && e.Num("id") == old && which == Remade::ServerFromAConnectsWait) {
                ++connecting;
                const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
                EXPECT_EQ(Call("network_connect", {N(socket), S("127.0.0.1"), N(streamPort)}), 0);
                --connecting;
            }
            if (type == "1" && connecting == 1 && e.Num("id") == stream) remake();
        };
        const int sender = socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in to = Loopback(port);
        auto datagram = [&](const std::string& payload) {
            const std::string bytes = Packet(payload);
            return sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
                   static_cast<ssize_t>(bytes.size());
        };
        ASSERT_TRUE(datagram("go"));
        Until([&] { return made != -2; }, 100);
        Frames(3);
        EXPECT_GE(made, 0);
        if (made >= 0) {
            EXPECT_NE(made, old);
            EXPECT_FALSE(g_SocketSlots[old].inUse);
            const size_t before = events.size();
            ASSERT_TRUE(datagram("again"));
            EXPECT_TRUE(Until([&] { return Payloads(made, before, events.size()) == std::vector<std::string>{"again"}; }, 100));
        }
        close(sender);
        onEvent = nullptr;
        Network_DestroyAll();
    }
}

// A handler destroys its stream server (the destroy waits for the delivery under way) and then connects
// to it, from a data event of the server or from a connect event that a connect's wait delivers. The
// server takes no connection any more: the connect is refused at once rather than waiting five seconds
// for a greeting that cannot come.
TEST_F(HandlerTest, AConnectToAServerWhoseDestroyWaitsIsRefusedAtOnce) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "from the connect event of a connect's wait" : "from the server's data event");
        events.clear();
        onEvent = nullptr;
        int port = 0;
        const int server = MakeServer(false, &port);
        Client a(port);
        ASSERT_TRUE(Join(a, false, true));
        int connecting = 0;
        std::vector<int> results;
        auto connect = [&] {
            ++connecting;
            const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
            const auto begun = std::chrono::steady_clock::now();
            results.push_back(static_cast<int>(Call("network_connect", {N(socket), S("127.0.0.1"), N(port)})));
            EXPECT_LT(std::chrono::steady_clock::now() - begun, kWellBeforeTheWaitEnds);
            --connecting;
        };
        onEvent = [&](const Event& seen) {
            const Event e = seen;
            const std::string type = e.Get("type");
            const bool trigger = nested ? type == "1" && connecting == 1 && e.Num("id") == server : type == "3" && connecting == 0;
            if (type == "3" && nested && connecting == 0) connect();
            if (!trigger) return;
            Call("network_destroy", {N(server)});
            connect();
        };
        ASSERT_TRUE(a.Send(Packet("go")));
        Until([&] { return results.size() >= (nested ? 2u : 1u); }, 100);
        Frames(3);
        EXPECT_EQ(results, nested ? (std::vector<int>{-1, 0}) : (std::vector<int>{-1}));
        EXPECT_FALSE(g_SocketSlots[server].inUse && g_SocketSlots[server].server);
        onEvent = nullptr;
        Network_DestroyAll();
    }
}

// A data event makes a blocking connect to a server of this runner, and an event that the wait serves
// destroys that server before the connect is through: the target's own client's data event, before the
// target's poll accepts the connect; a newcomer's connect event on the acting server, after the target
// greeted the connect; or, the target being the acting server itself (its destroy waits for its poll),
// a newcomer's connect event on another server after the greeting. The connection is closed under the
// connect, which fails as soon as it sees that, not five seconds later.
TEST_F(HandlerTest, AConnectWhoseServerIsDestroyedDuringItsWaitFailsOnceTheConnectionCloses) {
    enum class Row { TargetsClientBeforeTheAccept, NewcomerAfterTheGreeting, OwnServerAfterTheGreeting };
    const char* const name[] = {"another server, destroyed by its own client's data event before the accept",
                                "another server, destroyed by a newcomer's connect event after the greeting",
                                "its own server, destroyed by another server's newcomer after the greeting"};
    for (const Row row : {Row::TargetsClientBeforeTheAccept, Row::NewcomerAfterTheGreeting, Row::OwnServerAfterTheGreeting}) {
        SCOPED_TRACE(name[static_cast<int>(row)]);
        events.clear();
        onEvent = nullptr;
        // The server polled first in a wait is made first.
        int firstPort = 0, secondPort = 0;
        const int first = MakeServer(false, &firstPort);
        const int second = MakeServer(false, &secondPort);
        const bool own = row == Row::OwnServerAfterTheGreeting;
        const int acting = own ? second : first, target = second;
        const int actingPort = own ? secondPort : firstPort, targetPort = secondPort;
        const int newcomerServer = own ? first : acting, newcomerPort = own ? firstPort : actingPort;
        Client a(actingPort);
        ASSERT_TRUE(Join(a, false, true));
        const int aId = IdOf(a);
        std::unique_ptr<Client> x;
        int xId = -1;
        if (row == Row::TargetsClientBeforeTheAccept) {
            x = std::make_unique<Client>(targetPort);
            ASSERT_TRUE(Join(*x, false, true));
            xId = IdOf(*x);
        }
        int connecting = 0, result = 1;
        std::unique_ptr<Client> newcomer;
        onEvent = [&](const Event& seen) {
            const Event e = seen;
            const std::string type = e.Get("type");
            if (type == "3" && e.Num("id") == aId && connecting == 0) {
                ++connecting;
                if (!x) {
                    // It logs in in the write that joins it: the wait's first serve accepts it, the next
                    // reads its login, while the target has greeted the connect meanwhile.
                    newcomer = std::make_unique<Client>(newcomerPort);
                    EXPECT_TRUE(newcomer->Send(kLoginBytes));
                }
                const int socket = static_cast<int>(Call("network_create_socket", {N(0)}));
                const auto begun = std::chrono::steady_clock::now();
                result = static_cast<int>(Call("network_connect", {N(socket), S("127.0.0.1"), N(targetPort)}));
                EXPECT_LT(std::chrono::steady_clock::now() - begun, kWellBeforeTheWaitEnds);
                --connecting;
            }
            const bool destroy = x ? type == "3" && connecting == 1 && e.Num("id") == xId
                                   : type == "1" && connecting == 1 && e.Num("id") == newcomerServer;
            if (destroy) Call("network_destroy", {N(target)});
        };
        if (x) ASSERT_TRUE(x->Send(Packet("bye")));
        ASSERT_TRUE(a.Send(Packet("CONN")));
        Until([&] { return result != 1; }, 100);
        Frames(3);
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(g_SocketSlots[target].inUse && g_SocketSlots[target].server);
        onEvent = nullptr;
        Network_DestroyAll();
    }
}

}  // namespace ZK_UNITY_ID
