/*
 * Checks the game-file loader on blocks built with DataFileWriter: PrePass checks the FORM header,
 * registers the built-in families, reads CODE and VARI, and writes variable ids into the bytecode,
 * while Walk processes every chunk in file order, binds functions and fills texture pages; Load
 * goes through both. Damage tests locate words through FindChunk, read them with ReadU32 and
 * overwrite them with WriteU32, then expect a refusal with a "Game file damaged" style log and no
 * writes outside the code. g_Relaunched chooses whether a failed binding is logged and ends the
 * game, or exits the process with code 1.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Code/Code_Binding.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_Function.h"
#include "Code/Code_Load.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/ExtensionTestSupport.h"
#include "Files/Code/FakeModule.h"
#include "Files/Code/LoadTest.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Script/Script_Main.h"

namespace ZK_UNITY_ID {

using namespace zkdata;

namespace {
using Block = std::vector<uint8_t>;

// The exact line the pre-pass logs while registering the built-in families, in registration order.
constexpr char kRegistration[] =
    "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound.."
    "Physics..Gamepad..Buffers..Networking..Shaders..InitPushFunctions...Zeko..Fini\n";

// A chunk header is its tag then its length, so the payload starts 8 bytes in.
uint32_t ChunkLength(const Block& b, const char* tag) { return ReadU32(b, FindChunk(b, tag).value() + 4); }
size_t Payload(const Block& b, const char* tag) { return FindChunk(b, tag).value() + 8; }

// Reads count consecutive 32-bit words starting at the block offset at.
std::vector<uint32_t> Words(const Block& b, size_t at, size_t count) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(ReadU32(b, at + 4 * i));
    return out;
}

// Do-nothing callbacks, registered only so that names resolve to something.
bool NoVariable(CInstance*, int, RValue*) { return true; }
void NoFunction(RValue&, CInstance*, CInstance*, int, RValue*) {}
}  // namespace

// ---- The pre-pass and the walk ------------------------------------------------------------------

TEST_F(LoadTest, PrePassLogsItsStepsAndRegistersEveryFamilyInOrder) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.RawChunk("NULL", {});  // empty: no line, no handler
    w.CodeChunk(16, {{"code0", {0, 0}}});
    // Counts {1, 0, 3} are passed for globals, instances and locals; the log below must match them
    // exactly.
    w.VariChunk(16, {{"v", kScopeGlobal, 0, {}}}, {1, 0, 3});
    w.StringPoolChunk();
    Block b = w.Finish();

    ASSERT_TRUE(PrePass(b));
    // The whole log must match: header, family registration, CODE, then VARI with its three
    // counts, then the string pool; any extra or reordered step fails.
    EXPECT_EQ(DebugLog(), std::string("Get Header Information\nInitQVLFunctions\n") + kRegistration +
                              "Code_Load()\nVARI_Load()\ngot 1 global variables\ngot 2 instance variables\n"
                              "got 3 local variables\nID_STRG\n");
    EXPECT_TRUE(g_GameCode.hasCode);
    EXPECT_FALSE(g_GameCode.oldFormat);
    EXPECT_EQ(g_GameCode.codeCount, 1);
    EXPECT_EQ(VariableNames_GlobalCount(), 1);
    EXPECT_EQ(g_GameFileChunks.stringCount, 2u);  // "code0" and "v"
    // variableWords is the VARI length counted in 32-bit words.
    EXPECT_EQ(g_GameFileChunks.variableWords, ChunkLength(b, "VARI") / 4);
}

TEST_F(LoadTest, WalkLogsEveryChunkPassesOverEmptyOnesAndGoesOnAfterAnUnknownOne) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.RawChunk("NULL", {});
    w.RawChunk("ABCD", {1, 2, 3, 4});
    w.TxtrChunk(2, {TextureEntry{}});
    w.StringPoolChunk();
    Block b = w.Finish();
    ASSERT_TRUE(PrePass(b));
    ClearLogs();

    // Walk answers false because of the unknown chunk, yet it logs that chunk and still loads the
    // texture and string chunks after it.
    EXPECT_FALSE(Walk(b));
    // Every chunk logs its tag and length; the empty NULL chunk shows length 0 and nothing more.
    const std::string expected = "initialise everything!\nProcess Chunk: GEN8   " +
                                 std::to_string(ChunkLength(b, "GEN8")) +
                                 "\nProcess Chunk: NULL   0\nProcess Chunk: ABCD   4\n"
                                 "unknown Chunk ABCD:1145258561\nProcess Chunk: TXTR   " +
                                 std::to_string(ChunkLength(b, "TXTR")) + "\nProcess Chunk: STRG   " +
                                 std::to_string(ChunkLength(b, "STRG")) + "\n";
    EXPECT_EQ(DebugLog(), expected);
    EXPECT_EQ(GR_Texture_Count(), 1) << "the chunk after the unknown one is still loaded";
    ASSERT_NE(g_pGlobal, nullptr);
    EXPECT_EQ(g_pGlobal->generation, 3);
}

TEST_F(LoadTest, AKnownChunkOfLengthZeroNeverReachesItsLoader) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.RawChunk("TXTR", {});  // its loader would refuse an empty list
    w.RawChunk("SCPT", {});
    w.StringPoolChunk();
    Block b = w.Finish();
    // Both zero-length chunks are skipped, so the load succeeds and creates no texture.
    EXPECT_TRUE(Load(b));
    EXPECT_EQ(GR_Texture_Count(), 0);
}

TEST_F(LoadTest, ABlockThatIsNotAWholeGameFileIsRefusedWithoutBeingWalked) {
    struct Case {
        const char* name;
        std::function<void(Block&)> damage;
        const char* message;
    };
    // The FORM length must equal the block size minus its 8-byte header: size - 9 and size - 7 are
    // one byte off each way, while a wrong tag or fewer than 8 bytes means no header at all.
    const std::vector<Case> cases = {
        {"FORM one byte short", [](Block& b) { SetFormLength(b, static_cast<uint32_t>(b.size() - 9)); },
         "differs from the file size"},
        {"FORM one byte long", [](Block& b) { SetFormLength(b, static_cast<uint32_t>(b.size() - 7)); },
         "differs from the file size"},
        {"file cut in half", [](Block& b) { Truncate(b, b.size() / 2); }, "differs from the file size"},
        {"no FORM tag", [](Block& b) { b[0] = 'X'; }, "no FORM header"},
        {"empty file", [](Block& b) { b.clear(); }, "no FORM header"},
        {"header only, cut", [](Block& b) { Truncate(b, 6); }, "no FORM header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFileWriter w;
        w.GeneralChunk(General{});
        w.StringPoolChunk();
        Block b = w.Finish();
        c.damage(b);
        ClearLogs();
        EXPECT_FALSE(PrePass(b));
        EXPECT_FALSE(Walk(b));
        const std::string log = DebugLog();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // A refused header stops before any chunk is processed and before any family is
        // registered.
        EXPECT_EQ(log.find("Process Chunk"), std::string::npos) << "nothing is walked";
        EXPECT_EQ(log.find("InitQVLFunctions"), std::string::npos);
    }
}

TEST_F(LoadTest, AChunkRunningPastTheEndStopsBothPasses) {
    // fixForm cuts 6 bytes and rewrites the FORM length to match, so only the last chunk's own
    // length is wrong; otherwise STRG's length is pushed 1 byte past the end.
    for (bool fixForm : {false, true}) {
        SCOPED_TRACE(fixForm ? "FORM length matches the cut file" : "chunk length past the end");
        DataFileWriter w;
        w.GeneralChunk(General{});
        w.TxtrChunk(2, {TextureEntry{}});
        w.StringPoolChunk();
        Block b = w.Finish();
        if (fixForm) {
            Truncate(b, b.size() - 6);
            SetFormLength(b, static_cast<uint32_t>(b.size() - 8));
        } else {
            SetChunkLengthPastEnd(b, "STRG", 1);
        }
        ClearLogs();
        EXPECT_FALSE(Load(b));
        EXPECT_FALSE(Walk(b));
        // Both passes report the same message.
        EXPECT_NE(DebugLog().find("a chunk runs past the end of the file"), std::string::npos);
    }
}

// ---- Variable binding ---------------------------------------------------------------------------

TEST_F(LoadTest, VariableChainsGetTheirIdsAndKeepTheTopFourBits) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    // Each occurrence is an instruction word followed by its operand word; here the operands carry
    // top bits A, B, 3 and 0 above a zero low part.
    auto code = w.CodeChunk(16, {{"code0",
                                  {0xC5000000, 0xA0000000, 0xC5000000, 0xB0000000, 0xC5000000, 0x30000000,
                                   0xC5000000, 0x00000000}}});
    // score is used at 16 and then at 0, hp at 8 and arguments at 24.
    w.VariChunk(16,
                {{"score", kScopeGlobal, 0, {{code[0], 16}, {code[0], 0}}},  // the chain runs backwards
                 {"hp", kScopeSelf, 1, {{code[0], 8}}},
                 {"arguments", 0, kScopeBuiltIn, {{code[0], 24}}}},
                {1, 2, 0});
    w.StringPoolChunk();
    Block b = w.Finish();

    ASSERT_TRUE(PrePass(b));
    // Each operand keeps its top four bits and takes the id in the rest: score is 100000 at words
    // 1 and 5, hp is 100001 at word 3, and arguments is 10100000 at word 7.
    const std::vector<uint32_t> expected = {0xC5000000, 0xA0000000 | 100000, 0xC5000000, 0xB0000000 | 100001,
                                            0xC5000000, 0x30000000 | 100000, 0xC5000000, 10100000};
    EXPECT_EQ(Words(b, w.OffsetOf(code[0].bytecode), 8), expected);
    EXPECT_EQ(VariableName_GlobalIndex("score"), 0);
    EXPECT_EQ(VariableName_Find("hp"), 1);
    EXPECT_EQ(VariableName_Find("arguments"), 10000000);
    EXPECT_EQ(CodeBinding_VariableCounts().instances, 2u);
}

TEST_F(LoadTest, OldFormatVariablesBindToBuiltInsOrTheOldNameList) {
    // x is registered as a built-in before the load, so the old format binds it there.
    Variable_BuiltIn_Add("x", NoVariable, nullptr);
    DataFileWriter w;
    General g;
    g.version = 14;
    w.GeneralChunk(g);
    auto code = w.CodeChunk(14, {{"code0",
                                  {0xC5000000, 0xE0000000, 0xC5000000, 0xE0000000, 0xC5000000, 0xE0000000,
                                   0xC5000000, 0xE0000000}}});
    w.VariChunk(14, {{"x", 0, 0, {{code[0], 0}}},
                     {"a", 0, 0, {{code[0], 8}, {code[0], 24}}},
                     {"b", 0, 0, {{code[0], 16}}}});
    w.StringPoolChunk();
    Block b = w.Finish();

    ASSERT_TRUE(PrePass(b));
    EXPECT_TRUE(g_GameCode.oldFormat);
    // In the old format, x (a built-in) gets 0, while a and b get 100000 and 100001 in first-seen
    // order; a's value appears at both of its uses, words 1 and 7.
    const std::vector<uint32_t> expected = {0xC5000000, 0xE0000000 | 0,      0xC5000000, 0xE0000000 | 100000,
                                            0xC5000000, 0xE0000000 | 100001, 0xC5000000, 0xE0000000 | 100000};
    EXPECT_EQ(Words(b, w.OffsetOf(code[0].bytecode), 8), expected);
}

TEST_F(LoadTest, AVariableThatCannotBePlacedStopsTheLoadInARelaunchedPass) {
    // With g_Relaunched set, the failure is logged and the game is sent to its end; the death test
    // below covers the case without it.
    g_Relaunched = true;
    DataFileWriter w;
    w.GeneralChunk(General{});
    auto code = w.CodeChunk(16, {{"code0", {0xC5000000, 0x70000000, 0xC5000000, 0x70000000}}});
    // g asks for global slot 5 while the counts declare one global.
    w.VariChunk(16, {{"g", kScopeGlobal, 5, {{code[0], 0}}}, {"h", kScopeSelf, 0, {{code[0], 8}}}}, {1, 1, 0});
    w.StringPoolChunk();
    Block b = w.Finish();

    EXPECT_FALSE(PrePass(b));
    EXPECT_NE(MainLog().find("Error on load\nUnable to find variable g\n"), std::string::npos) << MainLog();
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_END_GAME);
    // The load stopped: the next variable's chain still holds its distance.
    EXPECT_EQ(ReadU32(b, w.OffsetOf(code[0].bytecode) + 12), 0x70000000u);
}

using LoadDeathTest = LoadTest;

TEST_F(LoadDeathTest, AVariableThatCannotBePlacedEndsTheProcessWithCodeOne) {
    // The threadsafe style runs the test again in a child process, so the exit is observed without
    // ending the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DataFileWriter w;
    w.GeneralChunk(General{});
    auto code = w.CodeChunk(16, {{"code0", {0xC5000000, 0}}});
    w.VariChunk(16, {{"g", kScopeGlobal, 5, {{code[0], 0}}}}, {1, 1, 0});
    w.StringPoolChunk();
    Block b = w.Finish();
    EXPECT_EXIT(PrePass(b), ::testing::ExitedWithCode(1), "");
}

// ---- Function binding ---------------------------------------------------------------------------

TEST_F(LoadTest, FunctionChainsGetScriptBuiltInAndExtensionIdsInTheWholeWord) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.ScriptChunk({{"scr_move", 0}});
    // The operands start as 0xFFFFFFFF, to show that function binding replaces the whole word
    // rather than only its low bits.
    auto code = w.CodeChunk(16, {{"code0",
                                  {0xD9020000, 0xFFFFFFFF, 0xD9020000, 0xFFFFFFFF, 0xD9020000, 0xFFFFFFFF,
                                   0xD9020000, 0xFFFFFFFF}}});
    w.FuncChunk(16,
                {{"scr_move", {{code[0], 0}}},
                 {"probe_builtin", {{code[0], 24}, {code[0], 8}}},
                 {"ext_f", {{code[0], 16}}}},
                {{"code0", {{0, "tmp"}}}});
    w.StringPoolChunk();
    Block b = w.Finish();

    ASSERT_TRUE(PrePass(b));
    // After the built-ins the registration put in the table (a name no family registers).
    const auto abs = static_cast<uint32_t>(Function_Add("probe_builtin", NoFunction, 1, 0) - 1);
    AddExtensionFunctions({"ext_f"});
    ASSERT_TRUE(Walk(b));
    // scr_move, script 0, gets 100000, ext_f gets 500000, and probe_builtin gets its table id at
    // both uses, words 3 and 7.
    const std::vector<uint32_t> expected = {0xD9020000, 100000, 0xD9020000, abs, 0xD9020000, 500000, 0xD9020000, abs};
    EXPECT_EQ(Words(b, w.OffsetOf(code[0].bytecode), 8), expected);
    EXPECT_EQ(VariableNames_LocalRecordCount(), 1);
    // code0's local 0 is named tmp and takes id 100000.
    EXPECT_STREQ(VariableName_FromId("code0", kScopeLocal, 100000), "tmp");
}

TEST_F(LoadTest, AFunctionThatIsNotFoundEndsTheGameInARelaunchedPass) {
    g_Relaunched = true;
    DataFileWriter w;
    w.GeneralChunk(General{});
    auto code = w.CodeChunk(16, {{"code0", {0xD9020000, 0, 0xD9020000, 0}}});
    w.FuncChunk(16, {{"nope", {{code[0], 0}}}, {"abs", {{code[0], 8}}}});
    w.StringPoolChunk();
    Block b = w.Finish();
    ASSERT_TRUE(PrePass(b));
    // abs is known and nope is not; nope comes first in the list, so abs's operand is never
    // patched.
    Function_Add("abs", NoFunction, 1, 0);
    const uint32_t operand = ReadU32(b, w.OffsetOf(code[0].bytecode) + 12);

    EXPECT_FALSE(Walk(b));
    EXPECT_NE(MainLog().find("ERROR!!! :: Error on load\nUnable to find function nope\n"), std::string::npos)
        << MainLog();
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_END_GAME);
    EXPECT_EQ(ReadU32(b, w.OffsetOf(code[0].bytecode) + 12), operand) << "no patching after the failure";
}

TEST_F(LoadDeathTest, AFunctionThatIsNotFoundEndsTheProcessWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DataFileWriter w;
    w.GeneralChunk(General{});
    auto code = w.CodeChunk(16, {{"code0", {0xD9020000, 0}}});
    w.FuncChunk(16, {{"nope", {{code[0], 0}}}});
    w.StringPoolChunk();
    Block b = w.Finish();
    // Load reaches function binding, so without the relaunch flag the missing function exits the
    // process.
    EXPECT_EXIT(Load(b), ::testing::ExitedWithCode(1), "");
}

// ---- Damaged bytecode references ----------------------------------------------------------------

namespace {
struct ChainFixture {
    Block block;
    size_t code = 0;  // block offset of the bytecode (8 words)
    size_t vari = 0;  // VARI payload
};

ChainFixture VariableFixture() {
    DataFileWriter w;
    w.GeneralChunk(General{});
    // Eight identical instruction words: a is used at 0 and 8, b at 16, and each use's operand is
    // the word after it.
    auto code = w.CodeChunk(16, {{"code0", std::vector<uint32_t>(8, 0xC5000000)}});
    w.VariChunk(16, {{"a", kScopeGlobal, 0, {{code[0], 0}, {code[0], 8}}}, {"b", kScopeGlobal, 1, {{code[0], 16}}}},
                {2, 1, 0});
    w.StringPoolChunk();
    ChainFixture f;
    f.block = w.Finish();
    f.code = w.OffsetOf(code[0].bytecode);
    f.vari = Payload(f.block, "VARI");
    return f;
}

// The VARI payload starts with three count words (12 bytes), then one 20-byte record per variable;
// field 3 is the occurrence count and field 4 the first use, as the cases below write them.
size_t EntryField(const ChainFixture& f, int entry, int field) { return f.vari + 12 + 20 * entry + 4 * field; }
}  // namespace

TEST_F(LoadTest, AnOccurrenceChainThatLeavesItsCodeOrLoopsFailsWithoutWritingOutsideTheCode) {
    struct Case {
        const char* name;
        std::function<void(ChainFixture&)> damage;
    };
    // Each case spoils one word: a record field, or an operand's distance, whose low 28 bits are
    // read as signed, so 0x0FFFFFF8 means 8 back and 0x08000000 is a large step back.
    const std::vector<Case> cases = {
        {"first use outside the code",
         [](ChainFixture& f) { WriteU32(f.block, EntryField(f, 0, 4), static_cast<uint32_t>(Payload(f.block, "STRG"))); }},
        {"first use past the block", [](ChainFixture& f) { WriteU32(f.block, EntryField(f, 0, 4), 0xFFFFFFF0u); }},
        {"operand word past the end of the code",
         [](ChainFixture& f) { WriteU32(f.block, EntryField(f, 1, 4), static_cast<uint32_t>(f.code + 28)); }},
        {"chain revisits a use", [](ChainFixture& f) { WriteU32(f.block, EntryField(f, 0, 3), 3); }},
        {"distance leads out of the code",
         [](ChainFixture& f) { WriteU32(f.block, f.code + 4, 0xC0000000u | 0x00100000u); }},
        {"distance leads before the block",
         [](ChainFixture& f) { WriteU32(f.block, f.code + 4, 0xC0000000u | 0x08000000u); }},
        {"two variables share one operand",
         [](ChainFixture& f) { WriteU32(f.block, EntryField(f, 1, 4), static_cast<uint32_t>(f.code + 8)); }},
        {"a huge count on a looping chain", [](ChainFixture& f) {
             // An unbounded count on a looping chain can only end if the revisit is caught.
             WriteU32(f.block, EntryField(f, 0, 3), 0xFFFFFFFFu);
             WriteU32(f.block, f.code + 12, 0xC0000000u | 0x0FFFFFF8u);  // 8 back: 8 -> 0 -> 8 ...
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainFixture f = VariableFixture();
        c.damage(f);
        const Block before = f.block;
        ClearLogs();
        EXPECT_FALSE(PrePass(f.block));
        EXPECT_NE(DebugLog().find("Game file damaged: variable occurrence chain (chunk VARI)"), std::string::npos)
            << DebugLog();
        // Bytes inside the 32-byte code may already hold ids; every byte outside it must be
        // unchanged.
        for (size_t i = 0; i < before.size(); ++i) {
            if (i < f.code || i >= f.code + 32) {
                ASSERT_EQ(f.block[i], before[i]) << "byte " << i << " changed";
            }
        }
    }
}

TEST_F(LoadTest, ALoopingFunctionChainFails) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    auto code = w.CodeChunk(16, {{"code0", {0xD9020000, 0, 0xD9020000, 0}}});
    w.FuncChunk(16, {{"abs", {{code[0], 0}, {code[0], 8}}}});
    w.StringPoolChunk();
    Block b = w.Finish();
    // Payload + 4 is the first entry, and the word after it is its use count; 5 is more than the
    // two uses, so the chain must revisit one.
    WriteU32(b, Payload(b, "FUNC") + 4 + 4, 5);  // five uses: 0, 8, then 8 again
    // Function chains are followed by the walk, so the pre-pass still succeeds.
    ASSERT_TRUE(PrePass(b));
    Function_Add("abs", NoFunction, 1, 0);
    EXPECT_FALSE(Walk(b));
    EXPECT_NE(DebugLog().find("function occurrence chain (chunk FUNC)"), std::string::npos);
}

TEST_F(LoadTest, CodeEntriesOutsideTheirChunkFailThePrePass) {
    struct Case {
        const char* name;
        uint8_t version;
        std::function<void(Block&, size_t code)> damage;
    };
    const std::vector<Case> cases = {
        {"count beyond the chunk", 16, [](Block& b, size_t code) { WriteU32(b, code, 1000); }},
        {"entry reference outside the chunk", 16, [](Block& b, size_t code) { WriteU32(b, code + 4, 4); }},
        {"bytecode length past the chunk", 16,
         [](Block& b, size_t code) { WriteU32(b, ReadU32(b, code + 4) + 4, 0x7FFFFFFF); }},
        {"bytecode offset before the chunk", 16,
         [](Block& b, size_t code) { WriteU32(b, ReadU32(b, code + 4) + 12, static_cast<uint32_t>(-100000)); }},
        {"name outside the block", 16, [](Block& b, size_t code) { WriteU32(b, ReadU32(b, code + 4), 0xFFFFFF00u); }},
        {"old layout, length past the chunk", 14,
         [](Block& b, size_t code) { WriteU32(b, ReadU32(b, code + 4) + 4, 4096); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFileWriter w;
        General g;
        g.version = c.version;
        w.GeneralChunk(g);
        w.CodeChunk(c.version, {{"code0", {1, 2, 3, 4}}});
        w.StringPoolChunk();
        Block b = w.Finish();
        // The CODE payload starts with the entry count and then entry offsets; an entry holds its
        // name offset at +0 and its bytecode length at +4, and in the version-16 layout its
        // bytecode offset at +12.
        c.damage(b, Payload(b, "CODE"));
        ClearLogs();
        EXPECT_FALSE(PrePass(b));
        EXPECT_NE(DebugLog().find("(chunk CODE)"), std::string::npos) << DebugLog();
    }
}

// ---- Old bytecode -------------------------------------------------------------------------------

TEST(OldOpcodes, EveryOldOpcodeMapsThroughTheTable) {
    struct Case {
        uint32_t old, now;
    };
    // Pairs of old and new opcode for the table's cases; old 17 to 22 are checked separately
    // because they all fold into one opcode.
    const std::vector<Case> cases = {{0, 0},   {1, 5},   {2, 6},   {10, 14}, {15, 19}, {16, 20}, {23, 22},
                                     {24, 23}, {28, 27}, {29, 28}, {30, 29}, {31, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        // Bits 0-23 and 29-31 stay.
        const uint32_t word = 0xA0000000u | (c.old << 24) | 0x00ABCDEFu;
        EXPECT_EQ(Code_RenumberOldOpcode(word), 0xA0000000u | (c.now << 24) | 0x00ABCDEFu);
    }
    for (uint32_t old = 17; old <= 22; ++old) {
        SCOPED_TRACE(old);
        // Old 17 to 22 all become 21, with the comparison kind old - 16 in bits 8 to 15, so old 19
        // gives kind 3.
        EXPECT_EQ(Code_RenumberOldOpcode((old << 24) | 0x00120034u), (21u << 24) | 0x00120034u | ((old - 16) << 8));
    }
}

TEST_F(LoadTest, OldBytecodeIsRenumberedWordByWordSteppingOverOperands) {
    const std::vector<uint32_t> words = {
        0x13000000,  // old 19: comparison kind 3
        0x41000000,  // old 1 with a double operand (8 bytes) ...
        0x13000000, 0x16000000,  // ... which looks like instructions but is left alone
        0x48080000,  // old 8, operand flag with type 8: no operand bytes
        0x9F000000,  // old 31 stays
        0x17000000,  // old 23
        0x96123456,  // old 22: comparison kind 6, top bits kept
    };
    for (uint8_t version : {14, 16}) {
        SCOPED_TRACE(static_cast<int>(version));
        DataFileWriter w;
        General g;
        g.version = version;
        w.GeneralChunk(g);
        auto code = w.CodeChunk(version, {{"code0", words}});
        w.StringPoolChunk();
        Block b = w.Finish();
        ASSERT_TRUE(Load(b));
        // Tracing the words: old 19 becomes 0x15000300; 0x41 becomes 0x45 and its two operand
        // words stay as written; old 8 becomes 0x4C with its flag bits kept; old 23 becomes 0x16;
        // and 0x96123456 becomes 0x95120656, with kind 6 in bits 8 to 15 and the top bit kept.
        const std::vector<uint32_t> renumbered = {0x15000300, 0x45000000, 0x13000000, 0x16000000,
                                                  0x4C080000, 0x9F000000, 0x16000000, 0x95120656};
        // Only version 14 bytecode is renumbered; version 16 bytecode is left as written.
        EXPECT_EQ(Words(b, w.OffsetOf(code[0].bytecode), 8), version == 14 ? renumbered : words);
        // Run-wide state is released and rebuilt between the two loads, and the logs are attached
        // again.
        RunWide_Release();
        RunWide_Init();
        SetLogs();
    }
}

// ---- Texture pages ------------------------------------------------------------------------------

TEST_F(LoadTest, TexturePagesGetTheIdsOfTheirTexturesOrTheNoTextureMarker) {
    // Two pages made earlier: the game's pages get ids 2, 3 and 4.
    GR_Texture_CreatePage(nullptr, 0, 0, false);
    GR_Texture_CreatePage(nullptr, 0, 0, false);
    DataFileWriter w;
    w.GeneralChunk(General{});  // major 2: texture entries carry a scaled value
    // The last field of each page entry is a texture index: 0 and 2 name written textures, 5 is
    // past the three textures, and -1 names none.
    auto pages = w.TpagChunk({zkdata::TexturePageEntry{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0},
                              zkdata::TexturePageEntry{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
                              zkdata::TexturePageEntry{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5},
                              zkdata::TexturePageEntry{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1}});
    w.TxtrChunk(2, {TextureEntry{1, 0, {0x89, 'P', 'N', 'G'}}, TextureEntry{0, 7, {}}, TextureEntry{}});
    w.StringPoolChunk();
    Block b = w.Finish();
    ASSERT_TRUE(PrePass(b));
    // The pre-pass registers every page entry at its exact start, and an address 2 bytes into an
    // entry is not registered.
    for (const auto& page : pages) EXPECT_TRUE(GR_TPE_IsRegistered(b.data() + w.OffsetOf(page))) << "before the walk";
    EXPECT_FALSE(GR_TPE_IsRegistered(b.data() + w.OffsetOf(pages[0]) + 2));
    ClearLogs();

    ASSERT_TRUE(Walk(b));
    // Reads the little-endian 16-bit field at bytes 20 and 21 of entry i, where the walk writes
    // the texture id.
    auto field = [&](int i) { return static_cast<uint16_t>(b[w.OffsetOf(pages[i]) + 20] | b[w.OffsetOf(pages[i]) + 21] << 8); };
    // Textures 0, 1 and 2 became ids 2, 3 and 4, so index 0 gives 2 and index 2 gives 4, while 5
    // and -1 get the no-texture marker.
    EXPECT_EQ(field(0), 2);
    EXPECT_EQ(field(1), 4);
    EXPECT_EQ(field(2), kTexturePageNoTexture);
    EXPECT_EQ(field(3), kTexturePageNoTexture);
    EXPECT_EQ(GR_Texture_FromPageField(field(2)), kTextureNone) << "drawing finds no texture";
    EXPECT_EQ(GR_Texture_FromPageField(field(1)), 4);
    EXPECT_EQ(b[w.OffsetOf(pages[0])], 1) << "the other fields stay";
    const std::string log = DebugLog();
    size_t first = log.find("what!!!!\n");
    ASSERT_NE(first, std::string::npos);
    // "what!!!!" appears once for each entry naming no texture, so twice here.
    EXPECT_NE(log.find("what!!!!\n", first + 1), std::string::npos) << "once per bad entry";
    EXPECT_EQ(GR_Texture_GetFlags(2), 1u) << "flag bit 0 reaches the loader";
    EXPECT_EQ(GR_Texture_GetFlags(3), TEXTURE_FLAG_SCALED);
    // Texture 1 was written with scaled value 7, which sets the scaled flag and keeps the 7.
    EXPECT_EQ(GR_Texture_GetScaled(3), 7u);
}

TEST_F(LoadTest, DamagedTextureRecordsFailTheWalk) {
    struct Case {
        const char* name;
        std::function<void(Block&)> damage;
    };
    const std::vector<Case> cases = {
        {"page entry outside its chunk",
         [](Block& b) { WriteU32(b, Payload(b, "TPAG") + 4, static_cast<uint32_t>(Payload(b, "STRG"))); }},
        {"page entry at an odd offset",
         [](Block& b) { WriteU32(b, Payload(b, "TPAG") + 4, ReadU32(b, Payload(b, "TPAG") + 4) - 1); }},
        {"image reference past the block",
         [](Block& b) { WriteU32(b, ReadU32(b, Payload(b, "TXTR") + 4) + 8, 0xFFFFFFF0u); }},
        {"texture count beyond the chunk", [](Block& b) { WriteU32(b, Payload(b, "TXTR"), 0x00FFFFFF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFileWriter w;
        w.GeneralChunk(General{});
        w.TpagChunk({zkdata::TexturePageEntry{}});
        w.TxtrChunk(2, {TextureEntry{0, 0, {1, 2, 3, 4}}});
        w.StringPoolChunk();
        Block b = w.Finish();
        c.damage(b);
        ClearLogs();
        EXPECT_FALSE(Load(b));
        EXPECT_NE(DebugLog().find("Game file damaged"), std::string::npos);
    }
}

// ---- Compiled module ----------------------------------------------------------------------------

TEST_F(LoadTest, TheWalkBindsTheCompiledModuleAndMakesTheGlobalObject) {
    fake_module::Reset();
    ASSERT_TRUE(CompiledModule_Load(fake_module::Describe));
    // abs is added before the load, so the module's function binds to slot 0, while the other one
    // stays unbound at -1.
    Function_Add("abs", NoFunction, 1, 0);
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.StringPoolChunk();
    Block b = w.Finish();
    ASSERT_TRUE(Load(b));
    ASSERT_NE(g_pGlobal, nullptr);
    EXPECT_EQ(g_pGlobal->slotCount, 3);
    EXPECT_EQ(g_pGlobal->defaultSlotKind, static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_EQ(fake_module::g_abs.slot, 0);
    EXPECT_EQ(fake_module::g_missing.slot, -1);
    EXPECT_EQ(fake_module::g_score.id, VariableName_Find("score"));
}

TEST_F(LoadTest, AnEmptySlotInTheCodeListIsNoCode) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.CodeChunk(16, {{"code0", {1, 2}}, {"code1", {3, 4}}});
    w.StringPoolChunk();
    Block b = w.Finish();
    // Zeroing the first code entry's offset leaves slot 0 with no code, so it gets no VM.
    WriteU32(b, Payload(b, "CODE") + 4, 0);
    ASSERT_TRUE(Load(b));
    CCode empty(0, 0), full(1, 0);
    EXPECT_EQ(empty.m_pVM, nullptr);
    ASSERT_NE(full.m_pVM, nullptr);
    // code1 holds two 32-bit words, which makes 8 bytes.
    EXPECT_EQ(full.m_pVM->m_size, 8);
}

}  // namespace ZK_UNITY_ID
