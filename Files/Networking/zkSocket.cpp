// The socket's reading, framing, delivery and client handshake; the calls into the host's socket
// layer are in Host/zkSocketM.cpp.
#include "Networking/zkSocket.h"

#include <algorithm>
#include <cstring>

#include "Buffer/Buffer_Manager.h"
#include "Networking/Network_Main.h"
#include "Networking/Network_Rely.h"
#include "Networking/zkServer.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Support/Support_Timer.h"

namespace {

uint8_t* Grow(uint8_t* block, int* capacity, int64_t size) {
    if (size <= *capacity) return block;
    auto* grown = static_cast<uint8_t*>(MemoryManager::Realloc(block, static_cast<size_t>(size), __FILE__, __LINE__));
    *capacity = static_cast<int>(size);
    return grown;
}

}  // namespace

zkSocket::zkSocket(uint32_t kind) {
    Init();
    m_kind = kind;
}

zkSocket::zkSocket(int acceptedHandle, uint32_t kind, bool wantBuffer) {
    Init();
    m_kind = kind;
    m_handle = acceptedHandle;
    if (wantBuffer) AllocReceiveBuffer(4096);
}

void zkSocket::Init() {
    m_handle = -1;
    m_broadcastHandle = -1;
    m_receiveTimeout = 120;
    m_sendTimeout = 120;
    std::memset(m_ip, 0, sizeof m_ip);
}

zkSocket::~zkSocket() {
    MemoryManager::Free(m_receive);
    MemoryManager::Free(m_sendScratch);
    MemoryManager::Free(m_eventScratch);
    MemoryManager::Free(m_debuggerBuffer);
    if (m_handle >= 0) {
        HostNet_ShutdownBoth(m_handle);
        HostNet_Close(m_handle);
    }
    if (m_broadcastHandle >= 0) HostNet_Close(m_broadcastHandle);
}

void zkSocket::AllocReceiveBuffer(int size) {
    MemoryManager::Free(m_receive);
    m_receive = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, true));
    m_receiveCapacity = size;
}

bool zkSocket::GrowReceive(int64_t size) {
    m_receive = Grow(m_receive, &m_receiveCapacity, size);
    return true;
}

uint8_t* zkSocket::SendScratch(int size) {
    m_sendScratch = Grow(m_sendScratch, &m_sendCapacity, size);
    return m_sendScratch;
}

void zkSocket::CloseHandle() {
    if (m_handle >= 0) HostNet_Close(m_handle);
    m_handle = -1;
}

// --- connects and the client handshake ------------------------------------------------------------

int zkSocket::Connect(const char* host, int port) {
    const int r = ConnectRaw(host, port);
    m_raw = false;
    if (r != 0) return r;
    if (g_NetworkNonBlocking) {
        m_handshakeWanted = true;
        return 0;
    }
    // The wait polls this runner's servers, whose events may destroy this socket: as for a delivery,
    // that destroy stops the wait and is carried out once the handshake has returned.
    if (m_id < 0 || m_id >= kSocketSlots || g_SocketSlots[m_id].socket != this) return BlockingHandshake();
    SlotDelivery hold(m_id);
    return BlockingHandshake();
}

int zkSocket::BlockingHandshake() {
    bool ok = WaitForData(5000, kGreetingSize) == kGreetingSize &&
              std::memcmp(m_receive, kGreeting, kGreetingSize) == 0;
    if (ok) {
        uint8_t login[16];
        Net_WriteU32(login, kLoginWord1);
        Net_WriteU32(login + 4, kLoginWord2);
        Net_WriteU32(login + 8, 16);
        Net_WriteU32(login + 12, 0);
        ok = Send(login, 16) == 16 && WaitForData(5000, 12) == 12 && Net_ReadU32(m_receive) == kAcceptWord1 &&
             Net_ReadU32(m_receive + 4) == kAcceptWord2 && Net_ReadU32(m_receive + 8) == 12;
    }
    if (!ok) {
        Shutdown();
        return -1;
    }
    Network_Console()->Output("Socket Connected.\n");
    return 0;
}

int zkSocket::WaitForData(int milliseconds, int n) {
    const uint64_t start = Timer_GetMicros();
    int got = 0;
    for (;;) {
        got = ReadUpTo(n);
        if (got > 0) return got;
        // Stopped, or its stream closed meanwhile (a connect made on it by an event the wait served):
        // nothing more can come.
        if (m_stopped || m_handle < 0 || Timer_GetMicros() - start > static_cast<uint64_t>(milliseconds) * 1000) return 0;
        Network_PollServers();
        // Give the peer a moment rather than spinning on an empty handle. Readable with nothing to read,
        // or failed: the peer closed or reset the connection (a server destroyed meanwhile), so nothing
        // more can come.
        const int ready = HostNet_PollOne(m_handle, POLLIN, 1);
        if (ready > 0 && ((ready & (POLLHUP | POLLERR)) != 0 || BytesAvailable() == 0)) return 0;
    }
}

int zkSocket::ReadUpTo(int n) {
    if (!m_receive || m_handle < 0) return 0;
    int total = 0;
    for (;;) {
        const int waiting = BytesAvailable();
        if (waiting <= 0) break;
        if (waiting > m_receiveCapacity - total) GrowReceive(int64_t(m_receiveCapacity) + (waiting - (m_receiveCapacity - total)) + 16384);
        const int ask = std::min(n, m_receiveCapacity - total);
        const long got = Recv(m_receive + total, ask, 0);
        if (got <= 0) break;
        total += static_cast<int>(got);
        if (got == n) break;
    }
    return total;
}

bool zkSocket::PollConnect() {
    if (m_connecting) {
        const uint64_t now = Timer_GetMicros();
        const int ready = m_handle >= 0 ? HostNet_PollOne(m_handle, POLLOUT, 0) : -1;
        const bool writable = ready > 0 && (ready & (POLLOUT | POLLERR | POLLHUP)) != 0;
        bool failed = false;
        if (writable) {
            if (HostNet_PendingError(m_handle) == HostNetError::None && (ready & POLLERR) == 0) {
                m_connecting = false;
                m_connectStart = 0;
                if (m_handshakeWanted) {
                    m_handshakeStep = 0;
                    m_handshaking = true;
                } else {
                    Network_EventConnectResult(m_id, true);
                    return true;
                }
            } else {
                failed = true;
            }
        } else if (ready < 0 || now - m_connectStart > static_cast<uint64_t>(g_NetworkConnectTimeout) * 1000) {
            failed = true;
        }
        if (failed) {
            m_connecting = false;
            m_connectStart = 0;
            CloseHandle();
            Network_EventConnectResult(m_id, false);
            return true;
        }
    }
    if (m_handshaking) {
        const int r = HandshakeStep();
        if (r == 0) {
            CloseHandle();
            m_connecting = false;
            m_handshaking = false;
            Network_EventConnectResult(m_id, false);
            return true;
        }
        if (r == 2) {
            m_handshaking = false;
            Network_EventConnectResult(m_id, true);
            return true;
        }
    }
    return false;
}

int zkSocket::HandshakeStep() {
    tagIConsole* out = Network_Console();
    const uint64_t now = Timer_GetMicros();
    const bool expired = now - m_handshakeStart > static_cast<uint64_t>(g_NetworkConnectTimeout) * 1000;
    switch (m_handshakeStep) {
        case 0:
            m_handshakeStart = now;
            out->Output("handshake start %lld\n", static_cast<long long>(now));
            m_handshakeStep = 1;
            return 1;
        case 1: {
            const int n = BytesAvailable();
            out->Output("handshake wait1 peek %d\n", n);
            if (expired && n == 0) {
                out->Output("handshake wait1 time_expired %lld %lld\n", static_cast<long long>(m_handshakeStart),
                            static_cast<long long>(now));
                Shutdown();
                return 0;
            }
            if (!expired && n < kGreetingSize) {
                out->Output("handshake wait1 %d < %d\n", n, kGreetingSize);
                return 1;
            }
            if (n == kGreetingSize) {
                uint8_t greeting[kGreetingSize];
                const long got = Recv(greeting, kGreetingSize, 0);
                out->Output("handshake wait1 read %d\n", static_cast<int>(got));
                if (got >= kGreetingSize && std::memcmp(greeting, kGreeting, kGreetingSize) == 0) {
                    uint8_t login[16];
                    Net_WriteU32(login, kLoginWord1);
                    Net_WriteU32(login + 4, kLoginWord2);
                    Net_WriteU32(login + 8, 16);
                    Net_WriteU32(login + 12, 0);
                    Send(login, 16);
                    m_handshakeStart = now;
                    m_handshakeStep = 3;
                    return 1;
                }
            }
            Shutdown();
            return 0;
        }
        case 3: {
            const int n = BytesAvailable();
            out->Output("handshake wait2 peek %d\n", n);
            if (expired && n == 0) {
                Shutdown();
                return 0;
            }
            // A server may refuse the login itself when its last place went to another client
            // meanwhile: the refusal fails the connect at once instead of leaving it waiting.
            if (n == kRefusalSize) {
                char refusal[kRefusalSize];
                if (Peek(refusal, kRefusalSize) == kRefusalSize &&
                    std::memcmp(refusal, kRefusal, kRefusalSize) == 0) {
                    Shutdown();
                    return 0;
                }
            }
            if (n != 12) return 1;
            uint8_t accept[12];
            const long got = Recv(accept, 12, 0);
            if (got == 12 && Net_ReadU32(accept) == kAcceptWord1 && Net_ReadU32(accept + 4) == kAcceptWord2 &&
                Net_ReadU32(accept + 8) == 12) {
                out->Output("Socket Connected.\n");
                return 2;
            }
            Shutdown();
            return 0;
        }
        default:
            return 1;
    }
}

// --- reading ----------------------------------------------------------------------------------------

namespace {
// Whether the n bytes (fewer than a header) could still begin a header the stream would take as
// one: the first two words of a framed or a debugger packet, or, while a login is awaited, of the
// login and nothing else.
bool CouldStartHeader(const uint8_t* bytes, int n, bool awaitingLogin) {
    const uint32_t starts[3][2] = {{kPacketMagic, kPacketHeaderSize}, {kDebugPacketMagic, 44}, {kLoginWord1, kLoginWord2}};
    const size_t compared = static_cast<size_t>(std::min(n, 8));
    for (int k = awaitingLogin ? 2 : 0; k < (awaitingLogin ? 3 : 2); ++k) {
        uint8_t start[8];
        Net_WriteU32(start, starts[k][0]);
        Net_WriteU32(start + 4, starts[k][1]);
        if (std::memcmp(bytes, start, compared) == 0) return true;
    }
    return false;
}
}  // namespace

void zkSocket::HoldOrRelease() {
    if (m_raw || !CouldStartHeader(m_receive, m_received, m_state == 1)) m_expected = -1;
}

bool zkSocket::ReadHeader(int64_t ahead) {
    if (m_receiveCapacity < kPacketHeaderSize) GrowReceive(kPacketHeaderSize);
    if (m_debugger && m_state == 2) return ReadDebuggerHeader();
    // A header may arrive over several reads (and frames): on a framed connection bytes that can
    // still begin one are kept until it is whole, so a read ending inside a header never turns a framed
    // stream unframed. A raw connection's bytes are data as they come. Bytes read ahead with the
    // last packet may hold the header already; otherwise the read takes what follows it as well.
    if (m_received < kPacketHeaderSize) {
        const int64_t missing = kPacketHeaderSize - m_received;
        const int64_t ask = std::max(missing, std::min<int64_t>(ahead, m_receiveCapacity - m_received));
        const long got = RecvWaiting(m_receive + m_received, static_cast<int>(ask));
        if (got <= 0) return false;
        m_received += static_cast<int32_t>(got);
        if (m_received < kPacketHeaderSize) {
            HoldOrRelease();
            return true;
        }
    }
    const uint32_t magic = Net_ReadU32(m_receive), headerSize = Net_ReadU32(m_receive + 4);
    const uint32_t n = Net_ReadU32(m_receive + 8);
    int64_t expected = -1;
    if (m_state == 1) {
        // A login is read as the one 16-byte packet it is, however it was cut: none of it reaches the
        // game as data, and what was sent behind it in the same write stays in the stream for after the
        // login. Anything else where the login should be is a failed login, read no further.
        if (magic == kLoginWord1 && headerSize == kLoginWord2 && n == 16) expected = n;
    } else if (magic == kPacketMagic && headerSize == kPacketHeaderSize) {
        expected = int64_t(n) + kPacketHeaderSize;
    } else if (magic == kDebugPacketMagic && headerSize == 44) {
        expected = n;
    }
    if (expected > kMaxPacketLength + kPacketHeaderSize) {
        // The length is the peer's word: never size a buffer by it beyond the cap.
        Network_Console()->Output("Network: packet of %lld bytes announced by %s is too large, closing\n",
                                  static_cast<long long>(expected), m_ip);
        m_expected = 0;
        m_received = 0;
        Shutdown();
        return false;
    }
    // A debugger header whose length does not even cover itself is read as unframed data.
    if (expected >= 0 && expected < kPacketHeaderSize) expected = -1;
    m_expected = static_cast<int32_t>(expected);
    return true;
}

namespace {
// Whether the n bytes could begin a debugger packet header: the magic word, then 44.
bool CouldStartDebuggerHeader(const uint8_t* bytes, int n) {
    uint8_t start[8];
    Net_WriteU32(start, kDebugPacketMagic);
    Net_WriteU32(start + 4, 44);
    return std::memcmp(bytes, start, static_cast<size_t>(std::min(n, 8))) == 0;
}
}  // namespace

// A logged-in debugger speaks nothing but debugger packets, so the stream is read as packets only.
// A header arriving in pieces is kept until it is whole; bytes that cannot begin a header (a peer
// out of step) are dropped up to the next place that can, so a request right behind them is still
// served rather than swallowed with them. False when nothing could be read; m_expected stays 0 until
// a header is whole.
bool zkSocket::ReadDebuggerHeader() {
    const long got = RecvWaiting(m_receive + m_received, kPacketHeaderSize - m_received);
    if (got <= 0) return false;
    m_received += static_cast<int32_t>(got);
    for (;;) {
        int skip = 0;
        while (skip < m_received && !CouldStartDebuggerHeader(m_receive + skip, m_received - skip)) ++skip;
        if (skip > 0) {
            std::memmove(m_receive, m_receive + skip, static_cast<size_t>(m_received - skip));
            m_received -= skip;
        }
        if (m_received < kPacketHeaderSize) return true;
        const uint32_t n = Net_ReadU32(m_receive + 8);
        if (n >= static_cast<uint32_t>(kPacketHeaderSize)) {
            if (int64_t{n} > kMaxPacketLength + kPacketHeaderSize) {
                Network_Console()->Output("Network: packet of %lld bytes announced by %s is too large, closing\n",
                                          static_cast<long long>(n), m_ip);
                m_received = 0;
                Shutdown();
                return false;
            }
            m_expected = static_cast<int32_t>(n);
            return true;
        }
        // A length that does not even cover the header: no header starts here after all.
        std::memmove(m_receive, m_receive + 1, static_cast<size_t>(m_received - 1));
        m_received -= 1;
    }
}

bool zkSocket::ReadStream(zkServer* server, zkPollBudget* budget) {
    zkPollBudget own;
    zkPollBudget& left = budget ? *budget : own;
    bool any = false;
    while (!m_stopped && m_handle >= 0 && !left.Spent()) {
        // Reads take what waits beyond the packet being read as well, up to the buffer's room, so a
        // packet usually comes in one read rather than a header's and a body's; a debugger connection
        // reads its packets exactly, and a connection awaiting its login reads no more than the login.
        const bool readAhead = !m_debugger && m_state != 1;
        if (m_expected == 0) {
            const int32_t before = m_received;
            if (!ReadHeader(readAhead ? left.bytes : 0)) break;
            left.bytes -= std::max(m_received - before, 0);
            any = true;
            if (m_expected == 0) continue;  // a header not yet whole: read on while bytes wait
            // Not a login: what was read is judged as one (and fails) without reading on.
            if (m_state == 1 && m_expected < 0) break;
        }
        // The buffer follows what has arrived, not what a header announces: it doubles when full, up to
        // the packet's length, so a peer's length word alone commits no memory.
        if (m_received >= m_receiveCapacity && (m_expected < 0 || m_receiveCapacity < m_expected)) {
            const int64_t doubled = int64_t(m_receiveCapacity) * 2;
            GrowReceive(m_expected > 0 ? std::min<int64_t>(doubled, m_expected) : doubled);
        }
        const int64_t end = m_expected > 0 && !readAhead ? std::min<int64_t>(m_expected, m_receiveCapacity)
                                                         : m_receiveCapacity;
        const bool complete = m_expected > 0 && m_received >= m_expected;
        const int64_t room = complete ? 0 : std::min<int64_t>(end - m_received, left.bytes);
        const long got = room > 0 ? RecvWaiting(m_receive + m_received, static_cast<int>(room)) : 0;
        if (got > 0) {
            m_received += static_cast<int32_t>(got);
            left.bytes -= got;
            any = true;
        } else if (!complete) {
            break;
        }
        if (m_expected > 0 && m_received >= m_expected) {
            const int size = m_expected;
            const int32_t rest = m_received - size;
            m_expected = 0;
            m_received = rest;
            --left.packets;
            if (server) server->HandlePacket(this, m_receive, size);
            else DeliverData(size, nullptr);
            // What was read behind the packet begins the next one, unless the delivery closed or
            // reset the socket.
            if (rest > 0 && m_handle >= 0 && m_expected == 0 && m_received == rest) {
                std::memmove(m_receive, m_receive + size, static_cast<size_t>(rest));
                if (rest < kPacketHeaderSize) HoldOrRelease();
            }
            continue;
        }
    }
    if (m_handle < 0) return false;
    if (!m_stopped && DeliverPending(server)) --left.packets;
    if (!m_stopped && m_peerEnded && DeliverHeld(server)) --left.packets;
    return any;
}

bool zkSocket::DeliverHeld(zkServer* server) {
    // A debugger speaks only in packets, and a server's connection that has not logged in has
    // nothing for the game.
    if (m_expected != 0 || m_received <= 0 || m_debugger || (server && m_state != 2)) return false;
    m_expected = -1;
    return DeliverPending(server);
}

bool zkSocket::DeliverPending(zkServer* server) {
    // A debugger's bytes are only ever whole packets; a header in pieces waits for the rest.
    // A header still in pieces (expected length 0) waits for the rest as well.
    if (m_expected >= 0 || m_received <= 0 || (m_debugger && m_state == 2)) return false;
    const int size = m_received;
    m_expected = 0;
    m_received = 0;
    if (server) server->HandlePacket(this, m_receive, size);
    else DeliverData(size, nullptr);
    return true;
}

void zkSocket::DeliverData(int size, const uint8_t* data) {
    if (!data) data = m_receive;
    if (size < 0 || (size > 0 && !data)) return;
    if (g_OptNetworkDebug) {
        dbg_csol->Output("RCV : ");
        Network_HexDump(dbg_csol, data, size);
    }
    m_eventScratch = Grow(m_eventScratch, &m_eventCapacity, std::max(size, 1));
    std::memcpy(m_eventScratch, data, static_cast<size_t>(size));
    const uint8_t* payload = m_eventScratch;
    int length = size;
    if (size >= kPacketHeaderSize && Net_ReadU32(m_eventScratch) == kPacketMagic &&
        Net_ReadU32(m_eventScratch + 4) == kPacketHeaderSize) {
        const uint32_t announced = Net_ReadU32(m_eventScratch + 8);
        if (announced > static_cast<uint32_t>(size - kPacketHeaderSize)) {
            // A length word claiming more than the packet holds: the packet is dropped.
            Network_Console()->Output("Network: packet from %s:%d claims %u bytes but holds %d, dropped\n", m_ip,
                                      m_port, announced, size - kPacketHeaderSize);
            return;
        }
        payload = m_eventScratch + kPacketHeaderSize;
        length = static_cast<int>(announced);
    }
    const int buffer = Buffer_Create(length, 0, 1);
    if (IBuffer* b = Buffer_Find(buffer); b && length > 0) std::memcpy(b->data, payload, static_cast<size_t>(length));
    Network_EventData(m_id, buffer, length);
    if (Buffer_Find(buffer)) Buffer_Free(buffer);
}

void zkSocket::ReadDatagrams() {
    int64_t taken = 0;
    for (int packets = 0; !m_stopped && m_handle >= 0 && packets < kPollPacketShare && taken < kPollByteShare; ++packets) {
        // The waiting count is the next datagram's size, 0 for an empty datagram as for none: the
        // receive tells them apart, so an empty one is taken out of the way instead of blocking the queue.
        const int waiting = BytesAvailable();
        if (waiting > m_receiveCapacity) GrowReceive(int64_t(m_receiveCapacity) + 32768);
        int port = 0;
        const long got = RecvFrom(m_receive, m_receiveCapacity, m_ip, sizeof m_ip, &port);
        if (got < 0) break;
        if (got == 0) continue;  // an empty datagram carries nothing to deliver
        taken += got;
        m_port = port;
        if (m_reliable) {
            int offset = 0;
            if (Rely_Receive(m_id, m_receive, static_cast<int>(got), m_ip, port, &offset))
                DeliverData(static_cast<int>(got) - offset, m_receive + offset);
        } else {
            DeliverData(static_cast<int>(got), nullptr);
        }
    }
}

// --- sending ----------------------------------------------------------------------------------------

long zkSocket::SendPacket(const void* bytes, int n) {
    if (n < 0) return -1;
    if (g_OptNetworkDebug) {
        dbg_csol->Output("WRI : ");
        Network_HexDump(dbg_csol, static_cast<const uint8_t*>(bytes), n);
    }
    uint8_t* p = SendScratch(n + kPacketHeaderSize);
    Net_WriteU32(p, kPacketMagic);
    Net_WriteU32(p + 4, kPacketHeaderSize);
    Net_WriteU32(p + 8, static_cast<uint32_t>(n));
    if (n > 0) std::memcpy(p + kPacketHeaderSize, bytes, static_cast<size_t>(n));
    return Send(p, n + kPacketHeaderSize);
}

long zkSocket::SendDatagram(const char* host, int port, const void* bytes, int n, bool framed) {
    if (n < 0) return -1;
    const int length = n + (framed ? kPacketHeaderSize : 0);
    uint8_t* p = SendScratch(std::max(length, 1));
    uint8_t* payload = p;
    if (framed) {
        Net_WriteU32(p, kPacketMagic);
        Net_WriteU32(p + 4, kPacketHeaderSize);
        Net_WriteU32(p + 8, static_cast<uint32_t>(n));
        payload += kPacketHeaderSize;
    }
    if (n > 0) std::memcpy(payload, bytes, static_cast<size_t>(n));
    const int r = SendToHost(host, port, p, length);
    return r < 0 ? r : length;
}
