// The debugger link's one place: peers that connect to the link's server and never log in keep the
// debugger out on none of its tries, and a login that comes after the debugger's is refused without
// touching the link.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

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

}  // namespace ZK_UNITY_ID
