/*
 * Tests the built-in variable table and the declared-global flags. The fixture frees the table
 * before and after each test and compares MemoryManager's block count, so anything a test leaves
 * allocated fails it. The tests cover insertion order, case-sensitive lookup, settable following
 * whether a setter was given, the refusal at kBuiltInVariableMax with a stderr message, and the
 * flag table's range and reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Platform/MemoryManager.h"

namespace ZK_UNITY_ID {

namespace {

// Do-nothing accessors; their only role is whether a setter is present.
bool GetNothing(CInstance*, int, RValue*) { return true; }
bool SetNothing(CInstance*, int, RValue*) { return true; }

class BuiltInTable : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_BuiltIn_FreeAll();
        // The count is taken after the first free, so the leak check covers only what this test
        // allocates.
        m_blocks = MemoryManager::TotalBlocks();
    }
    void TearDown() override {
        Variable_BuiltIn_FreeAll();
        EXPECT_EQ(MemoryManager::TotalBlocks(), m_blocks) << "blocks leaked";
    }
    int64_t m_blocks = 0;
};

TEST_F(BuiltInTable, EntriesKeepOrderNameAndSettable) {
    Variable_BuiltIn_Add("x", GetNothing, SetNothing);
    Variable_BuiltIn_Add("fps", GetNothing, nullptr);
    Variable_BuiltIn_Add("X", GetNothing, SetNothing);
    ASSERT_EQ(Variable_BuiltIn_Count(), 3);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("fps"), 1);
    EXPECT_EQ(Variable_BuiltIn_Find("X"), 2);   // case matters
    EXPECT_EQ(Variable_BuiltIn_Find("Fps"), -1);
    EXPECT_EQ(Variable_BuiltIn_Find(nullptr), -1);
    // An entry added with a setter is settable. "fps" was added with null, so it is not settable
    // and keeps a null setter.
    EXPECT_TRUE(Variable_BuiltIn_Entry(0)->settable);
    EXPECT_FALSE(Variable_BuiltIn_Entry(1)->settable);
    EXPECT_EQ(Variable_BuiltIn_Entry(1)->setter, nullptr);
    EXPECT_STREQ(Variable_BuiltIn_Name(1), "fps");
    // Index 3 (one past the three entries) and -1 both get the placeholder name rather than null.
    EXPECT_STREQ(Variable_BuiltIn_Name(3), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltIn_Name(-1), "<unknown built-in variable>");
    EXPECT_EQ(Variable_BuiltIn_Entry(3), nullptr);
}

TEST_F(BuiltInTable, The501stEntryIsRefusedWithAMessage) {
    for (int i = 0; i < kBuiltInVariableMax; ++i)
        Variable_BuiltIn_Add(("v" + std::to_string(i)).c_str(), GetNothing, nullptr);
    ASSERT_EQ(Variable_BuiltIn_Count(), 500);
    // The names copied before the storage grew are still found after it.
    EXPECT_EQ(Variable_BuiltIn_Find("v0"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("v499"), 499);
    EXPECT_STREQ(Variable_BuiltIn_Name(63), "v63");
    EXPECT_STREQ(Variable_BuiltIn_Name(64), "v64");

    // The refusal is reported on stderr, so it is captured here to check the message text.
    testing::internal::CaptureStderr();
    Variable_BuiltIn_Add("one_too_many", GetNothing, nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("INTERNAL ERROR: Adding too many variables"), std::string::npos) << said;
    EXPECT_EQ(Variable_BuiltIn_Count(), 500);
    EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
}

// The flag table has no entries until the first reset, which makes 10000 flags for ids 100000 to
// 109999. A second reset clears any set flags.
TEST_F(BuiltInTable, DeclaredGlobalTableStartsClearAndIsFreedWithTheTable) {
    EXPECT_EQ(Variable_DeclaredGlobalCount(), 0);
    EXPECT_FALSE(Variable_IsDeclaredGlobal(100000));
    Variable_ResetDeclaredGlobals();
    EXPECT_EQ(Variable_DeclaredGlobalCount(), 10000);
    Variable_SetDeclaredGlobal(100000 + 9999, true);
    EXPECT_TRUE(Variable_IsDeclaredGlobal(100000 + 9999));
    EXPECT_FALSE(Variable_IsDeclaredGlobal(100000 + 9998));
    // Outside the table: false, and a store there changes nothing.
    Variable_SetDeclaredGlobal(100000 + 10000, true);
    Variable_SetDeclaredGlobal(-5, true);
    EXPECT_FALSE(Variable_IsDeclaredGlobal(100000 + 10000));
    EXPECT_FALSE(Variable_IsDeclaredGlobal(99999));
    EXPECT_FALSE(Variable_IsDeclaredGlobal(INT32_MIN));
    Variable_ResetDeclaredGlobals();
    EXPECT_FALSE(Variable_IsDeclaredGlobal(100000 + 9999));
}

}  // namespace

}  // namespace ZK_UNITY_ID
