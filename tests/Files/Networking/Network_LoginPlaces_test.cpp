// The places of a handshake server: the client maximum counts logged-in clients, judged when a login
// completes, and connections waiting for their login have places of their own where the one waiting
// longest gives way, so peers that connect and never log in keep no client out. Every try of a client
// is counted, against a connect flood and against squatters that reconnect, on a game server and on
// the debugger's kind.
#include <gtest/gtest.h>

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

}  // namespace ZK_UNITY_ID
