// libFuzzer target: the server's side of a stream. A listening server on the loopback interface (a
// game server, a raw one, or the debugger's) accepts one client of this process, which writes the
// input to it in pieces with polls of the server between them: the greeting, the login, framed and
// unframed packets and the debugger's requests are read and answered as in a run, and the client
// drains whatever the server sends back.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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
#include "Networking/zkServer.h"
#include "Networking/zkSocket.h"
#include "Services/RunSettings.h"

namespace {

// Reads and drops what the server has sent, without waiting.
void Drain(int client) {
    uint8_t sink[65536];
    while (recv(client, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

// The first byte picks the server: 0 a game server, 1 a raw one, 2 the debugger's (its game data in
// the format of bit 2). Then pieces: a length byte and that many bytes to write, each followed by two
// polls; a length byte of 255 closes the client, and the server is polled until it has seen that.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 16)) return 0;
    setenv("ZK_NET_LOOPBACK", "1", 0);
    FuzzStartUp startUp;
    Network_ClearTable();
    const int kind = data[0] % 3;
    const bool debugger = kind == 2;
    int port = -1;
    int slot = -1;
    if (debugger) {
        VM_Init();
        g_General.major = (data[0] & 4) ? 2 : 1;
        port = Debug_StartServer(0);
    } else {
        auto* server = new zkServer(kind == 1);
        slot = Network_AllocSlot();
        if (slot < 0 || server->Start(0, 0, 4, false) != 0) {
            delete server;
            Network_DestroyAll();
            return 0;
        }
        g_SocketSlots[slot].server = server;
        server->SetId(slot);
        port = server->m_listener->m_port;
    }
    auto serve = [&] {
        // The link's own branch budget ends a watch's loop, as in a run.
        g_VMFuzzBudget = int64_t{1} << 40;
        if (debugger) Debug_PollServer();
        else Network_Poll();
    };
    // Replies as large as a game structure fit without the server waiting for this thread.
    const int client = port > 0 ? fuzzclient::ConnectTo(port, 4 << 20) : -1;
    if (client >= 0) {
        serve();   // the accept, and the greeting
        Drain(client);
        bool open = true;
        for (size_t at = 1; at < size && open;) {
            const size_t n = data[at++];
            if (n == 255) {
                shutdown(client, SHUT_RDWR);
                open = false;
            } else {
                const size_t piece = n < size - at ? n : size - at;
                if (piece > 0 && send(client, data + at, piece, MSG_NOSIGNAL) < 0) open = false;
                at += piece;
            }
            for (int k = 0; k < (open ? 2 : 4); ++k) {
                serve();
                Drain(client);
            }
        }
        close(client);
        for (int k = 0; k < 2; ++k) serve();
    }
    g_VMFuzzBudget = 0;
    if (debugger) {
        Debug_StopServer();
        Debug_ClearBreakpoints();
        Debug_ReleaseGameData();
    }
    Network_DestroyAll();
    return 0;
}
