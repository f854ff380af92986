// Client sockets against a Python peer on loopback: framing across frames, unframed and raw data,
// the announced-length cap, the handshake steps, destroying a socket inside its own event.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Files/Networking/NetworkTestSupport.h"

using namespace nettest;

namespace {

class SocketTest : public NetTest {
protected:
    // A raw client socket connected (blocking) to a fresh peer server, and the peer's connection.
    int ConnectRaw(LoopbackPeer& peer) {
        const int id = static_cast<int>(Call("network_create_socket", {N(0)}));
        EXPECT_GE(id, 0);
        EXPECT_EQ(Call("network_connect_raw", {N(id), S("127.0.0.1"), N(peer.Port())}), 0);
        EXPECT_EQ(peer.Ask("accept"), "0");
        return id;
    }
    // A stream socket of the table reading one end of a local socket pair; the other end is kept
    // in `feed`, blocking, for the test to write into.
    int OverSocketPair() {
        const int id = static_cast<int>(Call("network_create_socket", {N(0)}));
        EXPECT_GE(id, 0);
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        HostNet_SetNonBlocking(ends[0], true);
        g_SocketSlots[id].socket->m_handle = ends[0];
        feed = ends[1];
        return id;
    }
    void Feed(const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = write(feed, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
    }
    void TearDown() override {
        if (feed >= 0) close(feed);
        NetTest::TearDown();
    }
    int feed = -1;

    // Sends from the peer and gives the bytes a moment to arrive before the next frame.
    void PeerSend(LoopbackPeer& peer, const std::string& hex) {
        EXPECT_EQ(peer.Ask("send 0 " + hex), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
};

TEST_F(SocketTest, FramedPacketsAreDeliveredWholeInTheFrameOfTheirLastByte) {
    LoopbackPeer peer(PeerScript(), {"server"});
    const int id = ConnectRaw(peer);
    const std::string packet = Framed("0102030405060708");
    // Header, then two pieces of the payload, one frame each.
    PeerSend(peer, packet.substr(0, 24));
    Frame();
    PeerSend(peer, packet.substr(24, 6));
    Frame();
    EXPECT_EQ(events.size(), 0u);
    PeerSend(peer, packet.substr(30));
    Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Hex(events[0].bytes), "0102030405060708");
    EXPECT_EQ(events[0].pairs, (std::vector<std::pair<std::string, std::string>>{
                                   {"type", "3"}, {"id", std::to_string(id)}, {"buffer", events[0].Get("buffer")},
                                   {"size", "8"}, {"port", std::to_string(peer.Port())}, {"ip", "127.0.0.1"}}));
    EXPECT_TRUE(events[0].bufferValid);
    // The event's buffer lives only while the event runs.
    EXPECT_EQ(Buffer_Find(static_cast<int>(events[0].Num("buffer"))), nullptr);

    // An empty payload is an event of size 0.
    PeerSend(peer, Framed(""));
    Frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].Get("size"), "0");
}

std::string Bytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// A read may end anywhere, inside a header too: every framed packet is still one event, whole and
// in order, whichever byte the stream is cut at and however many packets follow back to back.
TEST_F(SocketTest, FramedPacketsCutAtAnyByteOrSentInAFloodAreEachOneEventInOrder) {
    const int id = OverSocketPair();
    const std::string stream = Bytes(Framed("010203") + Framed("") + Framed("04"));
    const std::vector<std::string> want = {"010203", "", "04"};
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        events.clear();
        Feed(stream.substr(0, cut));
        Frame();
        Feed(stream.substr(cut));
        Frame();
        std::vector<std::string> got;
        for (const Event& e : events) got.push_back(Hex(e.bytes));
        EXPECT_EQ(got, want) << "cut at byte " << cut;
    }

    // One-byte packets back to back, written in pieces that end at every offset of a header.
    constexpr int kPackets = 12000;
    std::string flood;
    for (int i = 0; i < kPackets; ++i) flood += Bytes(Framed(Hex({static_cast<uint8_t>(i)})));
    events.clear();
    std::thread writer([&] {
        for (size_t at = 0, piece = 1; at < flood.size(); at += piece, piece = piece % 4093 + 7)
            Feed(flood.substr(at, piece));
    });
    const bool all = Until([&] { return events.size() >= static_cast<size_t>(kPackets); }, 4000);
    writer.join();
    Frames(2);
    ASSERT_TRUE(all) << events.size() << " events";
    ASSERT_EQ(events.size(), static_cast<size_t>(kPackets));
    int wrong = 0;
    for (int i = 0; i < kPackets; ++i)
        wrong += events[i].bytes != std::vector<uint8_t>{static_cast<uint8_t>(i)} || events[i].Num("id") != id;
    EXPECT_EQ(wrong, 0);
}

// A header's length word is the peer's claim: the receive buffer grows with the bytes that came,
// whatever was announced, and the packet is still one event once whole.
TEST_F(SocketTest, TheReceiveBufferGrowsWithWhatArrivesNotWithWhatIsAnnounced) {
    const int id = OverSocketPair();
    const zkSocket* socket = g_SocketSlots[id].socket;
    const int start = socket->m_receiveCapacity;
    constexpr uint32_t kAnnounced = 4u << 20;
    Feed(Bytes(U32(kPacketMagic) + U32(12) + U32(kAnnounced)));
    Frame();
    EXPECT_EQ(socket->m_receiveCapacity, start) << "a bare header";
    std::string payload(kAnnounced, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + (i >> 12));
    // Steps of what has arrived: the buffer holds it and at most twice as much.
    size_t sent = 0;
    for (size_t upTo : {size_t{1000}, size_t{100000}, size_t{300000}, size_t{1500000}}) {
        std::thread writer([&] { Feed(payload.substr(sent, upTo - sent)); });
        Until([&] { return socket->m_received >= static_cast<int>(upTo + 12); }, 400);
        writer.join();
        sent = upTo;
        EXPECT_GE(socket->m_receiveCapacity, static_cast<int>(upTo + 12));
        EXPECT_LE(socket->m_receiveCapacity, std::max<int>(start, static_cast<int>(2 * (upTo + 12)))) << upTo;
    }
    EXPECT_EQ(events.size(), 0u);
    std::thread writer([&] { Feed(payload.substr(sent)); });
    Until([&] { return !events.empty(); }, 2000);
    writer.join();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes.size(), payload.size());
    EXPECT_TRUE(std::equal(events[0].bytes.begin(), events[0].bytes.end(), payload.begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
    EXPECT_LE(socket->m_receiveCapacity, static_cast<int>(kAnnounced + 12));
}

// A peer that has sent far more than one frame should take: the frame takes its share, the next
// frames the rest, in order and without loss.
TEST_F(SocketTest, OneFrameTakesABoundedShareOfAFloodAndLaterFramesTheRest) {
    OverSocketPair();
    constexpr int kPackets = 3 * kPollPacketShare + 100;
    std::string flood;
    for (int i = 0; i < kPackets; ++i) flood += Bytes(Framed(Hex({static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)})));
    Feed(flood);   // fits in the pair's buffer: all of it is waiting before the first frame
    std::vector<size_t> perFrame;
    for (int frame = 0; frame < 10 && events.size() < static_cast<size_t>(kPackets); ++frame) {
        const size_t before = events.size();
        Frame();
        perFrame.push_back(events.size() - before);
    }
    EXPECT_EQ(perFrame, (std::vector<size_t>{kPollPacketShare, kPollPacketShare, kPollPacketShare, 100}));
    ASSERT_EQ(events.size(), static_cast<size_t>(kPackets));
    int wrong = 0;
    for (int i = 0; i < kPackets; ++i)
        wrong += events[i].bytes != std::vector<uint8_t>{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    EXPECT_EQ(wrong, 0);

    // Unframed bytes: no event holds more than the share; together they hold everything sent.
    events.clear();
    std::string raw(3 * kPollByteShare + 5, 'x');
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<char>('a' + i % 26);
    std::thread writer([&] { Feed(raw); });
    std::string got;
    Until([&] {
        got.clear();
        for (const Event& e : events) got.append(e.bytes.begin(), e.bytes.end());
        return got.size() >= raw.size();
    }, 2000);
    writer.join();
    EXPECT_TRUE(got == raw) << got.size() << " of " << raw.size() << " bytes";
    for (const Event& e : events) EXPECT_LE(static_cast<int64_t>(e.bytes.size()), kPollByteShare);
}

TEST_F(SocketTest, AShortFirstReadMakesOneUnframedEventAndRawBytesArriveOncePerFrame) {
    LoopbackPeer peer(PeerScript(), {"server"});
    ConnectRaw(peer);
    PeerSend(peer, "6162636465");
    Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Hex(events[0].bytes), "6162636465");
    // Two writes before one frame: one event with both.
    PeerSend(peer, "41424344454647484950515253");
    PeerSend(peer, "5a5a");
    Frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Hex(events[1].bytes), "414243444546474849505152535a5a");
}

// A raw connection's bytes are data in the frame they arrive, even bytes that could begin a header;
// a framed one holds such bytes for the rest of the header, and delivers them as they are once the
// peer has closed and no rest can come.
TEST_F(SocketTest, BytesThatCouldBeginAHeaderWaitOnlyOnAFramedSocketAndArriveWhenThePeerCloses) {
    const std::string start = U32(kPacketMagic).substr(0, 6);   // "dec0ad"
    {
        SCOPED_TRACE("raw");
        LoopbackPeer peer(PeerScript(), {"server"});
        ConnectRaw(peer);
        PeerSend(peer, "de");
        Frame();
        PeerSend(peer, "68656c6c6f");
        Frame();
        PeerSend(peer, start);
        EXPECT_EQ(peer.Ask("close 0"), "ok");
        Frames(3);
        std::vector<std::string> got;
        for (const Event& e : events) got.push_back(Hex(e.bytes));
        EXPECT_EQ(got, (std::vector<std::string>{"de", "68656c6c6f", start}));
    }
    events.clear();
    {
        SCOPED_TRACE("framed");
        OverSocketPair();
        Feed(Bytes(start));
        Frames(3);
        EXPECT_EQ(events.size(), 0u);
        close(feed);
        feed = -1;
        Frames(3);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(Hex(events[0].bytes), start);
    }
}

TEST_F(SocketTest, AHeaderAnnouncingMoreThanTheCapClosesTheSocketWithoutAllocatingIt) {
    LoopbackPeer peer(PeerScript(), {"server"});
    const int id = ConnectRaw(peer);
    PeerSend(peer, U32(kPacketMagic) + U32(12) + U32(0xFFFFFFF0u));
    Frame();
    EXPECT_EQ(events.size(), 0u);
    EXPECT_NE(console.text.find("too large"), std::string::npos);
    EXPECT_EQ(g_SocketSlots[id].socket->m_handle, -1);
    EXPECT_LT(g_SocketSlots[id].socket->m_receiveCapacity, 1 << 20);
    EXPECT_EQ(peer.Ask("closed 0 2000"), "closed");
    Frames(3);  // the runner goes on
    EXPECT_EQ(events.size(), 0u);
}

TEST_F(SocketTest, ADataEventThatDestroysItsSocketEndsItsReading) {
    LoopbackPeer peer(PeerScript(), {"server"});
    const int id = ConnectRaw(peer);
    onEvent = [&](const Event&) { Call("network_destroy", {N(id)}); };
    PeerSend(peer, Framed("01") + Framed("02") + Framed("03"));
    Frame();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(g_SocketSlots[id].inUse);
    Frames(2);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(SocketTest, HandshakeStepsFailOnAnOversizedGreetingAndWaitForeverOnALongAcceptance) {
    g_NetworkNonBlocking = true;
    g_NetworkConnectTimeout = 100;
    struct Case {
        std::string greeting;  // what the peer sends first
        bool answerLogin;      // then 13 bytes after the login
        int typeFourEvents;
    };
    const std::string greeting = "51563a53747564696f2d436f6e6e65637400";
    const Case cases[] = {
        {greeting + "00", false, 1},  // 19 bytes waiting in step 1: failed
        {greeting, true, 0},          // 13 bytes in step 3: no event, also past the time-out
    };
    for (const Case& c : cases) {
        events.clear();
        LoopbackPeer peer(PeerScript(), {"server"});
        const int id = static_cast<int>(Call("network_create_socket", {N(0)}));
        EXPECT_EQ(Call("network_connect", {N(id), S("127.0.0.1"), N(peer.Port())}), 0);
        ASSERT_EQ(peer.Ask("accept"), "0");
        ASSERT_TRUE(Until([&] { return g_SocketSlots[id].socket->m_handshaking; }));
        PeerSend(peer, c.greeting);
        if (c.answerLogin) {
            Frames(3);
            EXPECT_EQ(peer.Ask("read 0 16 2000"), U32(kLoginWord1) + U32(kLoginWord2) + U32(16) + U32(0));
            PeerSend(peer, U32(kAcceptWord1) + U32(kAcceptWord2) + U32(12) + "00");
            for (int i = 0; i < 100; ++i) Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            Frames(3);
            EXPECT_EQ(g_SocketSlots[id].socket->m_handshakeStep, 3);
        } else {
            Frames(3);
        }
        ASSERT_EQ(Events("4"), c.typeFourEvents);
        if (c.typeFourEvents) { EXPECT_EQ(events[0].Get("succeeded"), "0"); }
        Call("network_destroy", {N(id)});
    }
}

// A server whose last place went to another client while this one was logging in refuses the login
// itself: the client fails its connect at once, and only the refusal does that.
TEST_F(SocketTest, ARefusalAnsweringTheLoginFailsTheHandshakeAtOnce) {
    g_NetworkNonBlocking = true;
    const std::string greeting = "51563a53747564696f2d436f6e6e65637400";
    struct Case {
        std::string answer;  // what the peer sends after reading the login
        int typeFourEvents;
    };
    const Case cases[] = {
        {"51563a425945", 1},   // "QV:BYE": failed
        {"51563a425946", 0},   // six other bytes: still waiting for the acceptance
        {(U32(kAcceptWord1) + U32(kAcceptWord2)).substr(0, 12), 0},  // half an acceptance: still waiting
    };
    for (const Case& c : cases) {
        events.clear();
        LoopbackPeer peer(PeerScript(), {"server"});
        const int id = static_cast<int>(Call("network_create_socket", {N(0)}));
        EXPECT_EQ(Call("network_connect", {N(id), S("127.0.0.1"), N(peer.Port())}), 0);
        ASSERT_EQ(peer.Ask("accept"), "0");
        ASSERT_TRUE(Until([&] { return g_SocketSlots[id].socket->m_handshaking; }));
        PeerSend(peer, greeting);
        Frames(3);
        EXPECT_EQ(peer.Ask("read 0 16 2000"), U32(kLoginWord1) + U32(kLoginWord2) + U32(16) + U32(0));
        PeerSend(peer, c.answer);
        Frames(3);
        ASSERT_EQ(Events("4"), c.typeFourEvents) << c.answer;
        if (c.typeFourEvents) {
            EXPECT_EQ(events[0].Get("succeeded"), "0");
            EXPECT_EQ(g_SocketSlots[id].socket->m_handle, -1);
        } else {
            EXPECT_EQ(g_SocketSlots[id].socket->m_handshakeStep, 3);
        }
        Call("network_destroy", {N(id)});
    }
}

TEST_F(SocketTest, TheBlockingHandshakeFailsWhenTheGreetingComesInTwoWrites) {
    LoopbackPeer peer(PeerScript(), {"server"});
    const int id = static_cast<int>(Call("network_create_socket", {N(0)}));
    std::thread writer([&] {
        // The connect below blocks the test's thread; the peer is driven from here.
        if (peer.Ask("accept") != "0") return;
        peer.Ask("send 0 51563a53747564696f");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.Ask("send 0 2d436f6e6e65637400");
    });
    EXPECT_EQ(Call("network_connect", {N(id), S("127.0.0.1"), N(peer.Port())}), -1);
    writer.join();
    EXPECT_EQ(g_SocketSlots[id].socket->m_handle, -1);
}

}  // namespace
