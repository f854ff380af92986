/*
 * Wraps POSIX IPv4 TCP and UDP sockets in plain functions that take and return integer handles,
 * answering -1 (or false) on failure and keeping the cause as a HostNetError in a per-thread slot.
 * Each failing path goes through Fail, which converts errno at once, so callers read
 * HostNet_LastError right after the call that failed. Addresses cross the boundary as
 * HostNetAddress and are turned into sockaddr_in here. The ZK_NET_LOOPBACK variable switches
 * binding, broadcasting and name lookup to the loopback network.
 */
#include "Host/Net/HostNet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Per thread, so a failure on one thread is never overwritten by a call on another; successes do
// not reset it, so it keeps its value until the next failure or HostNet_SetLastError.
thread_local HostNetError t_lastError = HostNetError::None;

// Must run straight after the failing system call, before anything else can change errno; it
// returns -1 so callers can end with a ternary such as cond ? result : Fail().
int Fail() {
    t_lastError = HostNet_FromErrno(errno);
    return -1;
}

// The address is already in network order and is copied as is; only the port is converted with
// htons.
sockaddr_in ToSockaddr(const HostNetAddress& a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(a.port);
    sa.sin_addr.s_addr = a.address;
    return sa;
}

// A null target is allowed, so callers that do not want the address pass nullptr and the
// conversion is skipped.
void FromSockaddr(const sockaddr_in& sa, HostNetAddress* a) {
    if (!a) return;
    a->address = sa.sin_addr.s_addr;
    a->port = ntohs(sa.sin_port);
}

int SetInt(int handle, int level, int name, int value) {
    return setsockopt(handle, level, name, &value, sizeof value) == 0 ? 0 : Fail();
}

// Splits milliseconds for timeval: 1500 ms gives tv_sec 1 and tv_usec 500000, while 0 ms gives a
// zero timeval, which the system reads as no timeout.
int SetTime(int handle, int name, unsigned ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return setsockopt(handle, SOL_SOCKET, name, &tv, sizeof tv) == 0 ? 0 : Fail();
}

}  // namespace

HostNetError HostNet_LastError() { return t_lastError; }
void HostNet_SetLastError(HostNetError error) { t_lastError = error; }

// Codes outside the switch, such as EISCONN or EPIPE, all become Other.
HostNetError HostNet_FromErrno(int err) {
    switch (err) {
        case 0: return HostNetError::None;
        case EINTR: return HostNetError::Interrupted;
        case EBADF: return HostNetError::BadHandle;
        case EACCES: return HostNetError::Access;
        case EFAULT: return HostNetError::Fault;
        case EINVAL: return HostNetError::Invalid;
        case EMFILE: return HostNetError::TooManyFiles;
        case EAGAIN: return HostNetError::WouldBlock;
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK: return HostNetError::WouldBlock;
#endif
        case EINPROGRESS: return HostNetError::InProgress;
        case EALREADY: return HostNetError::Already;
        case ENOTSOCK: return HostNetError::NotSocket;
        case EDESTADDRREQ: return HostNetError::DestAddrRequired;
        case EPROTOTYPE: return HostNetError::ProtoType;
        case EPROTONOSUPPORT: return HostNetError::ProtoNoSupport;
        case EOPNOTSUPP: return HostNetError::OpNotSupported;
        case ETIMEDOUT: return HostNetError::TimedOut;
        case ECONNREFUSED: return HostNetError::Refused;
        default: return HostNetError::Other;
    }
}

bool HostNet_LoopbackMode() {
    const char* v = std::getenv("ZK_NET_LOOPBACK");
    return v && std::strcmp(v, "1") == 0;
}

// INADDR_LOOPBACK and INADDR_ANY are host-order constants, so htonl gives the network-order form
// that HostNetAddress holds.
uint32_t HostNet_BindAddress() { return htonl(HostNet_LoopbackMode() ? INADDR_LOOPBACK : INADDR_ANY); }
uint32_t HostNet_BroadcastAddress() {
    return htonl(HostNet_LoopbackMode() ? 0x7FFFFFFFu : INADDR_BROADCAST);
}

int HostNet_OpenStream() {
    // SOCK_CLOEXEC keeps the handle out of programs started later through exec.
    int h = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return h >= 0 ? h : Fail();
}

int HostNet_OpenDatagram() {
    int h = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return h >= 0 ? h : Fail();
}

int HostNet_Close(int handle) { return close(handle) == 0 ? 0 : Fail(); }
int HostNet_ShutdownBoth(int handle) { return shutdown(handle, SHUT_RDWR) == 0 ? 0 : Fail(); }

// Reads the flags first, so only O_NONBLOCK changes and the other status flags survive.
int HostNet_SetNonBlocking(int handle, bool on) {
    int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0) return Fail();
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(handle, F_SETFL, flags) == 0 ? 0 : Fail();
}

int HostNet_SetNoDelay(int handle, bool on) { return SetInt(handle, IPPROTO_TCP, TCP_NODELAY, on); }
int HostNet_SetBroadcast(int handle, bool on) { return SetInt(handle, SOL_SOCKET, SO_BROADCAST, on); }
int HostNet_SetReuseAddress(int handle, bool on) { return SetInt(handle, SOL_SOCKET, SO_REUSEADDR, on); }

// With on set and seconds at 0, close discards unsent data and resets the connection instead of
// closing it gracefully.
int HostNet_SetLinger(int handle, bool on, int seconds) {
    linger l{};
    l.l_onoff = on ? 1 : 0;
    l.l_linger = seconds;
    return setsockopt(handle, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : Fail();
}

int HostNet_SetReceiveTimeout(int handle, unsigned ms) { return SetTime(handle, SO_RCVTIMEO, ms); }
int HostNet_SetSendTimeout(int handle, unsigned ms) { return SetTime(handle, SO_SNDTIMEO, ms); }

int HostNet_Bind(int handle, const HostNetAddress& at) {
    sockaddr_in sa = ToSockaddr(at);
    return bind(handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 ? 0 : Fail();
}

int HostNet_Listen(int handle, int backlog) { return listen(handle, backlog) == 0 ? 0 : Fail(); }

int HostNet_Accept(int handle, HostNetAddress* peer) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // accept4 sets SOCK_CLOEXEC on the new handle atomically, as the open calls do; the peer is
    // filled only when the accept succeeds.
    int h = accept4(handle, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (h < 0) return Fail();
    FromSockaddr(sa, peer);
    return h;
}

int HostNet_Connect(int handle, const HostNetAddress& to) {
    // A stream handle connected already fails. The system would take the call as the success of a
    // non-blocking connect that completed unseen (one only polled for writing), once.
    int type = 0;
    socklen_t typeSize = sizeof type;
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    if (getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &typeSize) == 0 && type == SOCK_STREAM &&
        getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0) {
        // EISCONN has no case in HostNet_FromErrno, so the caller sees HostNetError::Other.
        errno = EISCONN;
        return Fail();
    }
    sockaddr_in sa = ToSockaddr(to);
    return connect(handle, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 ? 0 : Fail();
}

HostNetError HostNet_PendingError(int handle) {
    int err = 0;
    socklen_t len = sizeof err;
    // If the query itself fails, its errno is reported; otherwise the SO_ERROR value is, which the
    // system clears on reading, so a second call answers None.
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return HostNet_FromErrno(errno);
    return HostNet_FromErrno(err);
}

int HostNet_PeerName(int handle, HostNetAddress* peer) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return Fail();
    FromSockaddr(sa, peer);
    return 0;
}

int HostNet_LocalName(int handle, HostNetAddress* local) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return Fail();
    FromSockaddr(sa, local);
    return 0;
}

int HostNet_PollOne(int handle, short events, int milliseconds) {
    pollfd p{handle, events, 0};
    int n = poll(&p, 1, milliseconds);
    if (n < 0) return Fail();
    // A timeout gives 0, and a ready handle gives its revents, which are never 0 when poll counted
    // the handle.
    return n == 0 ? 0 : p.revents;
}

int HostNet_PollMany(pollfd* fds, size_t count, int milliseconds) {
    int n = poll(fds, count, milliseconds);
    return n >= 0 ? n : Fail();
}

int HostNet_BytesWaiting(int handle) {
    int n = 0;
    // A failed query records its error but answers 0, the same as an empty queue.
    if (ioctl(handle, FIONREAD, &n) != 0) {
        Fail();
        return 0;
    }
    return n;
}

long HostNet_Recv(int handle, void* into, size_t size, int flags) {
    ssize_t n = recv(handle, into, size, flags);
    return n >= 0 ? static_cast<long>(n) : Fail();
}

long HostNet_Peek(int handle, void* into, size_t size) {
    ssize_t n = recv(handle, into, size, MSG_PEEK | MSG_DONTWAIT);
    return n >= 0 ? static_cast<long>(n) : Fail();
}

long HostNet_RecvWaiting(int handle, void* into, size_t size, int flags, bool* ended) {
    ssize_t n = recv(handle, into, size, flags | MSG_DONTWAIT);
    // A zero-byte result means the stream ended only when there was room to read; with size 0,
    // recv answers 0 either way.
    if (ended) *ended = n == 0 && size > 0;
    if (n >= 0) return static_cast<long>(n);
    // An empty queue answers 0 without touching the last error, and ended stays false there
    // because n is -1.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return Fail();
}

namespace {
long RecvFromWithFlags(int handle, void* into, size_t size, HostNetAddress* from, int flags) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ssize_t n = recvfrom(handle, into, size, flags, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) return Fail();
    FromSockaddr(sa, from);
    return static_cast<long>(n);
}
}  // namespace

long HostNet_RecvFrom(int handle, void* into, size_t size, HostNetAddress* from) {
    return RecvFromWithFlags(handle, into, size, from, 0);
}

long HostNet_RecvFromWaiting(int handle, void* into, size_t size, HostNetAddress* from) {
    return RecvFromWithFlags(handle, into, size, from, MSG_DONTWAIT);
}

long HostNet_Send(int handle, const void* data, size_t size, int flags) {
    // MSG_NOSIGNAL turns a write to a closed peer into -1 (EPIPE, kept as Other) instead of a
    // SIGPIPE.
    ssize_t n = send(handle, data, size, flags | MSG_NOSIGNAL);
    return n >= 0 ? static_cast<long>(n) : Fail();
}

long HostNet_SendTo(int handle, const void* data, size_t size, const HostNetAddress& to) {
    sockaddr_in sa = ToSockaddr(to);
    ssize_t n = sendto(handle, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return n >= 0 ? static_cast<long>(n) : Fail();
}

bool HostNet_ParseDotted(const char* text, uint32_t* address) {
    in_addr a{};
    if (!text || inet_pton(AF_INET, text, &a) != 1) return false;
    if (a.s_addr == INADDR_NONE) return false;
    *address = a.s_addr;
    return true;
}

bool HostNet_LookUp(const char* name, uint32_t* address) {
    if (!name) {
        t_lastError = HostNetError::NameNotFound;
        return false;
    }
    if (HostNet_LoopbackMode()) {
        // Tests never reach the name service: only numbers and the loopback name.
        in_addr a{};
        // localhost is matched by name because inet_pton takes only numeric text.
        if (std::strcmp(name, "localhost") == 0) {
            *address = htonl(INADDR_LOOPBACK);
            return true;
        }
        if (inet_pton(AF_INET, name, &a) == 1) {
            *address = a.s_addr;
            return true;
        }
        t_lastError = HostNetError::NameNotFound;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) {
        t_lastError = HostNetError::NameNotFound;
        return false;
    }
    bool found = false;
    // Only the first IPv4 entry is used; the hints already ask for AF_INET, so the family test
    // only guards the cast.
    for (addrinfo* it = list; it; it = it->ai_next) {
        if (it->ai_family == AF_INET && it->ai_addr) {
            *address = reinterpret_cast<sockaddr_in*>(it->ai_addr)->sin_addr.s_addr;
            found = true;
            break;
        }
    }
    // The list is freed on both paths, after the address has been copied out.
    freeaddrinfo(list);
    if (!found) t_lastError = HostNetError::NameNotFound;
    return found;
}

void HostNet_AddressText(uint32_t address, char* out, size_t size) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
    std::snprintf(out, size, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}
