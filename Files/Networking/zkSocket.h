#pragma once
// One socket of the table or one connection accepted by a server: its handle, its buffers and the
// state of the packet being read, the connect and the client handshake.
#include <cstdint>

#include "Host/Net/HostNet.h"

class zkServer;

// The socket kinds scripts pass.
enum : uint32_t { kSocketTcp = 0, kSocketUdp = 1, kSocketBluetooth = 2 };

// Framed packets: {magic, header size 12, payload length} then the payload, little-endian words.
constexpr uint32_t kPacketMagic = 0xdeadc0deu;
constexpr uint32_t kDebugPacketMagic = 0xbe11c0deu;
constexpr int kPacketHeaderSize = 12;
// The largest packet a stream header may announce; a peer announcing more is dropped.
constexpr int64_t kMaxPacketLength = 16 * 1024 * 1024;
// What one poll takes at most, from a socket or from all the connections of a server together: a
// peer (or many) that keeps sending costs a fixed share of a frame, and the rest waits in the
// system's buffer for the next frame (nothing is dropped).
constexpr int64_t kPollByteShare = 1 << 20;
constexpr int kPollPacketShare = 1024;

// What a poll may still take; the reads of one poll spend it.
struct zkPollBudget {
    int64_t bytes = kPollByteShare;
    int packets = kPollPacketShare;
    bool Spent() const { return bytes <= 0 || packets <= 0; }
};

class zkSocket {
public:
    explicit zkSocket(uint32_t kind);
    zkSocket(int acceptedHandle, uint32_t kind, bool wantBuffer);
    ~zkSocket();
    zkSocket(const zkSocket&) = delete;
    zkSocket& operator=(const zkSocket&) = delete;

    void AllocReceiveBuffer(int size);
    int CreateHandle();
    int Open();
    int Bind(const HostNetAddress& at);
    int Listen(int backlog);
    int Accept(HostNetAddress* peer);
    int BytesAvailable();
    long Recv(void* into, int size, int flags);
    // Copies up to size waiting bytes without taking them; -1 on failure.
    long Peek(void* into, int size);
    // What is waiting, up to size bytes, without waiting: 0 when nothing is, -1 on failure. One call
    // where asking the count first and then reading would take two.
    long RecvWaiting(void* into, int size);
    // One waiting datagram, without waiting: its size (0 for an empty one), -1 when none waits.
    long RecvFrom(void* into, int size, char* ip, int ipSize, int* port);
    long Send(const void* data, int length);
    int Shutdown();
    int SetTimeouts(uint32_t receiveMs, uint32_t sendMs);
    int SetAbortiveClose();

    int ConnectRaw(const char* host, int port);
    int Connect(const char* host, int port);
    // Waits, polling this runner's servers meanwhile, until some of the n bytes have come (their count),
    // the time is up, the socket was destroyed or its stream closed or ended (0).
    int WaitForData(int milliseconds, int n);
    int ReadUpTo(int n);
    // True when it fired a connect-result event (the socket is not read further this frame).
    bool PollConnect();
    int HandshakeStep();

    // Reads what waits, within the budget (a share of its own when none is given); false when nothing
    // could be read, the peer having gone.
    bool ReadStream(zkServer* server, zkPollBudget* budget = nullptr);
    // Reads the rest of a header unless the bytes held already make one; `ahead` bytes beyond it may be
    // taken in the same read.
    bool ReadHeader(int64_t ahead = 0);
    // A whole header is held, read ahead with the last packet: the socket has something to serve
    // though the system may hold nothing more for it.
    bool HoldsHeader() const { return m_expected == 0 && m_received >= kPacketHeaderSize; }
    bool ReadDebuggerHeader();
    void DeliverData(int size, const uint8_t* data);
    // Delivers the unframed bytes read so far as one event; true when there were any.
    bool DeliverPending(zkServer* server);
    // Once the peer has closed, bytes held for a header that cannot come any more are delivered as
    // they are; true when there were any.
    bool DeliverHeld(zkServer* server);
    void ReadDatagrams();

    long SendPacket(const void* bytes, int n);
    long SendDatagram(const char* host, int port, const void* bytes, int n, bool framed);
    int SendToHost(const char* host, int port, const void* bytes, int n);
    int SendBroadcast(int port, const void* bytes, int n);
    int ReadPeerName();

    // The reading of this socket stops: a script destroyed it during its own delivery.
    void Stop() { m_stopped = true; }
    bool Stopped() const { return m_stopped; }
    // Grows the send scratch to at least the size.
    uint8_t* SendScratch(int size);

    int m_handle = -1;
    int m_broadcastHandle = -1;
    uint32_t m_kind = 0;
    uint32_t m_ioFlags = 0;
    HostNetAddress m_peer;
    uint32_t m_state = 0;  // on a server: 0 new, 1 waiting for the login, 2 connected, 3 closed
    bool m_debugger = false;
    // On a server: its bytes are left waiting in the socket, while the server goes on accepting and
    // serving the others (its owner stops taking its requests for a time).
    bool m_readHeld = false;
    bool m_connecting = false;
    bool m_handshakeWanted = false;
    bool m_handshaking = false;
    bool m_reliable = false;
    int32_t m_handshakeStep = 0;
    uint64_t m_handshakeStart = 0;
    uint64_t m_connectStart = 0;
    uint64_t m_acceptedAt = 0;  // on a server: when the connection was accepted (microseconds)
    uint8_t* m_debuggerBuffer = nullptr;
    int m_debuggerCapacity = 0;
    uint8_t* m_receive = nullptr;
    int m_receiveCapacity = 0;
    uint8_t* m_sendScratch = nullptr;
    int m_sendCapacity = 0;
    uint8_t* m_eventScratch = nullptr;
    int m_eventCapacity = 0;
    int32_t m_id = -1;
    char m_ip[64] = {};
    int32_t m_port = 0;
    uint32_t m_otherPort = 0;
    uint32_t m_receiveTimeout = 120;
    uint32_t m_sendTimeout = 120;
    int32_t m_expected = 0;  // 0 no packet, -1 unframed, else the whole packet's length
    int32_t m_received = 0;
    // A raw connection's peer does not frame: what arrives is never held back to wait for a header.
    bool m_raw = false;
    // A read found the stream ended: the peer has closed its side.
    bool m_peerEnded = false;

private:
    void Init();
    // The greeting, the login and its acceptance, waited for: 0 when connected, else -1.
    int BlockingHandshake();
    void CloseHandle();
    // Bytes held that are fewer than a header: data as they are unless they can still begin one.
    void HoldOrRelease();
    bool GrowReceive(int64_t size);
    bool m_stopped = false;
};

// Little-endian words of the wire.
inline uint32_t Net_ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Net_WriteU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
