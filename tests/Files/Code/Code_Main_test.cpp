/*
 * Tests for code objects, each starting from a fake compiled module loaded by the fixture. A CCode
 * built from an index takes that entry of the compiled table, and Code_Run or Code_Execute calls
 * it with self and other and clears g_ErrorAbort. Constant code objects hand out copies of their
 * value, and the code table grows and lists its objects as the tests check. The bytecode tests
 * write a CODE chunk with BlockBuilder and point g_GameCode at it. They check that CCode reads
 * bytecode, locals and the argument word from both formats, gives no buffer for out-of-range
 * offsets, and that VMBuffer frees only code it owns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Code_CompiledModule.h"
#include "Code/Code_Main.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Code/BlockBuilder.h"
#include "Files/Code/FakeModule.h"
#include "Files/Code/RunWideTest.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"

namespace ZK_UNITY_ID {

namespace {
// Two aligned buffers give distinct self and other pointers; the tests only pass them through and
// compare what the fake module records, never reading through them.
alignas(8) unsigned char g_selfBytes[8], g_otherBytes[8];
CInstance* const kSelf = reinterpret_cast<CInstance*>(g_selfBytes);
CInstance* const kOther = reinterpret_cast<CInstance*>(g_otherBytes);
}  // namespace

class CompiledCode : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        fake_module::Reset();
        // The CCode constructor looks its index up in the loaded compiled table, so loading must
        // succeed first; ASSERT stops the test otherwise.
        ASSERT_TRUE(CompiledModule_Load(fake_module::Describe));
    }
};

TEST_F(CompiledCode, ACodeObjectTakesItsEntryOfTheCompiledTable) {
    CCode create(1, 0);
    EXPECT_EQ(create.m_pCompiled, &fake_module::g_functions[1]);
    EXPECT_STREQ(create.m_pName, "qvl_Object_obj_player_Create_0");
    EXPECT_STREQ(create.m_pSource, "");
    EXPECT_EQ(create.m_kind, 1);
    EXPECT_EQ(CCode(2, 1).m_kind, 2);
    CCode outside(3, 0);  // past the compiled table: runs nothing
    EXPECT_EQ(outside.m_pCompiled, nullptr);
    // An object with no compiled function still runs with success, and nothing is called.
    EXPECT_TRUE(Code_Run(kSelf, kOther, &outside, nullptr, 0));
    EXPECT_EQ(fake_module::g_calls.count, 0);
}

TEST_F(CompiledCode, RunCallsTheCompiledFunctionWithSelfAndOtherAndClearsTheErrorAbort) {
    CCode step(2, 0);
    // The flag is set beforehand so the test can see the run clear it.
    g_ErrorAbort = true;
    EXPECT_TRUE(Code_Run(kSelf, kOther, &step, nullptr, 0));
    EXPECT_FALSE(g_ErrorAbort);
    EXPECT_EQ(fake_module::g_calls.count, 1);
    EXPECT_STREQ(fake_module::g_calls.which, "step");
    EXPECT_EQ(fake_module::g_calls.self, kSelf);
    EXPECT_EQ(fake_module::g_calls.other, kOther);
    // Code_Execute behaves the same with the pointers swapped; the call record accumulates, so the
    // count is now 2 and self is kOther.
    EXPECT_TRUE(Code_Execute(kOther, kSelf, &step, nullptr, 0));
    EXPECT_EQ(fake_module::g_calls.count, 2);
    EXPECT_EQ(fake_module::g_calls.self, kOther);
}

TEST_F(CompiledCode, WithOldExecNothingRunsAndTheErrorAbortStays) {
    CCode step(2, 0);
    // With g_NewExecution false, Code_Run still answers true but neither calls the function nor
    // clears the abort flag.
    g_NewExecution = false;
    g_ErrorAbort = true;
    EXPECT_TRUE(Code_Run(kSelf, kOther, &step, nullptr, 0));
    EXPECT_EQ(fake_module::g_calls.count, 0);
    EXPECT_TRUE(g_ErrorAbort);
}

TEST_F(CompiledCode, AConstantCodeObjectGivesACopyOfItsValueEachRun) {
    CCode constant(2, 0);
    // Kind 3 makes the object a constant: its m_value is given as the result and no function runs.
    constant.m_kind = 3;
    RValue_SetString(&constant.m_value, "stored");
    RValue first = RValue_MakeUndefined(), second = RValue_MakeUndefined();
    // first already holds a string, so the run must release it before writing; second starts
    // undefined.
    RValue_SetString(&first, "old content, released by the run");
    EXPECT_TRUE(Code_Run(kSelf, kOther, &constant, &first, 0));
    EXPECT_TRUE(Code_Run(kSelf, kOther, &constant, &second, 0));
    EXPECT_EQ(fake_module::g_calls.count, 0) << "a constant runs no code";
    EXPECT_STREQ(RValue_GetCString(&first), "stored");
    // Each result holds its own reference: clearing one, then the constant, leaves the other whole.
    RValue_Clear(&first);
    RValue_Clear(&constant.m_value);
    EXPECT_STREQ(RValue_GetCString(&second), "stored");
    RValue_Clear(&second);

    // With the code runner off the result is left as it was.
    RValue_SetString(&constant.m_value, "stored");
    // A real 7.0 that must come back both real and 7.0 when the runner is off.
    RValue kept = RValue_MakeReal(7.0);
    g_NewExecution = false;
    EXPECT_TRUE(Code_Run(kSelf, kOther, &constant, &kept, 0));
    EXPECT_EQ(RValue_Kind(&kept), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(kept.val, 7.0);
}

TEST_F(CompiledCode, KindsOtherThanRunnableCodeRunNothing) {
    CCode step(2, 0);
    // Kinds 0, -1 and 4 are not runnable; each run still answers true without calling anything.
    for (int kind : {0, -1, 4}) {
        step.m_kind = kind;
        EXPECT_TRUE(Code_Run(kSelf, kOther, &step, nullptr, 0)) << kind;
    }
    // A null code object is accepted the same way.
    EXPECT_TRUE(Code_Run(kSelf, kOther, nullptr, nullptr, 0));
    EXPECT_EQ(fake_module::g_calls.count, 0);
}

TEST_F(CompiledCode, AnEmptyTableIsSizedToTheGamesCodeCountThenGrowsByHalf) {
    // The first add sizes the empty table to the game's code count, 3 from the fake module, and
    // gives slot 0.
    EXPECT_EQ(Code_AddToTable(1, 0), 0);
    EXPECT_EQ(Code_TableCapacity(), 3);
    // Index -1 still takes slot 1, but that slot holds no code object.
    EXPECT_EQ(Code_AddToTable(-1, 0), 1);
    EXPECT_EQ(Code_AddToTable(2, 0), 2);
    // The fourth add finds the table full and grows it to (3 * 3 + 1) / 2 = 5.
    EXPECT_EQ(Code_AddToTable(0, 0), 3);
    EXPECT_EQ(Code_TableCapacity(), 5);  // (3 * 3 + 1) / 2
    ASSERT_NE(Code_GetByIndex(0), nullptr);
    EXPECT_EQ(Code_GetByIndex(0)->m_pCompiled, &fake_module::g_functions[1]);
    EXPECT_EQ(Code_GetByIndex(1), nullptr);  // index -1: no code
    EXPECT_EQ(Code_GetByIndex(4), nullptr);  // the count
    EXPECT_EQ(Code_GetByIndex(-1), nullptr);
    EXPECT_EQ(Code_TableCount(), 4);
}

TEST_F(CompiledCode, CodeObjectsWithAnIndexAreListedUntilDeleted) {
    // Listed objects made elsewhere may remain, so counts are taken relative to this start value.
    int before = Code_ListedCount();
    auto* a = new CCode(0, 0);
    auto* b = new CCode(1, 0);
    CCode unlisted(-1, 0);
    EXPECT_EQ(Code_ListedCount(), before + 2);
    // New objects go to the head: b, made last, is first and links on to a.
    EXPECT_EQ(Code_FirstListed(), b);
    EXPECT_EQ(b->m_pNext, a);
    EXPECT_TRUE(unlisted.m_notListed);
    // Deleting the head unlinks it, leaving a first again.
    delete b;
    EXPECT_EQ(Code_FirstListed(), a);
    delete a;
    EXPECT_EQ(Code_ListedCount(), before);
}

// No compiled module is loaded here, so there is no code count to size the table from.
class NoCode : public RunWideTest {};

TEST_F(NoCode, ATableThatCannotGrowAnswersMinusOneAndAddsNothing) {
    EXPECT_EQ(Code_AddToTable(0, 0), -1);
    EXPECT_EQ(Code_TableCount(), 0);
    EXPECT_EQ(Code_GetByIndex(0), nullptr);
}

// ---- bytecode ----

namespace {
// One script as the test writes it; locals, argumentWord and start are written only in the new
// format.
struct Entry {
    const char* name;
    std::vector<uint8_t> code;
    uint16_t locals;
    uint16_t argumentWord;
    uint32_t start;
};

// Writes a CODE chunk (count, entry references, entries) and points the game's code at it. New
// format entries keep their bytecode in one block after all entries.
void WriteCode(BlockBuilder& b, const std::vector<Entry>& entries, bool oldFormat) {
    // Names are written first so their offsets are known when each entry refers to them.
    std::vector<uint32_t> names;
    for (const Entry& e : entries) names.push_back(b.String(e.name));
    // list is where the count sits; the reference array follows it, hence codeList = list + 4.
    uint32_t list = b.U32(static_cast<uint32_t>(entries.size()));
    std::vector<uint32_t> refs;
    // Placeholder references, patched once each entry's offset is known.
    for (size_t i = 0; i < entries.size(); ++i) refs.push_back(b.U32(0));
    std::vector<uint32_t> relativeAt;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // U32 returns the offset it wrote at, so the reference points at the entry's first word,
        // its name offset.
        b.Patch(refs[i], b.U32(names[i]));
        b.U32(static_cast<uint32_t>(e.code.size()));
        if (oldFormat) {
            b.Bytes(e.code);
        } else {
            b.U16(e.locals);
            b.U16(e.argumentWord);
            // Placeholder for the bytecode's offset, patched once the bytecode is written.
            relativeAt.push_back(b.S32(0));
            b.U32(e.start);
        }
    }
    for (size_t i = 0; i < relativeAt.size(); ++i) {
        uint32_t code = b.Bytes(entries[i].code);
        // The stored offset is relative to the field itself: field at 100 and bytecode at 160
        // store 60.
        b.Patch(relativeAt[i], code - relativeAt[i]);
    }
    g_GameCode.data = b.View();
    g_GameCode.hasCode = true;
    g_GameCode.oldFormat = oldFormat;
    g_GameCode.codeCount = static_cast<int32_t>(entries.size());
    g_GameCode.codeList = list + 4;
}
}  // namespace

class Bytecode : public RunWideTest {};

TEST_F(Bytecode, NewFormatEntriesGiveTheirBytecodeLocalsAndArguments) {
    BlockBuilder b;
    // The argument word's low bits give m_argc 2 and the bits from 13 up give m_argFlags 5.
    WriteCode(b, {{"qvl_Script_a", {1, 2, 3, 4, 5, 6, 7, 8}, 3, static_cast<uint16_t>(2 | (5 << 13)), 0},
                  {"qvl_Script_b", {9, 9, 9, 9}, 0, 1, 24}},
              false);
    CCode a(0, 0);
    ASSERT_NE(a.m_pVM, nullptr);
    EXPECT_STREQ(a.m_pName, "qvl_Script_a");
    EXPECT_EQ(a.m_pVM->m_size, 8);
    EXPECT_EQ(a.m_pVM->m_pCode[0], 1);
    EXPECT_EQ(a.m_pVM->m_pCode[7], 8);
    EXPECT_EQ(a.m_pVM->m_locals, 3);
    EXPECT_EQ(a.m_locals, 3);
    EXPECT_EQ(a.m_argc, 2);
    EXPECT_EQ(a.m_argFlags, 5);
    EXPECT_FALSE(a.m_pVM->m_ownsCode);  // the block keeps its bytecode
    CCode bCode(1, 0);
    ASSERT_NE(bCode.m_pVM, nullptr);
    EXPECT_EQ(bCode.m_pVM->m_pCode[0], 9);
    // m_codeStart is the entry's start word, 24.
    EXPECT_EQ(bCode.m_codeStart, 24u);
    EXPECT_EQ(bCode.m_argc, 1);
}

TEST_F(Bytecode, RunningBytecodeClearsTheErrorFlagFirst) {
    BlockBuilder b;
    // exit.i: the run ends at once.
    WriteCode(b, {{"qvl_Script_a", {0x00, 0x00, 0x02, 0x9D}, 1, 0, 0}}, false);
    CCode a(0, 0);
    ASSERT_NE(a.m_pVM, nullptr);
    g_ErrorAbort = true;
    EXPECT_TRUE(Code_Run(kSelf, kOther, &a, nullptr, 0));
    EXPECT_FALSE(g_ErrorAbort);
}

TEST_F(Bytecode, OldFormatBytecodeFollowsTheLength) {
    BlockBuilder b;
    WriteCode(b, {{"qvl_Object_o_Create_0", {0xAA, 0xBB, 0xCC, 0xDD}, 0, 0, 0}}, true);
    CCode c(0, 0);
    ASSERT_NE(c.m_pVM, nullptr);
    EXPECT_EQ(c.m_pVM->m_size, 4);
    EXPECT_EQ(c.m_pVM->m_pCode[0], 0xAA);
    // In the old format the bytecode sits right after its length; as the last bytes written it
    // ends at Here().
    EXPECT_EQ(c.m_pVM->m_pCode, b.Base() + b.Here() - 4);
    EXPECT_EQ(c.m_argc, 0);
}

TEST_F(Bytecode, EntriesOutsideTheBlockOrTheChunkGiveCodeThatRunsNothing) {
    BlockBuilder b;
    WriteCode(b, {{"a", {1, 2, 3, 4}, 0, 0, 0}}, false);
    // The single entry follows its one reference word; its length is at +4 and its relative
    // bytecode offset at +12.
    const uint32_t entry = static_cast<uint32_t>(g_GameCode.codeList) + 4;
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
    } cases[] = {
        {"reference outside", static_cast<uint32_t>(g_GameCode.codeList), 0xFFFFFFF0u},
        {"length past the end", entry + 4, 0x7FFFFFFF},
        {"bytecode offset before the block", entry + 12, 0x80000000u},
        {"bytecode offset past the end", entry + 12, 0x10000},
    };
    for (const Case& c : cases) {
        // Each case patches its own copy so the other cases start from the good block.
        BlockBuilder copy = b;
        copy.Patch(c.at, c.value);
        g_GameCode.data = copy.View();
        CCode code(0, 0);
        EXPECT_EQ(code.m_pVM, nullptr) << c.what;
        EXPECT_TRUE(Code_Run(kSelf, kOther, &code, nullptr, 0)) << c.what;
    }
    g_GameCode.data = b.View();
    // Index 1 is past the single entry, and -1 and 1000 are out of range too; none gives a buffer.
    for (int index : {-1, 1, 1000}) EXPECT_EQ(CCode(index, 0).m_pVM, nullptr) << index;
}

TEST_F(Bytecode, ABufferFreesCodeItOwnsAndNeverCodeInTheBlock) {
    BlockBuilder b;
    WriteCode(b, {{"a", {1, 2, 3, 4}, 0, 0, 0}}, false);
    int64_t blocks = MemoryManager::TotalBlocks();
    // Memory from MM_Alloc is owned by the buffer, so deleting it brings the block count back.
    auto* own = static_cast<uint8_t*>(MM_Alloc(16));
    auto* buffer = new VMBuffer(16, 0, 0, own);
    EXPECT_TRUE(buffer->m_ownsCode);
    delete buffer;
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
    // A pointer into the builder's block is not owned, so deleting the buffer must leave the block
    // alone.
    auto* inBlock = new VMBuffer(4, 0, 0, b.Base() + 8);
    EXPECT_FALSE(inBlock->m_ownsCode);
    delete inBlock;
}

}  // namespace ZK_UNITY_ID
