#pragma once
// IPv4 sockets over POSIX: handles, options, connects, readiness and transfers, with the last failure
// kept as one of a few portable codes the engine reports by name. Nothing here knows the engine.
#include <poll.h>

#include <cstddef>
#include <cstdint>

// The failures the engine names; every other errno is HostNetError::Other.
enum class HostNetError : int {
    None = 0,
    Interrupted,       // EINTR
    BadHandle,         // EBADF
    Access,            // EACCES
    Fault,             // EFAULT
    Invalid,           // EINVAL
    TooManyFiles,      // EMFILE
    WouldBlock,        // EAGAIN, EWOULDBLOCK
    InProgress,        // EINPROGRESS
    Already,           // EALREADY
    NotSocket,         // ENOTSOCK
    DestAddrRequired,  // EDESTADDRREQ
    ProtoType,         // EPROTOTYPE
    ProtoNoSupport,    // EPROTONOSUPPORT
    OpNotSupported,    // EOPNOTSUPP
    TimedOut,          // ETIMEDOUT
    Refused,           // ECONNREFUSED
    NameNotFound,      // a name lookup that failed
    Other,
};

// An IPv4 address in network byte order and a port in host order.
struct HostNetAddress {
    uint32_t address = 0;
    uint16_t port = 0;
};

constexpr int kHostNetInvalid = -1;

HostNetError HostNet_LastError();
void HostNet_SetLastError(HostNetError error);
HostNetError HostNet_FromErrno(int err);

// True when ZK_NET_LOOPBACK=1: binds use 127.0.0.1, broadcasts 127.255.255.255, and only numeric
// addresses and "localhost" resolve.
bool HostNet_LoopbackMode();
// The address a server binds to ("any" outside loopback mode) and the broadcast destination.
uint32_t HostNet_BindAddress();
uint32_t HostNet_BroadcastAddress();

int HostNet_OpenStream();
int HostNet_OpenDatagram();
int HostNet_Close(int handle);
int HostNet_ShutdownBoth(int handle);

int HostNet_SetNonBlocking(int handle, bool on);
int HostNet_SetNoDelay(int handle, bool on);
int HostNet_SetLinger(int handle, bool on, int seconds);
int HostNet_SetBroadcast(int handle, bool on);
int HostNet_SetReuseAddress(int handle, bool on);
int HostNet_SetReceiveTimeout(int handle, unsigned milliseconds);
int HostNet_SetSendTimeout(int handle, unsigned milliseconds);

int HostNet_Bind(int handle, const HostNetAddress& at);
int HostNet_Listen(int handle, int backlog);
// A new handle (non-blocking like its listener is not assumed) or -1; the peer when asked.
int HostNet_Accept(int handle, HostNetAddress* peer);
// 0 when connected, -1 otherwise; a connect under way on a non-blocking handle is -1 with
// HostNetError::InProgress, and a stream handle connected already is -1 (HostNetError::Other).
int HostNet_Connect(int handle, const HostNetAddress& to);
// The handle's pending error (SO_ERROR) as a portable code; None when there is none.
HostNetError HostNet_PendingError(int handle);
int HostNet_PeerName(int handle, HostNetAddress* peer);
int HostNet_LocalName(int handle, HostNetAddress* local);

// Readiness of one handle: the revents (POLLIN, POLLOUT, ...) after waiting at most milliseconds,
// 0 when nothing is ready, -1 on failure.
int HostNet_PollOne(int handle, short events, int milliseconds);
// poll(2) over an array.
int HostNet_PollMany(pollfd* fds, size_t count, int milliseconds);

// Bytes waiting to be read (the next datagram's size on a datagram handle); 0 when the query fails.
int HostNet_BytesWaiting(int handle);
// Receive and send; send never raises SIGPIPE. -1 on failure.
long HostNet_Recv(int handle, void* into, size_t size, int flags);
// Copies what is waiting without taking it from the handle; -1 on failure.
long HostNet_Peek(int handle, void* into, size_t size);
// Receives what is already waiting and never waits: 0 when nothing is waiting (or the stream has
// ended, as a byte count of 0 would say; *ended, when given, tells which), -1 on failure.
long HostNet_RecvWaiting(int handle, void* into, size_t size, int flags, bool* ended = nullptr);
long HostNet_RecvFrom(int handle, void* into, size_t size, HostNetAddress* from);
// One datagram if one is waiting, without waiting: its size (0 for an empty datagram, which is
// consumed), or -1 when none is waiting (WouldBlock) or on failure.
long HostNet_RecvFromWaiting(int handle, void* into, size_t size, HostNetAddress* from);
long HostNet_Send(int handle, const void* data, size_t size, int flags);
long HostNet_SendTo(int handle, const void* data, size_t size, const HostNetAddress& to);

// Parses dotted IPv4 text (0 on success); 255.255.255.255 is refused as the classic parser did.
bool HostNet_ParseDotted(const char* text, uint32_t* address);
// Asks the name service for the first IPv4 address (numeric and "localhost" only in loopback mode);
// false with NameNotFound kept as the last error.
bool HostNet_LookUp(const char* name, uint32_t* address);
// "%d.%d.%d.%d" of the address.
void HostNet_AddressText(uint32_t address, char* out, size_t size);
