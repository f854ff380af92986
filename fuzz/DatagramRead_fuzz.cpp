// libFuzzer target: datagrams of any size (empty ones too) queued on a local datagram pair and read
// by a datagram socket's reader, plain or through the reliable layer (the first byte picks).
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "FuzzStartUp.h"
#include "Networking/Network_Main.h"
#include "Networking/Network_Rely.h"
#include "Networking/zkSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 16)) return 0;
    FuzzStartUp startUp;
    Network_ClearTable();
    Rely_Reset();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM, 0, ends) != 0) return 0;
    {
        zkSocket socket(kSocketUdp);
        socket.m_handle = ends[0];
        socket.m_id = 0;
        socket.m_reliable = (data[0] & 1) != 0;
        socket.AllocReceiveBuffer(64);
        // Each datagram: two length bytes, then that many bytes; every fourth one the reader runs.
        int queued = 0;
        for (size_t at = 1; at + 2 <= size;) {
            const size_t n = data[at] | size_t{data[at + 1]} % 128 << 8;
            at += 2;
            const size_t len = n < size - at ? n : size - at;
            if (send(ends[1], data + at, len, MSG_DONTWAIT) < 0) break;
            at += len;
            if (++queued % 4 == 0) socket.ReadDatagrams();
        }
        socket.ReadDatagrams();
    }
    close(ends[1]);
    Rely_Reset();
    return 0;
}
