// Asynchronous buffer saves and loads: groups, where loads read from, the event maps, and the
// mended pointer and range handling.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Buffer/Buffer_Async.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_Families.h"
#include "GameFolders.h"
#include "IO/IO_Http.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"

namespace {

using builtin::Args;
using builtin::N;
using builtin::Number;
using builtin::S;

using Event = std::map<std::string, double>;

// Fixture for the async tests: SetUp keeps the previous console and swaps in a PieceConsole so
// tests can search the printed text, suppresses error reports, clears the abort flag and registers
// only the buffer built-ins; TearDown undoes each of these and restores the console.
class BufferAsync : public ::testing::Test {
protected:
    void SetUp() override {
        saved = dbg_csol;
        dbg_csol = &console;
        g_ErrorSuppressed = true;
        g_ErrorAbort = false;
        // The function table is cleared before the buffer family is registered, so each test
        // starts from the same set of built-ins.
        Function_FreeAll();
        Function_Buffer_Init();
    }
    void TearDown() override {
        // Async state is released before the buffers are freed, and both error flags are reset, so
        // the next test starts with no group, no buffers and no pending abort.
        Async_Release();
        Buffer_FreeAll();
        Function_FreeAll();
        g_ErrorSuppressed = false;
        g_ErrorAbort = false;
        dbg_csol = saved;
    }
    // One async phase: each request's work, then delivery of the finished ones, oldest last.
    std::vector<Event> Phase() {
        std::vector<Event> out;
        // Both locks are held for the whole walk, so the request list and the map pool cannot
        // change while requests are run, unlinked and deleted.
        MutexLock http(Http_Mutex());
        DsMutexGuard ds;
        for (HttpRequest* r = Http_FirstRequest(); r;) {
            // A request not yet marked done is passed over and stays queued for a later phase.
            if (!r->done) {
                r = r->next;
                continue;
            }
            if (r->perStep) r->perStep(r);
            // perStep may leave a done request unfinished; it is then kept in the list and not
            // delivered in this phase.
            if (r->state != HTTP_STATE_FINISHED) {
                r = r->next;
                continue;
            }
            Http_Unlink(r);
            // result fills `map` with the index of the map it built; its return value becomes the
            // event's "event" entry and each map entry is copied in as key and real value.
            int map = -1;
            Event e;
            e["event"] = r->result(r, &map);
            if (CDS_Map* m = DS_FindMap(map))
                m->ForEachEntry([&](const MapEntry* x) { e[RValue_GetCString(&x->key)] = x->value.val; });
            // The map is destroyed only after its entries are copied out.
            DS_DestroyMap(map);
            if (r->cleanUp) r->cleanUp(r);
            Http_Delete(r);
            out.push_back(e);
            // The walk restarts at the head because `r` has just been deleted, so its `next` can
            // no longer be read.
            r = Http_FirstRequest();
        }
        return out;
    }
    int NewBuffer(const std::string& bytes) {
        // A 1-byte grow buffer with alignment 1; the block write at offset 0 then makes it grow to
        // hold the string.
        const int b = static_cast<int>(Number("buffer_create", {N(1), N(BUFFER_GROW), N(1)}));
        Buffer_Find(b)->WriteBlock(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<int>(bytes.size()), 0, -1, 0);
        return b;
    }
    static std::string Contents(int b) {
        IBuffer* buffer = Buffer_Find(b);
        // Returns the whole block up to `size`, not only the part written so far.
        return std::string(reinterpret_cast<const char*>(buffer->data), buffer->size);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A missing or unreadable file gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Reads and clears the abort flag, so each call reports only the fatal errors raised since the
    // previous call.
    bool Fatal() {
        const bool was = g_ErrorAbort;
        g_ErrorAbort = false;
        return was;
    }

    // Gives the save() and game() folder paths that saves are written to and loads read from.
    GameFolders folders;
    builtintest::PieceConsole console;
    tagIConsole* saved = nullptr;
};

TEST_F(BufferAsync, ASaveWritesTheBytesOfTheCallIntoTheGroupsFolder) {
    const int b = NewBuffer("hello world");
    // Offset 6 with size 100 in the 11-byte "hello world": the size is cut to the 5 bytes left, so
    // "world" is saved.
    const double id = Number("buffer_save_async", {N(b), S("greeting.txt"), N(6), N(100)});
    EXPECT_GE(id, 0);
    Buffer_Find(b)->data[6] = 'W';   // after the call: not saved
    std::vector<Event> events = Phase();
    ASSERT_EQ(events.size(), 1u);
    // With no group, a single save is delivered as one event carrying its own id, status 1 and
    // error 0.
    EXPECT_EQ(events[0], (Event{{"event", 72}, {"id", id}, {"status", 1}, {"error", 0}}));
    // A save made outside any group goes to the "default" folder of the save area.
    EXPECT_EQ(Read(folders.save() + "default/greeting.txt"), "world") << "the range is clamped to the buffer";
}

TEST_F(BufferAsync, AGroupSavesItsEntriesUnderItsName) {
    const int b = NewBuffer("abc");
    Number("buffer_async_group_begin", {S("slot1")});
    // Inside a group a save returns -1 and makes no request; the group's entries are written only
    // after group_end.
    EXPECT_EQ(Number("buffer_save_async", {N(b), S("one"), N(0), N(1)}), -1);
    EXPECT_EQ(Number("buffer_save_async", {N(b), S("two"), N(1), N(2)}), -1);
    EXPECT_TRUE(Phase().empty());
    // group_end returns the id that the group's single event carries.
    const double id = Number("buffer_async_group_end", {});
    std::vector<Event> events = Phase();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("id"), id);
    EXPECT_EQ(Read(folders.save() + "slot1/one"), "a");
    EXPECT_EQ(Read(folders.save() + "slot1/two"), "bc");
    EXPECT_FALSE(Fatal());
}

TEST_F(BufferAsync, LoadsReadTheGroupFolderThenTheBareNameSaveAreaFirst) {
    // plain.dat exists in both the save area and the game folder, and grouped.dat exists both in
    // the group folder "g" and bare in the save area.
    std::ofstream(folders.save() + "plain.dat") << "SAVE";
    std::ofstream(folders.game() + "plain.dat") << "GAME";
    mkdir((folders.save() + "g").c_str(), 0777);
    std::ofstream(folders.save() + "g/grouped.dat") << "GROUP";
    std::ofstream(folders.save() + "grouped.dat") << "BARE";
    const int a = NewBuffer("..");
    const int b = NewBuffer("");
    Number("buffer_async_group_begin", {S("g")});
    // Offset 1, size -1: the whole save-area copy "SAVE" lands after the first '.', giving
    // ".SAVE".
    Number("buffer_load_async", {N(a), S("plain.dat"), N(1), N(-1)});
    // Offset 0, size 3: the group folder's copy wins over the bare one, so only "GRO" is read.
    Number("buffer_load_async", {N(b), S("grouped.dat"), N(0), N(3)});
    Number("buffer_async_group_end", {});
    std::vector<Event> events = Phase();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("status"), 1);
    EXPECT_EQ(Contents(a), ".SAVE");
    EXPECT_EQ(Contents(b), "GRO");
    // Both loads of the group are done in one request, and the console reports them as two files
    // with no bundle files.
    EXPECT_NE(console.All().find("LOAD: numFiles 2, numBundleFiles 0\n"), std::string::npos);
}

TEST_F(BufferAsync, AMissingFileOrADeletedBufferGivesStatusZero) {
    std::ofstream(folders.save() + "here.dat") << "x";
    const int b = NewBuffer("keep");
    // A missing file gives status 0 with error 0 and leaves the buffer's bytes as they were.
    Number("buffer_load_async", {N(b), S("nowhere.dat"), N(0), N(-1)});
    std::vector<Event> events = Phase();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("status"), 0);
    EXPECT_EQ(events[0].at("error"), 0);
    EXPECT_EQ(Contents(b), "keep");

    Number("buffer_load_async", {N(b), S("here.dat"), N(0), N(-1)});
    Number("buffer_delete", {N(b)});   // gone before the phase: nothing is written into freed memory
    events = Phase();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("status"), 0);
}

TEST_F(BufferAsync, ImpossibleGroupsAreFatal) {
    std::ofstream(folders.game() + "bundled.dat") << "B";
    std::ofstream(folders.save() + "saved.dat") << "S";
    const int b = NewBuffer("x");
    struct Case {
        const char* name;
        // Each case's calls run in order; `lastResult` is the expected result of the last call, or
        // NAN where that result is not checked.
        std::vector<std::pair<const char*, std::vector<RValue>>> calls;
        double lastResult;
    };
    const Case cases[] = {
        {"mixing", {{"buffer_async_group_begin", {S("m")}}, {"buffer_save_async", {N(b), S("a"), N(0), N(1)}},
                    {"buffer_load_async", {N(b), S("a"), N(0), N(1)}}}, -1},
        {"two groups", {{"buffer_async_group_begin", {S("a")}}, {"buffer_async_group_begin", {S("b")}}}, NAN},
        {"slash", {{"buffer_async_group_begin", {S("a/b")}}}, NAN},
        {"blank", {{"buffer_async_group_begin", {S("a b")}}}, NAN},
        {"no begin", {{"buffer_async_group_end", {}}}, -1},
        {"empty group", {{"buffer_async_group_begin", {S("e")}}, {"buffer_async_group_end", {}}}, -1},
        {"bundle then save", {{"buffer_async_group_begin", {S("p")}},
                              {"buffer_load_async", {N(b), S("bundled.dat"), N(0), N(1)}},
                              {"buffer_load_async", {N(b), S("saved.dat"), N(0), N(1)}},
                              {"buffer_async_group_end", {}}}, -1},
        {"save then bundle", {{"buffer_async_group_begin", {S("q")}},
                              {"buffer_load_async", {N(b), S("saved.dat"), N(0), N(1)}},
                              {"buffer_load_async", {N(b), S("bundled.dat"), N(0), N(1)}},
                              {"buffer_async_group_end", {}}}, -1},
    };
    for (const Case& c : cases) {
        // Group state and the abort flag are cleared before each case, so one case's refusal
        // cannot carry over into the next.
        BufferAsync_Release();
        Fatal();
        RValue last = RValue_MakeUndefined();
        for (const auto& [name, args] : c.calls) {
            // The previous call's result is freed before it is overwritten.
            RValue_Free(&last);
            last = builtintest::Call(name, args);
        }
        EXPECT_TRUE(Fatal()) << c.name;
        if (!std::isnan(c.lastResult)) { EXPECT_EQ(RValue_GetReal(&last), c.lastResult) << c.name; }
        RValue_Free(&last);
    }
    BufferAsync_Release();
    // Releasing after the last case and running a phase checks that no refused group left a
    // request queued.
    EXPECT_TRUE(Phase().empty()) << "no refused group made a request";
}

TEST_F(BufferAsync, GroupOptions) {
    // subtitle, slottitle and showdialog are accepted with 1; temprloc, savepadindex and
    // accountindex return 0 without a message; colour is unknown and also returns 0.
    const std::pair<std::vector<RValue>, double> cases[] = {
        {{S("subtitle"), S("t")}, 1},   {{S("slottitle"), S("t")}, 1}, {{S("showdialog"), N(1)}, 1},
        {{S("temprloc"), S("x")}, 0},   {{S("savepadindex"), N(2)}, 0}, {{S("accountindex"), N(3)}, 0},
        {{S("colour"), N(1)}, 0},
    };
    for (const auto& [args, expected] : cases) EXPECT_EQ(builtintest::Number("buffer_async_group_option", args), expected);
    // Only the unknown option prints, so the console holds exactly that one line.
    EXPECT_EQ(console.All(), "unknown option colour passed to F_BUFFER_Async_Group_Option\n");
}

}  // namespace
