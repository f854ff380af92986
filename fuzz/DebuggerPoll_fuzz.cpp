// libFuzzer target: debugger requests served through the link's real per-frame service. A debugger
// server on the loopback interface takes one client of this process, which logs in and then writes the
// input in pieces, one piece a frame; each frame runs Debug_Update, whose requests may run watches long
// enough for the interpreter's keep-alive (its clock says half a second passes at every check), and the
// client drains the replies unless the input has it stop reading. The first byte picks the game data's
// format. Then pieces: a two-byte length and that many bytes to write; a length of 0xFFFF resets the
// connection (the frames after it are served), 0xFFFE has the client read nothing more.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Code/VM.h"
#include "Debug/Debug_GameData.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_VM.h"
#include "FuzzStartUp.h"
#include "LoopbackClient.h"
#include "Networking/Network_Main.h"
#include "Services/RunSettings.h"

namespace {

void Drain(int client) {
    uint8_t sink[65536];
    while (recv(client, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

// Reads exactly n bytes, serving the link meanwhile (a bounded wait); false when they did not come.
bool Take(int client, size_t n) {
    uint8_t got[32];
    size_t have = 0;
    for (int i = 0; i < 200 && have < n; ++i) {
        Debug_Update();
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, 1) <= 0) continue;
        const ssize_t r = recv(client, got + have, n - have, 0);
        if (r <= 0) return false;
        have += static_cast<size_t>(r);
    }
    return have == n;
}

uint64_t g_now = 0;
uint64_t RushedClock() { return g_now += 1000000; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 16)) return 0;
    setenv("ZK_NET_LOOPBACK", "1", 0);
    FuzzStartUp startUp;
    Network_ClearTable();
    VM_Init();
    g_General.major = (data[0] & 1) ? 2 : 1;
    uint64_t (*clock)() = g_VMClock;
    g_VMClock = RushedClock;
    // The link's own branch budget ends a watch's loop, as in a run.
    g_VMFuzzBudget = int64_t{1} << 40;
    const int port = Debug_StartServer(0);
    const int client = port > 0 ? fuzzclient::ConnectTo(port) : -1;
    static const uint8_t kLogin[16] = {0x31, 0x4c, 0x4b, 0x5a, 1, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    if (client >= 0 && Take(client, 18) && send(client, kLogin, sizeof kLogin, MSG_NOSIGNAL) == 16 &&
        Take(client, 12)) {
        bool open = true;
        bool reading = true;
        for (size_t at = 1; at + 2 <= size && open;) {
            const size_t n = data[at] | size_t{data[at + 1]} << 8;
            at += 2;
            if (n == 0xFFFF) {
                const linger abortive{1, 0};
                setsockopt(client, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                shutdown(client, SHUT_RDWR);
                open = false;
            } else if (n == 0xFFFE) {
                reading = false;
            } else {
                const size_t piece = n < size - at ? n : size - at;
                if (piece > 0 && send(client, data + at, piece, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) open = false;
                at += piece;
            }
            Debug_Update();
            if (reading) Drain(client);
        }
        for (int k = 0; k < 3; ++k) {
            Debug_Update();
            if (reading) Drain(client);
        }
    }
    if (client >= 0) close(client);
    Debug_Update();
    g_VMFuzzBudget = 0;
    g_VMClock = clock;
    Debug_StopServer();
    Debug_ClearBreakpoints();
    Debug_ReleaseGameData();
    Network_DestroyAll();
    return 0;
}
