// The debugger link over a real loopback socket: a Python debugger client (debug_peer.py) speaks
// the handshake and the request framing and parses every reply; the game side is a small world with
// bytecode from the assembler. Every wait is a bounded loop.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_GC.h"
#include "Code/Code_Support.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Debug/Debug_GameData.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Tags.h"
#include "Debug/Debug_VM.h"
#include "Debug/Profiler.h"
#include "javascript/JS_Object.h"
#include "Files/Code/VmTestSupport.h"
#include "Files/Sprite/MaskedSprite.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Host_Dialog.h"
#include "IO/IO_Main.h"
#include "LoopbackPeer.h"
#include "Networking/Network_Main.h"
#include "Networking/zkServer.h"
#include "Networking/zkSocket.h"
#include "Platform/AddressSanitizer.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Main.h"
#include "Services/Console.h"
#include "Services/DebugCapture.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "Services/RunSettings.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Timer.h"
#include "Support/Support_Data_Structures.h"
#include "ProgramFolder.h"
#if ZK_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace ZK_UNITY_ID {

namespace {

class Collect : public tagIConsole {
public:
    void OutputV(const char* fmt, va_list ap) override {
        char line[4096];
        vsnprintf(line, sizeof line, fmt, ap);
        text += line;
    }
    int Count(const std::string& piece) const {
        int n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
        return n;
    }
    std::string text;
};

// "key=value" words of a parsed reply.
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> out;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) out[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The bytes the heap gives out now: the sanitizer's own count where it replaces the allocator.
size_t HeapInUse() {
#if ZK_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Little-endian request payloads.
struct Payload {
    std::vector<uint8_t> bytes;
    Payload& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Payload& U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Payload& F64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        return U64(v);
    }
    Payload& Text(const std::string& t) {
        U32(static_cast<uint32_t>(t.size() + 1));
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
        return *this;
    }
    Payload& Append(const Payload& p) {
        bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
        return *this;
    }
    std::string Hex() const { return ZK_UNITY_ID::Hex(bytes); }
};

// An expression block: its name, its code and its fix-up lists (variables, functions by the offset
// of their call, then push fix-ups).
Payload Expression(const std::string& text, const std::vector<std::pair<std::string, uint32_t>>& variables = {},
                   const std::vector<uint32_t>& pushes = {}, const std::vector<std::string>& strings = {},
                   const std::vector<std::pair<std::string, uint32_t>>& functions = {}) {
    std::vector<uint32_t> code = vmasm::AssembleOrThrow(text);
    Payload p;
    p.Text("expr").U32(static_cast<uint32_t>(4 * code.size()));
    for (uint32_t w : code) p.U32(w);
    p.U32(static_cast<uint32_t>(variables.size()));
    for (const auto& v : variables) p.Text(v.first).U32(1).U32(3).U32(v.second);
    p.U32(static_cast<uint32_t>(functions.size()));
    for (const auto& f : functions) p.Text(f.first).U32(1).U32(f.second);
    p.U32(static_cast<uint32_t>(strings.size()));
    for (const auto& s : strings) p.Text(s);
    p.U32(static_cast<uint32_t>(pushes.size()));
    for (uint32_t at : pushes) p.U32(at);
    return p;
}

class LinkTest : public vmtest::VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        savedMain = main_csol;
        savedDebug = dbg_csol;
        main_csol = &out;
        dbg_csol = &debugOut;
        savedMajor = g_General.major;
        g_General.major = 2;
        savedPump = g_VMPumpMessages;
        savedClock = g_VMClock;
        g_VMPumpMessages = [] {
            if (g_onPause) g_onPause();
        };
        GlobalObject_Create(8);
        port = Debug_StartServer(0);
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        peer.reset();
        Debug_StopServer();
        g_onPause = nullptr;
        g_VMPumpMessages = savedPump;
        g_VMClock = savedClock;
        g_General.major = savedMajor;
        g_RunLoop.pacing = true;
        Profiler_SetSuspended(false);
        Debug_SetCapture(false);
        Debug_ReleaseCapture();
        Debug_ClearTags();
        main_csol = savedMain;
        dbg_csol = savedDebug;
        VmTest::TearDown();
    }

    // Starts the client and logs it in.
    void Connect() {
        peer = std::make_unique<LoopbackPeer>(FromProgramFolder(ZK_DEBUG_PEER).c_str(), std::vector<std::string>{std::to_string(port)});
        ASSERT_EQ(peer->Ask("connect"), "ok");
        ServeUntil([] { return false; }, 5);   // accepted and greeted
        ASSERT_EQ(peer->Ask("login"), "ok");
        ServeUntil([] { return Debug_IsConnected(); });
        ASSERT_TRUE(Debug_IsConnected());
        ASSERT_EQ(peer->Ask("accepted"), "ok");
        ASSERT_EQ(peer->Ask("format " + std::to_string(g_General.major)), "ok");
    }
    // Serves the link until the condition holds (at most `passes` frames of at most 1 ms waits).
    void ServeUntil(const std::function<bool()>& done, int passes = 2000) {
        for (int i = 0; i < passes && !done(); ++i) {
            Debug_Update();
            std::string line;
            (void)line;
            usleep(500);
        }
    }
    // Sends a request and serves the link until the client has parsed the reply.
    std::string Exchange(int command, const Payload& payload = {}) {
        EXPECT_EQ(peer->Ask("send " + std::to_string(command) + " " + payload.Hex()), "ok");
        return AwaitReply();
    }
    std::string AwaitReply() {
        peer->Command("reply 4000");
        std::string line;
        for (int i = 0; i < 8000; ++i) {
            Debug_Update();
            if (peer->TryReadLine(&line, 1)) return line;
        }
        return "no answer";
    }
    // Sends a command that has no reply and serves the link until the condition holds.
    void Direct(int command, const Payload& payload, const std::function<bool()>& done) {
        ASSERT_EQ(peer->Ask("send " + std::to_string(command) + " " + payload.Hex()), "ok");
        ServeUntil(done);
    }
    std::string Status(uint32_t echo, int32_t flags) {
        return Exchange(1, Payload().U32(echo).U32(static_cast<uint32_t>(flags)));
    }
    // Exactly n bytes from a plain socket, the link served meanwhile ("" short when they did not come).
    std::string TakeRaw(int fd, size_t n) {
        std::string got;
        for (int i = 0; i < 2000 && got.size() < n; ++i) {
            Debug_Update();
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1) <= 0) continue;
            char buffer[64];
            const ssize_t r = recv(fd, buffer, std::min(sizeof buffer, n - got.size()), 0);
            if (r <= 0) break;
            got.append(buffer, static_cast<size_t>(r));
        }
        return got;
    }
    // A plain socket connected to the link's port, before its greeting.
    int Dial() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        return fd;
    }
    // A debugger written by hand on a plain socket: connected, greeted and logged in.
    int RawDebugger() {
        const int fd = Dial();
        EXPECT_EQ(TakeRaw(fd, 18).size(), 18u);
        const Payload login = Payload().U32(0x5A4B4C31u).U32(1).U32(16).U32(0);
        EXPECT_EQ(send(fd, login.bytes.data(), login.bytes.size(), 0), 16);
        EXPECT_EQ(TakeRaw(fd, 12).size(), 12u);
        EXPECT_TRUE(Debug_IsConnected());
        return fd;
    }

    static inline std::function<void()> g_onPause;
    Collect out, debugOut;
    tagIConsole* savedMain = nullptr;
    tagIConsole* savedDebug = nullptr;
    int savedMajor = 0;
    void (*savedPump)() = nullptr;
    uint64_t (*savedClock)() = nullptr;
    int port = 0;
    std::unique_ptr<LoopbackPeer> peer;
};

TEST_F(LinkTest, TheHandshakeBatchesUnknownCodesAndTheMissingDebugFile) {
    Connect();
    EXPECT_EQ(out.Count("Debugger connected\n"), 1);
    auto batch = Fields(Exchange(19, Payload().U32(0)));
    EXPECT_EQ(batch["cmd"], "19");
    EXPECT_EQ(batch["length"], "16");
    EXPECT_EQ(batch["batch.count"], "0");
    // Inside a batch a code outside the list writes its code word only.
    batch = Fields(Exchange(19, Payload().U32(2).U32(2).U32(15)));
    EXPECT_EQ(batch["batch.0.code"], "2");
    EXPECT_EQ(batch["batch.1.picked"], "-1");
    EXPECT_EQ(batch["left"], "0");
    EXPECT_EQ(debugOut.Count("Debug_ReadCommand: unknown command 2\n"), 1);
    for (int code : {0, 5, 22}) {
        ASSERT_EQ(peer->Ask("send " + std::to_string(code)), "ok");
        ServeUntil([] { return false; }, 20);
        EXPECT_EQ(out.Count("ProcessDebugPacket called with unknown command " + std::to_string(code) + "\n"), 1);
    }
    EXPECT_EQ(peer->Ask("bytes 50"), "none");
    EXPECT_EQ(Exchange(21), "cmd=21 length=12 body=00000000");
}

TEST_F(LinkTest, StatusInTheOlderFormatCarriesOneTruncatedAverage) {
    g_General.major = 1;
    g_RunLoop.fpsReal = 31.25f;
    Connect();
    // Paused frames take no sample: the second status finds none.
    Direct(3, {}, [] { return Debug_Paused(); });
    Status(7, 0);
    auto s = Fields(Status(8, 0));
    EXPECT_EQ(s["echo"], "8");
    EXPECT_EQ(s["average"], "-2147483648");
    EXPECT_EQ(s["left"], "0");
    Direct(4, {}, [] { return !Debug_Paused(); });
    for (int i = 0; i < 3; ++i) Debug_Update();
    EXPECT_EQ(Fields(Status(9, 0))["average"], "31");   // 31.25 truncated
    g_RunLoop.fpsReal = 0.0f;
}

TEST_F(LinkTest, StatusInTheNewerFormatCarriesSamplesTagsTheCaptureAndSwitchesPacing) {
    g_RunLoop.fpsReal = 60.0f;
    Connect();
    Status(1, 0);
    for (int i = 0; i < 129; ++i) Debug_Update();
    Debug_AddTag(DEBUG_TAG_GAME, "Room switch from a to b");
    Debug_SetCapture(true);
    Debug_CaptureText("hello from the console\n");
    auto s = Fields(Status(2, 2));
    EXPECT_EQ(s["samples"], "128");
    EXPECT_EQ(s["sample.0"], "60.0");
    EXPECT_EQ(s["tags"], "1");
    EXPECT_EQ(s["tag.0.id"], "2");
    EXPECT_EQ(s["tag.0.text"], "Room_switch_from_a_to_b");
    EXPECT_EQ(s["captured"], "hello_from_the_console\\n");
    EXPECT_EQ(s["left"], "0");
    EXPECT_FALSE(g_RunLoop.pacing);
    s = Fields(Status(3, 0));
    EXPECT_EQ(s["captured"], "");
    EXPECT_EQ(s["tags"], "0");
    EXPECT_TRUE(g_RunLoop.pacing);
    // Bit 1 again, then the debugger goes: pacing comes back.
    Status(4, 2);
    EXPECT_FALSE(g_RunLoop.pacing);
    ASSERT_EQ(peer->Ask("close"), "ok");
    ServeUntil([] { return !Debug_IsConnected(); });
    EXPECT_TRUE(g_RunLoop.pacing);
    EXPECT_EQ(out.Count("Debugger disconnected\n"), 1);
    g_RunLoop.fpsReal = 0.0f;
}

TEST_F(LinkTest, PauseResumeRestartAndPicking) {
    Connect();
    Direct(3, {}, [] { return Debug_Paused(); });
    EXPECT_TRUE(Debug_Paused());
    EXPECT_TRUE(Profiler_Suspended());
    EXPECT_EQ(Fields(Status(1, 0))["paused"], "1");
    Direct(4, {}, [] { return !Debug_Paused(); });
    EXPECT_FALSE(Debug_Paused());
    EXPECT_FALSE(Profiler_Suspended());
    Run_SetPendingRoom(ROOM_PENDING_NONE);
    Direct(14, {}, [] { return Run_GetPendingRoom() == -200; });
    EXPECT_EQ(Run_GetPendingRoom(), -200);
    Run_SetPendingRoom(ROOM_PENDING_NONE);
    // Picking: -1 before any press; a press over an instance while paused picks it.
    EXPECT_EQ(Fields(Exchange(15))["picked"], "-1");
    CInstance* i = Make(100123, 0);
    i->sprite_index = Sprite_AddRecord(NewBoxSprite(16, 16));
    i->x = 40;
    i->y = 40;
    i->bboxDirty = true;
    Direct(3, {}, [] { return Debug_Paused(); });
    const int savedW = g_GRWindow.clientW, savedH = g_GRWindow.clientH;
    g_GRWindow.clientW = g_RunRoom->width;   // the window shows the room at its own size
    g_GRWindow.clientH = g_RunRoom->height;
    g_IOPending.mouseX[0] = 45;
    g_IOPending.mouseY[0] = 45;
    g_IOPending.mouseDown[0] = 1;
    Debug_Update();
    g_IOPending.mouseDown[0] = 0;
    g_GRWindow.clientW = savedW;
    g_GRWindow.clientH = savedH;
    EXPECT_EQ(Debug_PickedInstance(), 100123);
    EXPECT_EQ(Fields(Exchange(15))["picked"], "100123");
}

TEST_F(LinkTest, QuitEndsTheServerOnceTheDebuggerHasGone) {
    Connect();
    Direct(20, {}, [this] { return out.Count("Got Debugger quit command\n") == 1; });
    ServeUntil([] { return false; }, 5);
    EXPECT_TRUE(Debug_ServerExists());
    EXPECT_EQ(out.Count("Killing debug server\n"), 0);
    ASSERT_EQ(peer->Ask("close"), "ok");
    ServeUntil([] { return !Debug_ServerExists(); });
    EXPECT_FALSE(Debug_ServerExists());
    ServeUntil([] { return false; }, 5);
    EXPECT_EQ(out.Count("Killing debug server\n"), 1);
}

TEST_F(LinkTest, ADisconnectWhilePausedResumesAndClearsEveryBreakpoint) {
    CCode* c = Load1("push.i.e 20\npush.i.e 22\nadd.i.i\nret.i");
    Connect();
    auto* add = const_cast<uint8_t*>(c->m_pVM->m_pCode) + 8;
    const uint32_t written = VM_Load<uint32_t>(add);
    Direct(9, Payload().U32(0).U32(1).U64(Debug_CodeHandle(c->m_pVM) + 8).U32(1).U32(0),
           [] { return Debug_BreakpointCount() == 1; });
    EXPECT_EQ(VM_Load<uint32_t>(add), VM_BREAK_WORD);
    Direct(3, {}, [] { return Debug_Paused(); });
    ASSERT_EQ(peer->Ask("close"), "ok");
    ServeUntil([] { return !Debug_IsConnected(); });
    EXPECT_FALSE(Debug_Paused());
    EXPECT_EQ(Debug_BreakpointCount(), 0);
    EXPECT_EQ(VM_Load<uint32_t>(add), written);
    EXPECT_EQ(out.Count("Debugger disconnected\n"), 1);
}

TEST_F(LinkTest, AnErrorWhileConnectedShowsNoDialogAndReachesOnePausedSnapshot) {
    Connect();
    int step = 0;
    g_onPause = [&] {
        // Each pass of the paused wait: ask for two snapshots, then resume.
        if (step++ != 0) return;
        peer->Ask("send 11 " + Payload().U32(0).Hex());
        peer->Ask("send 11 " + Payload().U32(0).Hex());
        peer->Ask("send 4");
    };
    ASSERT_NE(g_ErrorHooks.showInDebugger, nullptr);
    EXPECT_TRUE(g_ErrorHooks.showInDebugger("ERROR in action number 1\nboom\n"));
    g_onPause = nullptr;
    std::string first, second;
    for (std::string* reply : {&first, &second}) {
        peer->Command("reply 4000");
        ASSERT_TRUE(peer->TryReadLine(reply, 4000));
    }
    EXPECT_EQ(Fields(first)["paused"], "1");
    EXPECT_EQ(Fields(first)["error"], "ERROR_in_action_number_1\\nboom\\n");
    EXPECT_EQ(Fields(second)["error"], "");
    EXPECT_FALSE(Debug_Paused());
}

TEST_F(LinkTest, BreakpointsStopAndResumeByFormatAndCondition) {
    CCode* c = Load1("push.i.e 20\npush.i.e 22\nadd.i.i\nret.i");
    Connect();
    g_onPause = [this] { peer->Command("send 4"); };
    const uint64_t add = Debug_CodeHandle(c->m_pVM) + 8;
    struct Case {
        uint32_t major;
        const char* condition;   // null: none
        int stops;
    } cases[] = {{2, nullptr, 1}, {2, "push.d 0.5\nret.d", 0}, {2, "push.d 0.51\nret.d", 1},
                 {2, "push.l.v 100005\nret.v", 1}, {1, nullptr, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.condition ? k.condition : "none");
        g_General.major = k.major;
        Debug_VMInit();
        Payload entry;
        entry.U64(add).U32(1);
        if (k.major >= 2) {
            if (k.condition) {
                Payload e = Expression(k.condition);
                entry.U32(static_cast<uint32_t>(e.bytes.size())).Append(e);
            } else {
                entry.U32(0);
            }
        }
        Direct(9, Payload().U32(0).U32(1).Append(entry), [] { return Debug_BreakpointCount() == 1; });
        ASSERT_EQ(Debug_BreakpointCount(), 1);
        EXPECT_EQ(RunNumber(c), 42.0);
        EXPECT_EQ(Debug_StopCount(), k.stops);
        EXPECT_FALSE(Debug_Paused());
        // Deleting it puts the word back.
        Payload del;
        del.U32(0).U32(1).U64(add).U32(0);
        if (k.major >= 2) del.U32(0);
        Direct(9, del, [] { return Debug_BreakpointCount() == 0; });
        EXPECT_EQ(Debug_BreakpointCount(), 0);
        // Drain the resumes nobody needed.
        ServeUntil([] { return false; }, 5);
    }
}

TEST_F(LinkTest, ADeleteWhileHeldInAModalDialogPutsTheWordBackAtOnce) {
    CCode* c = Load1("push.i.e 20\npush.i.e 22\nadd.i.i\nret.i");
    Connect();
    auto* add = const_cast<uint8_t*>(c->m_pVM->m_pCode) + 8;
    const uint32_t written = VM_Load<uint32_t>(add);
    const uint64_t handle = Debug_CodeHandle(c->m_pVM) + 8;
    Direct(9, Payload().U32(0).U32(1).U64(handle).U32(1).U32(0), [] { return Debug_BreakpointCount() == 1; });
    ASSERT_EQ(VM_Load<uint32_t>(add), VM_BREAK_WORD);
    {
        DebugModalWait dialog;   // the main thread is held; the keep-alive thread serves the link
        ASSERT_EQ(peer->Ask("send 9 " + Payload().U32(0).U32(1).U64(handle).U32(0).U32(0).Hex()), "ok");
        for (int i = 0; i < 4000 && Debug_BreakpointCount() != 0; ++i) usleep(500);
        EXPECT_EQ(Debug_BreakpointCount(), 0);
        EXPECT_EQ(VM_Load<uint32_t>(add), written);
    }
}

TEST_F(LinkTest, WatchesReadLocalsAndGlobalsAndRefuseFixUpsOutsideTheirCode) {
    // While held at a breakpoint in code with a local, watches read the local and the global.
    CCode* c = Load1("push.i.e 41\nconv.i.v\npop.v.v local 100002\npush.i.e 1\nconv.i.v\npush.l.v 100002\nadd.v.v\nret.v");
    GlobalObject_Create(8);
    const int scoreSlot = VariableName_GetSlot(true, "score");
    ASSERT_GE(scoreSlot, 0);
    *g_pGlobal->SlotAt(scoreSlot) = RValue_MakeReal(1250);
    Connect();
    std::string reply;
    g_onPause = [&] {
        if (!reply.empty()) return;
        Payload watches;
        watches.U32(3);
        watches.U32(1).Append(Expression("push.l.v 100002\nret.v"));
        watches.U32(2).Append(Expression("push.g.v " + std::to_string(100000 + scoreSlot) + "\nret.v"));
        // Its variable fix-up points past its own code.
        watches.U32(3).Append(Expression("push.d 1\nret.d", {{"score", 400}}));
        peer->Ask("send 10 " + watches.Hex());
        g_VMPumpMessages = [] {};
        for (int i = 0; i < 200; ++i) Debug_PollServer();
        peer->Command("reply 4000");
        peer->TryReadLine(&reply, 4000);
        peer->Ask("send 4");
    };
    const uint64_t handle = Debug_CodeHandle(c->m_pVM) + 4 * 5;   // the push.l.v after the store
    Direct(9, Payload().U32(0).U32(1).U64(handle).U32(1).U32(0), [] { return Debug_BreakpointCount() == 1; });
    EXPECT_EQ(RunNumber(c), 42.0);
    auto w = Fields(reply);
    EXPECT_EQ(w["watches.count"], "3") << reply;
    EXPECT_EQ(w["watches.0.value.v"], "41.0");
    EXPECT_EQ(w["watches.1.value.v"], "1250.0");
    EXPECT_EQ(w["watches.2.value.v"], "Unable_to_evaluate");
}

TEST_F(LinkTest, APausedSnapshotInsideAScriptShowsItsCallerAndArguments) {
    // main calls the script with one argument; the breakpoint sits in the script.
    auto codes = Load({{"main", "push.i.e 7\nconv.i.v\ncall.i 100000 1\nret.v", 2}, {"scr", "push.i.e 2\nconv.i.v\nret.v", 2}},
                      {1});
    Connect();
    CCode* script = Script_Find(0)->GetCode();
    std::string reply;
    g_onPause = [&] {
        if (!reply.empty()) return;
        peer->Ask("send 11 " + Payload().U32(16 | 32 | 64).Hex());
        g_VMPumpMessages = [] {};
        for (int i = 0; i < 200; ++i) Debug_PollServer();
        peer->Command("reply 4000");
        peer->TryReadLine(&reply, 4000);
        peer->Ask("send 4");
    };
    Direct(9, Payload().U32(0).U32(1).U64(Debug_CodeHandle(script->m_pVM) + 4).U32(1).U32(0),
           [] { return Debug_BreakpointCount() == 1; });
    EXPECT_EQ(RunNumber(codes[0]), 2.0);
    auto s = Fields(reply);
    EXPECT_EQ(s["paused"], "1") << reply;
    EXPECT_EQ(s["code"], std::to_string(Debug_CodeHandle(script->m_pVM)));
    EXPECT_EQ(s["args.count"], "1");
    EXPECT_EQ(s["args.0.v"], "7.0");
    EXPECT_EQ(s["frames.count"], "1");
    EXPECT_EQ(s["frames.0.code"], std::to_string(Debug_CodeHandle(codes[0]->m_pVM)));
    EXPECT_EQ(s["left"], "0");
}

TEST_F(LinkTest, AStepIntoFromABreakpointStopsAtTheCalledScript) {
    auto codes = Load({{"main", "push.i.e 7\nconv.i.v\ncall.i 100000 1\nret.v", 2}, {"scr", "push.i.e 2\nconv.i.v\nret.v", 2}},
                      {1});
    Connect();
    int sent = 0;
    g_onPause = [&] {
        // First stop (the breakpoint): step into; second stop (the step's end): resume.
        if (sent >= Debug_StopCount()) return;
        ++sent;
        peer->Ask(sent == 1 ? "send 6 " + Payload().U32(0).Hex() : std::string("send 4"));
    };
    const uint64_t call = Debug_CodeHandle(codes[0]->m_pVM) + 8;   // the call.i
    Direct(9, Payload().U32(0).U32(1).U64(call).U32(1).U32(0), [] { return Debug_BreakpointCount() == 1; });
    EXPECT_EQ(RunNumber(codes[0]), 2.0);
    EXPECT_EQ(Debug_StopCount(), 2);
    const char* code = nullptr;
    int line = 0;
    Debug_LastStop(&code, &line);
    EXPECT_STREQ(code, "scr");
    EXPECT_FALSE(Debug_Paused());
}

TEST_F(LinkTest, DataStructureWindowsAndChanges) {
    Connect();
    const int list = DS_CreateList();
    for (int i = 0; i < 120; ++i) {
        RValue v = RValue_MakeReal(i);
        DS_FindList(list)->Add(&v);
    }
    struct Case {
        int32_t start;
        const char* n;
    } cases[] = {{-1, "0"}, {100, "20"}, {130, "0"}};
    for (const Case& k : cases) {
        auto r = Fields(Exchange(13, Payload().U32(1).U32(0).U32(static_cast<uint32_t>(list)).U32(static_cast<uint32_t>(k.start))));
        EXPECT_EQ(r["entries.0.total"], "120") << k.start;
        EXPECT_EQ(r["entries.0.n"], k.n) << k.start;
    }
    EXPECT_EQ(Fields(Exchange(13, Payload().U32(1).U32(0).U32(100).U32(0)))["entries.0.none"], "1");
    const int big = DS_CreateGrid(30, 20), small = DS_CreateGrid(20, 20);
    EXPECT_EQ(Fields(Exchange(13, Payload().U32(1).U32(5).U32(static_cast<uint32_t>(big)).U32(0xFFFFFFFFu)))["entries.0.columns"], "0");
    EXPECT_EQ(Fields(Exchange(13, Payload().U32(1).U32(5).U32(static_cast<uint32_t>(small)).U32(0xFFFFFFFFu)))["entries.0.columns"], "20");
    const int queue = DS_CreateQueue();
    for (int i = 0; i < 3; ++i) {
        RValue v = RValue_MakeReal(i);
        DS_FindQueue(queue)->Enqueue(&v);
    }
    auto set = [&](uint32_t position) {
        return Fields(Exchange(17, Payload().U32(3).U32(static_cast<uint32_t>(queue)).U32(position).U32(0).U32(0).F64(9.5)))["stored"];
    };
    EXPECT_EQ(set(3), "0");
    EXPECT_EQ(set(2), "1");
    EXPECT_EQ(DS_FindQueue(queue)->m_cells[DS_FindQueue(queue)->m_head + 2].val, 9.5);
    // A text change whose announced length runs past the packet is cut at its end.
    auto r = Fields(Exchange(17, Payload().U32(3).U32(static_cast<uint32_t>(queue)).U32(0).U32(0).U32(1).U32(0x7FFFFFFF)));
    EXPECT_EQ(r["stored"], "0");
}

TEST_F(LinkTest, InstancesObjectsGlobalsAndImages) {
    Connect();
    CInstance* i = Make(100007, 0);
    i->x = 12;
    RValue* hp = i->GetSlot(hpSlot);
    *hp = RValue_MakeReal(3);
    auto r = Fields(Exchange(7, Payload().U32(2).U32(100007).U32(5)));
    EXPECT_EQ(r["instances.0.found"], "1");
    EXPECT_EQ(r["instances.0.record.fields"], "81");
    EXPECT_EQ(r["instances.0.record.x"], "12.0");
    EXPECT_EQ(r["instances.0.record.vars.count"], "1");
    EXPECT_EQ(r["instances.0.record.vars.0.slot"], std::to_string(100000 + hpSlot));
    EXPECT_EQ(r["instances.1.found"], "0");
    EXPECT_EQ(r["left"], "0");
    // A count far beyond the ids sent is cut to what the packet holds.
    EXPECT_EQ(Fields(Exchange(7, Payload().U32(1000000).U32(100007)))["instances.count"], "1");

    // A global read twice in the newer format carries its name once (after the game structure,
    // which sent the names known then).
    Exchange(2);
    *g_pGlobal->SlotAt(VariableName_GetSlot(true, "coins")) = RValue_MakeReal(5);
    auto first = Exchange(11, Payload().U32(8));
    auto second = Exchange(11, Payload().U32(8));
    EXPECT_NE(first.find("name=coins"), std::string::npos) << first;
    EXPECT_EQ(second.find("name=coins"), std::string::npos) << second;

    EXPECT_EQ(Fields(Exchange(18, Payload().U32(1).U32(0).U32(1)))["images.0.texture"], "-1");

    // Script objects: own enumerable properties and those of the prototype.
    g_ScriptObjectsInUse = true;
    RValue protoValue = RValue_MakeUndefined(), objectValue = RValue_MakeUndefined();
    ZKObjectBase* proto = JS_NewPlainObject(&protoValue);
    ZKObjectBase* object = JS_NewPlainObject(&objectValue);
    object->prototype = proto;
    RValue seven = RValue_MakeReal(7), eight = RValue_MakeReal(8);
    seven.flags = eight.flags = 7;   // enumerable
    ASSERT_EQ(JS_DefineOwnProperty(object, "hp", &seven, false), 1);
    ASSERT_EQ(JS_DefineOwnProperty(proto, "base", &eight, false), 1);
    auto o = Fields(Exchange(8, Payload().U32(2).U64(Debug_ObjectHandle(object)).U64(0xDEADBEEF00000001ull)));
    EXPECT_EQ(o["objects.0.found"], "1");
    EXPECT_EQ(o["objects.0.props.count"], "2");
    EXPECT_EQ(o["objects.1.found"], "0");
    GC_Shutdown();
    g_ScriptObjectsInUse = false;
}

TEST_F(LinkTest, ASurfaceIsReadBackWithADevice) {
    const GR_Backend savedBackend = g_GROptions.backend;
    g_GROptions.backend = GR_Backend::Recording;
    g_GRWindow.clientW = g_GRWindow.windowedW = 64;
    g_GRWindow.clientH = g_GRWindow.windowedH = 64;
    ASSERT_TRUE(GR_D3D_Init(64, 64, 0));
    const int surface = GR_Surface_Create(8, 4, -1);
    ASSERT_GE(surface, 0);
    Connect();
    auto r = Fields(Exchange(18, Payload().U32(2).U32(static_cast<uint32_t>(surface)).U32(0).U32(9999).U32(0)));
    EXPECT_EQ(r["images.0.surface"], std::to_string(surface));
    EXPECT_EQ(r["images.0.width"], "8");
    EXPECT_EQ(r["images.0.height"], "4");
    EXPECT_EQ(r["images.0.bytes"], "128");
    EXPECT_EQ(r["images.1.texture"], "-1");
    EXPECT_EQ(r["left"], "0");
    GR_Surface_Free(surface, true);
    g_GROptions.backend = savedBackend;
}

TEST_F(LinkTest, MalformedRequestsGetTheNothingFormAndTheRunnerGoesOn) {
    CCode* c = Load1("push.d 1.5\nconv.d.v\nret.v");
    Connect();
    const uint64_t block = Debug_CodeHandle(c->m_pVM);
    // Breakpoints that name no instruction: outside any block, unaligned, inside an operand, past
    // the end of the block, a block id nobody has.
    for (uint64_t handle : {uint64_t{0x12345678}, block + 2, block + 4, block + 4096, block + (uint64_t{77} << 32)}) {
        ASSERT_EQ(peer->Ask("send 9 " + Payload().U32(0).U32(1).U64(handle).U32(1).U32(0).Hex()), "ok");
        ServeUntil([] { return false; }, 20);
        EXPECT_EQ(Debug_BreakpointCount(), 0) << std::hex << handle;
    }
    // Short packets and length words that disagree with the bytes sent.
    EXPECT_EQ(peer->Ask("sendlen 1 12"), "ok");
    EXPECT_EQ(peer->Ask("raw 0102030405"), "ok");
    ServeUntil([] { return false; }, 20);
    EXPECT_EQ(peer->Ask("bytes 50"), "none");
    // A length word larger than the bytes: the packet waits for the rest, then is served.
    EXPECT_EQ(peer->Ask("sendlen 1 24 07000000"), "ok");
    ServeUntil([] { return false; }, 20);
    EXPECT_EQ(peer->Ask("raw 00000000"), "ok");
    auto s = Fields(AwaitReply());
    EXPECT_EQ(s["echo"], "7");
    // A batch announcing more entries than it holds; a status request cut short.
    EXPECT_EQ(Fields(Exchange(19, Payload().U32(100000)))["batch.count"], "0");
    EXPECT_EQ(Fields(Exchange(1))["echo"], std::to_string(uint32_t(-3)));
    // Handles that name nothing.
    EXPECT_EQ(Fields(Exchange(12, Payload().U32(1).U64(0x4141414141414141ull).U32(0)))["arrays.0.rows"], "0");
    EXPECT_EQ(Fields(Exchange(8, Payload().U32(1).U64(0x4141414141414141ull)))["objects.0.found"], "0");
    // A watch whose push fix-up lies before its code.
    auto w = Fields(Exchange(10, Payload().U32(1).U32(9).Append(Expression("push.d 1\nret.d", {}, {0}))));
    EXPECT_EQ(w["watches.0.value.v"], "Unable_to_evaluate");
    // A watch whose code is no bytecode at all.
    Payload garbage;
    garbage.U32(1).U32(4).Text("x").U32(8).U32(0xDEADBEEF).U32(0x12345678).U32(0).U32(0).U32(0).U32(0);
    EXPECT_EQ(Fields(Exchange(10, garbage))["watches.0.value.v"], "Unable_to_evaluate");
    // Garbage that is no debugger packet never reaches the game, and the link still answers.
    EXPECT_EQ(peer->Ask("raw 6869207468657265"), "ok");
    ServeUntil([] { return false; }, 20);
    EXPECT_EQ(Fields(Status(5, 0))["echo"], "5");
    EXPECT_EQ(RunNumber(c), 1.5);
}

// Watches and conditions run inside the game's frame: one that loops is stopped after its branch
// budget and answered as not evaluable, promptly, and the runner goes on; a plain one is unchanged.
TEST_F(LinkTest, AWatchOrConditionThatLoopsIsStoppedAndAnsweredAsAnError) {
    CCode* c = Load1("push.d 1.5\nconv.d.v\nret.v");
    Connect();
    struct Case {
        const char* what;
        std::string code;
        const char* value;
    };
    const Case cases[] = {
        {"a branch to itself", "top: b top\npush.d 1\nret.d", "Unable_to_evaluate"},
        {"a loop with work in it", "top: push.d 1\npopz.d\nb top\npush.d 1\nret.d", "Unable_to_evaluate"},
        {"a conditional branch back", "top: push.i.e 1\nconv.i.b\nbt top\npush.d 1\nret.d", "Unable_to_evaluate"},
        {"a loop that ends", "push.i.e 20000\nconv.i.v\npop.v.v local 100000\ntop: push.l.v 100000\npush.i.e 1\nsub.i.v\n"
                             "pop.v.v local 100000\npush.l.v 100000\npush.i.e 0\nset.i.v gt\nbt top\npush.d 2.5\nret.d",
         "2.5"},
        {"no loop", "push.d 4.5\nret.d", "4.5"},
    };
    for (const Case& k : cases) {
        const auto start = std::chrono::steady_clock::now();
        auto w = Fields(Exchange(10, Payload().U32(1).U32(1).Append(Expression(k.code))));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(w["watches.0.value.v"], k.value) << k.what;
        EXPECT_LT(took, std::chrono::seconds(10)) << k.what;
        // The same code as a breakpoint's condition: a stopped one counts as not evaluable.
        const Payload block = Expression(k.code);
        double value = -1;
        const bool evaluated = Debug_EvaluateCondition(block.bytes.data(), static_cast<int>(block.bytes.size()), &value);
        EXPECT_EQ(evaluated, std::string(k.value) != "Unable_to_evaluate") << k.what;
    }
    EXPECT_EQ(debugOut.Count("Debugger: expression stopped after 100000 branches\n"), 6);
    EXPECT_EQ(Fields(Status(8, 0))["echo"], "8");
    EXPECT_EQ(RunNumber(c), 1.5);
}

// The watches of one request share one branch budget: a request of a thousand looping watches holds
// the frame for that budget, not a thousand times an expression's. The watches before the budget
// ran out keep their values, the rest are answered unrun, and the next request has a budget again.
TEST_F(LinkTest, AThousandLoopingWatchesInOneRequestShareOneBudget) {
    Connect();
    const std::string loop = "top: push.d 1\npopz.d\nb top\npush.d 1\nret.d";
    constexpr int kLooping = 1000;
    Payload watches;
    watches.U32(kLooping + 1).U32(0).Append(Expression("push.d 4.5\nret.d"));
    for (int k = 1; k <= kLooping; ++k) watches.U32(static_cast<uint32_t>(k)).Append(Expression(loop));
    const uint32_t branchesBefore = g_VMBranchCount;
    auto w = Fields(Exchange(10, watches));
    const uint32_t taken = g_VMBranchCount - branchesBefore;
    ASSERT_EQ(w["watches.count"], std::to_string(kLooping + 1)) << w["left"];
    EXPECT_EQ(w["watches.0.value.v"], "4.5");
    int unable = 0;
    for (int k = 1; k <= kLooping; ++k) unable += w["watches." + std::to_string(k) + ".value.v"] == "Unable_to_evaluate";
    EXPECT_EQ(unable, kLooping);
    // The interpreter looks at the budget every 4,096 branches, so the last expression may run past it
    // by that much.
    EXPECT_LE(taken, kDebugRequestBranchBudget + 4096u);
    EXPECT_EQ(Debug_RequestBranchesSpent(), kDebugRequestBranchBudget);
    // Ten ran (each stopped near its own 100,000), the rest never started.
    EXPECT_EQ(debugOut.Count("Debugger: expression stopped after "), 10);
    EXPECT_EQ(debugOut.Count("the rest are not run\n"), 1);

    // A fresh request: a plain watch runs and a looping one has its own budget again.
    const uint32_t before2 = g_VMBranchCount;
    w = Fields(Exchange(10, Payload().U32(2).U32(7).Append(Expression(loop)).U32(8).Append(Expression("push.d 2.5\nret.d"))));
    EXPECT_EQ(w["watches.0.value.v"], "Unable_to_evaluate");
    const uint32_t taken2 = g_VMBranchCount - before2;
    EXPECT_EQ(w["watches.1.value.v"], "2.5");
    EXPECT_GE(taken2, 100000u);
    EXPECT_LT(taken2, 100000u + 4096u + 64u);
    EXPECT_EQ(debugOut.Count("Debugger: expression stopped after "), 11);
    EXPECT_EQ(Debug_RequestBranchesSpent(), taken2);
}

// The interpreter's clock as the keep-alive reads it: a second passes at every reading, so a service
// is due at each of its checks. It is the watchdog of a run that never ends as well: once the code has
// taken far more branches than the requests here may (a request's budget is a million), it ends the
// running code with an error.
struct RushedClock {
    static inline uint64_t now = 0;
    static inline uint32_t startBranches = 0;
    static inline bool fired = false;
    static constexpr uint32_t kBound = 20 * kDebugRequestBranchBudget;
    static void Start() {
        startBranches = g_VMBranchCount;
        fired = false;
        g_VMClock = Read;
    }
    static uint64_t Read() {
        if (g_VMFrame && g_VMBranchCount - startBranches > kBound) {
            fired = true;
            VMError(g_VMFrame, "the run did not end");
        }
        return now += 1000000;
    }
};

// A request whole as the debugger writes it.
Payload Request(uint32_t command, const Payload& body, size_t padTo = 0) {
    Payload p;
    const size_t total = std::max<size_t>(16 + body.bytes.size(), padTo);
    p.U32(0xBE11C0DEu).U32(44).U32(static_cast<uint32_t>(total)).U32(command).Append(body);
    p.bytes.resize(total, 0);
    return p;
}

Payload LoopingWatches(uint32_t firstId, int count) {
    Payload p;
    p.U32(static_cast<uint32_t>(count));
    for (int k = 0; k < count; ++k) p.U32(firstId + static_cast<uint32_t>(k)).Append(Expression("top: b top\npush.d 1\nret.d"));
    return p;
}

// The link is not served inside a request it is serving: a watch that runs long gets no keep-alive that
// would read the next request (and run its watches over this one's budget), nor read or free the
// connection this request is still reading and writing. Every request is answered, in order.
TEST_F(LinkTest, ARequestIsNeverServedInsideAnother) {
    Connect();
    const Payload first = Request(10, LoopingWatches(0, 10));
    struct Case {
        const char* what;
        Payload second;      // written with the first request, in one write
        int command;         // the second request's command
        bool reset;          // the debugger resets its connection right after
        bool condition;      // a looping condition runs before the link is served
    };
    const Case cases[] = {
        {"a second request of looping watches", Request(10, LoopingWatches(10, 10)), 10, false, false},
        {"a status request padded to 20,000 bytes", Request(1, Payload().U32(5).U32(0), 20000), 1, false, false},
        {"the debugger resets at once", Payload(), 0, true, false},
        {"a looping condition while the request waits", Payload(), 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!peer) Connect();
        RushedClock::Start();
        ASSERT_EQ(peer->Ask("raw " + Payload(first).Append(c.second).Hex()), "ok");
        if (c.reset) {
            ASSERT_EQ(peer->Ask("reset"), "ok");
            ServeUntil([] { return !Debug_IsConnected(); });
            EXPECT_FALSE(Debug_IsConnected());
            EXPECT_FALSE(RushedClock::fired);
            peer.reset();
            continue;
        }
        if (c.condition) {
            // Its keep-alive would serve the waiting request inside the condition.
            const Payload block = Expression("top: b top\npush.d 1\nret.d");
            double value = -1;
            EXPECT_FALSE(Debug_EvaluateCondition(block.bytes.data(), static_cast<int>(block.bytes.size()), &value));
        }
        ASSERT_EQ(peer->Ask("expect 10"), "ok");
        auto w = Fields(AwaitReply());
        EXPECT_EQ(w["cmd"], "10");
        ASSERT_EQ(w["watches.count"], "10") << w["left"];
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(w["watches." + std::to_string(k) + ".id"], std::to_string(k));
            EXPECT_EQ(w["watches." + std::to_string(k) + ".value.v"], "Unable_to_evaluate");
        }
        if (c.command != 0) {
            ASSERT_EQ(peer->Ask("expect " + std::to_string(c.command)), "ok");
            w = Fields(AwaitReply());
            EXPECT_EQ(w["cmd"], std::to_string(c.command));
            if (c.command == 10) {
                for (int k = 0; k < 10; ++k) EXPECT_EQ(w["watches." + std::to_string(k) + ".id"], std::to_string(10 + k));
            } else {
                EXPECT_EQ(w["echo"], "5");
            }
        }
        EXPECT_FALSE(RushedClock::fired) << "a run went on past " << RushedClock::kBound << " branches";
        EXPECT_EQ(peer->Ask("bytes 50"), "none");
        EXPECT_EQ(Fields(Status(9, 0))["echo"], "9");
    }
}

// The keep-alive of a long script serves the link only when half a second has passed since the link
// was last served, whoever served it.
TEST_F(LinkTest, TheKeepAliveCountsHalfASecondFromTheLastService) {
    // About 200,000 instructions: ten keep-alive checks.
    CCode* c = Load1("push.i 25000\nconv.i.v\npop.v.v local 100000\ntop:\npush.l.v 100000\npush.i.e 1\nsub.i.v\n"
                     "pop.v.v local 100000\npush.l.v 100000\npush.i.e 0\nset.i.v gt\nbt top\nexit.i");
    Connect();
    static uint64_t now = 0;
    g_VMClock = [] { return now; };
    struct Case {
        uint64_t since;   // microseconds from the frame's service to the script
        int services;     // services by the keep-alive during it
    };
    for (const Case& k : {Case{100000, 0}, Case{500000, 0}, Case{500001, 1}, Case{3000000, 1}}) {
        now += 10000000;
        Debug_Update();
        const int before = Debug_UpdateCount();
        now += k.since;
        Run(c);
        EXPECT_EQ(Debug_UpdateCount() - before, k.services) << k.since;
    }
}

// Requests written without waiting, as a debugger that never blocks on the link writes them: what the
// socket does not take now stays for the next flush.
struct RequestWriter {
    int fd;
    std::vector<uint8_t> pending;
    void Push(const Payload& p) { pending.insert(pending.end(), p.bytes.begin(), p.bytes.end()); }
    void Flush() {
        if (pending.empty()) return;
        const ssize_t n = send(fd, pending.data(), pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) pending.erase(pending.begin(), pending.begin() + n);
    }
};

// Splits what a debugger read into replies: every reply the size of the expected file is checked
// against it, the others' bodies are kept with the number of files before each.
class ReplySplitter {
public:
    explicit ReplySplitter(const std::vector<uint8_t>* file) : m_file(file) {}

    // Takes the bytes read; false once a reply came without its header.
    bool Take(const uint8_t* bytes, size_t n) {
        m_pending.insert(m_pending.end(), bytes, bytes + n);
        size_t at = 0;
        while (m_pending.size() - at >= 8) {
            uint32_t magic, length;
            std::memcpy(&magic, &m_pending[at], 4);
            std::memcpy(&length, &m_pending[at + 4], 4);
            if (magic != 0xBE11C0DEu || length < 8) {
                faults.push_back("a reply without its header");
                return false;
            }
            if (m_pending.size() - at < length) break;
            const uint8_t* body = m_pending.data() + at + 8;
            const size_t size = length - 8;
            if (m_file && size == m_file->size()) {
                if (std::equal(body, body + size, m_file->begin())) ++files;
                else faults.push_back("the file changed on the way");
            } else {
                others.emplace_back(files, std::vector<uint8_t>(body, body + size));
            }
            at += length;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(at));
        return true;
    }

    int files = 0;   // replies that were the file, whole and unchanged
    std::vector<std::pair<int, std::vector<uint8_t>>> others;
    std::vector<std::string> faults;

private:
    const std::vector<uint8_t>* m_file;
    std::vector<uint8_t> m_pending;
};

// A debugger's reading side on a thread of its own: it takes at most `chunk` bytes a read, resting
// `restMillis` after each, and splits what it took into replies.
class ReplyReader {
public:
    ReplyReader(int fd, const std::vector<uint8_t>* file, size_t chunk, int restMillis)
        : m_fd(fd), m_split(file), m_chunk(chunk), m_rest(restMillis), m_thread([this] { Run(); }) {}
    ~ReplyReader() { Stop(); }
    ReplyReader(const ReplyReader&) = delete;
    ReplyReader& operator=(const ReplyReader&) = delete;
    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

    std::atomic<int> files{0};        // replies that were the file, whole and unchanged
    std::atomic<bool> ended{false};   // the runner closed the link
    // Read once stopped.
    const std::vector<std::pair<int, std::vector<uint8_t>>>& others = m_split.others;
    const std::vector<std::string>& faults = m_split.faults;

private:
    void Run() {
        std::vector<uint8_t> buffer(m_chunk);
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            const ssize_t n = recv(m_fd, buffer.data(), buffer.size(), 0);
            if (n <= 0 || !m_split.Take(buffer.data(), static_cast<size_t>(n))) {
                ended = true;
                return;
            }
            files = m_split.files;
            if (m_rest > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_rest));
        }
    }

    int m_fd;
    ReplySplitter m_split;
    size_t m_chunk;
    int m_rest;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;   // last: it starts once the rest is set
};

uint32_t WordAt(const std::vector<uint8_t>& body, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= body.size()) std::memcpy(&v, body.data() + at, 4);
    return v;
}

// A file of the given size whose every position holds its own pattern, so a byte out of place shows.
std::vector<uint8_t> PatternFile(size_t size) {
    std::vector<uint8_t> file(size);
    for (size_t i = 0; i < size; ++i) file[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    return file;
}

// A clock that runs ahead of the steady one by what a test adds: a wait the link judges by time passes
// without the test waiting it out.
struct AheadClock {
    static inline std::atomic<uint64_t> ahead{0};
    static uint64_t Read() {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const uint64_t since = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) -
                               Timer_StartReading();
        return since / 1000 + ahead.load();
    }
    AheadClock() {
        ahead = 0;
        Timer_SetClock(Read);
    }
    ~AheadClock() { Timer_SetClock(nullptr); }
    AheadClock(const AheadClock&) = delete;
    AheadClock& operator=(const AheadClock&) = delete;
};

// The link's clock between two frames of the tests that move it by hand: coarser than a game's
// frames, so minutes of it pass in seconds.
constexpr uint64_t kTestFrameMicros = 100000;

// A debugger that sends requests and never reads the replies: the replies wait in a queue instead of
// holding the frame, the link takes no more of its requests while the queue holds its bound, and once
// the debugger has taken nothing for the stall's length the link is closed with a line on the console.
// What waits for it stays bounded meanwhile. The game goes on, and a debugger can connect again. The
// link's clock is moved by hand, a frame's worth each frame.
TEST_F(LinkTest, ADebuggerThatNeverReadsIsClosedWithoutHoldingTheFrame) {
    CCode* c = Load1("push.d 2.5\nret.d");
    // Every reply is the debug file, 64 KiB.
    std::vector<uint8_t> file(64 << 10, 0x5a);
    Debug_SetDebugInfoFile(file.data(), file.size());
    const int fd = RawDebugger();
    AheadClock clock;
    const int64_t baseline = static_cast<int64_t>(HeapInUse());
    // A send that waits for room held the frame up to a second a reply. The bound is a quarter of that:
    // far above a frame's work even on a loaded machine under the sanitizers, far below any wait.
    const auto frame = std::chrono::milliseconds(250);
    RequestWriter writer{fd, {}};
    auto worst = std::chrono::steady_clock::duration::zero();
    int64_t peak = 0;
    int frames = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (; Debug_IsConnected() && std::chrono::steady_clock::now() < giveUp; ++frames) {
        if (writer.pending.empty()) writer.Push(Request(21, Payload()));
        writer.Flush();
        const auto start = std::chrono::steady_clock::now();
        Debug_Update();
        worst = std::max(worst, std::chrono::steady_clock::now() - start);
        peak = std::max(peak, static_cast<int64_t>(HeapInUse()) - baseline);
        if (worst > frame) break;
        usleep(1000);
        clock.ahead += kTestFrameMicros;
    }
    EXPECT_LT(worst, frame) << "after " << frames << " frames";
    EXPECT_FALSE(Debug_IsConnected()) << "after " << frames << " frames";
    EXPECT_EQ(out.Count("bytes of replies not read; closing the link\n"), 1);
    EXPECT_EQ(out.Count("Debugger disconnected\n"), 1);
    // The queue's bound (8 MiB), a reply past it, and the link's own buffers.
    EXPECT_LT(peak, int64_t{10} << 20);
    close(fd);
    Debug_SetDebugInfoFile(nullptr, 0);
    // The game runs on, and the next debugger is served.
    EXPECT_EQ(RunNumber(c), 2.5);
    Connect();
    EXPECT_EQ(Fields(Status(10, 0))["echo"], "10");
}

// A debugger that writes a million requests with tiny replies and reads none: what waits for it is
// bounded by what the reply queue holds, its own keeping counted and not only the replies' bytes, and
// once it has taken nothing for the stall's length (the link's clock moved by hand) the link is closed
// with its line.
TEST_F(LinkTest, TinyRepliesNeverReadAreBoundedByWhatTheQueueHolds) {
    const int fd = RawDebugger();
    AheadClock clock;
    const int64_t baseline = static_cast<int64_t>(HeapInUse());
    constexpr int kBatch = 4096;
    Payload batch;
    for (int i = 0; i < kBatch; ++i) batch.Append(Request(15, Payload()));   // 16 bytes, and its reply too
    RequestWriter writer{fd, {}};
    int batches = 0;
    int64_t peak = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Debug_IsConnected() && std::chrono::steady_clock::now() < giveUp) {
        if (writer.pending.empty() && batches < 1000000 / kBatch + 1) {
            writer.Push(batch);
            ++batches;
        }
        writer.Flush();
        Debug_Update();
        peak = std::max(peak, static_cast<int64_t>(HeapInUse()) - baseline);
        clock.ahead += kTestFrameMicros;
    }
    EXPECT_FALSE(Debug_IsConnected()) << batches << " batches written";
    EXPECT_EQ(out.Count("bytes of replies not read; closing the link\n"), 1);
    // The queue's bound is 8 MiB; what it holds past it, the requests it put off and the writer's own
    // batch are far less than the rest.
    EXPECT_LT(peak, int64_t{10} << 20) << batches << " batches written";
    close(fd);
}

// A debugger that reads as fast as it can asks for a debug-information file of 32 MiB, far more than the
// replies the link lets wait, and for status with it and then every 100 ms while the file arrives, as a
// debugger that polls status does. It is reading, so it is never closed: the whole file and every status
// reply arrive, in the order asked.
TEST_F(LinkTest, ADebuggerReadingALargeReplyIsServedWhileItAsksForMore) {
    const std::vector<uint8_t> file = PatternFile(size_t{32} << 20);
    Debug_SetDebugInfoFile(file.data(), file.size());
    const int fd = RawDebugger();
    ReplyReader reader(fd, &file, 1 << 20, 0);
    RequestWriter writer{fd, {}};
    uint32_t asked = 1;
    writer.Push(Payload(Request(21, Payload())).Append(Request(1, Payload().U32(asked).U32(0))));
    int afterFile = 0;   // statuses asked once the file was whole
    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!reader.ended && std::chrono::steady_clock::now() < giveUp) {
        const int files = reader.files;
        if (files == 1 && afterFile >= 3) break;
        if (std::chrono::steady_clock::now() >= next) {
            writer.Push(Request(1, Payload().U32(++asked).U32(0)));
            afterFile += files;
            next += std::chrono::milliseconds(100);
        }
        writer.Flush();
        Debug_Update();
        usleep(2000);
    }
    // The last statuses' replies.
    for (int i = 0; i < 2000 && !reader.ended; ++i) {
        Debug_Update();
        usleep(1000);
    }
    reader.Stop();
    EXPECT_FALSE(reader.ended) << "the link was closed";
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_EQ(out.Count("closing the link"), 0);
    EXPECT_EQ(reader.files, 1);
    EXPECT_TRUE(reader.faults.empty()) << reader.faults.front();
    ASSERT_EQ(reader.others.size(), asked);
    for (uint32_t k = 0; k < asked; ++k) {
        const auto& [filesBefore, body] = reader.others[k];
        EXPECT_EQ(filesBefore, 1) << "status " << k + 1 << " came before the file asked ahead of it";
        EXPECT_EQ(WordAt(body, 0), 1u);
        EXPECT_EQ(WordAt(body, 8), k + 1) << "the statuses in the order asked";
    }
    close(fd);
    Debug_SetDebugInfoFile(nullptr, 0);
}

// A debugger that reads steadily but more slowly than it asks, for longer than the link waits for one
// that reads nothing: the replies wait and the link takes no new request while the queue holds its bound,
// but the debugger is taking bytes, so it is never closed, and every reply arrives. The link's clock is
// moved by hand to run about ten times as fast as the reader's, so the reading outlasts the stall.
TEST_F(LinkTest, ASlowButSteadyReaderIsNeverClosed) {
    const std::vector<uint8_t> file = PatternFile(size_t{1} << 20);
    Debug_SetDebugInfoFile(file.data(), file.size());
    const int fd = RawDebugger();
    AheadClock clock;
    const uint64_t linkStart = Timer_GetMicros();
    const int64_t baseline = static_cast<int64_t>(HeapInUse());
    ReplyReader reader(fd, &file, 512 << 10, 50);   // about 10 MiB a second
    RequestWriter writer{fd, {}};
    // 32 files asked and not yet read at any time: four times what the queue lets wait, and more than
    // the sockets hold between them.
    constexpr int kOutstanding = 32;
    int asked = 0;
    int64_t peak = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto stopAsking = start + std::chrono::seconds(8), giveUp = start + std::chrono::seconds(90);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (reader.ended || now >= giveUp || (now >= stopAsking && reader.files >= asked)) break;
        if (now < stopAsking && asked - reader.files < kOutstanding) {
            writer.Push(Request(21, Payload()));
            ++asked;
        }
        writer.Flush();
        Debug_Update();
        peak = std::max(peak, static_cast<int64_t>(HeapInUse()) - baseline);
        usleep(1000);
        clock.ahead += 10000;
    }
    reader.Stop();
    EXPECT_GT(Timer_GetMicros() - linkStart, kDebugReaderStallMicros) << "the reading outlasts the stall";
    EXPECT_FALSE(reader.ended) << "the link was closed after " << reader.files << " of " << asked << " files";
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_EQ(out.Count("closing the link"), 0);
    EXPECT_EQ(reader.files, asked);
    EXPECT_TRUE(reader.faults.empty()) << reader.faults.front();
    EXPECT_TRUE(reader.others.empty());
    // The queue's bound (8 MiB), a reply past it, the reply being written and the reader's own buffers
    // (a few MiB as it joins what it reads into replies).
    EXPECT_LT(peak, int64_t{16} << 20);
    close(fd);
    Debug_SetDebugInfoFile(nullptr, 0);
}

// A debugger that reads by the link's clock, which the test moves by hand: at most `chunk` bytes a
// read, one read every `period` of that clock (none while the period is 0), what it read split into
// replies.
struct PacedReader {
    int fd;
    ReplySplitter split;
    size_t chunk;
    uint64_t period;
    uint64_t next = 0;
    uint64_t last = 0;      // the clock at its last read
    bool ended = false;     // the link closed it, or a reply came without its header
    std::vector<uint8_t> buffer = std::vector<uint8_t>(chunk);

    void ReadIfDue() {
        const uint64_t now = Timer_GetMicros();
        if (period == 0 || ended || now < next) return;
        next += period;
        last = now;
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN) || (n > 0 && !split.Take(buffer.data(), static_cast<size_t>(n))))
            ended = true;
    }
    // Reads at full speed while the link is served, until `done` holds (a bounded loop).
    void Drain(const std::function<bool()>& done) {
        std::vector<uint8_t> all(1 << 20);
        for (int quiet = 0; quiet < 5000 && !ended && !done();) {
            Debug_Update();
            const ssize_t n = recv(fd, all.data(), all.size(), MSG_DONTWAIT);
            if (n > 0) {
                quiet = 0;
                if (!split.Take(all.data(), static_cast<size_t>(n))) ended = true;
            } else if (n == 0 || errno != EAGAIN) {
                ended = true;
            } else {
                ++quiet;
                usleep(200);
            }
        }
    }
};

// Serves the link a frame at a time for `micros` of its clock (moving it by hand) while the reader
// reads at its pace and the writer writes, until the link closes; `each` runs every frame.
void ServeWhileReading(AheadClock& clock, uint64_t micros, PacedReader& reader, RequestWriter& writer,
                       const std::function<void()>& each = {}) {
    reader.next = Timer_GetMicros() + reader.period;
    for (const uint64_t start = Timer_GetMicros(); Debug_IsConnected() && Timer_GetMicros() - start < micros;) {
        writer.Flush();
        Debug_Update();
        reader.ReadIfDue();
        if (each) each();
        usleep(1000);   // the kernels' own work on what was read and sent
        clock.ahead += kTestFrameMicros;
    }
}

// A debugger that asks for the file `files` times, each followed by a status that echoes its number,
// and reads at the pace given for `micros` of the link's clock, then at full speed: the link kept it,
// and every reply came whole, each status after the file asked before it, in the order asked.
void ExpectKeptReadingSlowly(AheadClock& clock, uint64_t micros, int fd, const std::vector<uint8_t>& file, int files,
                             size_t chunk, uint64_t period, const Collect& out) {
    RequestWriter writer{fd, {}};
    for (int k = 1; k <= files; ++k) {
        writer.Push(Request(21, Payload()));
        writer.Push(Request(1, Payload().U32(static_cast<uint32_t>(k)).U32(0)));
    }
    PacedReader reader{fd, ReplySplitter(&file), chunk, period};
    const int closings = out.Count("closing the link");
    const uint64_t start = Timer_GetMicros();
    ServeWhileReading(clock, micros, reader, writer);
    const uint64_t kept = Timer_GetMicros() - start;
    EXPECT_TRUE(Debug_IsConnected()) << "closed after " << kept / 1000 << " ms of reading slowly";
    EXPECT_EQ(out.Count("closing the link") - closings, 0);
    reader.Drain([&] { return reader.split.files == files && reader.split.others.size() == size_t(files); });
    EXPECT_FALSE(reader.ended);
    EXPECT_EQ(reader.split.files, files);
    EXPECT_TRUE(reader.split.faults.empty()) << reader.split.faults.front();
    EXPECT_EQ(reader.split.others.size(), static_cast<size_t>(files));
    for (int k = 0; k < files && k < static_cast<int>(reader.split.others.size()); ++k) {
        const auto& [filesBefore, body] = reader.split.others[k];
        EXPECT_EQ(filesBefore, k + 1) << "status " << k + 1 << " before the file asked ahead of it";
        EXPECT_EQ(WordAt(body, 8), static_cast<uint32_t>(k + 1)) << "the statuses in the order asked";
    }
}

// Debuggers that ask for large replies and then read slowly but steadily, a piece every few seconds.
// Each read takes what the debugger's own kernel already holds (megabytes on loopback), and that
// kernel takes more from the link's socket only once several reads have freed a good part of it: the
// link sees nothing of the replies leave for two to five of its reads at a time (8 to 21 s). They
// are reading, so the link keeps them for minutes; read at full speed then, every reply arrives whole,
// in the order asked.
TEST_F(LinkTest, DebuggersReadingSlowlyFromWhatTheirKernelHoldsAreKept) {
    struct Case {
        const char* what;
        size_t fileBytes;
        int files;   // asked one after another, each followed by a status
        size_t chunk;
        uint64_t period;
    };
    const Case cases[] = {
        {"a 4 MiB file three times, 128 KiB every 4.9 s", size_t{4} << 20, 3, 128 << 10, 4900000},
        {"a 4 MiB file three times, 128 KiB every 4 s", size_t{4} << 20, 3, 128 << 10, 4000000},
        {"a 16 MiB file once, 128 KiB every 4.9 s", size_t{16} << 20, 1, 128 << 10, 4900000},
        {"a 4 MiB file three times, 256 KiB every 4 s", size_t{4} << 20, 3, 256 << 10, 4000000},
        {"a 4 MiB file three times, 256 KiB every 4.9 s", size_t{4} << 20, 3, 256 << 10, 4900000},
    };
    // Well past the closings seen before (after 12 to 29 s), and past the link's stall for a reader.
    constexpr uint64_t kSlowly = 150000000;
    AheadClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = PatternFile(c.fileBytes);
        Debug_SetDebugInfoFile(file.data(), file.size());
        const int fd = RawDebugger();
        ExpectKeptReadingSlowly(clock, kSlowly, fd, file, c.files, c.chunk, c.period, out);
        close(fd);
        ServeUntil([] { return !Debug_IsConnected(); });
        ASSERT_FALSE(Debug_IsConnected());
    }
    Debug_SetDebugInfoFile(nullptr, 0);
}

// A debugger that reads for a while, slowly or at full speed, asking for more all the time, and then
// stops reading for good while it goes on asking: it is kept while it reads, what waits for it stays
// within the queue's bound, and the link is closed with its line within about the stall's length of
// its last read (the link's clock moved by hand).
TEST_F(LinkTest, ADebuggerThatStopsReadingIsClosedSoonAfterItsLastRead) {
    struct Case {
        const char* what;
        size_t chunk;
        uint64_t period;
        uint64_t readsFor;
    };
    const Case cases[] = {
        {"after reading 128 KiB every 4.9 s for two minutes", 128 << 10, 4900000, 120000000},
        {"after reading 1 MiB every frame (at full speed) for 10 s", 1 << 20, kTestFrameMicros, 10000000},
    };
    const std::vector<uint8_t> file = PatternFile(size_t{1} << 20);
    Debug_SetDebugInfoFile(file.data(), file.size());
    AheadClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int closings = out.Count("closing the link");
        const int fd = RawDebugger();
        const int64_t baseline = static_cast<int64_t>(HeapInUse());
        int64_t peak = 0;
        RequestWriter writer{fd, {}};
        PacedReader reader{fd, ReplySplitter(&file), c.chunk, c.period};
        // Asks without end: a file whenever the last request has gone out.
        const auto ask = [&] {
            if (writer.pending.empty()) writer.Push(Request(21, Payload()));
            peak = std::max(peak, static_cast<int64_t>(HeapInUse()) - baseline);
        };
        ServeWhileReading(clock, c.readsFor, reader, writer, ask);
        EXPECT_TRUE(Debug_IsConnected()) << "closed while reading, after " << reader.split.files << " files";
        EXPECT_GT(reader.split.files, 0);
        const int read = reader.split.files;
        reader.period = 0;   // stops for good
        ServeWhileReading(clock, 3 * kDebugReaderStallMicros, reader, writer, ask);
        const uint64_t after = Timer_GetMicros() - reader.last;
        EXPECT_FALSE(Debug_IsConnected()) << read << " files read";
        EXPECT_EQ(out.Count("bytes of replies not read; closing the link\n") - closings, 1);
        // The link's socket and the debugger's kernel fill within moments of its last read; a zero
        // window probe of the kernel's may still find some room a little later.
        EXPECT_LE(after, kDebugReaderStallMicros + 10000000) << "closed " << after / 1000 << " ms after its last read";
        // The queue's bound (8 MiB), a reply past it, the reply being written and the reader's own
        // buffers (a read, and a reply it has read part of).
        EXPECT_LT(peak, int64_t{16} << 20);
        close(fd);
    }
    Debug_SetDebugInfoFile(nullptr, 0);
}

// A debugger that stops reading keeps the link's one place until the link closes it, whatever waits for
// it: a debugger that connects meanwhile is refused at once, as the server refuses any connection past
// its one place, and the next one after the closing gets in.
TEST_F(LinkTest, ADebuggerConnectingWhileTheLinksOneHasStoppedReadingIsRefusedAtOnce) {
    struct Case {
        const char* what;
        size_t fileBytes;
        int files;
    };
    const Case cases[] = {
        {"8 MiB asked: what waits is within the queue's bound", size_t{4} << 20, 2},
        {"32 MiB asked: what waits is past the queue's bound", size_t{16} << 20, 2},
    };
    AheadClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = PatternFile(c.fileBytes);
        Debug_SetDebugInfoFile(file.data(), file.size());
        const int closings = out.Count("bytes of replies not read; closing the link\n");
        const int first = RawDebugger();
        Payload asks;
        for (int k = 0; k < c.files; ++k) asks.Append(Request(21, Payload()));
        ASSERT_EQ(send(first, asks.bytes.data(), asks.bytes.size(), 0), static_cast<ssize_t>(asks.bytes.size()));
        usleep(20000);
        Debug_Update();
        const int second = Dial();
        // A second of the link's frames: what the second connection gets, and whether it ends.
        std::string got;
        bool ended = false;
        for (int frame = 0; frame < 10 && !ended; ++frame) {
            Debug_Update();
            usleep(2000);
            char bytes[64];
            ssize_t n;
            while ((n = recv(second, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) got.append(bytes, static_cast<size_t>(n));
            ended = n == 0;
            clock.ahead += kTestFrameMicros;
        }
        EXPECT_EQ(got, "QV:BYE");
        EXPECT_TRUE(ended);
        EXPECT_TRUE(Debug_IsConnected());
        close(second);
        // The first is closed once it has taken nothing for the stall's length; then the place is free.
        for (int frame = 0; frame < 1000 && Debug_IsConnected(); ++frame) {
            Debug_Update();
            usleep(1000);
            clock.ahead += kTestFrameMicros;
        }
        EXPECT_FALSE(Debug_IsConnected());
        EXPECT_EQ(out.Count("bytes of replies not read; closing the link\n") - closings, 1);
        close(first);
        const int next = RawDebugger();
        EXPECT_TRUE(Debug_IsConnected());
        close(next);
        ServeUntil([] { return !Debug_IsConnected(); });
        ASSERT_FALSE(Debug_IsConnected());
    }
    Debug_SetDebugInfoFile(nullptr, 0);
}

// The game paused by a debugger whose replies are past the queue's bound, with requests of its put off
// behind them or none: the paused wait waits for room instead of spinning while the debugger reads
// nothing, a debugger that connects meanwhile is refused at once, and once the debugger reads, the
// requests put off are answered in order and its resume releases the game.
TEST_F(LinkTest, AGamePausedWithRepliesPastTheBoundWaitsForRoomWithoutSpinning) {
    const std::vector<uint8_t> file = PatternFile(size_t{16} << 20);
    Debug_SetDebugInfoFile(file.data(), file.size());
    for (const bool putOff : {false, true}) {
        SCOPED_TRACE(putOff ? "a file and a status put off" : "nothing put off");
        const int fd = RawDebugger();
        Payload write = Request(3, Payload()).Append(Request(21, Payload()));
        if (putOff) write.Append(Request(21, Payload())).Append(Request(1, Payload().U32(8).U32(0)));
        ASSERT_EQ(send(fd, write.bytes.data(), write.bytes.size(), 0), static_cast<ssize_t>(write.bytes.size()));
        usleep(20000);
        Debug_Update();
        ASSERT_TRUE(Debug_Paused());
        const int files = putOff ? 2 : 1;
        // For the first 300 ms the debugger reads nothing: each pass of the wait waits 5 ms for room, so
        // it makes 60 passes or fewer; one that spins makes thousands.
        constexpr double kIdleMillis = 300;
        const auto start = std::chrono::steady_clock::now();
        int passes = 0, idlePasses = -1;
        int second = -1;
        std::string refused;
        bool secondEnded = false, resumed = false;
        ReplySplitter split(&file);
        std::vector<uint8_t> buffer(1 << 20);
        g_onPause = [&] {
            ++passes;
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (ms < kIdleMillis) {
                if (second < 0) second = Dial();
                char bytes[64];
                ssize_t n;
                while (!secondEnded && (n = recv(second, bytes, sizeof bytes, MSG_DONTWAIT)) >= 0) {
                    refused.append(bytes, static_cast<size_t>(n));
                    secondEnded = n == 0;
                }
                return;
            }
            if (idlePasses < 0) idlePasses = passes;
            ssize_t n;
            while ((n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0) split.Take(buffer.data(), static_cast<size_t>(n));
            if (!resumed && split.files == files && split.others.size() == size_t{putOff}) {
                resumed = true;
                const Payload resume = Request(4, Payload());
                EXPECT_EQ(send(fd, resume.bytes.data(), resume.bytes.size(), 0), 16);
            }
            // A bound on the test's own wait: the game released whatever the link does.
            if (ms > 60000) Debug_Resume(false);
        };
        Debug_WaitWhilePaused();
        g_onPause = nullptr;
        EXPECT_LE(idlePasses, 2 * kIdleMillis / 5) << "passes of the paused wait while the debugger read nothing";
        EXPECT_EQ(refused, "QV:BYE");
        EXPECT_TRUE(secondEnded);
        EXPECT_TRUE(resumed) << split.files << " files read";
        EXPECT_FALSE(Debug_Paused());
        EXPECT_TRUE(split.faults.empty()) << split.faults.front();
        if (putOff) {
            ASSERT_EQ(split.others.size(), 1u);
            EXPECT_EQ(split.others[0].first, 2) << "the status before the file asked ahead of it";
            EXPECT_EQ(WordAt(split.others[0].second, 8), 8u);
        }
        EXPECT_TRUE(Debug_IsConnected());
        if (second >= 0) close(second);
        close(fd);
        ServeUntil([] { return !Debug_IsConnected(); });
        ASSERT_FALSE(Debug_IsConnected());
    }
    Debug_SetDebugInfoFile(nullptr, 0);
}

// Many requests of looping watches in one write, a status among them: each request has its branch
// budget, and one service of the link has one as well, so no frame runs much more than a request's
// budget; the requests a service leaves wait for the later frames, and every one is answered, in the
// order sent.
TEST_F(LinkTest, ManyLoopingRequestsInOneWriteAreServedOverLaterFrames) {
    Connect();
    constexpr int kRequests = 12;
    Payload write;
    for (int k = 0; k < kRequests; ++k) {
        write.Append(Request(10, LoopingWatches(static_cast<uint32_t>(10 * k), 10)));
        if (k == kRequests / 2 - 1) write.Append(Request(1, Payload().U32(77).U32(0)));
    }
    ASSERT_EQ(peer->Ask("raw " + write.Hex()), "ok");
    std::vector<std::string> replies;
    uint32_t worst = 0;
    int frames = 0;
    peer->Command("reply 30000");
    for (; frames < 20000 && replies.size() < kRequests + 1; ++frames) {
        const uint32_t before = g_VMBranchCount;
        Debug_Update();
        worst = std::max(worst, g_VMBranchCount - before);
        std::string line;
        if (!peer->TryReadLine(&line, 1)) continue;
        replies.push_back(line);
        if (replies.size() < kRequests + 1) peer->Command("reply 30000");
    }
    // A request's budget, and what the interpreter may run past a budget before it looks (4,096).
    EXPECT_LE(worst, 2 * kDebugRequestBranchBudget) << "in one frame";
    EXPECT_GE(frames, kRequests);
    ASSERT_EQ(replies.size(), static_cast<size_t>(kRequests + 1));
    int request = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        auto w = Fields(replies[i]);
        if (i == kRequests / 2) {
            EXPECT_EQ(w["cmd"], "1") << replies[i];
            EXPECT_EQ(w["echo"], "77");
            continue;
        }
        EXPECT_EQ(w["cmd"], "10") << replies[i];
        ASSERT_EQ(w["watches.count"], "10") << replies[i];
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(w["watches." + std::to_string(k) + ".id"], std::to_string(10 * request + k));
            EXPECT_EQ(w["watches." + std::to_string(k) + ".value.v"], "Unable_to_evaluate");
        }
        ++request;
    }
    EXPECT_EQ(Fields(Status(9, 0))["echo"], "9");
}

// A debugger that holds the game and writes more looping watches than one service runs, then goes: it
// closes after reading what came (the link's next write finds it gone), closes with replies unread (the
// system resets the connection; under a large reply too, while the link reads nothing of it and finds
// the end by a send that fails), or stops reading while a large reply waits (the link closes it). The
// link finds the end within a few frames instead of running every request left for a peer that is
// gone, the game it held runs on, and the next debugger gets its own replies and nothing else.
TEST_F(LinkTest, ADebuggerThatGoesWhileItsRequestsWaitIsLetGoAtOnce) {
    const std::vector<uint8_t> file = PatternFile(size_t{16} << 20);
    Debug_SetDebugInfoFile(file.data(), file.size());
    AheadClock clock;
    enum class End { ReadsAndCloses, ClosesUnread, ClosesUnderALargeReply, StopsReading };
    const std::pair<End, const char*> cases[] = {
        {End::ReadsAndCloses, "reads what came and closes"},
        {End::ClosesUnread, "closes with replies unread"},
        {End::ClosesUnderALargeReply, "closes under a large reply, the queue past its bound"},
        {End::StopsReading, "stops reading under a large reply"},
    };
    constexpr int kLooping = 8;
    for (const auto& [end, what] : cases) {
        SCOPED_TRACE(what);
        const int closings = out.Count("closing the link");
        const int fd = RawDebugger();
        Payload write = Request(3, Payload());
        if (end == End::StopsReading || end == End::ClosesUnderALargeReply) write.Append(Request(21, Payload()));
        for (int k = 0; k < kLooping; ++k) write.Append(Request(10, LoopingWatches(static_cast<uint32_t>(10 * k), 10)));
        write.Append(Request(1, Payload().U32(1).U32(0)));
        ASSERT_EQ(send(fd, write.bytes.data(), write.bytes.size(), 0), static_cast<ssize_t>(write.bytes.size()));
        usleep(20000);   // all of it in the link's socket before its next service
        Debug_Update();
        ASSERT_TRUE(Debug_Paused());
        if (end == End::ReadsAndCloses) {
            std::vector<uint8_t> drain(1 << 16);
            while (recv(fd, drain.data(), drain.size(), MSG_DONTWAIT) > 0) {
            }
            close(fd);
        } else if (end == End::ClosesUnread || end == End::ClosesUnderALargeReply) {
            close(fd);
        } else {
            clock.ahead += kDebugReaderStallMicros + 1000000;
        }
        const uint32_t before = g_VMBranchCount;
        int frames = 0;
        for (; frames < 4 * kLooping && Debug_IsConnected(); ++frames) Debug_Update();
        EXPECT_FALSE(Debug_IsConnected());
        EXPECT_LE(frames, 4) << "frames served to a debugger that was gone";
        EXPECT_LE(g_VMBranchCount - before, 4 * kDebugRequestBranchBudget);
        EXPECT_FALSE(Debug_Paused());
        EXPECT_EQ(out.Count("closing the link") - closings, end == End::StopsReading ? 1 : 0);
        if (end == End::StopsReading) close(fd);
        Connect();
        EXPECT_EQ(Fields(Status(5, 0))["echo"], "5");
        ServeUntil([] { return false; }, 20);
        EXPECT_EQ(peer->Ask("bytes 50"), "none") << "bytes of the debugger before";
        ASSERT_EQ(peer->Ask("close"), "ok");
        ServeUntil([] { return !Debug_IsConnected(); });
        peer.reset();
    }
    Debug_SetDebugInfoFile(nullptr, 0);
}

// A connection made by hand, as the request fuzz target makes one for each input: once it goes, the
// link keeps nothing for it, so a connection made after it in the same place gets only its own replies.
TEST_F(LinkTest, RepliesWaitingForAConnectionMadeByHandGoWithIt) {
    // More than a local stream pair takes at once, so most of it waits in the link's queue.
    const std::vector<uint8_t> file = PatternFile(size_t{4} << 20);
    Debug_SetDebugInfoFile(file.data(), file.size());
    alignas(zkSocket) unsigned char place[sizeof(zkSocket)];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        auto* connection = new (place) zkSocket(0);
        connection->m_handle = ends[0];
        connection->m_debugger = true;
        connection->m_state = 2;
        const Payload request = Request(round == 0 ? 21 : 15, Payload());
        ProcessDebugPacket(connection, request.bytes.data(), static_cast<int>(request.bytes.size()));
        if (round == 1) {
            uint8_t got[64];
            const ssize_t n = read(ends[1], got, sizeof got);
            ASSERT_EQ(n, 16) << "what reached the second connection is not its one reply";
            const std::vector<uint8_t> reply(got, got + n);
            EXPECT_EQ(WordAt(reply, 0), 0xBE11C0DEu);
            EXPECT_EQ(WordAt(reply, 4), 16u);
            EXPECT_EQ(WordAt(reply, 8), 15u);
        }
        Debug_ForgetConnection(connection);
        connection->~zkSocket();
        close(ends[1]);
    }
    Debug_SetDebugInfoFile(nullptr, 0);
}

// The dialogs a watch opens while the game shows one: the prompt hook answers them, noting the thread
// each came on.
struct PromptLog {
    std::mutex lock;
    std::vector<std::pair<HostPromptKind, std::thread::id>> shown;
    static void Answer(const HostPrompt& prompt, HostPromptAnswer* answer, void* user) {
        auto* log = static_cast<PromptLog*>(user);
        const std::lock_guard<std::mutex> hold(log->lock);
        log->shown.emplace_back(prompt.kind, std::this_thread::get_id());
        answer->ok = true;
        answer->text = "42";
    }
};

// A modal dialog holds the main thread while the keep-alive thread serves the link. A watch that opens a
// dialog of its own runs on that thread: its dialog is shown, but the modal wait is the main thread's
// alone, so the keep-alive goes on serving to the end of the game's dialog, and the profiler stays held.
TEST_F(LinkTest, AWatchThatOpensADialogInsideTheGamesDialogLeavesTheModalWaitAlone) {
    Load1("push.d 1\nret.d");   // the built-ins are registered with the game's code
    Connect();
    PromptLog log;
    Host_SetPromptHook(PromptLog::Answer, &log);
    struct Case {
        const char* function;
        int args;
        HostPromptKind kind;
        const char* value;   // null: whatever it gives
    };
    const Case cases[] = {
        {"show_message", 1, HOST_PROMPT_MESSAGE, nullptr},
        {"show_question", 1, HOST_PROMPT_QUESTION, "1.0"},
        {"get_string", 2, HOST_PROMPT_INPUT, "42"},
        {"get_integer", 2, HOST_PROMPT_INPUT, "42.0"},
    };
    uint32_t echo = 100;
    auto status = [&](uint32_t e) {
        EXPECT_EQ(peer->Ask("send 1 " + Payload().U32(e).U32(0).Hex()), "ok");
    };
    auto next = [&] {
        std::string line;
        peer->Command("reply 5000");
        EXPECT_TRUE(peer->TryReadLine(&line, 6000));
        return line;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        std::string code;
        for (int a = 0; a < c.args; ++a) code += "push.i.e 1\nconv.i.v\n";
        code += "call.i 0 " + std::to_string(c.args) + "\nret.v";
        const uint32_t call = 8u * static_cast<uint32_t>(c.args);   // two words an argument
        const Payload watch = Payload().U32(1).U32(7).Append(Expression(code, {}, {}, {}, {{c.function, call}}));
        {
            const std::lock_guard<std::mutex> hold(log.lock);
            log.shown.clear();
        }
        {
            DebugModalWait dialog;   // the game's dialog: the main thread is held here
            ASSERT_TRUE(Debug_ModalWaitRunning());
            ASSERT_EQ(peer->Ask("send 10 " + watch.Hex()), "ok");
            status(++echo);
            const std::string watched = next();
            const std::string first = next();
            EXPECT_EQ(Fields(watched)["watches.0.id"], "7") << watched;
            if (c.value) {
                EXPECT_EQ(Fields(watched)["watches.0.value.v"], c.value) << watched;
            }
            EXPECT_EQ(Fields(first)["echo"], std::to_string(echo)) << first;
            // Still the game's dialog: the keep-alive serves on and the profiler stays held.
            EXPECT_TRUE(Debug_ModalWaitRunning());
            EXPECT_TRUE(Profiler_Suspended());
            const int polls = Debug_KeepAlivePolls();
            status(++echo);
            const std::string again = next();
            EXPECT_EQ(Fields(again)["echo"], std::to_string(echo)) << again;
            // The thread counts a poll as it starts one, so the poll that answered may be the one
            // counted already: it is alive if it goes on polling.
            for (int i = 0; i < 200 && Debug_KeepAlivePolls() <= polls; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_GT(Debug_KeepAlivePolls(), polls);
        }
        EXPECT_FALSE(Debug_ModalWaitRunning());
        EXPECT_FALSE(Profiler_Suspended());
        {
            const std::lock_guard<std::mutex> hold(log.lock);
            ASSERT_EQ(log.shown.size(), 1u);
            EXPECT_EQ(log.shown[0].first, c.kind);
            EXPECT_NE(log.shown[0].second, std::this_thread::get_id()) << "the watch ran on the keep-alive thread";
            log.shown.clear();
        }
        // The same watch served by the frame, no dialog showing: its dialog is the main thread's, and
        // takes and ends the modal wait itself.
        auto w = Fields(Exchange(10, watch));
        EXPECT_EQ(w["watches.0.id"], "7");
        if (c.value) {
            EXPECT_EQ(w["watches.0.value.v"], c.value);
        }
        EXPECT_FALSE(Debug_ModalWaitRunning());
        EXPECT_FALSE(Profiler_Suspended());
        const std::lock_guard<std::mutex> hold(log.lock);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].second, std::this_thread::get_id());
    }
    Host_SetPromptHook(nullptr, nullptr);
    EXPECT_EQ(Fields(Status(3, 0))["echo"], "3");
}

// The replies of a debugger on a plain socket, taken without waiting: each one's command and the word
// that tells it apart (a status's echo, the first watch's id), in the order read.
struct ReplyCollector {
    int fd;
    std::vector<uint8_t> pending;
    std::vector<std::pair<uint32_t, uint32_t>> replies;
    bool broken = false;
    size_t Take() {
        uint8_t buffer[1 << 14];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) pending.insert(pending.end(), buffer, buffer + n);
        size_t at = 0;
        while (!broken && pending.size() - at >= 8) {
            const uint32_t length = WordAt(pending, at + 4);
            broken = WordAt(pending, at) != 0xBE11C0DEu || length < 16;
            if (broken || pending.size() - at < length) break;
            const std::vector<uint8_t> body(pending.begin() + static_cast<ptrdiff_t>(at) + 8,
                                            pending.begin() + static_cast<ptrdiff_t>(at + length));
            replies.emplace_back(WordAt(body, 0), WordAt(body, 8));
            at += length;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(at));
        return replies.size();
    }
};

// Requests one service left for later wait while the game is held: at a run-time error (the paused
// wait), in a modal dialog (the keep-alive thread), or over the frames. Whoever serves the link serves
// them first, in the order written, a request cut at the end of the write among them, and watches that
// open a dialog or report an error meanwhile change nothing of that.
TEST_F(LinkTest, RequestsLeftForLaterAreServedInOrderWhileTheGameIsHeld) {
    Load1("push.d 1\nret.d");   // the built-ins are registered with the game's code
    PromptLog log;
    Host_SetPromptHook(PromptLog::Answer, &log);
    const Payload dialog = Payload().U32(1).U32(100).Append(
        Expression("push.i.e 1\nconv.i.v\ncall.i 0 1\nret.v", {}, {}, {}, {{"show_message", 8}}));
    const Payload error = Payload().U32(1).U32(101).Append(
        Expression("push.i.e 0\nconv.i.v\npush.i.e 1\nconv.i.v\ncall.i 0 2\nret.v", {}, {}, {}, {{"show_error", 16}}));
    Payload write = Request(10, LoopingWatches(0, 10));
    write.Append(Request(10, dialog)).Append(Request(10, LoopingWatches(10, 10))).Append(Request(1, Payload().U32(1).U32(0)));
    write.Append(Request(10, error)).Append(Request(10, LoopingWatches(20, 10)));
    const Payload last = Request(1, Payload().U32(2).U32(0));
    const size_t cut = last.bytes.size() / 2;
    write.bytes.insert(write.bytes.end(), last.bytes.begin(), last.bytes.begin() + static_cast<ptrdiff_t>(cut));
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{10, 0}, {10, 100}, {10, 10}, {1, 1}, {10, 101}, {10, 20}, {1, 2}};
    // The errors that reach the debugger, the watch's own among them.
    static std::atomic<int> errors{0};
    static bool (*toDebugger)(const char*) = nullptr;
    toDebugger = g_ErrorHooks.showInDebugger;
    // Errors are shown, as in a run with a window: the debugger takes them instead of the dialog.
    const bool headless = g_OptHeadless, noErrors = g_OptNoErrors;
    g_OptHeadless = g_OptNoErrors = false;
    g_ErrorHooks.showInDebugger = [](const char* text) {
        ++errors;
        return toDebugger(text);
    };
    enum class Hold { Frames, Error, Dialog };
    const std::pair<Hold, const char*> cases[] = {
        {Hold::Frames, "the frames"}, {Hold::Error, "a run-time error"}, {Hold::Dialog, "a modal dialog"}};
    for (const auto& [hold, what] : cases) {
        SCOPED_TRACE(what);
        errors = 0;
        const int fd = RawDebugger();
        ReplyCollector replies{fd, {}, {}, false};
        ASSERT_EQ(send(fd, write.bytes.data(), write.bytes.size(), 0), static_cast<ssize_t>(write.bytes.size()));
        usleep(20000);
        Debug_Update();   // the first request; the others wait
        ASSERT_TRUE(Debug_IsConnected());
        usleep(20000);
        EXPECT_LE(replies.Take(), 1u) << "one service ran more than its budget";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool rest = false;
        // Takes what came; the rest of the cut request once all before it is answered.
        auto take = [&] {
            if (replies.Take() >= expected.size() - 1 && !rest) {
                rest = true;
                EXPECT_EQ(send(fd, last.bytes.data() + cut, last.bytes.size() - cut, 0), static_cast<ssize_t>(last.bytes.size() - cut));
            }
            return replies.broken || replies.replies.size() >= expected.size() || std::chrono::steady_clock::now() > giveUp;
        };
        if (hold == Hold::Frames) {
            while (!take()) Debug_Update();
        } else if (hold == Hold::Error) {
            bool resumed = false;
            g_onPause = [&] {
                if (!resumed && take()) {
                    resumed = true;
                    const Payload resume = Request(4, Payload());
                    EXPECT_EQ(send(fd, resume.bytes.data(), resume.bytes.size(), 0), 16);
                }
            };
            EXPECT_TRUE(toDebugger("ERROR in action number 1\nheld\n"));
            g_onPause = nullptr;
            EXPECT_TRUE(resumed);
        } else {
            DebugModalWait wait;
            ASSERT_TRUE(Debug_ModalWaitRunning());
            while (!take()) usleep(1000);
        }
        EXPECT_FALSE(replies.broken);
        EXPECT_EQ(replies.replies, expected);
        EXPECT_EQ(errors, 1) << "the watch's error";
        EXPECT_FALSE(g_ErrorAborting);
        EXPECT_FALSE(Debug_Paused());
        EXPECT_FALSE(Debug_ModalWaitRunning());
        {
            const std::lock_guard<std::mutex> lock(log.lock);
            ASSERT_EQ(log.shown.size(), 1u) << "the watch's own dialog";
            EXPECT_EQ(log.shown[0].second == std::this_thread::get_id(), hold != Hold::Dialog) << "the thread serving";
            log.shown.clear();
        }
        close(fd);
        ServeUntil([] { return !Debug_IsConnected(); });
        ASSERT_FALSE(Debug_IsConnected());
    }
    g_ErrorHooks.showInDebugger = toDebugger;
    g_OptHeadless = headless;
    g_OptNoErrors = noErrors;
    Host_SetPromptHook(nullptr, nullptr);
}

// The link sees a debugger take its replies only when it serves the link. Time that passes without a
// service (a long frame, a dialog a watch opens from the frame) does not count against a debugger that
// read meanwhile: what it made room for is sent before it is judged. One that read nothing is closed.
TEST_F(LinkTest, TimeWithoutAServiceCountsAgainstNoDebuggerThatRead) {
    Load1("push.d 1\nret.d");   // the built-ins are registered with the game's code
    const std::vector<uint8_t> file = PatternFile(size_t{16} << 20);
    Debug_SetDebugInfoFile(file.data(), file.size());
    AheadClock clock;
    std::function<void()> meanwhile;
    Host_SetPromptHook([](const HostPrompt&, HostPromptAnswer* answer, void* user) {
        (*static_cast<std::function<void()>*>(user))();
        answer->ok = true;
    }, &meanwhile);
    const Payload dialog = Payload().U32(1).U32(100).Append(
        Expression("push.i.e 1\nconv.i.v\ncall.i 0 1\nret.v", {}, {}, {}, {{"show_message", 8}}));
    struct Case {
        const char* what;
        bool reads;
        bool inDialog;   // the time passes in a dialog a watch opens from the frame, else between frames
    };
    const Case cases[] = {
        {"reads between frames", true, false},
        {"reads while a watch's dialog shows", true, true},
        {"reads nothing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int closings = out.Count("closing the link");
        const int fd = RawDebugger();
        size_t got = 0;
        // Takes what has come, until nothing more comes for a while.
        auto drain = [&] {
            std::vector<uint8_t> buffer(1 << 20);
            for (int quiet = 0; quiet < 20;) {
                const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n > 0) {
                    got += static_cast<size_t>(n);
                    quiet = 0;
                } else {
                    ++quiet;
                    usleep(1000);
                }
            }
        };
        // A long time passes, and the debugger reads (or not) meanwhile.
        meanwhile = [&] {
            clock.ahead += kDebugReaderStallMicros + 1000000;
            if (c.reads) drain();
        };
        Payload write = Request(21, Payload());
        if (c.inDialog) write.Append(Request(10, dialog));
        ASSERT_EQ(send(fd, write.bytes.data(), write.bytes.size(), 0), static_cast<ssize_t>(write.bytes.size()));
        usleep(20000);
        Debug_Update();   // the file waits, most of it in the link's queue
        ASSERT_TRUE(Debug_IsConnected());
        if (!c.inDialog) meanwhile();
        Debug_Update();
        EXPECT_EQ(Debug_IsConnected(), c.reads);
        EXPECT_EQ(out.Count("closing the link") - closings, c.reads ? 0 : 1);
        if (c.reads) {
            const size_t whole = file.size() + 8;
            for (int i = 0; i < 20000 && got < whole && Debug_IsConnected(); ++i) {
                Debug_Update();
                std::vector<uint8_t> buffer(1 << 20);
                const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n > 0) got += static_cast<size_t>(n);
            }
            EXPECT_GE(got, whole) << "the whole file";
            EXPECT_TRUE(Debug_IsConnected());
        }
        close(fd);
        ServeUntil([] { return !Debug_IsConnected(); });
        ASSERT_FALSE(Debug_IsConnected());
    }
    Host_SetPromptHook(nullptr, nullptr);
    Debug_SetDebugInfoFile(nullptr, 0);
}

TEST_F(LinkTest, TheGameStructureInBothFormats) {
    for (uint32_t major : {2u, 1u}) {
        SCOPED_TRACE(major);
        g_General.major = major;
        auto codes = Load({{"main", "push.i.e 1\nret.i"}, {"scr", "push.i.e 2\nret.i"}}, {1}, {"hello", "world"});
        g_General.major = major;
        const int lives = VariableName_GetSlot(true, "lives");
        Connect();
        const std::string reply = Exchange(2);
        auto g = Fields(reply);
        EXPECT_EQ(g["sections"], "7") << g["left"];
        EXPECT_EQ(g["version"], "9");
        EXPECT_NE(reply.find("name=main "), std::string::npos);
        EXPECT_NE(reply.find("name=scr "), std::string::npos);
        EXPECT_EQ(g["scripts.0.name"], "scr_0");
        EXPECT_EQ(g["scripts.0.code"], "1");
        EXPECT_NE(reply.find("name=lives "), std::string::npos);
        EXPECT_EQ(g["left"], "0");
        EXPECT_EQ(g.count("builtins"), major < 2 ? 1u : 0u);
        if (major < 2) {
            EXPECT_NE(reply.find("strings.0=hello "), std::string::npos) << reply.substr(0, 400);
        }
        EXPECT_FALSE(Debug_MarkGlobalNameSent(lives)) << "every global name went with the structure";
        EXPECT_TRUE(Debug_MarkGlobalNameSent(lives + 1));
        EXPECT_FALSE(Debug_MarkGlobalNameSent(lives + 1));
        ASSERT_EQ(peer->Ask("close"), "ok");
        ServeUntil([] { return !Debug_IsConnected(); });
        peer.reset();
        (void)codes;
    }
}

// The names the game structure takes from outside the code: the local-name records of the function
// chunk (one list per code, positions from 200000), and for each placed instance with creation code
// the next name of the debug file's instance section, counted across the rooms ("<null>" without the
// file or past its end).
TEST_F(LinkTest, TheGameStructureNamesLocalsAndPlacedInstances) {
    moreChunks_ = [](zkdata::DataFileWriter& w) {
        w.FuncChunk(16, {}, {{"main", {{0, "count"}, {1, "step"}}}, {"scr", {{0, "total"}}}});
        zkdata::RoomEntry first, second;
        first.name = "first";
        first.instances = {{.id = 100001, .creationCode = 0}, {.id = 100002}, {.id = 100003, .creationCode = 1}};
        second.name = "second";
        second.instances = {{.id = 100004, .creationCode = 1}};
        w.RoomChunk({first, second});
    };
    auto codes = Load({{"main", "push.i.e 1\nret.i"}, {"scr", "push.i.e 2\nret.i"}}, {1});
    // The debug file as laid out: FORM, then INST {count 2, two references, the names}.
    const std::vector<uint8_t> debug = {'F', 'O', 'R', 'M', 32, 0, 0, 0, 'I', 'N', 'S', 'T', 24, 0, 0, 0,
                                        2, 0, 0, 0, 28, 0, 0, 0, 34, 0, 0, 0,
                                        'a', 'l', 'p', 'h', 'a', 0, 'b', 'e', 't', 'a', 0, 0};
    Connect();
    struct Case {
        const std::vector<uint8_t>* file;
        const char* names[3];
    };
    for (const Case& c : {Case{nullptr, {"<null>", "<null>", "<null>"}}, Case{&debug, {"alpha", "beta", "<null>"}}}) {
        Debug_SetDebugInfoFile(c.file ? c.file->data() : nullptr, c.file ? c.file->size() : 0);
        auto g = Fields(Exchange(2));
        EXPECT_EQ(g["left"], "0");
        EXPECT_EQ(g["local_lists"], "2");
        EXPECT_EQ(g["locals.0.code"], "main");
        EXPECT_EQ(g["locals.0.names.0"], "200000:count");
        EXPECT_EQ(g["locals.0.names.1"], "200001:step");
        EXPECT_EQ(g["locals.1.code"], "scr");
        EXPECT_EQ(g["locals.1.names.0"], "200000:total");
        EXPECT_EQ(g.count("locals.1.names.1"), 0u);
        EXPECT_EQ(g["rooms.0.name"], "first");
        EXPECT_EQ(g["rooms.0.placed.0.id"], "100001");
        EXPECT_EQ(g["rooms.0.placed.0.name"], c.names[0]);
        EXPECT_EQ(g["rooms.0.placed.1.id"], "100003") << "the instance without creation code is left out";
        EXPECT_EQ(g["rooms.0.placed.1.name"], c.names[1]);
        EXPECT_EQ(g["rooms.1.placed.0.id"], "100004");
        EXPECT_EQ(g["rooms.1.placed.0.name"], c.names[2]);
    }
    Debug_SetDebugInfoFile(nullptr, 0);
    (void)codes;
}

// Bytes that begin no debugger packet, sent right before a request in one write, are dropped up to
// the request's header, which is served; so is a header that arrives in pieces.
TEST_F(LinkTest, UnframedBytesAreSkippedUpToTheNextRequest) {
    Connect();
    auto request = [](uint32_t echo) {
        return Payload().U32(0xBE11C0DEu).U32(44).U32(24).U32(1).U32(echo).U32(0).Hex();
    };
    struct Case {
        const char* what;
        std::string before;
    };
    for (const Case& c : {Case{"text", "6869207468657265"},
                          Case{"a magic word cut short", "0102dec011"},
                          Case{"a header too short for itself", "dec011be2c00000004000000"},
                          Case{"a game packet's header", "dec0adde0c00000004000000"}}) {
        ASSERT_EQ(peer->Ask("raw " + c.before + request(11)), "ok");
        ASSERT_EQ(peer->Ask("expect 1"), "ok");
        EXPECT_EQ(Fields(AwaitReply())["echo"], "11") << c.what;
    }
    // A header in two pieces, the runner reading between them.
    const std::string whole = request(12);
    ASSERT_EQ(peer->Ask("raw " + whole.substr(0, 10)), "ok");
    ServeUntil([] { return false; }, 20);
    ASSERT_EQ(peer->Ask("raw " + whole.substr(10)), "ok");
    ASSERT_EQ(peer->Ask("expect 1"), "ok");
    EXPECT_EQ(Fields(AwaitReply())["echo"], "12");
    EXPECT_TRUE(Debug_IsConnected());
}

// Every connection whose login fails is closed and freed: what the server holds does not grow with
// the attempts, and the real debugger still gets in afterwards.
TEST_F(LinkTest, FailedLoginsAreClosedAndFreed) {
    tagIConsole* savedNetwork = dbg_output_csol;
    Collect network;
    dbg_output_csol = &network;
    peer = std::make_unique<LoopbackPeer>(FromProgramFolder(ZK_DEBUG_PEER).c_str(), std::vector<std::string>{std::to_string(port)});
    const char* const wrongLogins[] = {
        "00112233445566778899aabbccddeeff",          // no login at all
        "314c4b5a020000001000000000000000",          // the acceptance words sent back
        "314c4b5a0100000011000000000000000000",      // a login of the wrong length
        "dec0adde0c00000004000000010203040506",      // a game packet
    };
    int64_t baseline = 0;
    int attempts = 0;
    for (int round = 0; round < 3; ++round) {
        for (const char* login : wrongLogins) {
            ASSERT_EQ(peer->Ask("connect"), "ok");
            ServeUntil([] { return false; }, 5);
            ASSERT_EQ(peer->Ask("greeting"), "ok");
            ASSERT_EQ(peer->Ask("raw " + std::string(login)), "ok");
            // The runner is served while the client waits for the connection to end.
            peer->Command("closed 3000");
            std::string line;
            for (int i = 0; i < 6000 && !peer->TryReadLine(&line, 1); ++i) Debug_Update();
            EXPECT_EQ(line, "closed") << login;
            ++attempts;
            // The first attempt makes what a server keeps for good; the rest must make nothing.
            if (attempts == 1) baseline = MemoryManager::TotalBytes();
        }
    }
    dbg_output_csol = savedNetwork;
    EXPECT_EQ(network.Count("ERROR: login failed\n"), attempts);
    EXPECT_LT(MemoryManager::TotalBytes() - baseline, 16384) << "after " << attempts << " failed logins";
    EXPECT_FALSE(Debug_IsConnected());
    peer.reset();   // before the next client starts, which would inherit its pipe
    Connect();
    EXPECT_EQ(Fields(Status(3, 0))["echo"], "3");
}

// The server takes one debugger: a client that connects and does not log in is closed after the
// login time, and the real debugger gets in after it.
TEST_F(LinkTest, AClientThatDoesNotLogInIsClosedAndTheDebuggerGetsIn) {
    const int32_t saved = g_NetworkLoginTimeout;
    g_NetworkLoginTimeout = 300;
    for (const char* sent : {"", "314c4b5a01000000"}) {   // nothing; half a login
        peer = std::make_unique<LoopbackPeer>(FromProgramFolder(ZK_DEBUG_PEER).c_str(), std::vector<std::string>{std::to_string(port)});
        ASSERT_EQ(peer->Ask("connect"), "ok");
        ServeUntil([] { return false; }, 5);
        ASSERT_EQ(peer->Ask("greeting"), "ok");
        if (*sent) { ASSERT_EQ(peer->Ask("raw " + std::string(sent)), "ok"); }
        peer->Command("closed 5000");
        std::string line;
        for (int i = 0; i < 10000 && !peer->TryReadLine(&line, 1); ++i) Debug_Update();
        EXPECT_EQ(line, "closed") << sent;
        peer.reset();
        Connect();
        EXPECT_EQ(Fields(Status(4, 0))["echo"], "4");
        peer.reset();
        ServeUntil([] { return !Debug_IsConnected(); });
    }
    g_NetworkLoginTimeout = saved;
}

// The server's one place is not held by a connection that never logs in: the debugger logs in beside
// it, the squatter's login after the debugger's is refused, and a connection made while the debugger
// is in is refused at once. A debugger that has logged in is never displaced.
TEST_F(LinkTest, AConnectionThatHasNotLoggedInKeepsNoPlaceFromTheDebugger) {
    const int32_t saved = g_NetworkLoginTimeout;
    g_NetworkLoginTimeout = 60000;   // the time-out plays no part here
    auto squat = [&] {
        const int fd = Dial();
        ServeUntil([] { return false; }, 10);
        return fd;
    };
    // What the squatter receives until its connection ends ("" if it stays open).
    auto until_closed = [&](int fd) {
        std::string got;
        for (int i = 0; i < 4000; ++i) {
            Debug_Update();
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1) <= 0) continue;
            char buffer[64];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return got;
            got.append(buffer, static_cast<size_t>(n));
        }
        return std::string("open after ") + got;
    };
    const int first = squat();
    Connect();
    EXPECT_EQ(Fields(Status(6, 0))["echo"], "6");
    uint8_t login[16] = {};
    Net_WriteU32(login, kLoginWord1);
    Net_WriteU32(login + 4, kLoginWord2);
    Net_WriteU32(login + 8, 16);
    ASSERT_EQ(send(first, login, sizeof login, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof login));
    EXPECT_EQ(until_closed(first), std::string("QV:Studio-Connect") + '\0' + "QV:BYE");
    EXPECT_EQ(Fields(Status(8, 0))["echo"], "8");
    const int second = squat();
    EXPECT_EQ(until_closed(second), "QV:BYE");
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_EQ(Fields(Status(7, 0))["echo"], "7");
    close(first);
    close(second);
    g_NetworkLoginTimeout = saved;
}

TEST_F(LinkTest, ARequestSentInTheLoginsWriteIsAnswered) {
    peer = std::make_unique<LoopbackPeer>(FromProgramFolder(ZK_DEBUG_PEER).c_str(), std::vector<std::string>{std::to_string(port)});
    ASSERT_EQ(peer->Ask("connect"), "ok");
    ServeUntil([] { return false; }, 5);
    ASSERT_EQ(peer->Ask("greeting"), "ok");
    const std::string login = "314c4b5a010000001000000000000000";
    const std::string status = Payload().U32(0xBE11C0DEu).U32(44).U32(24).U32(1).U32(21).U32(0).Hex();
    ASSERT_EQ(peer->Ask("raw " + login + status), "ok");
    ServeUntil([] { return Debug_IsConnected(); });
    ASSERT_TRUE(Debug_IsConnected());
    ASSERT_EQ(peer->Ask("accepted"), "ok");
    ASSERT_EQ(peer->Ask("format " + std::to_string(g_General.major)), "ok");
    ASSERT_EQ(peer->Ask("expect 1"), "ok");
    EXPECT_EQ(Fields(AwaitReply())["echo"], "21");
    // The link goes on reading packets after it.
    EXPECT_EQ(Fields(Status(22, 0))["echo"], "22");
}

}  // namespace

}  // namespace ZK_UNITY_ID
