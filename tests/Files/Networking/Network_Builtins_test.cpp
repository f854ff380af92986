// The network built-ins: their table, start results and checks, the event map, sends, resolution
// and the non-blocking connect to a server of the same runner; the blocking connect's time-out, socket
// kinds 2 to 4 and the bind's retry with address reuse.
#include "Files/Networking/NetworkTestSupport.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "Services/ErrorReport.h"

using namespace nettest;

namespace {

class BuiltinsTest : public NetTest {};

// A loopback TCP handle of this test, closed at the end of the scope.
struct Handle {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ~Handle() {
        if (fd >= 0) close(fd);
    }
    // Bound to 127.0.0.1 and `port` (0: any); the port bound, or -1.
    int Bind(int port, bool reuse) {
        const int on = reuse ? 1 : 0;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
        socklen_t size = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        return ntohs(a.sin_port);
    }
};

int BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) return -1;
    return ntohs(a.sin_port);
}

int SocketType(int fd) {
    int type = -1;
    socklen_t size = sizeof type;
    getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size);
    return type;
}

TEST_F(BuiltinsTest, TheFifteenBuiltInsAreRegisteredInOrderWithTheirCounts) {
    const std::pair<const char*, int> table[] = {
        {"network_create_socket", 1},  {"network_create_socket_ext", 2}, {"network_create_server", 3},
        {"network_create_server_raw", 3}, {"network_connect", 3},      {"network_connect_raw", 3},
        {"network_send_packet", 3},    {"network_send_raw", 3},         {"network_send_broadcast", 3},
        {"network_send_udp", 5},       {"network_send_udp_raw", 5},     {"network_resolve", 1},
        {"network_destroy", 1},        {"network_set_timeout", 3},      {"network_set_config", 2},
    };
    int previous = -1;
    for (const auto& [name, count] : table) {
        int id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        EXPECT_EQ(Function_Entry(id)->argc, count) << name;
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
}

TEST_F(BuiltinsTest, EarlyExitsKeepTheStartResults) {
    const int buffer = BufferOf("abcd");
    struct Case {
        const char* name;
        std::vector<double> args;
        double result;
        const char* error;  // the script error's text, or null
    };
    const Case cases[] = {
        {"network_create_server", {0, 0, 1015}, -1,
         "Maximum number of clients for server must be less than 1014 on this platform"},
        {"network_create_server", {0, 0, 0}, -1, "Maximum number of clients for server cannot be less than 1"},
        {"network_create_server", {2, 0, 3}, -1, nullptr},
        {"network_send_packet", {7, double(buffer), 4}, -1, nullptr},
        {"network_send_raw", {-1, double(buffer), 4}, -1, nullptr},
        {"network_send_udp", {2000, 0, 1, double(buffer), 4}, -1, nullptr},
        {"network_set_timeout", {1023, 10, 10}, 0, nullptr},
        {"network_set_config", {9, 0}, -1, "network_set_config : unknown parameter"},
        {"network_set_config", {2, 5}, 0, nullptr},
    };
    for (const Case& c : cases) {
        Error_SetLastText(nullptr);
        std::vector<RValue> values;
        for (double a : c.args) values.push_back(N(a));
        RValue r = RValue_MakeUndefined();
        int id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id));
        Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        EXPECT_EQ(r.val, c.result) << c.name;
        if (c.error) {
            EXPECT_NE(std::strstr(Error_LastText(), c.error), nullptr) << c.name;
        }
        RValue_Free(&r);
    }
    // Connects to ids above the table or slots without a socket are refused like negative ones.
    const int server = static_cast<int>(Call("network_create_server", {N(0), N(0), N(kMaxServerClients)}));
    ASSERT_GE(server, 0);
    for (int bad : {-1, 1024, 5000, server}) {
        Error_SetLastText(nullptr);
        EXPECT_EQ(Call("network_connect_raw", {N(bad), S("127.0.0.1"), N(1)}), 0);
        EXPECT_NE(std::strstr(Error_LastText(), "Illegal socket index"), nullptr) << bad;
    }
    // A send on a server id goes to its listener, which has no peer.
    EXPECT_EQ(Call("network_send_packet", {N(server), N(buffer), N(4)}), -1);
}

TEST_F(BuiltinsTest, SendSizesAreClampedToTheBufferAndNegativeOnesRefused) {
    LoopbackPeer peer(PeerScript(), {"server"});
    const int id = static_cast<int>(Call("network_create_socket", {N(0)}));
    ASSERT_EQ(Call("network_connect_raw", {N(id), S("127.0.0.1"), N(peer.Port())}), 0);
    ASSERT_EQ(peer.Ask("accept"), "0");
    const int buffer = BufferOf("wxyz");
    EXPECT_EQ(Call("network_send_raw", {N(id), N(buffer), N(100000)}), 4);
    EXPECT_EQ(Call("network_send_packet", {N(id), N(buffer), N(100000)}), 16);
    EXPECT_EQ(Call("network_send_raw", {N(id), N(buffer), N(-5)}), -1);
    EXPECT_EQ(peer.Ask("read 0 64 2000"), Hex({'w', 'x', 'y', 'z'}) + Framed(Hex({'w', 'x', 'y', 'z'})));
}

TEST_F(BuiltinsTest, ResolveCreateServerLimitsAndBroadcast) {
    RValue r = builtin::Result("network_resolve", builtin::Args{S("localhost")});
    EXPECT_STREQ(RValue_GetCString(&r), "127.0.0.1");
    RValue_Free(&r);
    r = builtin::Result("network_resolve", builtin::Args{S("no.such.host.invalid")});
    EXPECT_STREQ(RValue_GetCString(&r), "");
    RValue_Free(&r);

    EXPECT_GE(Call("network_create_server_raw", {N(0), N(0), N(1014)}), 0);

    // A receiver bound to the loopback broadcast address on a port of its own.
    LoopbackPeer bcast(PeerScript(), {"bcast", "0"});
    ASSERT_GT(bcast.Port(), 0);
    const int sock = static_cast<int>(Call("network_create_socket", {N(1)}));
    const int buffer = BufferOf("hi");
    EXPECT_EQ(Call("network_send_broadcast", {N(sock), N(bcast.Port()), N(buffer), N(2)}), 2);
    const std::string got = bcast.Ask("recv 2000");
    EXPECT_NE(got.find(" 6869"), std::string::npos) << got;
}

TEST_F(BuiltinsTest, ANonBlockingConnectToOurOwnServerFinishesItsHandshakeInFrames) {
    const int server = static_cast<int>(Call("network_create_server", {N(0), N(0), N(3)}));
    ASSERT_GE(server, 0);
    const int port = g_SocketSlots[server].server->m_listener->m_port;
    EXPECT_EQ(Call("network_set_config", {N(1), N(1)}), 0);
    const int id = static_cast<int>(Call("network_create_socket", {N(0)}));
    EXPECT_EQ(Call("network_connect", {N(id), S("localhost"), N(port)}), 0);
    EXPECT_EQ(events.size(), 0u);
    ASSERT_TRUE(Until([&] { return Events("4") == 1 && Events("1") == 1; }));
    for (const Event& e : events) {
        if (e.Get("type") != "4") continue;
        EXPECT_EQ(e.pairs, (std::vector<std::pair<std::string, std::string>>{
                               {"type", "4"}, {"id", std::to_string(id)}, {"socket", std::to_string(id)},
                               {"succeeded", "1"}, {"port", std::to_string(port)}, {"ip", "127.0.0.1"}}));
    }
    // A packet each way between the two ends of the same runner.
    const int buffer = BufferOf("ping");
    EXPECT_EQ(Call("network_send_packet", {N(id), N(buffer), N(4)}), 16);
    ASSERT_TRUE(Until([&] { return Events("3") == 1; }));
    // A script that destroyed the map gets a new one with the next event.
    DS_DestroyMap(events.back().map);
    Call("network_send_packet", {N(id), N(buffer), N(4)});
    ASSERT_TRUE(Until([&] { return Events("3") == 2; }));
    EXPECT_NE(DS_FindMap(events.back().map), nullptr);
    // Destroying the client gives the server's disconnect event only when the peer leaves; destroying
    // the connection gives none.
    const int connection = static_cast<int>(events[0].Get("type") == "1" ? events[0].Num("socket") : events[1].Num("socket"));
    Call("network_destroy", {N(connection)});
    EXPECT_EQ(g_SocketSlots[server].server->m_clientCount, 0);
    Frames(5);
    EXPECT_EQ(Events("2"), 0);
}

TEST_F(BuiltinsTest, ReleasingAllDataStructuresForgetsTheEventMap) {
    g_NetworkEventMap = DS_CreateMap();
    g_AsyncLoad = g_NetworkEventMap;
    DS_FreeAll();
    EXPECT_EQ(g_NetworkEventMap, -1);
    EXPECT_EQ(g_AsyncLoad, -1);
}

}  // namespace

namespace {

// A blocking connect to a listener whose queue is full: the peer never answers, so after the connect
// time-out (here 100 ms) the connect prints its time-out, closes the handle and gives -1.
TEST_F(BuiltinsTest, ABlockingConnectThatIsNeverAnsweredTimesOut) {
    Handle listener;
    const int port = listener.Bind(0, false);
    ASSERT_GT(port, 0);
    ASSERT_EQ(listen(listener.fd, 0), 0);
    // Connections nobody accepts fill the queue; later attempts are dropped and retried by the system.
    Handle fillers[3];
    for (Handle& f : fillers) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const int flags = fcntl(f.fd, F_GETFL);
        fcntl(f.fd, F_SETFL, flags | O_NONBLOCK);
        connect(f.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    EXPECT_EQ(Call("network_set_config", {N(0), N(100)}), 0);
    for (const char* name : {"network_connect_raw", "network_connect"}) {
        SCOPED_TRACE(name);
        console.text.clear();
        const int id = static_cast<int>(Call("network_create_socket", {N(0)}));
        ASSERT_GE(id, 0);
        EXPECT_EQ(Call(name, {N(id), S("127.0.0.1"), N(port)}), -1);
        EXPECT_NE(console.text.find("Socket timeout connecting\n"), std::string::npos) << console.text;
        EXPECT_LT(g_SocketSlots[id].socket->m_handle, 0);
        Frames(3);
        EXPECT_TRUE(events.empty()) << "a blocking connect fires no event";
        Call("network_destroy", {N(id)});
    }
}

// Kinds 3 and 4 are taken by the built-ins: 3 makes no handle until it connects and is read like a
// stream socket, 4 gets a stream handle at once; neither opens a server, and kind 2 is refused.
TEST_F(BuiltinsTest, SocketKindsTwoToFour) {
    Error_SetLastText(nullptr);
    const int bluetooth = static_cast<int>(Call("network_create_socket", {N(2)}));
    EXPECT_NE(std::strstr(Error_LastText(), "Error: Bluetooth not yet implemented"), nullptr);
    if (bluetooth >= 0) Call("network_destroy", {N(bluetooth)});
    for (int kind : {3, 4}) {
        SCOPED_TRACE(kind);
        console.text.clear();
        EXPECT_EQ(Call("network_create_server", {N(kind), N(0), N(4)}), -1);
        EXPECT_NE(console.text.find("Error: Can't open main server socket\n"), std::string::npos) << console.text;
    }
    const int three = static_cast<int>(Call("network_create_socket", {N(3)}));
    const int four = static_cast<int>(Call("network_create_socket", {N(4)}));
    ASSERT_GE(three, 0);
    ASSERT_GE(four, 0);
    EXPECT_LT(g_SocketSlots[three].socket->m_handle, 0);
    ASSERT_GE(g_SocketSlots[four].socket->m_handle, 0);
    EXPECT_EQ(SocketType(g_SocketSlots[four].socket->m_handle), SOCK_STREAM);

    // network_create_socket_ext binds kind 4 to its port and leaves kind 3 unbound.
    int port = -1;
    {
        Handle probe;
        port = probe.Bind(0, false);
    }
    ASSERT_GT(port, 0);
    const int threeExt = static_cast<int>(Call("network_create_socket_ext", {N(3), N(port)}));
    ASSERT_GE(threeExt, 0);
    ASSERT_GE(g_SocketSlots[threeExt].socket->m_handle, 0);
    EXPECT_EQ(BoundPort(g_SocketSlots[threeExt].socket->m_handle), 0);
    const int fourExt = static_cast<int>(Call("network_create_socket_ext", {N(4), N(port)}));
    ASSERT_GE(fourExt, 0);
    EXPECT_EQ(BoundPort(g_SocketSlots[fourExt].socket->m_handle), port);

    // Kind 3 reads its data like kind 0: raw bytes from a raw server's connection arrive as one event.
    const int server = static_cast<int>(Call("network_create_server_raw", {N(0), N(0), N(4)}));
    ASSERT_GE(server, 0);
    const int serverPort = g_SocketSlots[server].server->m_listener->m_port;
    EXPECT_EQ(Call("network_connect_raw", {N(three), S("127.0.0.1"), N(serverPort)}), 0);
    ASSERT_TRUE(Until([&] { return Events("1") == 1; }));
    const int connection = static_cast<int>(events.back().Num("socket"));
    const int buffer = BufferOf("kind");
    EXPECT_EQ(Call("network_send_raw", {N(connection), N(buffer), N(4)}), 4);
    ASSERT_TRUE(Until([&] { return Events("3") == 1; }));
    EXPECT_EQ(events.back().Num("id"), three);
    EXPECT_EQ(events.back().Num("size"), 4);
}

// A bind on a port in use prints, sets address reuse and tries once more: that succeeds beside a
// holder that allows reuse and is not listening, and fails (with the third line) beside one that
// does not; a server whose bind fails says so and gives -1.
TEST_F(BuiltinsTest, ABindOnABusyPortRetriesOnceWithAddressReuse) {
    const std::string first = "Can't bind port\n", retry = "Setting SO_REUSEADDR and retrying...",
                      again = "Can't bind port even with SO_REUSEADDR\n";
    for (bool holderReuses : {true, false}) {
        SCOPED_TRACE(holderReuses);
        Handle holder;
        const int port = holder.Bind(0, holderReuses);
        ASSERT_GT(port, 0);
        console.text.clear();
        const int before = Network_SlotsInUse();
        const int id = static_cast<int>(Call("network_create_socket_ext", {N(0), N(port)}));
        EXPECT_NE(console.text.find(first), std::string::npos) << console.text;
        EXPECT_NE(console.text.find(retry), std::string::npos) << console.text;
        if (holderReuses) {
            EXPECT_GE(id, 0);
            EXPECT_EQ(console.text.find(again), std::string::npos) << console.text;
            if (id >= 0) { EXPECT_EQ(BoundPort(g_SocketSlots[id].socket->m_handle), port); }
            Call("network_destroy", {N(id)});
        } else {
            EXPECT_EQ(id, -1);
            EXPECT_NE(console.text.find(again), std::string::npos) << console.text;
            EXPECT_EQ(Network_SlotsInUse(), before) << "the slot is given back";
            console.text.clear();
            EXPECT_EQ(Call("network_create_server", {N(0), N(port), N(4)}), -1);
            EXPECT_NE(console.text.find(again), std::string::npos) << console.text;
            EXPECT_NE(console.text.find("cannot bind port "), std::string::npos) << console.text;
            EXPECT_EQ(Network_SlotsInUse(), before);
        }
    }
}

}  // namespace
