#pragma once
// A client socket of a fuzz target's own, connected to a server on loopback.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace fuzzclient {

// Connects to `port` on loopback, without delay; `receiveRoom` bytes of receive buffer when above 0.
// Answers the socket, or -1.
inline int ConnectTo(int port, int receiveRoom = 0) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    if (client < 0) return -1;
    if (receiveRoom > 0) setsockopt(client, SOL_SOCKET, SO_RCVBUF, &receiveRoom, sizeof receiveRoom);
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Ended with a reset, so thousands of runs leave no connections waiting out their close.
    const linger abortive{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(client);
        return -1;
    }
    return client;
}

}  // namespace fuzzclient
