/*
 * Tests the built-in function table: adding entries, reading them back by index, growth,
 * replacement, the name-length limit, name lookup and the call path used by compiled code.
 * Function_Add answers the new count, and Function_Find turns a name into an id whose range says
 * whether it is a script, an extension function, script_execute or a built-in. Function_IdKind
 * maps an id back to its kind and an index within that kind. Function_CallByIndex hands the callee
 * a contiguous copy of its arguments, and FunctionCallScope marks which built-in is current while
 * it runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Code/Code_CompiledModule.h"
#include "Code/Code_Function.h"
#include "Files/Code/ExtensionTestSupport.h"
#include "Files/Code/BlockBuilder.h"
#include "Files/Code/RunWideTest.h"
#include "Services/Console.h"
#include "Script/Script_Main.h"

namespace ZK_UNITY_ID {

namespace {
void Nop(RValue&, CInstance*, CInstance*, int, RValue*) {}
void Other(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Loads scripts named in `names` (index order) into the registry, in bytecode mode.
void LoadScripts(BlockBuilder& b, const std::vector<const char*>& names) {
    // Each name becomes a string plus an entry holding that string and a zero word. The value
    // returned when each entry's first word is written is kept and later listed in the chunk.
    std::vector<uint32_t> entries;
    for (const char* n : names) {
        uint32_t name = b.String(n);
        entries.push_back(b.U32(name));
        b.U32(0);
    }
    uint32_t chunk = b.U32(static_cast<uint32_t>(names.size()));
    for (uint32_t e : entries) b.U32(e);
    g_GameCode.hasCode = true;
    g_GameCode.data = b.View();
    // The chunk is a count word followed by one word per entry, so three names give 4 + 4 * 3 = 16
    // bytes. Setting hasCode first puts lookup in bytecode mode.
    ASSERT_TRUE(Script_Load(b.View(), chunk, 4 + 4 * names.size()));
}

void DescribeOneFunction(CompiledModuleDescriptor* d) {
    // Static, so the descriptor's pointer still points at live storage after this function
    // returns.
    static CompiledFunction functions[] = {{"qvl_Script_a", nullptr}};
    *d = CompiledModuleDescriptor{};
    d->functionCount = 1;
    d->functions = functions;
}
}  // namespace

class FunctionTable : public RunWideTest {};

TEST_F(FunctionTable, AddAnswersTheNewCountAndGetByIndexReadsTheEntry) {
    // Answers are counts, not indices: the first add gives 1 and the second gives 2, which sits at
    // index 1.
    EXPECT_EQ(Function_Add("abs", Nop, 1, 0), 1);
    EXPECT_EQ(Function_Add("choose", Other, -1, 3), 2);
    const char* name = nullptr;
    TRoutine fn = nullptr;
    int argc = 0;
    uint8_t flag = 0;
    ASSERT_TRUE(Function_GetByIndex(1, &name, &fn, &argc, &flag));
    EXPECT_STREQ(name, "choose");
    EXPECT_EQ(fn, &Other);
    EXPECT_EQ(argc, -1);
    EXPECT_EQ(flag, 3);
    EXPECT_EQ(Function_Entry(1)->spare, -1);
}

TEST_F(FunctionTable, GetByIndexOutsideTheTableLeavesItsOutputsAlone) {
    Function_Add("abs", Nop, 1, 0);
    // With one entry, -1, 1 (equal to the count) and 500 are all outside the table.
    for (int index : {-1, 1, 500}) {
        const char* name = "untouched";
        TRoutine fn = Other;
        int argc = 42;
        uint8_t flag = 7;
        EXPECT_FALSE(Function_GetByIndex(index, &name, &fn, &argc, &flag)) << index;
        EXPECT_STREQ(name, "untouched");
        EXPECT_EQ(fn, &Other);
        EXPECT_EQ(argc, 42);
        EXPECT_EQ(flag, 7);
    }
}

TEST_F(FunctionTable, GrowsPastEveryBlockOf500AndKeepsEarlierIndices) {
    // 1201 entries cross the block boundaries at 500 and 1000. The checked indices sit on both
    // sides of each boundary, to show that earlier entries survive growth.
    for (int i = 0; i < 1201; ++i) {
        std::string name = "f" + std::to_string(i);
        ASSERT_EQ(Function_Add(name.c_str(), Nop, i % 4, 0), i + 1);
    }
    EXPECT_EQ(Function_Count(), 1201);
    for (int i : {0, 499, 500, 999, 1000, 1200}) {
        int id = -2;
        std::string name = "f" + std::to_string(i);
        ASSERT_TRUE(Function_Find(name.c_str(), &id));
        EXPECT_EQ(id, i);
        EXPECT_EQ(Function_Entry(i)->argc, i % 4);
    }
}

TEST_F(FunctionTable, ReplaceChangesTheFirstEntryOfThatNameOnly) {
    Function_Add("vertex_colour", Nop, 2, 0);
    Function_Add("vertex_colour", Nop, 2, 0);
    // A name that is not registered changes nothing, and the count stays at 2.
    Function_Replace("vertex_colour", Other);
    Function_Replace("not_registered", Other);
    EXPECT_EQ(Function_Entry(0)->function, &Other);
    EXPECT_EQ(Function_Entry(1)->function, &Nop);
    EXPECT_EQ(Function_Count(), 2);
}

TEST_F(FunctionTable, NamesThatDoNotFitTheFieldAreRefusedAndLogged) {
    TErrStreamConsole log;
    // The console is swapped for a capturing one and restored before the checks, so the refusal
    // text can be searched.
    tagIConsole* saved = dbg_output_csol;
    dbg_output_csol = &log;
    // 63 characters are accepted. The 64- and 300-character names are refused, so the count stays
    // at 1.
    std::string fits(63, 'a');
    std::string tooLong = "switch_irsensor_moment_config_set_preprocess_intensity_threshold";
    ASSERT_EQ(tooLong.size(), 64u);
    EXPECT_EQ(Function_Add(fits.c_str(), Nop, 0, 0), 1);
    EXPECT_EQ(Function_Add(tooLong.c_str(), Nop, 0, 0), 1);
    EXPECT_EQ(Function_Add(std::string(300, 'b').c_str(), Nop, 0, 0), 1);
    dbg_output_csol = saved;
    int id;
    EXPECT_TRUE(Function_Find(fits.c_str(), &id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(Function_Find(tooLong.c_str(), &id));
    EXPECT_NE(std::string(log.Text()).find(tooLong), std::string::npos);
}

// Expected ids: scripts start at 100000 by load order, extension functions at 500000 by their
// order, script_execute is 499999, and built-ins keep their table index. A name that is missing,
// empty or null is not found and sets the id to -1.
TEST_F(FunctionTable, FindResolvesScriptsThenExtensionsThenScriptExecuteThenBuiltIns) {
    Function_Add("script_execute", Nop, -1, 0);  // index 0
    Function_Add("shared", Nop, 0, 0);           // index 1: shadowed by the script
    Function_Add("ext_and_builtin", Nop, 0, 0);  // index 2: shadowed by the extension
    Function_Add("plain", Nop, 0, 0);            // index 3
    BlockBuilder b;
    LoadScripts(b, {"scr_first", "shared", "both"});
    AddExtensionFunctions({"ext_first", "ext_and_builtin", "both"});

    struct Case {
        const char* name;
        bool found;
        int id;
    } cases[] = {
        {"scr_first", true, 100000},
        {"shared", true, 100001},
        {"both", true, 100002},          // a script wins over an extension function
        {"ext_first", true, 500000},     // the first extension function has its own id
        {"ext_and_builtin", true, 500001},
        {"script_execute", true, 499999},  // bytecode mode
        {"plain", true, 3},
        {"missing", false, -1},
        {"", false, -1},
        {nullptr, false, -1},
    };
    for (const Case& c : cases) {
        int id = 12345;
        EXPECT_EQ(Function_Find(c.name, &id), c.found) << (c.name ? c.name : "(null)");
        EXPECT_EQ(id, c.id) << (c.name ? c.name : "(null)");
    }
}

TEST_F(FunctionTable, WithCompiledCodeScriptExecuteIsAnOrdinaryBuiltIn) {
    Function_Add("abs", Nop, 1, 0);
    Function_Add("script_execute", Nop, -1, 0);
    // Once a compiled module is loaded, script_execute loses its special id and resolves to its
    // table index, 1.
    ASSERT_TRUE(CompiledModule_Load(DescribeOneFunction));
    int id = -2;
    EXPECT_TRUE(Function_Find("script_execute", &id));
    EXPECT_EQ(id, 1);
}

// Id ranges: below 0 is invalid with index -1, and 0 to 99999 are built-ins. 100000 to 499998 are
// scripts at id - 100000, so 499998 gives 399998. 499999 is script_execute with index -1, and from
// 500000 on are extension functions at id - 500000.
TEST(FunctionIds, EveryIdTakesExactlyOneCallPath) {
    struct Case {
        int32_t id;
        FunctionIdKind kind;
        int32_t index;
    } cases[] = {
        {-1, FunctionIdKind::Invalid, -1},
        {0, FunctionIdKind::BuiltIn, 0},
        {99999, FunctionIdKind::BuiltIn, 99999},
        {100000, FunctionIdKind::Script, 0},
        {499998, FunctionIdKind::Script, 399998},
        {499999, FunctionIdKind::ScriptExecute, -1},
        {500000, FunctionIdKind::Extension, 0},
        {500007, FunctionIdKind::Extension, 7},
    };
    for (const Case& c : cases) {
        int32_t index = 12345;
        EXPECT_EQ(Function_IdKind(c.id, &index), c.kind) << c.id;
        EXPECT_EQ(index, c.index) << c.id;
    }
}

// ---- calls from compiled code ----

namespace {
// Records what the callee last saw. Each argument is kept as its 16 raw bytes, at most three of
// them.
struct CallRecord {
    CInstance* self;
    CInstance* other;
    int argc;
    unsigned char args[3][16];
    std::string current;
} g_call;

void Recorder(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_call.self = self;
    g_call.other = other;
    g_call.argc = argc;
    // The arguments are read as one block of 16-byte cells. This only works if the caller's
    // separate pointers were copied into contiguous storage.
    auto* bytes = reinterpret_cast<unsigned char*>(args);
    for (int i = 0; i < argc && i < 3; ++i) std::memcpy(g_call.args[i], bytes + 16 * i, 16);
    g_call.current = Function_CurrentName();
    // Marks the result so the test can tell that the callee wrote into the caller's result object.
    reinterpret_cast<unsigned char*>(&result)[0] = 0x5A;
}
}  // namespace

TEST_F(FunctionTable, CallByIndexPassesOneContiguousCopyOfTheArgumentsAndMarksTheCurrentBuiltIn) {
    Function_Add("abs", Nop, 1, 0);
    Function_Add("point_distance", Recorder, 3, 0);
    alignas(16) unsigned char a0[16], a1[16], a2[16], result[16] = {};
    for (int i = 0; i < 16; ++i) {
        a0[i] = static_cast<unsigned char>(i);
        a1[i] = static_cast<unsigned char>(100 + i);
        a2[i] = static_cast<unsigned char>(200 + i);
    }
    // The pointer order a1, a0, a2 differs from memory order. Each block has a distinct byte
    // pattern, so a reordered copy would fail the memcmp checks.
    RValue* args[3] = {reinterpret_cast<RValue*>(a1), reinterpret_cast<RValue*>(a0), reinterpret_cast<RValue*>(a2)};
    auto* self = reinterpret_cast<CInstance*>(a0);
    auto* other = reinterpret_cast<CInstance*>(a2);
    // Calls index 1, point_distance, with argc 3.
    RValue& r = Function_CallByIndex(self, other, *reinterpret_cast<RValue*>(result), 3, 1, args);

    EXPECT_EQ(reinterpret_cast<unsigned char*>(&r), result);
    EXPECT_EQ(result[0], 0x5A);
    EXPECT_EQ(g_call.self, self);
    EXPECT_EQ(g_call.other, other);
    EXPECT_EQ(g_call.argc, 3);
    EXPECT_EQ(std::memcmp(g_call.args[0], a1, 16), 0);
    EXPECT_EQ(std::memcmp(g_call.args[1], a0, 16), 0);
    EXPECT_EQ(std::memcmp(g_call.args[2], a2, 16), 0);
    EXPECT_EQ(g_call.current, "point_distance");
    // Once the call returns, the current name falls back to its placeholder.
    EXPECT_STREQ(Function_CurrentName(), "<unknown function>");
    EXPECT_EQ(a0[3], 3);  // the caller's values are left as they were
}

TEST_F(FunctionTable, CallScopesNestAndRestoreTheOuterBuiltIn) {
    Function_Add("outer", Nop, 0, 0);
    Function_Add("inner", Nop, 0, 0);
    {
        // The inner scope shadows the outer one and restores it when it ends. When both have
        // ended, nothing is current.
        FunctionCallScope outer(Function_Entry(0));
        {
            FunctionCallScope inner(Function_Entry(1));
            EXPECT_STREQ(Function_CurrentName(), "inner");
        }
        EXPECT_STREQ(Function_CurrentName(), "outer");
    }
    EXPECT_EQ(Function_Current(), nullptr);
}

TEST_F(FunctionTable, CallingABuiltInTheRunnerDoesNotRegisterIsARunTimeError) {
    Function_Add("abs", Nop, 1, 0);
    alignas(16) unsigned char result[16] = {};
    // Index -1 and index 1 (past the single entry) must end the process with exit code 1.
    // EXPECT_EXIT runs each call in a child process.
    for (int index : {-1, 1}) {
        EXPECT_EXIT(Function_CallByIndex(nullptr, nullptr, *reinterpret_cast<RValue*>(result), 0, index, nullptr),
                    ::testing::ExitedWithCode(1), "")
            << index;
    }
}

}  // namespace ZK_UNITY_ID
