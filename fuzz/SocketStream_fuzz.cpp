// libFuzzer target: a byte stream cut into pieces by the input, each piece written to one end of a
// local stream pair and read by a socket's stream reader (headers, framing and delivery) on the other.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "FuzzStartUp.h"
#include "Networking/Network_Main.h"
#include "Networking/zkSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 16)) return 0;
    FuzzStartUp startUp;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
    Network_ClearTable();
    {
        zkSocket socket(0);
        socket.m_handle = ends[0];
        socket.m_id = 0;
        socket.AllocReceiveBuffer(64);
        // Each piece: one length byte, then that many bytes of the stream.
        for (size_t at = 0; at < size;) {
            const size_t n = data[at++];
            const size_t piece = n < size - at ? n : size - at;
            if (piece > 0 && write(ends[1], data + at, piece) < 0) break;
            at += piece;
            socket.ReadStream(nullptr);
            if (socket.m_handle < 0) break;
        }
    }
    close(ends[1]);
    return 0;
}
