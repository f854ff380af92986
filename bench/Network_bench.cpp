// The socket layer.
// BM_SocketRoundTrip: a 1 KB framed packet from a client socket to an in-process raw server whose
// network event handler echoes it, both sides served by Network_Poll; target within 2x of
// BM_PlainSocketRoundTrip, the same exchange over a blocking loopback TCP pair in this program.
// BM_IdleFrameHooks: the frame's network poll with no socket; target under 20 us a frame.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Code/Code_CallStack.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_Main.h"
#include "Code/Code_StringHelpers.h"
#include "Object/Event_Class.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Networking/Network_Main.h"
#include "Networking/zkServer.h"
#include "Networking/zkSocket.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_BuiltIn.h"

namespace {

// Prints the reason and aborts, so a broken setup ends the run at once instead of timing a loop
// that does nothing.
void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Slot id of the client socket, -1 until BM_SocketRoundTrip allocates it; OnNetwork compares each
// event's id with it to tell the client's data from the server connection's.
int g_client = -1;
// Data events seen at the client; roundTrip polls until this grows past its value before the send.
int g_echoes = 0;

// Reads a number by string key from the map g_AsyncLoad names, giving -1 when that map does not
// exist or holds no such key; the key RValue is freed after the lookup either way.
double MapNumber(const char* key) {
    RValue k = RValue_MakeUndefined();
    RValue_SetString(&k, key);
    RValue* v = DS_FindMap(g_AsyncLoad) ? DS_FindMap(g_AsyncLoad)->Find(&k) : nullptr;
    RValue_Free(&k);
    return v ? v->val : -1;
}

// The network event: data at the server's connection is sent back framed; data at the client counts.
void OnNetwork(CInstance*, CInstance*) {
    // Events whose type field is not 3 are ignored.
    if (MapNumber("type") != 3) return;
    const int id = static_cast<int>(MapNumber("id"));
    if (id == g_client) {
        ++g_echoes;
        return;
    }
    // Any other id is taken as the server's connection: the named buffer's first "size" bytes go
    // back out on that slot's socket, and an unknown buffer, an id outside 0 to kSocketSlots - 1
    // or an empty slot drops the event.
    IBuffer* b = Buffer_Find(static_cast<int>(MapNumber("buffer")));
    if (b && id >= 0 && id < kSocketSlots && g_SocketSlots[id].socket)
        g_SocketSlots[id].socket->SendPacket(b->data, static_cast<int>(MapNumber("size")));
}

// The module's one compiled function, named qvl_network and run as OnNetwork; the variable and
// builtin tables below hold only their null terminator.
CompiledFunction g_functions[] = {{"qvl_network", OnNetwork}};
CompiledVariable* g_noVariables[] = {nullptr};
CompiledBuiltin* g_noBuiltins[] = {nullptr};

// Fills the descriptor CompiledModule_Load asks for, starting from a value-initialised descriptor
// so every field not set here is zero.
void Describe(CompiledModuleDescriptor* d) {
    *d = CompiledModuleDescriptor{};
    d->functionCount = 1;
    d->functions = g_functions;
    d->variables = g_noVariables;
    d->builtins = g_noBuiltins;
    d->callStackHead = &g_CallStackHead;
}

// Builds the smallest world for network events: the environment flag set before any runtime setup,
// headless mode, the module, and object 0 with one empty handler at event type 7, number 68, which
// must be inserted before the parents are linked and the event lists rebuilt, then one instance of
// it in a new room and an emptied socket table.
void MakeWorld() {
    setenv("ZK_NET_LOOPBACK", "1", 1);
    RunWide_Init();
    g_OptHeadless = true;
    if (!CompiledModule_Load(Describe)) Fail("module not loaded");
    CObject* o = Object_Construct(0);
    auto& list = o->events[7];
    list.resize(69, nullptr);
    list[68] = new CEvent();
    list[68]->SetCode(new CCode(0, 0));
    Object_Insert(o);
    Object_LinkParents();
    Object_RebuildEventLists();
    g_RunRoom = new CRoom();
    Room_CreateInstance(g_RunRoom, 0, 0, 0);
    Network_ClearTable();
}

void BM_SocketRoundTrip(benchmark::State& state) {
    MakeWorld();
    // The server's slot is allocated before Start; the client later connects to the port read back
    // from its listener.
    const int server = Network_AllocSlot();
    auto* s = new zkServer(true);
    g_SocketSlots[server].server = s;
    if (s->Start(0, 0, 4, false) != 0) Fail("server did not start");
    s->SetId(server);
    g_client = Network_AllocSlot();
    auto* client = new zkSocket(0);
    client->m_id = g_client;
    // The client's receive buffer is 64 KB, well above the 1 KB packet.
    client->AllocReceiveBuffer(65536);
    g_SocketSlots[g_client].socket = client;
    if (client->ConnectRaw("127.0.0.1", s->m_listener->m_port) != 0) Fail("connect failed");
    std::vector<uint8_t> packet(1024, 0x5a);
    // One exchange: send, then poll both sides up to ten million times until the echo is counted;
    // no echo aborts, so a lost packet stops the run rather than looping for ever.
    auto roundTrip = [&] {
        const int before = g_echoes;
        client->SendPacket(packet.data(), static_cast<int>(packet.size()));
        for (int i = 0; i < 10000000 && g_echoes == before; ++i) Network_Poll();
        if (g_echoes == before) Fail("no echo");
    };
    for (int i = 0; i < 3; ++i) roundTrip();  // the accept and the first packets
    for (auto _ : state) roundTrip();
    Network_DestroyAll();
    RunWide_Release();
}
BENCHMARK(BM_SocketRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The baseline pair: a listener on loopback with port 0, the port the system chose read back by
// getsockname into sa, so connect reaches it and accept returns the server end.
void BM_PlainSocketRoundTrip(benchmark::State& state) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listener, 1) != 0) Fail("listen");
    getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    const int a = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(a, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) Fail("connect");
    const int b = accept(listener, nullptr, nullptr);
    // TCP_NODELAY on both ends sends each write at once, so every round trip pays only the
    // loopback latency.
    const int one = 1;
    setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The packet is 12 bytes longer than the 1 KB payload, and got is the same size, so each
    // readAll takes exactly one packet.
    std::vector<uint8_t> packet(1024 + 12, 0x5a), got(packet.size());
    // Loops because read may return fewer bytes than asked; end of stream or an error (n <= 0)
    // aborts.
    auto readAll = [&](int h) {
        for (size_t at = 0; at < got.size();) {
            const ssize_t n = read(h, got.data() + at, got.size() - at);
            if (n <= 0) Fail("read");
            at += static_cast<size_t>(n);
        }
    };
    for (auto _ : state) {
        if (write(a, packet.data(), packet.size()) < 0) Fail("write");
        readAll(b);
        if (write(b, got.data(), got.size()) < 0) Fail("write");
        readAll(a);
    }
    close(a);
    close(b);
    close(listener);
}
BENCHMARK(BM_PlainSocketRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// With the socket table emptied, only Network_Poll's own per-frame cost is timed.
void BM_IdleFrameHooks(benchmark::State& state) {
    RunWide_Init();
    Network_ClearTable();
    for (auto _ : state) Network_Poll();
    RunWide_Release();
}
BENCHMARK(BM_IdleFrameHooks)->Unit(benchmark::kMicrosecond);

}  // namespace
