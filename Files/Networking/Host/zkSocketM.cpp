// The socket's calls into the host's POSIX socket layer, name resolution and the error texts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Host/Net/HostNet.h"
#include "Networking/Network_Main.h"
#include "Networking/zkSocket.h"
#include "Services/Console.h"
#include "Support/Support_Timer.h"

int Network_InitWinsock() {
    // POSIX sockets need no start; the flag keeps the once-per-run bookkeeping of the callers.
    g_NetworkStarted = true;
    // Zero is the success value callers expect.
    return 0;
}

bool Network_ResolveAddress(const char* host, HostNetAddress* out) {
    if (!host) return false;
    // localhost becomes the loopback text, so it is parsed without a lookup.
    if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
    uint32_t address = 0;
    // Dotted text is parsed first, and only a name that doesn't parse goes to the lookup; if both
    // fail, out is left untouched.
    if (!HostNet_ParseDotted(host, &address) && !HostNet_LookUp(host, &address)) return false;
    out->address = address;
    // The port is left at 0, and callers set it after resolving.
    out->port = 0;
    return true;
}

bool Network_ResolveToText(const char* host, char* out, int size) {
    HostNetAddress a;
    if (!Network_ResolveAddress(host, &a)) return false;
    HostNet_AddressText(a.address, out, static_cast<size_t>(size));
    return true;
}

void Network_ReportError() {
    const char* text = nullptr;
    // Only the listed error codes print a line; any other code prints nothing.
    switch (HostNet_LastError()) {
        case HostNetError::Interrupted: text = "Error (WSAEINTR): interrupted system call\n"; break;
        case HostNetError::BadHandle: text = "Error (WSAEBADF): bad file number\n"; break;
        case HostNetError::Access: text = "Error (WSAEACCES): permission denied\n"; break;
        case HostNetError::Fault: text = "Error (WSAEFAULT): bad address\n"; break;
        case HostNetError::Invalid: text = "Error (WSAEINVAL): invalid argument\n"; break;
        case HostNetError::TooManyFiles: text = "Error (WSAEMFILE): too many open files\n"; break;
        case HostNetError::WouldBlock: text = "Error (WSAEWOULDBLOCK): operation would block\n"; break;
        case HostNetError::InProgress: text = "Error (WSAEINPROGRESS): operation now in progress\n"; break;
        case HostNetError::Already: text = "Error (WSAEALREADY): operation already in progress\n"; break;
        case HostNetError::NotSocket: text = "Error (WSAENOTSOCK): socket operation on non-socket\n"; break;
        case HostNetError::DestAddrRequired: text = "Error (WSAEDESTADDRREQ): destination address required\n"; break;
        case HostNetError::ProtoType: text = "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"; break;
        case HostNetError::ProtoNoSupport: text = "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"; break;
        case HostNetError::OpNotSupported: text = "Error (WSAEOPNOTSUPP): operation not supported on socket\n"; break;
        case HostNetError::TimedOut: text = "Error (WSAETIMEDOUT): Connection timed out.\n"; break;
        case HostNetError::Refused: text = "Error (WSAECONNREFUSED): Connection refused.\n"; break;
        case HostNetError::NameNotFound: text = "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"; break;
        default: break;
    }
    if (text) Network_Console()->Output("%s", text);
}

int zkSocket::CreateHandle() {
    // UDP gets a datagram handle and every other kind a stream handle; the handle, negative on
    // failure, is stored as well as returned.
    m_handle = m_kind == kSocketUdp ? HostNet_OpenDatagram() : HostNet_OpenStream();
    return m_handle;
}

int zkSocket::Open() {
    tagIConsole* out = Network_Console();
    // Kinds other than TCP and UDP cannot be opened and get -1 without the handle being touched.
    if (m_kind == kSocketTcp) m_handle = HostNet_OpenStream();
    else if (m_kind == kSocketUdp) m_handle = HostNet_OpenDatagram();
    else return -1;
    if (m_handle < 0) {
        out->Output("Error: Can't create socket\n");
        return -1;
    }
    if (m_kind == kSocketTcp) {
        // TCP sockets turn on no-delay and take their linger setting from m_debugger; if either
        // option fails, the open fails.
        if (HostNet_SetNoDelay(m_handle, true) != 0) {
            out->Output("Error (0x%8x): Could not set socket option\n", static_cast<unsigned>(HostNet_LastError()));
            return -1;
        }
        if (HostNet_SetLinger(m_handle, m_debugger, 0) != 0) {
            out->Output("Error (0x%08x): Could not set socket option\n", static_cast<unsigned>(HostNet_LastError()));
            return -1;
        }
    }
    // Failing to switch to non-blocking mode is only reported; the open still succeeds.
    if (HostNet_SetNonBlocking(m_handle, true) != 0) out->Output("Error: Can't put socket into ASYNC mode\n");
    // Sets both timeouts to 120 ms; SetTimeouts also stores them on the socket.
    SetTimeouts(120, 120);
    return 0;
}

int zkSocket::Bind(const HostNetAddress& at) {
    tagIConsole* out = Network_Console();
    // A failed bind is retried once with address reuse turned on, and -1 is returned only if that
    // second bind also fails.
    if (HostNet_Bind(m_handle, at) == 0) return 0;
    out->Output("Error (0x%8x): Can't bind port\n", static_cast<unsigned>(HostNet_LastError()));
    out->Output("Setting SO_REUSEADDR and retrying...");
    HostNet_SetReuseAddress(m_handle, true);
    if (HostNet_Bind(m_handle, at) == 0) return 0;
    out->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", static_cast<unsigned>(HostNet_LastError()));
    return -1;
}

int zkSocket::Listen(int backlog) {
    if (HostNet_Listen(m_handle, backlog) == 0) return 0;
    Network_Console()->Output("Error: Can't listen to socket\n");
    return -1;
}

int zkSocket::Accept(HostNetAddress* peer) {
    // Without a peer pointer, the accepted address goes to m_peer; on failure the error is printed
    // and the negative handle returned.
    const int h = HostNet_Accept(m_handle, peer ? peer : &m_peer);
    if (h < 0) Network_ReportError();
    return h;
}

// With no handle, this reports 0 bytes waiting rather than an error.
int zkSocket::BytesAvailable() { return m_handle >= 0 ? HostNet_BytesWaiting(m_handle) : 0; }

long zkSocket::Recv(void* into, int size, int flags) {
    if (m_handle < 0 || size < 0) return -1;
    // The socket's own m_ioFlags are added to the caller's flags on every receive.
    return HostNet_Recv(m_handle, into, static_cast<size_t>(size), flags | static_cast<int>(m_ioFlags));
}

long zkSocket::Peek(void* into, int size) {
    if (m_handle < 0 || size < 0) return -1;
    return HostNet_Peek(m_handle, into, static_cast<size_t>(size));
}

long zkSocket::RecvWaiting(void* into, int size) {
    if (m_handle < 0 || size < 0) return -1;
    bool ended = false;
    // ended reports that the peer closed, and is kept in m_peerEnded for later reads.
    const long n = HostNet_RecvWaiting(m_handle, into, static_cast<size_t>(size), static_cast<int>(m_ioFlags), &ended);
    if (ended) m_peerEnded = true;
    return n;
}

long zkSocket::RecvFrom(void* into, int size, char* ip, int ipSize, int* port) {
    if (m_handle < 0 || size < 0) return -1;
    HostNetAddress from;
    const long n = HostNet_RecvFromWaiting(m_handle, into, static_cast<size_t>(size), &from);
    // The address and port are written only on success, and only where the caller supplied
    // somewhere to put them.
    if (n >= 0) {
        if (ip) HostNet_AddressText(from.address, ip, static_cast<size_t>(ipSize));
        if (port) *port = from.port;
    }
    return n;
}

long zkSocket::Send(const void* data, int length) {
    if (m_handle < 0 || length < 0) return -1;
    return HostNet_Send(m_handle, data, static_cast<size_t>(length), static_cast<int>(m_ioFlags));
}

int zkSocket::Shutdown() {
    if (m_handle < 0) return -1;
    // Both directions are shut down before the close. The handle becomes -1 whatever the close
    // returns, so a second call returns -1.
    HostNet_ShutdownBoth(m_handle);
    const int r = HostNet_Close(m_handle);
    m_handle = -1;
    return r;
}

int zkSocket::SetTimeouts(uint32_t receiveMs, uint32_t sendMs) {
    // The values are stored even without a handle, although -1 is then returned.
    m_receiveTimeout = receiveMs;
    m_sendTimeout = sendMs;
    if (m_handle < 0) return -1;
    if (HostNet_SetReceiveTimeout(m_handle, receiveMs) != 0) return -1;
    return HostNet_SetSendTimeout(m_handle, sendMs) == 0 ? 0 : -1;
}

int zkSocket::SetAbortiveClose() {
    // Linger on with a zero time makes a later close drop the connection at once; without a
    // handle, this fails like a failed option.
    if (m_handle >= 0 && HostNet_SetLinger(m_handle, true, 0) == 0) return 0;
    Network_Console()->Output("Error (0x%08x): Could not set socket option\n", static_cast<unsigned>(HostNet_LastError()));
    return -1;
}

int zkSocket::ConnectRaw(const char* host, int port) {
    tagIConsole* out = Network_Console();
    // Marks the socket as raw with no handshake, and clears the peer-ended flag before anything
    // can fail.
    m_handshakeWanted = false;
    m_raw = true;
    m_peerEnded = false;
    HostNetAddress to;
    if (!Network_ResolveAddress(host, &to)) return -1;
    // The port is narrowed to 16 bits, so values above 65535 wrap.
    to.port = static_cast<uint16_t>(port);
    // Sixteen characters hold the longest dotted address plus its terminator.
    char text[16];
    HostNet_AddressText(to.address, text, sizeof text);
    std::snprintf(m_ip, sizeof m_ip, "%s", text);
    m_port = port;
    // An existing handle is reused, and only a missing one is created.
    if (m_handle < 0 && CreateHandle() < 0) return -1;
    HostNet_SetNoDelay(m_handle, true);
    if (HostNet_SetNonBlocking(m_handle, true) != 0)
        out->Output("ioctlsocket failed with error: %ld\n", static_cast<long>(HostNet_LastError()));
    // A non-blocking connect normally reports in-progress or would-block; only other errors close
    // the handle.
    if (HostNet_Connect(m_handle, to) != 0 && HostNet_LastError() != HostNetError::InProgress &&
        HostNet_LastError() != HostNetError::WouldBlock) {
        out->Output("Error (0x%8x): Could not set socket option\n", static_cast<unsigned>(HostNet_LastError()));
        CloseHandle();
        return -1;
    }
    // In non-blocking mode the connect is left running, and m_connecting plus the start time let a
    // later poll finish it.
    if (g_NetworkNonBlocking) {
        m_connecting = true;
        m_connectStart = Timer_GetMicros();
        return 0;
    }
    // Otherwise waits up to g_NetworkConnectTimeout, with a negative value taken as 0, for the
    // socket to become readable or writable.
    const int ready = HostNet_PollOne(m_handle, POLLIN | POLLOUT, std::max<int32_t>(g_NetworkConnectTimeout, 0));
    if (ready > 0) {
        // Being ready is not enough: a pending socket error or the error flag means the connect
        // failed. On success the socket returns to blocking mode.
        if (HostNet_PendingError(m_handle) == HostNetError::None && (ready & POLLERR) == 0) {
            HostNet_SetNonBlocking(m_handle, false);
            return 0;
        }
        CloseHandle();
        return -1;
    }
    out->Output("Socket timeout connecting\n");
    CloseHandle();
    return -1;
}

int zkSocket::SendToHost(const char* host, int port, const void* bytes, int n) {
    HostNetAddress to;
    if (!Network_ResolveAddress(host, &to)) return -1;
    to.port = static_cast<uint16_t>(port);
    // Returns -1 when the host cannot be resolved, -2 without a handle or when the send fails, -3
    // for a short send, and 0 when everything was sent.
    if (m_handle < 0) return -2;
    const long sent = HostNet_SendTo(m_handle, bytes, static_cast<size_t>(n), to);
    if (sent < 0) return -2;
    return sent < n ? -3 : 0;
}

int zkSocket::SendBroadcast(int port, const void* bytes, int n) {
    // A separate broadcast datagram handle is opened on first use and kept for later broadcasts.
    if (m_broadcastHandle < 0) {
        m_broadcastHandle = HostNet_OpenDatagram();
        if (m_broadcastHandle < 0) return -1;
        HostNet_SetBroadcast(m_broadcastHandle, true);
    }
    // Sent to the host's broadcast address on the given port.
    const HostNetAddress to{HostNet_BroadcastAddress(), static_cast<uint16_t>(port)};
    const long sent = HostNet_SendTo(m_broadcastHandle, bytes, static_cast<size_t>(n), to);
    if (sent < 0) return -2;
    return sent < n ? -3 : 0;
}

int zkSocket::ReadPeerName() {
    HostNetAddress peer;
    // Returns 0 with no handle or no peer name; otherwise the peer's address text goes to m_ip and
    // its port to m_otherPort.
    if (m_handle < 0 || HostNet_PeerName(m_handle, &peer) != 0) return 0;
    HostNet_AddressText(peer.address, m_ip, sizeof m_ip);
    m_otherPort = peer.port;
    return peer.port;
}
