// Reliable datagrams with the clock injected: a Python peer builds and checks our layout; repeats,
// damage, unknown types and short datagrams; batched and resent acknowledgements; the caps.
#include <arpa/inet.h>
#include <sys/socket.h>

#include "Files/Networking/NetworkTestSupport.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Timer.h"

using namespace nettest;

namespace {

uint64_t g_now = 1000000;
uint64_t FakeClock() { return g_now; }

class RelyTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        g_now = 1000000;
        Timer_SetClock(FakeClock);
    }
    void TearDown() override {
        NetTest::TearDown();
        Timer_SetClock(nullptr);
    }
    // A datagram socket bound to a free loopback port with the reliable layer on.
    int Reliable(int* port) {
        const int id = static_cast<int>(Call("network_create_socket_ext", {N(1), N(0)}));
        EXPECT_GE(id, 0);
        EXPECT_EQ(Call("network_set_config", {N(2), N(id)}), 0);
        HostNetAddress local;
        HostNet_LocalName(g_SocketSlots[id].socket->m_handle, &local);
        *port = local.port;
        return id;
    }
    void Advance(double seconds) { g_now += static_cast<uint64_t>(seconds * 1e6); }
};

TEST_F(RelyTest, IncomingDatagramsAreCheckedUnwrappedAndRepeatsDropped) {
    int port = 0;
    Reliable(&port);
    LoopbackPeer peer(PeerScript(), {"udp"});
    const std::string to = std::to_string(port);
    struct Case {
        std::string command;
        std::string payload;  // of the data event, or "none"
        std::string message;  // expected on the console ("" for none)
    };
    const Case cases[] = {
        {"rely " + to + " 1 5 61626364", "61626364", ""},
        {"rely " + to + " 1 5 61626364", "none", "Already received packet 5 from 127.0.0.1:"},
        {"rely " + to + " 0 0 7a7a", "00000000" "7a7a", ""},  // type 0: the payload starts at 8, where a sequence would be
        {"rely " + to + " 1 6 01 bad", "none", "RELY: crc on incoming packet from 127.0.0.1:"},
        {"rely " + to + " 7 9 01", "none", "RELY: malformed packet from 127.0.0.1:"},
        {"rely " + to + " 9 0 0102030405", "none", "RELY: short packet"},
        // Type 1 with a good check word but no room for its sequence.
        {"rely " + to + " 9 0 " + U32(0) + "01000000", "none", ""},
    };
    for (const Case& c : cases) {
        console.text.clear();
        events.clear();
        std::string command = c.command;
        if (c.command.find(" 9 0 " + U32(0)) != std::string::npos) {
            // The check word of bytes 4..7 = {1, 0, 0, 0}, worked out by the peer's rule.
            command = "rely " + to + " 9 0 " + U32(CRC32_HashData("\x01\0\0\0", 4)) + "01000000";
        }
        EXPECT_EQ(peer.Ask(command), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Frames(2);
        if (c.payload == "none") {
            EXPECT_EQ(events.size(), 0u) << c.command;
        } else {
            ASSERT_EQ(events.size(), 1u) << c.command;
            EXPECT_EQ(Hex(events[0].bytes), c.payload);
        }
        if (!c.message.empty()) { EXPECT_NE(console.text.find(c.message), std::string::npos) << c.command << console.text; }
    }
    // A new sender's record starts with a ring of zeros: its sequence 0 counts as a repeat.
    LoopbackPeer stranger(PeerScript(), {"udp"});
    stranger.Ask("rely " + to + " 1 3 01");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Frames(2);
    ASSERT_EQ(events.size(), 1u);
    events.clear();
    stranger.Ask("rely " + to + " 1 0 01");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Frames(2);
    EXPECT_EQ(events.size(), 0u);
}

TEST_F(RelyTest, OurDatagramsParseInPythonAndSendsReturnThePayloadSize) {
    int port = 0;
    const int id = Reliable(&port);
    LoopbackPeer peer(PeerScript(), {"udp"});
    const int four = BufferOf("wxyz");
    EXPECT_EQ(Call("network_send_udp", {N(id), S("127.0.0.1"), N(peer.Port()), N(four), N(4)}), 4);
    EXPECT_EQ(peer.Ask("checkrely 2000"), "1 1 7778797a");
    // An empty payload gives -4 but is sent and kept like any other.
    EXPECT_EQ(Call("network_send_udp", {N(id), S("127.0.0.1"), N(peer.Port()), N(four), N(0)}), -4);
    EXPECT_EQ(peer.Ask("checkrely 2000"), "1 2 -");
    EXPECT_EQ(Rely_PendingCount(), 2);
    // The raw send is never reliable.
    EXPECT_EQ(Call("network_send_udp_raw", {N(id), S("127.0.0.1"), N(peer.Port()), N(four), N(4)}), 4);
    const std::string raw = peer.Ask("recv 2000");
    EXPECT_EQ(raw.substr(raw.size() - 9), " 7778797a") << raw;
    EXPECT_EQ(Rely_PendingCount(), 2);
}

TEST_F(RelyTest, OldPendingDatagramsAreResentOnePerFrameOldestFirst) {
    int port = 0;
    const int id = Reliable(&port);
    LoopbackPeer peer(PeerScript(), {"udp"});
    const int one = BufferOf("a");
    for (int i = 0; i < 3; ++i) {
        Call("network_send_udp", {N(id), S("127.0.0.1"), N(peer.Port()), N(one), N(1)});
        EXPECT_EQ(peer.Ask("checkrely 2000"), "1 " + std::to_string(i + 1) + " 61");
    }
    Advance(2.9);
    Frame();
    EXPECT_EQ(peer.Ask("checkrely 100"), "timeout");
    Advance(0.2);
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(peer.Ask("checkrely 2000"), "1 " + std::to_string(i + 1) + " 61");
        EXPECT_EQ(peer.Ask("checkrely 50"), "timeout");  // one per frame
    }
    Frame();
    EXPECT_EQ(peer.Ask("checkrely 50"), "timeout");  // all three were just resent
}

TEST_F(RelyTest, AFullRingIsAcknowledgedAtOnceAndAcksFlowOnceASecond) {
    int port = 0;
    Reliable(&port);
    LoopbackPeer peer(PeerScript(), {"udp"});
    peer.Ask("relyfrom " + std::to_string(port) + " 254");
    ASSERT_TRUE(Until([&] { return events.size() == 254; }));
    // The clock has not moved: the acknowledgement came from the full ring.
    const std::string ack = peer.Ask("checkrely 2000");
    ASSERT_EQ(ack.substr(0, 4), "2 1 ");
    EXPECT_EQ(ack.size(), 4 + 254 * 8u);
    EXPECT_EQ(ack.substr(4, 16), U32(1) + U32(2));
}

TEST_F(RelyTest, TwoSocketsKeepExchangingAcknowledgementsAndTheSurvivorResendsAlone) {
    int portA = 0, portB = 0;
    const int a = Reliable(&portA);
    const int b = Reliable(&portB);
    const int one = BufferOf("x");
    Call("network_send_udp", {N(a), S("127.0.0.1"), N(portB), N(one), N(1)});
    Frames(2);
    // Each simulated second one acknowledgement datagram is sent; it never dies out.
    for (int second = 0; second < 8; ++second) {
        const uint32_t before = Rely_NextSequence();
        Advance(1.05);
        Frames(3);
        EXPECT_GE(Rely_NextSequence() - before, 1u) << second;
        EXPECT_LE(Rely_NextSequence() - before, 2u) << second;
    }
    Call("network_destroy", {N(b)});
    EXPECT_EQ(Rely_PeerCount(b), 0);
    // A listener that never answers takes b's port: whatever a still waits for comes every 3 s.
    LoopbackPeer silent(PeerScript(), {"udp", std::to_string(portB)});
    ASSERT_EQ(silent.Port(), portB);
    Call("network_send_udp", {N(a), S("127.0.0.1"), N(portB), N(one), N(1)});
    const std::string first = silent.Ask("checkrely 2000");
    ASSERT_EQ(first.substr(0, 2), "1 ");
    for (int i = 0; i < 3; ++i) {
        Advance(3.1);
        int seen = 0;
        for (int f = 0; f < 4; ++f) {
            Frame();
            for (std::string got; (got = silent.Ask("checkrely 30")) != "timeout";) seen += got == first;
        }
        EXPECT_EQ(seen, 1) << i;
    }
}

TEST_F(RelyTest, PeerRecordsAndPendingDatagramsAreCapped) {
    int port = 0;
    const int id = Reliable(&port);
    for (int sender = 0; sender < 300; ++sender) {
        Advance(0.001);
        EXPECT_TRUE(Rely_RecordReceived(id, "127.0.0.1", 10000 + sender, 7));
    }
    EXPECT_EQ(Rely_PeerCount(id), kRelyMaxPeersPerSocket);
    // The least recently heard went: the first senders are strangers again.
    EXPECT_EQ(Rely_FindPeer("127.0.0.1", 10000, id), nullptr);
    EXPECT_NE(Rely_FindPeer("127.0.0.1", 10299, id), nullptr);

    LoopbackPeer peer(PeerScript(), {"udp"});
    const int one = BufferOf("z");
    for (int i = 0; i < 5000; ++i) Call("network_send_udp", {N(id), S("127.0.0.1"), N(peer.Port()), N(one), N(1)});
    EXPECT_EQ(Rely_PendingCount(), kRelyMaxPending);
    Call("network_destroy", {N(id)});
    EXPECT_EQ(Rely_PeerCount(id), 0);
    EXPECT_EQ(Rely_PendingCount(), 0);
}

}  // namespace
