// libFuzzer target: arbitrary datagrams into the reliable layer's receiver: check words, types,
// sequences, acknowledgement lists and the peer records they make, then the per-frame service.
#include <cstddef>
#include <cstdint>

#include "FuzzStartUp.h"
#include "Networking/Network_Main.h"
#include "Networking/Network_Rely.h"
#include "Support/Support_Crc32.h"
#include "Networking/zkSocket.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 16)) return 0;
    FuzzStartUp startUp;
    Network_ClearTable();
    Rely_Reset();
    // Each datagram: a length byte, a sender byte (its port), then the bytes; the odd senders' check
    // words are made good so that the fields behind them are reached.
    for (size_t at = 0; at + 2 <= size;) {
        const size_t n = data[at];
        const int port = 1000 + data[at + 1];
        at += 2;
        const size_t len = n < size - at ? n : size - at;
        std::vector<uint8_t> datagram(data + at, data + at + len);
        at += len;
        if ((port & 1) && datagram.size() >= 4)
            Net_WriteU32(datagram.data(), CRC32_HashData(datagram.data() + 4, datagram.size() - 4));
        int offset = 0;
        if (Rely_Receive(0, datagram.data(), static_cast<int>(datagram.size()), "127.0.0.1", port, &offset) &&
            (offset < 0 || offset > static_cast<int>(datagram.size())))
            __builtin_trap();
    }
    Rely_Update();
    Rely_Reset();
    return 0;
}
