// The places of a handshake server: the client maximum counts logged-in clients, judged when a login
// completes, and connections waiting for their login have places of their own where the one waiting
// longest gives way, so peers that connect and never log in keep no client out. Every try of a client
// is counted, against a connect flood and against squatters that reconnect, on a game server and on
// the debugger's kind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Files/Networking/LoginTries.h"
#include "Files/Networking/NetworkTestSupport.h"

namespace ZK_UNITY_ID {

using namespace nettest;
using namespace logintest;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

// A framed packet of the payload.
std::string Packet(const std::string& payload) {
    return Word(kPacketMagic) + Word(12) + Word(static_cast<uint32_t>(payload.size())) + payload;
}

class LoginPlacesTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        savedTimeout = g_NetworkLoginTimeout;
        g_NetworkLoginTimeout = 5000;
    }
    void TearDown() override {
        StopServer();
        g_ServerHooks = zkServerHooks{};
        g_NetworkLoginTimeout = savedTimeout;
        NetTest::TearDown();
    }
    // A handshake server on an ephemeral loopback port (returned): a game server made by the built-in
    // and polled with the frame, or the debugger's kind polled on its own, its logins counted.
    int StartServer(bool debugger, int maxClients) {
        StopServer();
        events.clear();
        if (!debugger) {
            gameServer = static_cast<int>(Call("network_create_server", {N(0), N(0), N(maxClients)}));
            EXPECT_GE(gameServer, 0);
            return gameServer < 0 ? 0 : g_SocketSlots[gameServer].server->m_listener->m_port;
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
    // Polls until the client has what it waits for (or 50 polls).
    void PollUntil(Client& c, bool (Client::*done)() const) {
        for (int i = 0; i < 50 && !(c.*done)(); ++i) {
            PollServer();
            c.Take();
        }
    }
    // Polls until the server has closed the client (or 50 polls).
    void PollUntilEnded(Client& c) {
        for (int i = 0; i < 50 && !c.ended; ++i) {
            PollServer();
            c.Take();
        }
    }

    std::unique_ptr<zkServer> debuggerServer;
    int gameServer = -1;
    int32_t savedTimeout = 0;
    static inline int debuggerLogins = 0;
};

// Every try counted: a client logging in 100 ms (or, slower, 500 ms) after its greeting joins every
// time amid a peer connecting every 10 ms and holding each connection 0.5 s, and amid squatters that
// reconnect every 0.9 s or whenever they are closed or refused; a logged-in client is never closed.
TEST_F(LoginPlacesTest, EveryTryOfAClientThatLogsInJoinsAmidPeersThatNeverLogIn) {
    struct Case {
        const char* what;
        bool debugger;
        int maxClients;
        Tries tries;
        int atLeast;   // tries that join
    };
    const Crowd flood{0, 10, 500, false};
    const Case cases[] = {
        {"a flood, login 100 ms after the greeting", false, 2, {flood, 1, 100, 50, 10}, 10},
        {"a flood, login 500 ms after the greeting", false, 2, {flood, 1, 500, 50, 10}, 10},
        {"a flood on the debugger's kind", true, 1, {flood, 0, 100, 50, 10}, 10},
        {"one silent squatter every 0.9 s", true, 1, {{1, 0, 900, false}, 0, 100, 300, 10}, 9},
        {"four one-byte squatters every 0.9 s", false, 4, {{4, 0, 900, true}, 0, 100, 300, 10}, 9},
        {"four one-byte squatters every 0.9 s, debugger's kind", true, 4, {{4, 0, 900, true}, 0, 100, 300, 10}, 9},
        {"eight squatters reconnecting when closed or refused", false, 4, {{8, 0, 0, false}, 0, 100, 300, 10}, 9},
        {"eight one-byte squatters reconnecting when closed or refused", true, 4, {{8, 0, 0, true}, 1, 100, 300, 10}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int port = StartServer(c.debugger, c.maxClients);
        const FakeClock clock;
        const Tally tally = RunTries(port, c.tries, [&] { PollServer(); });
        EXPECT_EQ(tally.Tried(), c.tries.tries) << tally.Text();
        EXPECT_GE(tally.joined, c.atLeast) << tally.Text();
        EXPECT_EQ(tally.displaced, 0) << tally.Text();
        EXPECT_EQ(tally.residentsClosed, 0) << tally.Text();
        EXPECT_EQ(Logins(), c.tries.residents + tally.joined) << tally.Text();
        StopServer();
    }
}

// The maximum still bounds the logged-in clients: at the maximum a newcomer gets "QV:BYE" and is closed
// without its greeting; of two clients greeted for the last place, the first to log in takes it and
// the other's login gets "QV:BYE" in place of the acceptance, with no event. The count is unchanged.
TEST_F(LoginPlacesTest, TheMaximumBoundsLoggedInClientsAndTheOnePastItIsRefused) {
    for (const bool debugger : {false, true}) {
        SCOPED_TRACE(debugger ? "debugger's kind" : "game server");
        const int maxClients = debugger ? 1 : 2;
        const int port = StartServer(debugger, maxClients);
        std::vector<std::unique_ptr<Client>> in;
        for (int i = 0; i + 1 < maxClients; ++i) {
            in.push_back(std::make_unique<Client>(port));
            PollUntil(*in.back(), &Client::Greeted);
            in.back()->Send(LoginBytes());
            PollUntil(*in.back(), &Client::Accepted);
            ASSERT_TRUE(in.back()->Accepted());
        }
        Client first(port), second(port);
        PollUntil(first, &Client::Greeted);
        PollUntil(second, &Client::Greeted);
        ASSERT_TRUE(first.Greeted() && second.Greeted());
        EXPECT_EQ(Current()->m_clientCount, maxClients + 1);   // every connection is in the set
        first.Send(LoginBytes());
        PollUntil(first, &Client::Accepted);
        EXPECT_TRUE(first.Accepted());
        second.Send(LoginBytes());
        for (int i = 0; i < 50 && !second.ended; ++i) {
            PollServer();
            second.Take();
        }
        EXPECT_TRUE(second.ended);
        EXPECT_EQ(second.got, GreetingBytes() + RefusalBytes());
        Client late(port);
        for (int i = 0; i < 50 && !late.ended; ++i) {
            PollServer();
            late.Take();
        }
        EXPECT_TRUE(late.ended);
        EXPECT_EQ(late.got, RefusalBytes());
        EXPECT_EQ(Logins(), maxClients);
        EXPECT_EQ(Current()->m_clientCount, maxClients);
        EXPECT_EQ(Count(console.text, "Client Refused: 127.0.0.1\n"), 2);
        // The ones in are untouched and still served.
        std::vector<Client*> inNow{&first};
        for (auto& c : in) inNow.push_back(c.get());
        for (Client* c : inNow) {
            EXPECT_FALSE(c->Take());
            EXPECT_EQ(c->got, GreetingBytes() + AcceptBytes());
        }
        if (!debugger) {
            first.Send(Word(kPacketMagic) + Word(12) + Word(1) + "\xab");
            EXPECT_TRUE(Until([&] { return Events("3") == 1; }, 50));
        }
        console.text.clear();
        StopServer();
    }
}

// Connections waiting for their login have places of their own: with all of them taken the one that
// has waited longest gives way (closed after its greeting, without the refusal) and the rest keep
// theirs; a logged-in client is not touched. A socket table with no slot free lets such a connection
// go for a client as well.
TEST_F(LoginPlacesTest, WithEveryLoginPlaceTakenTheLongestWaitingGivesWay) {
    for (const bool debugger : {false, true}) {
        SCOPED_TRACE(debugger ? "debugger's kind" : "game server");
        const FakeClock clock;
        const int port = StartServer(debugger, 2);
        Client in(port);
        PollUntil(in, &Client::Greeted);
        in.Send(LoginBytes());
        PollUntil(in, &Client::Accepted);
        std::vector<std::unique_ptr<Client>> waiting;
        for (int i = 0; i < zkServer::kLoginPlaces + 1; ++i) {
            FakeClock::Advance(1);
            waiting.push_back(std::make_unique<Client>(port));
            PollUntil(*waiting.back(), &Client::Greeted);
            ASSERT_TRUE(waiting.back()->Greeted()) << i;
        }
        for (int i = 0; i < 5; ++i) PollServer();
        for (size_t i = 0; i < waiting.size(); ++i) {
            waiting[i]->Take();
            EXPECT_EQ(waiting[i]->ended, i == 0) << i;
            EXPECT_EQ(waiting[i]->got, GreetingBytes()) << i;
        }
        EXPECT_EQ(Count(console.text, "gave way before logging in"), 1);
        EXPECT_FALSE(in.Take());
        // The next one in line logs in and takes the last place.
        waiting[1]->Send(LoginBytes());
        PollUntil(*waiting[1], &Client::Accepted);
        EXPECT_TRUE(waiting[1]->Accepted());
        EXPECT_EQ(Logins(), 2);
        console.text.clear();
        StopServer();
    }
    // The table full but for the slot a silent connection holds: it gives way to the next client.
    const int port = StartServer(false, 2);
    Client silent(port);
    PollUntil(silent, &Client::Greeted);
    std::vector<int> fillers;
    for (int id; (id = Network_AllocSlot()) >= 0;) fillers.push_back(id);
    Client client(port);
    PollUntil(client, &Client::Greeted);
    client.Send(LoginBytes());
    PollUntil(client, &Client::Accepted);
    EXPECT_TRUE(client.Accepted());
    EXPECT_TRUE(silent.Take());
    EXPECT_EQ(silent.got, GreetingBytes());
    for (int id : fillers) Network_Destroy(id);
}

// A send that fails (the peer reset before it was accepted) is reported on a line of its own, for the
// greeting and for the refusal.
TEST_F(LoginPlacesTest, ASendThatFailsIsReportedOnALineOfItsOwn) {
    struct Case {
        const char* what;
        int residents;   // logged in first, filling the maximum of 1 when there is one
    };
    for (const Case& c : {Case{"the greeting", 0}, Case{"the refusal", 1}}) {
        SCOPED_TRACE(c.what);
        const int port = StartServer(false, 1);
        std::unique_ptr<Client> in;
        if (c.residents) {
            in = std::make_unique<Client>(port);
            PollUntil(*in, &Client::Greeted);
            in->Send(LoginBytes());
            PollUntil(*in, &Client::Accepted);
            ASSERT_TRUE(in->Accepted());
        }
        console.text.clear();
        for (int i = 0; i < 4; ++i) {
            ConnectAndReset(port);
            Frames(3);
        }
        EXPECT_GT(Count(console.text, "send error"), 0) << console.text;
        EXPECT_EQ(Count(console.text, "send error"), Count(console.text, "send error\n")) << console.text;
        EXPECT_EQ(Current()->m_clientCount, c.residents);
        StopServer();
    }
}

// Honest-looking clients beyond the maximum, all greeted, then logging in in one poll, one per poll, or
// each right after the next one connects: the first logins to be read take the places, the rest get
// "QV:BYE" after their greeting; the script sees a connect event for each client in and nothing of
// the others, and a disconnect event for each client in when it leaves.
TEST_F(LoginPlacesTest, ClientsLoggingInBeyondTheMaximumAreRefusedAndOnlyThoseInAreEvents) {
    enum Order { kOnePoll, kOnePerPoll, kInterleaved };
    struct Case {
        int maxClients;
        int clients;
        Order order;
    };
    const Case cases[] = {{1, 6, kOnePoll}, {3, 10, kOnePoll}, {3, 10, kOnePerPoll}, {2, 8, kInterleaved},
                          {1, 1, kOnePoll}};
    for (const Case& c : cases) {
        static const char* const kOrders[] = {"in one poll", "one per poll", "each as the next connects"};
        SCOPED_TRACE(std::to_string(c.clients) + " clients for " + std::to_string(c.maxClients) + " places, logging in " +
                     kOrders[c.order]);
        events.clear();
        console.text.clear();
        const int port = StartServer(false, c.maxClients);
        // Never more clients in than the maximum, as each connect event sees it.
        onEvent = [&](const Event&) { EXPECT_LE(Events("1") - Events("2"), c.maxClients); };
        std::vector<std::unique_ptr<Client>> clients;
        auto logIn = [&](size_t i) {
            clients[i]->Take();
            if (clients[i]->Greeted() && !clients[i]->ended) clients[i]->Send(LoginBytes());
        };
        for (int i = 0; i < c.clients; ++i) {
            clients.push_back(std::make_unique<Client>(port));
            Client& last = *clients.back();
            for (int k = 0; k < 50 && !last.Greeted() && !last.ended; ++k) {
                Frame();
                last.Take();
            }
            // Greeted, or (once the logins of the ones before have filled the places) refused at once.
            ASSERT_TRUE(last.Greeted() || (last.ended && last.got == RefusalBytes())) << i;
            if (c.order == kInterleaved && i > 0) logIn(static_cast<size_t>(i - 1));
        }
        for (size_t i = 0; i < clients.size(); ++i) {
            if (c.order == kInterleaved && i + 1 < clients.size()) continue;
            logIn(i);
            if (c.order == kOnePerPoll) Frame();
        }
        for (int i = 0; i < 20; ++i) Frame();
        int in = 0, refused = 0;
        for (auto& client : clients) {
            client->Take();
            if (client->Accepted() && !client->ended) ++in;
            else if (client->ended && client->Refused()) ++refused;
        }
        EXPECT_EQ(in, std::min(c.maxClients, c.clients));
        EXPECT_EQ(refused, c.clients - in);
        EXPECT_EQ(Events("1"), in);
        EXPECT_EQ(Events("2"), 0);
        EXPECT_EQ(Count(console.text, "Client Refused: 127.0.0.1\n"), refused);
        EXPECT_EQ(Current()->m_clientCount, in);
        EXPECT_EQ(Network_SlotsInUse(), 1 + in);
        // The ones in are served, and their leaving is reported; the places come free again.
        int sent = 0;
        for (auto& client : clients) {
            if (!client->Accepted() || client->ended) continue;
            client->Send(Packet("x"));
            ++sent;
        }
        EXPECT_TRUE(Until([&] { return Events("3") == sent; }, 50));
        clients.clear();
        EXPECT_TRUE(Until([&] { return Events("2") == in; }, 50));
        EXPECT_EQ(Current()->m_clientCount, 0);
        Client again(port);
        PollUntil(again, &Client::Greeted);
        again.Send(LoginBytes());
        PollUntil(again, &Client::Accepted);
        EXPECT_TRUE(again.Accepted());
        onEvent = nullptr;
        Network_DestroyAll();
        gameServer = -1;
    }
}

// A script acting inside the connect event of a login that completes (destroying the connection, the
// server or another client in, or connecting to its own server), with another client greeted and
// waiting and a packet written behind the login: events only for clients that logged in, the packet
// delivered once while its connection lives, and the server's count right.
TEST_F(LoginPlacesTest, AScriptActingInsideTheConnectEventOfALoginLeavesEventsAndCountRight) {
    enum Action { kDestroySelf, kDestroyServer, kDestroyOtherIn, kBlockingConnectOwn, kNonBlockingConnectOwn };
    struct Case {
        const char* what;
        Action action;
        int maxClients;
    };
    const Case cases[] = {
        {"destroy itself", kDestroySelf, 2},
        {"destroy the server", kDestroyServer, 2},
        {"destroy another client in", kDestroyOtherIn, 3},
        {"blocking connect to its own server, at the maximum", kBlockingConnectOwn, 2},
        {"blocking connect to its own server, a place left", kBlockingConnectOwn, 3},
        {"non-blocking connect to its own server, at the maximum", kNonBlockingConnectOwn, 2},
        {"non-blocking connect to its own server, a place left", kNonBlockingConnectOwn, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        console.text.clear();
        g_NetworkNonBlocking = false;
        const int port = StartServer(false, c.maxClients);
        Client first(port);
        PollUntil(first, &Client::Greeted);
        first.Send(LoginBytes());
        PollUntil(first, &Client::Accepted);
        ASSERT_TRUE(first.Accepted());
        const int firstId = static_cast<int>(events.back().Num("socket"));
        Client waiting(port), joiner(port);
        PollUntil(waiting, &Client::Greeted);
        PollUntil(joiner, &Client::Greeted);
        ASSERT_TRUE(waiting.Greeted() && joiner.Greeted());
        int own = -1;
        double connectResult = 99;
        onEvent = [&](const Event& e) {
            if (e.Get("type") != "1" || e.Num("socket") == firstId) return;
            if (own >= 0 || connectResult != 99) return;
            const int id = static_cast<int>(e.Num("socket"));
            switch (c.action) {
                case kDestroySelf: Call("network_destroy", {N(id)}); break;
                case kDestroyServer: Call("network_destroy", {N(gameServer)}); break;
                case kDestroyOtherIn: Call("network_destroy", {N(firstId)}); break;
                case kBlockingConnectOwn:
                case kNonBlockingConnectOwn:
                    g_NetworkNonBlocking = c.action == kNonBlockingConnectOwn;
                    own = static_cast<int>(Call("network_create_socket", {N(0)}));
                    connectResult = Call("network_connect", {N(own), builtin::S("127.0.0.1"), N(port)});
                    break;
            }
        };
        joiner.Send(LoginBytes() + Packet("after"));
        for (int i = 0; i < 30; ++i) {
            Frame();
            joiner.Take();
            first.Take();
            waiting.Take();
        }
        onEvent = nullptr;
        EXPECT_TRUE(joiner.Greeted());
        switch (c.action) {
            case kDestroySelf:
                EXPECT_TRUE(joiner.ended);
                EXPECT_EQ(Events("3"), 0);
                EXPECT_EQ(Current()->m_clientCount, 2);   // first and waiting
                break;
            case kDestroyServer:
                EXPECT_FALSE(g_SocketSlots[gameServer].inUse);
                gameServer = -1;
                EXPECT_TRUE(waiting.ended);
                EXPECT_EQ(waiting.got, GreetingBytes());
                EXPECT_FALSE(joiner.ended);
                // The joiner is a plain socket now: the packet behind its login arrives under its id.
                EXPECT_EQ(Events("3"), 1);
                EXPECT_EQ(events.back().Num("id"), events[1].Num("socket"));
                break;
            case kDestroyOtherIn:
                EXPECT_TRUE(first.ended);
                EXPECT_FALSE(joiner.ended);
                EXPECT_EQ(Events("3"), 1);
                EXPECT_EQ(Current()->m_clientCount, 2);   // joiner and waiting
                break;
            case kBlockingConnectOwn:
            case kNonBlockingConnectOwn: {
                const bool room = c.maxClients == 3;
                EXPECT_FALSE(joiner.ended);
                EXPECT_EQ(Events("3"), 1);
                if (c.action == kBlockingConnectOwn) {
                    EXPECT_EQ(connectResult, room ? 0 : -1);
                } else {
                    EXPECT_EQ(connectResult, 0);
                    if (room) {
                        EXPECT_TRUE(Until([&] { return Events("4") == 1; }, 100));
                        EXPECT_EQ(Events("4"), 1);
                    }
                }
                EXPECT_EQ(Current()->m_clientCount, room ? 4 : 3);
                EXPECT_EQ(Events("1"), room ? 3 : 2);
                break;
            }
        }
        if (c.action != kBlockingConnectOwn && c.action != kNonBlockingConnectOwn) {
            EXPECT_EQ(Events("1"), 2);
        }
        EXPECT_EQ(Events("2"), 0);
        if (own >= 0) Call("network_destroy", {N(own)});
        g_NetworkNonBlocking = false;
        if (gameServer >= 0) Call("network_destroy", {N(gameServer)});
        gameServer = -1;
        Network_DestroyAll();
    }
}

// A client that logs in 0.3 to 1 s after its greeting joins on every try amid floods that hold their
// connections until the server closes them, while the flood's accepts in that time stay below the login
// places (a poll accepts one connection at most: 64 polls at 60 frames a second are a second).
TEST_F(LoginPlacesTest, ASlowLoginKeepsItsPlaceWhileFewerThanTheLoginPlacesAreAcceptedAfterIt) {
    struct Case {
        int every;
        int loginAfter;
    };
    const Case cases[] = {{50, 1000}, {20, 1000}, {10, 600}, {5, 300}};
    for (const Case& c : cases) ASSERT_LT(c.loginAfter + 2 * kStepMillis, zkServer::kLoginPlaces * c.every);
    for (const Case& c : cases) {
        SCOPED_TRACE("every " + std::to_string(c.every) + " login after " + std::to_string(c.loginAfter));
        events.clear();
        const int port = StartServer(false, 2);
        const FakeClock clock;
        const Tally tally = RunTries(port, {{0, c.every, 60000, false}, 1, c.loginAfter, 50, 10}, [&] { PollServer(); });
        EXPECT_EQ(tally.joined, 10) << tally.Text();
        EXPECT_EQ(tally.displaced + tally.residentsClosed, 0) << tally.Text();
        EXPECT_EQ(Events("1"), 1 + tally.joined) << tally.Text();
        Network_DestroyAll();
        gameServer = -1;
    }
}

// The socket table full: a connection waiting for its login gives its slot to a newcomer, the one
// that waited longest first; a client logged in never does, nor a waiting connection of another
// server; with none waiting the newcomer is refused and the count stays.
TEST_F(LoginPlacesTest, WithTheTableFullOnlyAWaitingConnectionOfTheSameServerGivesUpItsSlot) {
    const int port = StartServer(false, 3);
    int rawPort = 0;
    const int raw = static_cast<int>(Call("network_create_server_raw", {N(0), N(0), N(3)}));
    ASSERT_GE(raw, 0);
    rawPort = g_SocketSlots[raw].server->m_listener->m_port;
    Client in(port);
    PollUntil(in, &Client::Greeted);
    in.Send(LoginBytes());
    PollUntil(in, &Client::Accepted);
    ASSERT_TRUE(in.Accepted());
    const int inId = static_cast<int>(events.back().Num("socket"));
    Client w1(port);
    PollUntil(w1, &Client::Greeted);
    ASSERT_TRUE(w1.Greeted());
    const int w1Slot = [&] {
        for (int i = 0; i < kSocketSlots; ++i)
            if (g_SocketSlots[i].inUse && g_SocketSlots[i].accepted && g_SocketSlots[i].socket &&
                g_SocketSlots[i].socket->m_state == 1)
                return i;
        return -1;
    }();
    ASSERT_GE(w1Slot, 0);
    std::vector<int> fillers;
    for (int id; (id = Network_AllocSlot()) >= 0;) fillers.push_back(id);
    console.text.clear();
    // A raw server's newcomer finds no slot: it is refused, and the other server's waiting one stays.
    {
        Client r(rawPort);
        PollUntilEnded(r);
        EXPECT_EQ(r.got, RefusalBytes());
        EXPECT_FALSE(w1.Take());
    }
    // The newcomer takes the waiting one's slot; then the next newcomer the first newcomer's.
    Client n1(port);
    PollUntil(n1, &Client::Greeted);
    EXPECT_TRUE(n1.Greeted());
    EXPECT_TRUE(w1.Take());
    EXPECT_EQ(w1.got, GreetingBytes());
    Client n2(port);
    PollUntil(n2, &Client::Greeted);
    EXPECT_TRUE(n2.Greeted());
    EXPECT_TRUE(n1.Take());
    EXPECT_EQ(n1.got, GreetingBytes());
    EXPECT_EQ(Current()->m_clientCount, 2);
    n2.Send(LoginBytes() + Packet("n2"));
    PollUntil(n2, &Client::Accepted);
    ASSERT_TRUE(n2.Accepted());
    Frames(3);
    EXPECT_EQ(Events("1"), 2);
    EXPECT_EQ(events[events.size() - 2].Num("socket"), w1Slot);
    EXPECT_EQ(Events("3"), 1);
    EXPECT_EQ(events.back().Num("id"), w1Slot);
    // None waits now: the next newcomer is refused, and the two in are untouched and served.
    Client n3(port);
    PollUntilEnded(n3);
    EXPECT_EQ(n3.got, RefusalBytes());
    EXPECT_EQ(Current()->m_clientCount, 2);
    EXPECT_FALSE(in.Take());
    EXPECT_FALSE(n2.Take());
    in.Send(Packet("in"));
    EXPECT_TRUE(Until([&] { return Events("3") == 2; }, 50));
    EXPECT_EQ(events.back().Num("id"), inId);
    EXPECT_EQ(Count(console.text, "Client Refused: 127.0.0.1\n"), 2);
    EXPECT_EQ(Count(console.text, "gave way before logging in"), 2);
    for (int id : fillers) Network_Destroy(id);
    EXPECT_EQ(Events("2"), 0);
}

// A login with bytes behind it in the same write, and a login cut across polls while another takes the
// last place: a login accepted gives its connect event and then one data event for the packet behind
// it; a login refused gives nothing, and its client reads the greeting and the refusal whole.
TEST_F(LoginPlacesTest, ALoginWithBytesBehindItOrCutAcrossPollsIsJudgedWhenWhole) {
    struct Case {
        const char* what;
        bool full;        // another client takes the last place before this login is read
        std::string tail; // sent with the login
        bool cut;         // the login in two writes, with polls between
        int packets;      // data events when it gets in
    };
    const std::string big(3000, 'z');
    const Case cases[] = {
        {"a packet behind, in", false, Packet("p1"), false, 1},
        {"two packets behind, in", false, Packet("p1") + Packet(big), false, 2},
        {"a packet behind, refused", true, Packet("p1"), false, 0},
        {"3000 bytes behind, refused", true, Packet(big), false, 0},
        {"cut, in", false, "", true, 0},
        {"cut, the place taken between, refused", true, "", true, 0},
        {"cut with a packet behind, refused", true, Packet("p1"), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        console.text.clear();
        const int port = StartServer(false, 1);
        Client a(port), other(port);
        PollUntil(a, &Client::Greeted);
        PollUntil(other, &Client::Greeted);
        ASSERT_TRUE(a.Greeted() && other.Greeted());
        const std::string all = LoginBytes() + c.tail;
        if (c.cut) {
            a.Send(all.substr(0, 7));
            Frames(2);
        }
        if (c.full) {
            other.Send(LoginBytes());
            PollUntil(other, &Client::Accepted);
            ASSERT_TRUE(other.Accepted());
        }
        a.Send(c.cut ? all.substr(7) : all);
        for (int i = 0; i < 20; ++i) {
            Frame();
            a.Take();
        }
        if (c.full) {
            EXPECT_TRUE(a.ended);
            EXPECT_EQ(a.got, GreetingBytes() + RefusalBytes());
            EXPECT_EQ(Events("1"), 1);
            EXPECT_EQ(Events("3"), 0);
            EXPECT_EQ(Current()->m_clientCount, 1);
        } else {
            EXPECT_FALSE(a.ended);
            EXPECT_TRUE(a.Accepted());
            ASSERT_GE(events.size(), 1u);
            EXPECT_EQ(events[0].Get("type"), "1");
            ASSERT_EQ(Events("3"), c.packets);
            if (c.packets > 0) {
                EXPECT_EQ(std::string(events[1].bytes.begin(), events[1].bytes.end()), "p1");
            }
            if (c.packets > 1) {
                EXPECT_EQ(events[2].bytes.size(), big.size());
            }
            // The other one waiting logs in too late: the place is taken.
            other.Send(LoginBytes());
            PollUntilEnded(other);
            EXPECT_EQ(other.got, GreetingBytes() + RefusalBytes());
        }
        EXPECT_EQ(Events("2"), 0);
        Network_DestroyAll();
        gameServer = -1;
    }
}

// At the real limit: 1,013 clients in, then the table (and the server's set) filled by connections
// waiting for their login, the one waiting longest giving way to each newcomer; the 1,014th login is
// accepted, the next refused after its greeting and a newcomer at once, the clients in never past it.
TEST_F(LoginPlacesTest, AtTheLimitOf1014ClientsWaitingConnectionsGiveWayAndTheNextLoginIsRefused) {
    // Two handles a connection, the clients' and the server's.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlimit saved = limit;
    const rlim_t want = 4096;
    if (limit.rlim_cur < want) {
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < want)
            GTEST_SKIP() << "the hard limit of open files (" << limit.rlim_max << ") is below " << want;
        limit.rlim_cur = want;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    struct Restore {
        rlimit saved;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &saved); }
    } restore{saved};
    const int port = StartServer(false, kMaxServerClients);
    std::vector<std::unique_ptr<Client>> in;
    for (int i = 0; i + 1 < kMaxServerClients; ++i) {
        in.push_back(std::make_unique<Client>(port));
        Client& c = *in.back();
        PollUntil(c, &Client::Greeted);
        ASSERT_TRUE(c.Greeted()) << i;
        c.Send(LoginBytes());
        PollUntil(c, &Client::Accepted);
        ASSERT_TRUE(c.Accepted()) << i;
    }
    EXPECT_EQ(Network_SlotsInUse(), kMaxServerClients);
    console.text.clear();
    std::vector<std::unique_ptr<Client>> waiting;
    for (int i = 0; i < 14; ++i) {
        waiting.push_back(std::make_unique<Client>(port));
        PollUntil(*waiting.back(), &Client::Greeted);
        ASSERT_TRUE(waiting.back()->Greeted()) << i;
        EXPECT_LE(Current()->m_clientCount, zkSocketSet::kCapacity - 1);
    }
    EXPECT_EQ(Network_SlotsInUse(), kSocketSlots);
    // The 1,024 slots: the server, 1,013 in and ten waiting, the four first to come having given way.
    int gone = 0;
    for (auto& w : waiting) gone += w->Take();
    EXPECT_EQ(gone, 4);
    EXPECT_EQ(Count(console.text, "gave way before logging in"), 4);
    Client& last = *waiting.back();
    last.Send(LoginBytes());
    PollUntil(last, &Client::Accepted);
    EXPECT_TRUE(last.Accepted());
    Client& next = *waiting[waiting.size() - 2];
    next.Send(LoginBytes());
    PollUntilEnded(next);
    EXPECT_EQ(next.got, GreetingBytes() + RefusalBytes());
    Client late(port);
    PollUntilEnded(late);
    EXPECT_EQ(late.got, RefusalBytes());
    EXPECT_EQ(Events("1"), kMaxServerClients);
    EXPECT_EQ(Current()->m_clientCount, kMaxServerClients + 8);   // and the eight still waiting
    EXPECT_EQ(Count(console.text, "Client Refused: 127.0.0.1\n"), 2);
    EXPECT_EQ(Events("2"), 0);
}

// Two non-blocking clients of the runner itself for the last place of its own server: one joins, the
// other's connect fails within frames (not after the connect time-out), and the server reports the one
// that joined alone.
TEST_F(LoginPlacesTest, OfTwoOfTheRunnersOwnClientsForTheLastPlaceTheOtherFailsAtOnce) {
    const int port = StartServer(false, 1);
    g_NetworkNonBlocking = true;
    const int a = static_cast<int>(Call("network_create_socket", {N(0)}));
    const int b = static_cast<int>(Call("network_create_socket", {N(0)}));
    EXPECT_EQ(Call("network_connect", {N(a), builtin::S("127.0.0.1"), N(port)}), 0);
    EXPECT_EQ(Call("network_connect", {N(b), builtin::S("127.0.0.1"), N(port)}), 0);
    g_NetworkNonBlocking = false;
    int results = 0;
    for (int i = 0; i < 100 && (results = Events("4")) < 2; ++i) Frame();
    ASSERT_EQ(results, 2);
    int succeeded = 0;
    for (const Event& e : events)
        if (e.Get("type") == "4") succeeded += e.Get("succeeded") == "1";
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(Events("1"), 1);
    EXPECT_EQ(Current()->m_clientCount, 1);
    EXPECT_EQ(Count(console.text, "Client Refused: 127.0.0.1\n"), 1);
}

// A client's data event makes a blocking connect to its own server with one slot left in the table:
// the server's accept finds no slot and a connection waiting for its login (one that has sent a byte,
// so the poll under way marks it) gives way; the poll under way reads nothing of it.
TEST_F(LoginPlacesTest, ABlockingConnectInsideAnEventTakesTheSlotOfAWaitingConnection) {
    const int port = StartServer(false, 3);
    Client in(port);
    PollUntil(in, &Client::Greeted);
    in.Send(LoginBytes());
    PollUntil(in, &Client::Accepted);
    ASSERT_TRUE(in.Accepted());
    Client waiting(port);
    PollUntil(waiting, &Client::Greeted);
    ASSERT_TRUE(waiting.Greeted());
    std::vector<int> fillers;
    for (int id; (id = Network_AllocSlot()) >= 0;) fillers.push_back(id);
    Network_Destroy(fillers.back());
    fillers.pop_back();
    int own = -1;
    double result = 99;
    onEvent = [&](const Event& e) {
        if (e.Get("type") != "3" || own >= 0) return;
        own = static_cast<int>(Call("network_create_socket", {N(0)}));
        result = Call("network_connect", {N(own), builtin::S("127.0.0.1"), N(port)});
    };
    waiting.Send("\x31");
    in.Send(Packet("go"));
    Frames(5);
    onEvent = nullptr;
    EXPECT_GE(own, 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(waiting.Take());
    EXPECT_EQ(waiting.got, GreetingBytes());
    EXPECT_EQ(Events("3"), 1);
    EXPECT_EQ(Events("1"), 2);
    EXPECT_EQ(Current()->m_clientCount, 2);
    if (own >= 0) Call("network_destroy", {N(own)});
    for (int id : fillers) Network_Destroy(id);
}

}  // namespace ZK_UNITY_ID
