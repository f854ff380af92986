/*
 * Tests the script chunk loader and the script table it fills. WriteScripts lays out entries of a
 * name reference and a second word, then a count and one offset per entry, with 0 for an empty
 * slot. After Script_Load, Prepare binds each script to a compiled function, a bytecode code
 * object, or nothing when only source text is present. Further tests cover lookups, damaged
 * chunks, finding the script that contains a function and naming its locals, how Script_Execute
 * swaps the current arguments, and Script_Prepare running the global blocks on the global object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Code_Arguments.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_Load.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Main.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/BlockBuilder.h"
#include "Files/Code/FakeModule.h"
#include "Files/Code/RunWideTest.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"

namespace {
struct ScriptEntry {
    const char* name;      // null: name reference 0
    uint32_t second;       // code index, or (with text) ignored
    const char* text;      // oldest form: source text
};

// Writes a script chunk; `present` false leaves an empty slot. Answers the chunk's offset and length.
std::pair<uint32_t, uint32_t> WriteScripts(BlockBuilder& b, const std::vector<ScriptEntry>& scripts,
                                           const std::vector<bool>& present = {}) {
    // These are the offsets of each entry's first word, later written into the chunk's pointer
    // list.
    std::vector<uint32_t> entries;
    for (size_t i = 0; i < scripts.size(); ++i) {
        const ScriptEntry& s = scripts[i];
        uint32_t name = s.name ? b.String(s.name) : 0;
        uint32_t second = s.text ? b.String(s.text) : s.second;
        uint32_t at = b.U32(name);
        b.U32(second);
        // An absent entry still occupies block space, but its pointer is 0, which the loader
        // treats as an empty slot.
        entries.push_back(present.empty() || present[i] ? at : 0);
    }
    // The entries come before the chunk, so the returned offset is the count word and the length
    // covers the count and the pointers. For two scripts that is 4 + 2*4 = 12 bytes.
    uint32_t chunk = b.U32(static_cast<uint32_t>(scripts.size()));
    for (uint32_t e : entries) b.U32(e);
    return {chunk, b.Here() - chunk};
}

// GetText hands over its own allocated copy, which is freed here. Null becomes "(null)" so it can
// never be mistaken for an empty text.
std::string TakeText(char* text) {
    std::string s = text ? text : "(null)";
    MemoryManager::Free(text);
    return s;
}
}  // namespace

class Scripts : public RunWideTest {};

TEST_F(Scripts, WithCompiledCodeAScriptBindsItsCompiledFunctionAndHasNoText) {
    fake_module::Reset();
    ASSERT_TRUE(CompiledModule_Load(fake_module::Describe));
    BlockBuilder b;
    // Entry 1 has no name string, and entry 2 points at compiled function 3.
    auto [chunk, length] = WriteScripts(b, {{"scr_jump", 0, nullptr}, {nullptr, 2, nullptr}, {"scr_bad", 3, nullptr}});
    ASSERT_TRUE(Script_Load(b.View(), chunk, length));
    ASSERT_EQ(Script_GetCount(), 3);
    CScript* jump = Script_Find(0);
    ASSERT_NE(jump, nullptr);
    EXPECT_STREQ(jump->GetName(), "scr_jump");
    EXPECT_EQ(jump->GetCodeIndex(), 0);
    ASSERT_TRUE(jump->Prepare());
    // The fake module's function 0 matches code index 0, so the script runs compiled and has no
    // bytecode object.
    EXPECT_EQ(jump->GetCompiled(), &fake_module::g_functions[0]);
    EXPECT_EQ(jump->GetCode(), nullptr);
    EXPECT_EQ(TakeText(jump->GetText()), "");

    EXPECT_EQ(Script_Find(1)->GetName(), nullptr);  // name reference 0
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_FALSE(Script_Find(2)->Prepare());         // no such compiled function
}

TEST_F(Scripts, WithBytecodeAScriptBuildsTheCodeObjectOfItsIndex) {
    BlockBuilder b;
    auto [chunk, length] = WriteScripts(b, {{"scr_a", 5, nullptr}});
    // The block serves as the game code data because Prepare looks the code index up there.
    g_GameCode.data = b.View();
    ASSERT_TRUE(Script_Load(b.View(), chunk, length));
    // With hasCode still false, no code object can be built for index 5.
    EXPECT_FALSE(Script_Find(0)->Prepare());  // no CODE chunk
    g_GameCode.hasCode = true;
    // The chunk is loaded again after hasCode is set, and the script then found at index 0
    // prepares.
    ASSERT_TRUE(Script_Load(b.View(), chunk, length));
    CScript* s = Script_Find(0);
    EXPECT_EQ(s->GetCodeIndex(), 5);
    ASSERT_TRUE(s->Prepare());
    ASSERT_NE(s->GetCode(), nullptr);
    EXPECT_EQ(s->GetCode()->m_index, 5);
    EXPECT_EQ(TakeText(s->GetText()), "");
}

TEST_F(Scripts, TheOldestFormCopiesTheSourceText) {
    BlockBuilder b;
    // A non-null text writes a string reference in place of the code index.
    auto [chunk, length] = WriteScripts(b, {{"scr_old", 0, "x = 1;"}});
    ASSERT_TRUE(Script_Load(b.View(), chunk, length));
    CScript* s = Script_Find(0);
    EXPECT_EQ(TakeText(s->GetText()), "x = 1;");
    EXPECT_EQ(TakeText(s->GetText()), "x = 1;");  // each call gives the caller its own copy
    // A script with only source text has nothing to bind, so Prepare fails.
    EXPECT_FALSE(s->Prepare());
}

TEST_F(Scripts, LookupsByIndexAndByName) {
    g_GameCode.hasCode = true;
    BlockBuilder b;
    auto [chunk, length] = WriteScripts(
        b, {{"scr_a", 0, nullptr}, {"scr_gap", 1, nullptr}, {"scr_b", 2, nullptr}, {"scr_a", 3, nullptr}},
        {true, false, true, true});
    ASSERT_TRUE(Script_Load(b.View(), chunk, length));
    // The empty slot still counts toward the total.
    EXPECT_EQ(Script_GetCount(), 4);
    EXPECT_TRUE(Script_Exists(0));
    EXPECT_FALSE(Script_Exists(1));  // empty slot
    EXPECT_FALSE(Script_Exists(4));
    EXPECT_FALSE(Script_Exists(-1));
    EXPECT_STREQ(Script_GetName(2), "scr_b");
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    // Two scripts are named scr_a, at indices 0 and 3, and the later index is the one returned.
    EXPECT_EQ(Script_FindByName("scr_a"), 3);  // searched from the last index down
    // An empty slot has no name to match, even though its entry was written.
    EXPECT_EQ(Script_FindByName("scr_gap"), -1);
    EXPECT_EQ(Script_FindByName(nullptr), -1);
}

TEST_F(Scripts, AChunkThatDoesNotFitTheBlockIsRefused) {
    g_GameCode.hasCode = true;
    BlockBuilder b;
    auto [chunk, length] = WriteScripts(b, {{"scr_a", 0, nullptr}, {"scr_b", 1, nullptr}});
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
        uint32_t length;
    } cases[] = {
        {"count too large", chunk, 3, length},
        {"entry outside", chunk + 8, 0xFFFFFFF0u, length},
        {"name outside", 8 + 4 + 6 + 4 + 6 + 8, 0xFFFFFFF0u, length},  // second entry's name word
        {"chunk longer than the block", 0, 0, length + 100},
    };
    for (const Case& c : cases) {
        // Each case patches its own copy, so one case's damage cannot leak into the next.
        BlockBuilder copy = b;
        if (c.at != 0) copy.Patch(c.at, c.value);
        EXPECT_FALSE(Script_Load(copy.View(), chunk, c.length)) << c.what;
    }
}

TEST_F(Scripts, AFunctionsContainerIsTheScriptWhoseBytecodeItSharesAndItNamesTheLocals) {
    // scr_a is a function defined in scr_b: its code entry shares scr_b's bytecode block and starts
    // partway into it. scr_c, last, has code of its own of the same size starting at 0; it must not
    // be taken for the container.
    BlockBuilder b;
    const char* names[] = {"scr_a", "scr_b", "scr_c"};
    uint32_t nameRefs[3];
    for (int i = 0; i < 3; ++i) nameRefs[i] = b.String(names[i]);
    // The locals chunk names this code entry, and scr_a is expected to find its locals through its
    // container, scr_b.
    uint32_t localsCode = b.String("qvl_Script_scr_b");
    uint32_t localName = b.String("counter");
    // Both 8-byte bytecode blocks have identical content at different offsets, so the container
    // can only be matched by which block an entry points at.
    uint32_t shared = b.U32(0x01020304u);
    b.U32(0x05060708u);
    uint32_t own = b.U32(0x01020304u);
    b.U32(0x05060708u);
    const uint32_t bytecode[3] = {shared, shared, own};
    const uint32_t codeStart[3] = {4, 0, 0};
    uint32_t codeList = b.U32(3);
    uint32_t refs[3];
    // Placeholder slots are filled with each code entry's offset once that entry is written.
    for (uint32_t& r : refs) r = b.U32(0);
    for (int i = 0; i < 3; ++i) {
        b.Patch(refs[i], b.U32(nameRefs[i]));
        b.U32(8);
        b.U16(0);
        b.U16(0);
        uint32_t field = b.Here();
        // The bytecode reference is relative to the field's own position, so its value is the
        // block's offset minus this field's offset.
        b.S32(static_cast<int32_t>(bytecode[i] - field));
        b.U32(codeStart[i]);
    }
    uint32_t scriptEntries[3];
    for (uint32_t i = 0; i < 3; ++i) {
        scriptEntries[i] = b.U32(nameRefs[i]);
        b.U32(i);
    }
    uint32_t chunk = b.U32(3);
    for (uint32_t e : scriptEntries) b.U32(e);
    // The locals chunk holds one set, for qvl_Script_scr_b, with one variable named counter.
    uint32_t locals = b.U32(1);
    b.U32(1);
    b.U32(localsCode);
    b.U32(0);
    b.U32(localName);
    uint32_t end = b.Here();

    g_GameCode.data = b.View();
    g_GameCode.hasCode = true;
    g_GameCode.codeCount = 3;
    // The code list offset skips the count word and points at the first slot.
    g_GameCode.codeList = codeList + 4;
    // 16 bytes is the count plus three pointers.
    ASSERT_TRUE(Script_Load(b.View(), chunk, 16));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Script_Find(i)->Prepare());
    ASSERT_TRUE(VariableName_LoadLocals(b.View(), locals, end - locals));

    EXPECT_EQ(Script_FindContainer("scr_a"), Script_Find(1));
    EXPECT_EQ(Script_FindContainer("scr_b"), Script_Find(1));
    EXPECT_EQ(Script_FindContainer("scr_c"), Script_Find(2));
    EXPECT_EQ(Script_FindContainer("no_script"), nullptr);
    EXPECT_EQ(Script_FindContainer(nullptr), nullptr);
    // Local names are resolved only while script objects are in use.
    EXPECT_STREQ(VariableName_FromId("scr_a", -7, 100000), "<unknown variable>");
    g_ScriptObjectsInUse = true;
    EXPECT_STREQ(VariableName_FromId("scr_a", -7, 100000), "counter");
    EXPECT_STREQ(VariableName_FromId("scr_a", -7, 100001), "<unknown variable>");
    g_ScriptObjectsInUse = false;
}

namespace {
// What the compiled scripts of the execution test saw of the current arguments.
std::vector<std::string> g_seen;

// Each call records "argc/current count", and the first argument's text when there is one.
RValue& RecordArguments(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    const CodeArguments& current = Code_CurrentArgs();
    std::string line = std::to_string(argc) + "/" + std::to_string(current.count);
    if (argc > 0) line += std::string(":") + (RValue_GetCString(args[0]) ? RValue_GetCString(args[0]) : "?");
    g_seen.push_back(line);
    // The result is argc, which the execution test reads back as 2.
    result = RValue_MakeReal(argc);
    return result;
}

// Runs script 0 with one argument of its own, then records the arguments again.
RValue& CallsAnother(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    RecordArguments(self, other, result, argc, args);
    RValue inner[1] = {RValue_MakeUndefined()};
    RValue_CreateString(&inner[0], "inner");
    RValue scratch = RValue_MakeUndefined();
    Script_Execute(0, self, other, 1, &scratch, inner);
    RecordArguments(self, other, result, argc, args);
    return result;
}

// These are bound straight into m_pCompiled, which skips Prepare.
const CompiledFunction kRecord{"qvl_Script_record", CompiledFunction::FromScript(RecordArguments)};
const CompiledFunction kCallsAnother{"qvl_Script_calls", CompiledFunction::FromScript(CallsAnother)};
}  // namespace

TEST_F(Scripts, ExecutionMakesTheArgumentsCurrentReleasesThemAndRestoresTheCallers) {
    BlockBuilder b;
    auto [chunk, length] = WriteScripts(b, {{"scr_record", 0, nullptr}, {"scr_calls", 1, nullptr}});
    ASSERT_TRUE(Script_Load(b.View(), chunk, length));
    Script_Find(0)->m_pCompiled = &kRecord;
    Script_Find(1)->m_pCompiled = &kCallsAnother;

    RValue outer[1] = {RValue_MakeReal(1)};
    Code_SetCurrentArgs(outer, 1);
    RValue args[2] = {RValue_MakeUndefined(), RValue_MakeUndefined()};
    RValue_CreateString(&args[0], "a");
    RValue_CreateString(&args[1], "b");
    RValue result = RValue_MakeUndefined();
    g_seen.clear();
    EXPECT_TRUE(Script_Execute(1, nullptr, nullptr, 2, &result, args));
    // The third line matches the first, so after the nested run of script 0 with "inner",
    // scr_calls sees its own two arguments again.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"2/2:a", "1/1:inner", "2/2:a"}));
    EXPECT_EQ(result.val, 2);
    // Both arguments are released once the run ends.
    for (const RValue& a : args) EXPECT_EQ(RValue_Kind(&a), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Code_CurrentArgs().values, outer);
    EXPECT_EQ(Code_CurrentArgs().count, 1);

    // A missing script runs nothing and leaves the arguments as they were.
    RValue kept = RValue_MakeUndefined();
    RValue_CreateString(&kept, "kept");
    EXPECT_FALSE(Script_Execute(-1, nullptr, nullptr, 1, &result, &kept));
    // Index -1 and index 7 are both outside the two loaded scripts.
    EXPECT_FALSE(Script_Execute(7, nullptr, nullptr, 1, &result, &kept));
    EXPECT_STREQ(RValue_GetCString(&kept), "kept");
    RValue_Free(&kept);
    Code_SetCurrentArgs(nullptr, 0);
}

namespace {
// A compiled game whose GLOB chunk lists code entries 1 and 2 (the fake module's two handlers).
class PreparedScripts : public Scripts {
protected:
    void SetUp() override {
        Scripts::SetUp();
        headless_ = g_OptHeadless;
        // Headless mode is forced for these tests, and the previous setting is put back in
        // TearDown.
        g_OptHeadless = true;
        fake_module::Reset();
        ASSERT_TRUE(CompiledModule_Load(fake_module::Describe));
        GlobalObject_Create(1);
    }
    void TearDown() override {
        // The globals list set by ListGlobalBlocks is cleared so it cannot reach other tests.
        g_GameFileChunks = GameFileChunks{};
        g_OptHeadless = headless_;
        Scripts::TearDown();
    }
    bool headless_ = false;
    // Writes a count followed by code indices. g_GameFileChunks.globals points past the count at
    // the first index, the same as the code list above.
    void ListGlobalBlocks(BlockBuilder& b, std::vector<uint32_t> indices) {
        uint32_t list = b.U32(static_cast<uint32_t>(indices.size()));
        for (uint32_t i : indices) b.U32(i);
        g_GameCode.data = b.View();
        g_GameFileChunks.globals = list + 4;
        g_GameFileChunks.globalCount = static_cast<uint32_t>(indices.size());
    }
};
}  // namespace

TEST_F(PreparedScripts, EveryScriptIsBoundThenTheGlobalBlocksRunOnTheGlobalObject) {
    BlockBuilder b;
    auto [chunk, length] = WriteScripts(b, {{"scr_jump", 0, nullptr}, {"scr_gap", 1, nullptr}},
                                        {true, false});
    // Code entries 1 and 2 are the fake module's two handlers.
    ListGlobalBlocks(b, {1, 2});
    ASSERT_TRUE(Script_Load(b.View(), chunk, length));
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Script_Find(0)->GetCompiled(), &fake_module::g_functions[0]);
    EXPECT_EQ(fake_module::g_calls.count, 2);
    EXPECT_STREQ(fake_module::g_calls.which, "step");  // the blocks ran in list order
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
    EXPECT_EQ(fake_module::g_calls.self, global);
    EXPECT_EQ(fake_module::g_calls.other, global);
    // No code object is left listed after the global blocks have run.
    EXPECT_EQ(Code_ListedCount(), 0);  // each block's code object lived for its run only
}

TEST_F(PreparedScripts, WithoutGlobalBlocksNothingRuns) {
    BlockBuilder b;
    auto [chunk, length] = WriteScripts(b, {{"scr_jump", 0, nullptr}});
    ASSERT_TRUE(Script_Load(b.View(), chunk, length));
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(fake_module::g_calls.count, 0);
}

TEST_F(PreparedScripts, AScriptThatCannotBePreparedStopsTheStartWithACompilationError) {
    BlockBuilder b;
    // Code index 7 has no compiled function in the fake module, so this script cannot be prepared.
    auto [chunk, length] = WriteScripts(b, {{"scr_jump", 0, nullptr}, {"scr_bad", 7, nullptr}});
    ListGlobalBlocks(b, {1});
    ASSERT_TRUE(Script_Load(b.View(), chunk, length));
    EXPECT_FALSE(Script_Prepare());
    EXPECT_STREQ(Error_LastText(), "COMPILATION ERROR in Script: scr_bad\n");
    EXPECT_TRUE(g_ErrorOccurred);
    // The preparation failure stops the start before the listed global block runs.
    EXPECT_EQ(fake_module::g_calls.count, 0);  // the global blocks never ran
}
