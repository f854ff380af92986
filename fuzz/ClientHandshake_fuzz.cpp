// libFuzzer target: the client side of the connect handshake (greeting, login, acceptance) stepped
// frame by frame while the peer's bytes arrive in the pieces the input gives, over a local stream pair.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "FuzzStartUp.h"
#include "Networking/Network_Main.h"
#include "Networking/zkSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    FuzzStartUp startUp;
    g_NetworkConnectTimeout = 60000;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
    {
        zkSocket socket(0);
        socket.m_handle = ends[0];
        socket.m_id = 0;
        socket.AllocReceiveBuffer(64);
        socket.m_handshaking = true;
        socket.m_handshakeStep = 0;
        uint8_t drain[256];
        // Each piece: one length byte, then that many bytes from the peer; a step runs after each.
        for (size_t at = 0; at < size && socket.m_handle >= 0;) {
            const size_t n = data[at++];
            const size_t piece = n < size - at ? n : size - at;
            if (piece > 0 && write(ends[1], data + at, piece) < 0) break;
            at += piece;
            if (socket.HandshakeStep() != 1) break;
            while (recv(ends[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
            }
        }
    }
    close(ends[1]);
    return 0;
}
