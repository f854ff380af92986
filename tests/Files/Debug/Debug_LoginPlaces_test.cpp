// The debugger link's one place: peers that connect to the link's server and never log in keep the
// debugger out on none of its tries, and a login that comes after the debugger's is refused without
// touching the link.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Debug/Debug_Link.h"
#include "Files/Networking/LoginTries.h"
#include "Networking/Network_Main.h"
#include "Services/Console.h"

namespace ZK_UNITY_ID {

using namespace logintest;

class Collect : public tagIConsole {
public:
    void OutputV(const char* fmt, va_list ap) override {
        char line[1024];
        vsnprintf(line, sizeof line, fmt, ap);
        text += line;
    }
    std::string text;
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

// A status request {magic, 44, length, 1, echo, flags}.
std::string StatusRequest(uint32_t echo) {
    return Word(0xBE11C0DEu) + Word(44) + Word(24) + Word(1) + Word(echo) + Word(0);
}

class LinkPlacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedMain = main_csol;
        savedOutput = dbg_output_csol;
        main_csol = &out;
        dbg_output_csol = &out;
        savedTimeout = g_NetworkLoginTimeout;
        g_NetworkLoginTimeout = 5000;
        port = Debug_StartServer(0);
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        Debug_StopServer();
        g_NetworkLoginTimeout = savedTimeout;
        main_csol = savedMain;
        dbg_output_csol = savedOutput;
    }
    Collect out;
    tagIConsole* savedMain = nullptr;
    tagIConsole* savedOutput = nullptr;
    int32_t savedTimeout = 0;
    int port = 0;
};

// Every try counted: the debugger logs in 100 ms after its greeting, stays a while and leaves, amid a
// squatter that reconnects every 0.9 s or a peer connecting every 10 ms and holding each connection
// 0.5 s. Each join is the link's: connected, then disconnected when the debugger leaves.
TEST_F(LinkPlacesTest, TheDebuggerGetsInOnEveryTryAmidPeersThatNeverLogIn) {
    struct Case {
        const char* what;
        Crowd crowd;
    };
    for (const Case& c : {Case{"one silent squatter every 0.9 s", {1, 0, 900, false}},
                          Case{"a flood every 10 ms", {0, 10, 500, false}}}) {
        SCOPED_TRACE(c.what);
        out.text.clear();
        const FakeClock clock;
        const Tally tally = RunTries(port, {c.crowd, 0, 100, 300, 10}, [] { Debug_Update(); });
        Debug_Update();
        EXPECT_EQ(tally.Tried(), 10) << tally.Text();
        EXPECT_GE(tally.joined, 9) << tally.Text();
        EXPECT_EQ(tally.displaced, 0) << tally.Text();
        EXPECT_EQ(Count(out.text, "Debugger connected\n"), tally.joined) << tally.Text();
        EXPECT_EQ(Count(out.text, "Debugger disconnected\n"), tally.joined) << tally.Text();
        EXPECT_FALSE(Debug_IsConnected());
    }
}

// A peer greeted before the debugger logged in sends its login after the debugger's: it is refused
// and the link stays the debugger's, so the debugger's leaving is what ends it.
TEST_F(LinkPlacesTest, ALoginAfterTheDebuggersIsRefusedAndTheLinkStaysTheDebuggers) {
    Client debugger(port), late(port);
    for (int i = 0; i < 50 && !(debugger.Greeted() && late.Greeted()); ++i) {
        Debug_Update();
        debugger.Take();
        late.Take();
    }
    ASSERT_TRUE(debugger.Greeted() && late.Greeted());
    debugger.Send(LoginBytes());
    for (int i = 0; i < 50 && !debugger.Accepted(); ++i, debugger.Take()) Debug_Update();
    ASSERT_TRUE(debugger.Accepted());
    ASSERT_TRUE(Debug_IsConnected());
    late.Send(LoginBytes());
    for (int i = 0; i < 50 && !late.Take(); ++i) Debug_Update();
    EXPECT_EQ(late.got, GreetingBytes() + RefusalBytes());
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_FALSE(debugger.Take());
    EXPECT_EQ(Count(out.text, "Debugger connected\n"), 1);
    close(debugger.fd);
    debugger.fd = -1;
    for (int i = 0; i < 50 && Debug_IsConnected(); ++i) Debug_Update();
    EXPECT_FALSE(Debug_IsConnected());
}

// Five debuggers greeted, each then writing its login and a status request at once: one link, whose
// request is answered; the others get the refusal after their greeting and nothing more, and the link
// is the first one's until it leaves; then the place is free for the next.
TEST_F(LinkPlacesTest, DebuggersLoggingInTogetherGiveOneLinkAndTheRestAreRefused) {
    std::vector<std::unique_ptr<Client>> debuggers;
    for (int i = 0; i < 5; ++i) {
        debuggers.push_back(std::make_unique<Client>(port));
        for (int k = 0; k < 50 && !debuggers.back()->Greeted(); ++k) {
            Debug_Update();
            debuggers.back()->Take();
        }
        ASSERT_TRUE(debuggers.back()->Greeted()) << i;
    }
    for (int i = 0; i < 5; ++i) debuggers[static_cast<size_t>(i)]->Send(LoginBytes() + StatusRequest(100 + i));
    for (int k = 0; k < 30; ++k) {
        Debug_Update();
        for (auto& d : debuggers) d->Take();
    }
    int linked = -1, refused = 0;
    for (int i = 0; i < 5; ++i) {
        Client& d = *debuggers[static_cast<size_t>(i)];
        if (d.ended) {
            EXPECT_EQ(d.got, GreetingBytes() + RefusalBytes()) << i;
            ++refused;
            continue;
        }
        EXPECT_EQ(linked, -1) << i;
        linked = i;
        ASSERT_GT(d.got.size(), 30u);
        EXPECT_EQ(d.got.substr(0, 30), GreetingBytes() + AcceptBytes());
        EXPECT_EQ(d.got.substr(30, 4), Word(0xBE11C0DEu));
        EXPECT_NE(d.got.find(Word(100 + i)), std::string::npos);
    }
    EXPECT_EQ(refused, 4);
    ASSERT_GE(linked, 0);
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_EQ(Count(out.text, "Debugger connected\n"), 1);
    EXPECT_EQ(Count(out.text, "Debugger disconnected\n"), 0);
    EXPECT_EQ(Count(out.text, "Client Refused: 127.0.0.1\n"), 4);
    // Still the first one's link: a later request is answered.
    Client& d = *debuggers[static_cast<size_t>(linked)];
    d.got.clear();
    d.Send(StatusRequest(777));
    for (int k = 0; k < 30 && d.got.find(Word(777)) == std::string::npos; ++k) {
        Debug_Update();
        d.Take();
    }
    EXPECT_NE(d.got.find(Word(777)), std::string::npos);
    debuggers.clear();
    for (int k = 0; k < 30 && Debug_IsConnected(); ++k) Debug_Update();
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_EQ(Count(out.text, "Debugger disconnected\n"), 1);
    Client next(port);
    for (int k = 0; k < 50 && !next.Greeted(); ++k, next.Take()) Debug_Update();
    next.Send(LoginBytes());
    for (int k = 0; k < 50 && !next.Accepted(); ++k, next.Take()) Debug_Update();
    EXPECT_TRUE(next.Accepted());
    EXPECT_TRUE(Debug_IsConnected());
}

// A debugger asks to quit and leaves, and another connection, greeted before it logged in, logs in in
// the poll that finds it gone: the link's server is shut down all the same, the other one with it.
TEST_F(LinkPlacesTest, AfterAQuitTheServerGoesWithTheDebuggerEvenWhenAnotherLogsInThatPoll) {
    Client first(port), other(port);
    for (int k = 0; k < 50 && !(first.Greeted() && other.Greeted()); ++k) {
        Debug_Update();
        first.Take();
        other.Take();
    }
    ASSERT_TRUE(first.Greeted() && other.Greeted());
    first.Send(LoginBytes());
    for (int k = 0; k < 50 && !first.Accepted(); ++k, first.Take()) Debug_Update();
    ASSERT_TRUE(Debug_IsConnected());
    first.Send(Word(0xBE11C0DEu) + Word(44) + Word(16) + Word(20));
    for (int k = 0; k < 5; ++k) Debug_Update();
    ASSERT_TRUE(Debug_IsConnected());
    shutdown(first.fd, SHUT_RDWR);
    other.Send(LoginBytes());
    for (int k = 0; k < 5; ++k) Debug_Update();
    other.Take();
    EXPECT_TRUE(other.ended);
    EXPECT_EQ(other.got, GreetingBytes());
    EXPECT_EQ(Count(out.text, "Debugger connected\n"), 1);
    EXPECT_EQ(Count(out.text, "Got Debugger quit command\n"), 1);
    EXPECT_EQ(Count(out.text, "Killing debug server\n"), 1) << out.text;
    EXPECT_FALSE(Debug_ServerExists());
    EXPECT_FALSE(Debug_IsConnected());
}

}  // namespace ZK_UNITY_ID
