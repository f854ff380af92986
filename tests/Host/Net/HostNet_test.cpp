// The POSIX socket layer over loopback only.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Host/Net/HostNet.h"

namespace {

// Tests the POSIX socket layer only over loopback, with loopback mode enabled through an
// environment variable before each test. Listener binds to port 0 and reads back the port the
// system picked, and WaitBytes polls with a bound. Together they let stream and datagram tests
// connect, send and receive between handles in one process. Handles are plain descriptors, so
// getsockname works on them directly. The tests cover errno mapping, lookups limited to numbers
// and localhost, non-blocking connects, refused and repeated connects, SIGPIPE avoidance and
// datagram sizes.
class HostNetTest : public ::testing::Test {
protected:
    // The overwrite flag makes the variable 1 even if the environment already set it otherwise.
    void SetUp() override { setenv("ZK_NET_LOOPBACK", "1", 1); }
};

// The address is kept in network byte order, which is also how the lookups below report it.
uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

// A listener on an ephemeral loopback port.
int Listener(uint16_t* port) {
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back; the
    // listen backlog is 5.
    int h = HostNet_OpenStream();
    HostNetAddress at{Loopback(), 0};
    EXPECT_EQ(HostNet_Bind(h, at), 0);
    EXPECT_EQ(HostNet_Listen(h, 5), 0);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(h, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return h;
}

// Waits (bounded) until the handle has at least n bytes waiting.
bool WaitBytes(int h, int n) {
    // At most 200 polls of 10 ms each, so the wait gives up after roughly two seconds.
    for (int i = 0; i < 200; ++i) {
        if (HostNet_BytesWaiting(h) >= n) return true;
        HostNet_PollOne(h, POLLIN, 10);
    }
    return false;
}

TEST_F(HostNetTest, ErrnoValuesMapToTheNamedCodesAndTheRestToOther) {
    const struct { int err; HostNetError code; } table[] = {
        {0, HostNetError::None},
        {EINTR, HostNetError::Interrupted},
        {EBADF, HostNetError::BadHandle},
        {EACCES, HostNetError::Access},
        {EFAULT, HostNetError::Fault},
        {EINVAL, HostNetError::Invalid},
        {EMFILE, HostNetError::TooManyFiles},
        {EAGAIN, HostNetError::WouldBlock},
        {EWOULDBLOCK, HostNetError::WouldBlock},
        {EINPROGRESS, HostNetError::InProgress},
        {EALREADY, HostNetError::Already},
        {ENOTSOCK, HostNetError::NotSocket},
        {EDESTADDRREQ, HostNetError::DestAddrRequired},
        {EPROTOTYPE, HostNetError::ProtoType},
        {EPROTONOSUPPORT, HostNetError::ProtoNoSupport},
        {EOPNOTSUPP, HostNetError::OpNotSupported},
        {ETIMEDOUT, HostNetError::TimedOut},
        {ECONNREFUSED, HostNetError::Refused},
        {ENOENT, HostNetError::Other},
        {EPIPE, HostNetError::Other},
    };
    // EAGAIN and EWOULDBLOCK both map to WouldBlock, and unlisted values such as ENOENT and EPIPE
    // map to Other.
    for (const auto& row : table) EXPECT_EQ(HostNet_FromErrno(row.err), row.code) << row.err;
    // A call on handle -1 fails and leaves BadHandle as the last error.
    EXPECT_EQ(HostNet_Recv(-1, nullptr, 0, 0), -1);
    EXPECT_EQ(HostNet_LastError(), HostNetError::BadHandle);
}

TEST_F(HostNetTest, LoopbackModeResolvesOnlyNumbersAndLocalhost) {
    uint32_t a = 0;
    char text[32];
    ASSERT_TRUE(HostNet_LookUp("localhost", &a));
    HostNet_AddressText(a, text, sizeof text);
    EXPECT_STREQ(text, "127.0.0.1");
    ASSERT_TRUE(HostNet_LookUp("127.1.2.3", &a));
    HostNet_AddressText(a, text, sizeof text);
    EXPECT_STREQ(text, "127.1.2.3");
    HostNet_SetLastError(HostNetError::None);
    // In loopback mode a name other than localhost is not looked up, and the last error, cleared
    // just before, becomes NameNotFound.
    EXPECT_FALSE(HostNet_LookUp("example.invalid", &a));
    EXPECT_EQ(HostNet_LastError(), HostNetError::NameNotFound);
    // The dotted parser refuses the all-ones address, which goes to the lookup instead.
    EXPECT_FALSE(HostNet_ParseDotted("255.255.255.255", &a));
    // Only four dotted parts parse; three parts are refused.
    EXPECT_FALSE(HostNet_ParseDotted("1.2.3", &a));
    EXPECT_TRUE(HostNet_ParseDotted("10.0.0.1", &a));
    HostNet_AddressText(HostNet_BindAddress(), text, sizeof text);
    EXPECT_STREQ(text, "127.0.0.1");
    HostNet_AddressText(HostNet_BroadcastAddress(), text, sizeof text);
    EXPECT_STREQ(text, "127.255.255.255");
}

TEST_F(HostNetTest, NonBlockingConnectCompletesAndCarriesBytesBothWays) {
    uint16_t port = 0;
    int listener = Listener(&port);
    int client = HostNet_OpenStream();
    ASSERT_EQ(HostNet_SetNonBlocking(client, true), 0);
    ASSERT_EQ(HostNet_SetNoDelay(client, true), 0);
    int r = HostNet_Connect(client, HostNetAddress{Loopback(), port});
    // A non-blocking connect over loopback may finish at once; otherwise it must report
    // InProgress.
    if (r != 0) {
        EXPECT_EQ(HostNet_LastError(), HostNetError::InProgress);
    }
    // Writability, then no pending error, is how a non-blocking connect is seen to have completed.
    EXPECT_NE(HostNet_PollOne(client, POLLOUT, 2000) & POLLOUT, 0);
    EXPECT_EQ(HostNet_PendingError(client), HostNetError::None);

    ASSERT_NE(HostNet_PollOne(listener, POLLIN, 2000) & POLLIN, 0);
    HostNetAddress peer;
    int server = HostNet_Accept(listener, &peer);
    ASSERT_GE(server, 0);
    char text[32];
    HostNet_AddressText(peer.address, text, sizeof text);
    EXPECT_STREQ(text, "127.0.0.1");
    HostNetAddress named;
    ASSERT_EQ(HostNet_PeerName(client, &named), 0);
    // The client's peer name carries the listener's port.
    EXPECT_EQ(named.port, port);

    EXPECT_EQ(HostNet_Send(client, "hello", 5, 0), 5);
    // The wait is needed because the bytes may not yet be readable the instant the send returns.
    ASSERT_TRUE(WaitBytes(server, 5));
    EXPECT_EQ(HostNet_BytesWaiting(server), 5);
    char buf[8] = {};
    EXPECT_EQ(HostNet_Recv(server, buf, sizeof buf, 0), 5);
    EXPECT_EQ(std::memcmp(buf, "hello", 5), 0);

    // An empty non-blocking read is a would-block failure, not an end of stream.
    EXPECT_EQ(HostNet_Recv(client, buf, sizeof buf, 0), -1);
    EXPECT_EQ(HostNet_LastError(), HostNetError::WouldBlock);

    // A send to a closed peer fails instead of raising SIGPIPE.
    HostNet_Close(server);
    long last = 0;
    // The first sends may still succeed until the peer's close is noticed, so up to 50 are tried 2
    // ms apart until one fails; the test process still running at that point shows no signal was
    // raised.
    for (int i = 0; i < 50 && last >= 0; ++i) {
        last = HostNet_Send(client, "x", 1, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(last, -1);
    HostNet_Close(client);
    HostNet_Close(listener);
}

TEST_F(HostNetTest, ConnectToAClosedPortIsRefused) {
    uint16_t port = 0;
    int listener = Listener(&port);
    // Once the listener closes, its port is no longer in use, so a blocking connect to it is
    // refused.
    HostNet_Close(listener);
    int client = HostNet_OpenStream();
    EXPECT_EQ(HostNet_Connect(client, HostNetAddress{Loopback(), port}), -1);
    EXPECT_EQ(HostNet_LastError(), HostNetError::Refused);
    HostNet_Close(client);
}

TEST_F(HostNetTest, DatagramBytesWaitingIsTheNextDatagramsSize) {
    int a = HostNet_OpenDatagram(), b = HostNet_OpenDatagram();
    ASSERT_EQ(HostNet_Bind(b, HostNetAddress{Loopback(), 0}), 0);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(b, reinterpret_cast<sockaddr*>(&sa), &len);
    HostNetAddress to{Loopback(), ntohs(sa.sin_port)};
    // Two datagrams of 3 and 5 bytes are queued to b.
    EXPECT_EQ(HostNet_SendTo(a, "abc", 3, to), 3);
    EXPECT_EQ(HostNet_SendTo(a, "defgh", 5, to), 5);
    ASSERT_TRUE(WaitBytes(b, 3));
    // The count is the first datagram's 3 bytes, not the 8 bytes queued in all.
    EXPECT_EQ(HostNet_BytesWaiting(b), 3);
    char buf[16];
    HostNetAddress from;
    EXPECT_EQ(HostNet_RecvFrom(b, buf, sizeof buf, &from), 3);
    EXPECT_EQ(from.address, Loopback());
    ASSERT_TRUE(WaitBytes(b, 5));
    // After the first datagram is read, the next one's 5 bytes are reported.
    EXPECT_EQ(HostNet_BytesWaiting(b), 5);
    // Each option setter returns 0 on a datagram handle.
    EXPECT_EQ(HostNet_SetBroadcast(a, true), 0);
    EXPECT_EQ(HostNet_SetReceiveTimeout(a, 120), 0);
    EXPECT_EQ(HostNet_SetSendTimeout(a, 120), 0);
    EXPECT_EQ(HostNet_SetLinger(a, true, 0), 0);
    HostNet_Close(a);
    HostNet_Close(b);
}


// A stream handle connected already cannot connect again, however its connect completed: a non-blocking
// one that completed unseen (only polled for writing, as a waited connect is) fails as one connected at
// once does, rather than taking the new call as the old one's success.
TEST_F(HostNetTest, ConnectOnAConnectedStreamHandleFails) {
    uint16_t port = 0;
    int listener = Listener(&port);
    for (const bool nonBlocking : {true, false}) {
        SCOPED_TRACE(nonBlocking ? "connected without waiting, completion polled" : "connected waiting");
        int client = HostNet_OpenStream();
        ASSERT_EQ(HostNet_SetNonBlocking(client, nonBlocking), 0);
        const int first = HostNet_Connect(client, HostNetAddress{Loopback(), port});
        if (nonBlocking && first != 0) EXPECT_EQ(HostNet_LastError(), HostNetError::InProgress);
        if (!nonBlocking) EXPECT_EQ(first, 0);
        // Whichever way the connect went, a writable socket with no pending error means it has
        // completed.
        ASSERT_NE(HostNet_PollOne(client, POLLOUT, 2000) & POLLOUT, 0);
        ASSERT_EQ(HostNet_PendingError(client), HostNetError::None);
        for (int again = 0; again < 2; ++again) {
            // Each repeated connect, including the second, fails with Other rather than being
            // taken as success.
            EXPECT_EQ(HostNet_Connect(client, HostNetAddress{Loopback(), port}), -1) << again;
            EXPECT_EQ(HostNet_LastError(), HostNetError::Other);
        }
        HostNet_Close(client);
        // The listener's pending connection is accepted and closed so the next pass starts with an
        // empty queue; a null peer address is allowed.
        const int accepted = HostNet_Accept(listener, nullptr);
        if (accepted >= 0) HostNet_Close(accepted);
    }
    // A datagram handle may be pointed at another peer.
    int datagram = HostNet_OpenDatagram();
    // The second connect to a port one above succeeds, since a datagram connect only sets the
    // default peer.
    EXPECT_EQ(HostNet_Connect(datagram, HostNetAddress{Loopback(), port}), 0);
    EXPECT_EQ(HostNet_Connect(datagram, HostNetAddress{Loopback(), static_cast<uint16_t>(port + 1)}), 0);
    HostNet_Close(datagram);
    HostNet_Close(listener);
}

}  // namespace
