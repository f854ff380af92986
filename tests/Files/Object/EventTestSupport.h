#pragma once
// Objects with event tables read from an OBJT chunk the data-file writer makes, whose handlers are
// compiled functions of a small test module: handler K records what it saw (self, other and the
// event context) and calls the test's hook.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Code/Code_CallStack.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_DataView.h"
#include "Files/Code/WorldTestSupport.h"
#include "Object/Object_EventLists.h"
#include "Object/TimeLine_Main.h"
#include "Run/Run_Event.h"
#include "Run/Run_Main.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"
#include "datafile/DataFileWriter.h"

namespace eventtest {

struct HandlerRun {
    int handler;
    CInstance* self;
    CInstance* other;
    int object, type, number;
    bool operator==(const HandlerRun&) const = default;
};

inline std::vector<HandlerRun> g_runs;
inline std::function<void(int handler, CInstance* self)> g_hook;

template <int K>
void Handler(CInstance* self, CInstance* other) {
    g_runs.push_back({K, self, other, event_object, event_type, event_number});
    if (g_hook) g_hook(K, self);
}

// Script functions have their own signature: the script records itself as handler 100.
inline RValue& Script(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    g_runs.push_back({100, self, other, event_object, event_type, event_number});
    return result;
}

constexpr int kHandlers = 8;  // code indices 0 .. 7; index 8 is the script
inline CompiledFunction g_functions[kHandlers + 1] = {
    {"h0", Handler<0>}, {"h1", Handler<1>}, {"h2", Handler<2>}, {"h3", Handler<3>}, {"h4", Handler<4>},
    {"h5", Handler<5>}, {"h6", Handler<6>}, {"h7", Handler<7>}, {"qvl_Script_s", CompiledFunction::FromScript(Script)},
};
inline CompiledVariable* g_noVariables[] = {nullptr};
inline CompiledBuiltin* g_noBuiltins[] = {nullptr};

inline void Describe(CompiledModuleDescriptor* d) {
    *d = CompiledModuleDescriptor{};
    d->functionCount = kHandlers + 1;
    d->functions = g_functions;
    d->variables = g_noVariables;
    d->builtins = g_noBuiltins;
    d->callStackHead = &g_CallStackHead;
}

using zkdata::ObjectEntry;

class EventTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        g_OptHeadless = true;
        g_runs.clear();
        g_hook = nullptr;
        ASSERT_TRUE(CompiledModule_Load(Describe));
        Run_SetPendingRoom(ROOM_PENDING_NONE);
    }
    void TearDown() override {
        g_hook = nullptr;
        g_ErrorAborting = false;
        g_ErrorAbort = false;
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        TimeLine_Free();
        WorldTest::TearDown();
    }

    // Loads the objects as the OBJT chunk of a file of that format version; answers Object_Load.
    bool LoadObjects(const std::vector<ObjectEntry>& objects, uint8_t version = 16) {
        zkdata::DataFileWriter w;
        zkdata::General g;
        g.version = version;
        w.GeneralChunk(g);
        w.ObjectChunk(version, objects);
        w.StringPoolChunk();
        block_ = w.Finish();
        return LoadChunk("OBJT", version, Object_Load);
    }

    bool LoadChunk(const char* tag, uint8_t version, bool (*load)(const DataView&, size_t, size_t)) {
        g_General.version = version;
        const size_t header = zkdata::FindChunk(block_, tag).value();
        DataView v{block_.data(), block_.size()};
        return load(v, header + 8, zkdata::ReadU32(block_, header + 4));
    }

    // An object entry: name, parent (-100: none) and events as {type, number, handler} triples.
    struct Ev {
        int type;
        uint32_t number;
        int handler;
    };
    static ObjectEntry Obj(const std::string& name, int parent = -100, std::vector<Ev> events = {}) {
        ObjectEntry o{.name = name, .parent = parent};
        for (const Ev& e : events) {
            if (o.events.size() <= static_cast<size_t>(e.type)) o.events.resize(static_cast<size_t>(e.type) + 1);
            o.events[static_cast<size_t>(e.type)].push_back({e.number, e.handler});
        }
        return o;
    }

    std::vector<uint8_t> block_;
};

}  // namespace eventtest
