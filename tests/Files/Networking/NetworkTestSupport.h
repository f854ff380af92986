#pragma once
// A headless room whose one object logs every network event (the keys of async_load in the order
// they were set) from its other-68 handler, the network built-ins registered, network messages
// collected, and a Python peer on loopback when a test wants one. Every wait is a bounded loop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BuiltinCall.h"
#include "Buffer/Buffer_Manager.h"
#include "Files/Object/EventTestSupport.h"
#include "Function/Function_Families.h"
#include "LoopbackPeer.h"
#include "Networking/Network_Main.h"
#include "Networking/Network_Rely.h"
#include "Networking/zkServer.h"
#include "Networking/zkSocket.h"
#include "Services/Console.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_BuiltIn.h"
#include "ProgramFolder.h"

namespace nettest {

using builtin::N;
using builtin::S;

class Collect : public tagIConsole {
public:
    void OutputV(const char* fmt, va_list ap) override {
        char line[4096];
        vsnprintf(line, sizeof line, fmt, ap);
        text += line;
    }
    std::string text;
};

// One network event as the handler saw it: "key=value" pairs in the order they were set.
struct Event {
    int map;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string Get(const std::string& key) const {
        for (const auto& p : pairs)
            if (p.first == key) return p.second;
        return "";
    }
    double Num(const std::string& key) const { return std::atof(Get(key).c_str()); }
    std::vector<uint8_t> bytes;  // the data event's buffer contents
    bool bufferValid = false;
};

inline std::string Hex(const std::vector<uint8_t>& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

inline std::string U32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return Hex(std::vector<uint8_t>(b, b + 4));
}

inline std::string Framed(const std::string& payloadHex) {
    return U32(kPacketMagic) + U32(12) + U32(static_cast<uint32_t>(payloadHex.size() / 2)) + payloadHex;
}

class NetTest : public eventtest::EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        setenv("ZK_NET_LOOPBACK", "1", 1);
        savedOut = dbg_output_csol;
        savedDbg = dbg_csol;
        dbg_output_csol = &console;
        dbg_csol = &console;
        g_ErrorSuppressed = true;
        g_OptNoErrors = true;
        Function_FreeAll();
        Function_Network_Init();
        Rely_Reset();
        g_NetworkConnectTimeout = 50000;
        g_NetworkNonBlocking = false;
        ASSERT_TRUE(LoadObjects({Obj("net", -100, {{7, 68, 0}})}));
        Object_RebuildEventLists();
        Make(100001, 0);
        eventtest::g_hook = [this](int, CInstance*) { Record(); };
    }
    void TearDown() override {
        eventtest::g_hook = nullptr;
        onEvent = nullptr;
        Network_DestroyAll();
        Rely_Reset();
        for (int id : buffers) Buffer_Free(id);
        Function_FreeAll();
        dbg_output_csol = savedOut;
        dbg_csol = savedDbg;
        g_ErrorSuppressed = false;
        g_OptNoErrors = false;
        g_ErrorOccurred = false;
        EventTest::TearDown();
    }

    void Record() {
        Event e;
        e.map = g_AsyncLoad;
        CDS_Map* m = DS_FindMap(g_AsyncLoad);
        static const char* const kKeys[] = {"type", "id", "socket", "buffer", "size", "succeeded", "port", "other_port", "ip"};
        if (m) {
            // The entries in the order they were added: the keys of every type, matched by name.
            for (const char* key : kKeys) {
                RValue k = S(key);
                if (RValue* v = m->Find(&k)) {
                    std::string text;
                    if (RValue_Kind(v) == VALUE_STRING) text = RValue_GetCString(v) ? RValue_GetCString(v) : "";
                    else text = std::to_string(static_cast<long long>(v->val));
                    e.pairs.emplace_back(key, text);
                }
                RValue_Free(&k);
            }
        }
        if (e.Get("type") == "3") {
            IBuffer* b = Buffer_Find(static_cast<int>(e.Num("buffer")));
            e.bufferValid = b != nullptr;
            if (b) e.bytes.assign(b->data, b->data + static_cast<int>(e.Num("size")));
        }
        events.push_back(e);
        if (onEvent) onEvent(events.back());
    }

    // One frame of the network poll.
    void Frame() { Network_Poll(); }
    // Frames (with a short pause each) until the condition holds; false after the count.
    bool Until(const std::function<bool()>& done, int frames = 400) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    int Events(const std::string& type) const {
        int n = 0;
        for (const Event& e : events) n += e.Get("type") == type;
        return n;
    }

    double Call(const char* name, builtin::Args&& args) { return builtin::Number(name, std::move(args)); }

    // A fixed buffer holding the bytes.
    int BufferOf(const std::string& bytes) {
        const int id = Buffer_Create(static_cast<int>(bytes.size()), 0, 1);
        std::memcpy(Buffer_Find(id)->data, bytes.data(), bytes.size());
        buffers.push_back(id);
        return id;
    }

    Collect console;
    tagIConsole* savedOut = nullptr;
    tagIConsole* savedDbg = nullptr;
    std::vector<Event> events;
    std::vector<int> buffers;
    std::function<void(const Event&)> onEvent;
};

inline const char* PeerScript() {
    static const std::string script = FromProgramFolder(ZK_NET_PEER);
    return script.c_str();
}

}  // namespace nettest
