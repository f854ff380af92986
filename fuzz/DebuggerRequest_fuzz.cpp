// libFuzzer target: a run of debugger requests (status, breakpoints with their conditions, watches,
// batches, data structure and image windows, the game structure) handled as a logged-in debugger's
// packets. The interpreter runs with the debugger attached, as over the link, so a watch that loops is
// stopped by the link's own branch budget; replies go to the other end of a local stream pair, drained
// after each request. The first byte picks the game data's format (it decides whether conditions are
// read). Each input is its own: what the link keeps for the connection goes with it.
// fuzz_debugger_poll serves requests through the link's real per-frame service instead.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Code/VM.h"
#include "Debug/Debug_GameData.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_VM.h"
#include "FuzzStartUp.h"
#include "Networking/zkSocket.h"
#include "Platform/MemoryManager.h"
#include "Services/RunSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 16)) return 0;
    FuzzStartUp startUp;
    VM_Init();
    g_General.major = (data[0] & 1) ? 2 : 1;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
    // Both ends never wait, as the runner's accepted connections never do.
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    Debug_VMSetAttached(true);
    {
        zkSocket connection(0);
        connection.m_handle = ends[0];
        connection.m_debugger = true;
        connection.m_state = 2;
        connection.m_debuggerCapacity = 4096;
        connection.m_debuggerBuffer =
            static_cast<uint8_t*>(MemoryManager::Alloc(4096, __FILE__, __LINE__, true));
        std::vector<uint8_t> packet;
        uint8_t drain[65536];
        // Each request: two length bytes, then that many bytes after the magic, 44 and the length word.
        for (size_t at = 1; at + 2 <= size && connection.m_handle >= 0;) {
            const size_t n = data[at] | size_t{data[at + 1]} << 8;
            at += 2;
            const size_t len = n < size - at ? n : size - at;
            packet.assign(12, 0);
            Net_WriteU32(packet.data(), kDebugPacketMagic);
            Net_WriteU32(packet.data() + 4, 44);
            Net_WriteU32(packet.data() + 8, static_cast<uint32_t>(12 + len));
            packet.insert(packet.end(), data + at, data + at + len);
            at += len;
            // The fuzz build's instruction cap is set far above what a request may take, so the link's
            // own branch budget is what ends a watch's loop, as in a real run.
            g_VMFuzzBudget = int64_t{1} << 40;
            ProcessDebugPacket(&connection, packet.data(), static_cast<int>(packet.size()));
            while (read(ends[1], drain, sizeof drain) > 0) {
            }
        }
        // The connection ends with this input: the link lets go of the replies still waiting for it, so
        // the next input's connection (in the same place) starts with none.
        Debug_ForgetConnection(&connection);
        g_VMFuzzBudget = 0;
        Debug_VMSetAttached(false);
        Debug_ClearBreakpoints();
        Debug_ReleaseGameData();
    }
    close(ends[1]);
    return 0;
}
