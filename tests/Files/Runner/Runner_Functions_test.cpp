/*
 * Checks the built-in qvl_release_mode, which InitQVLFunctions registers with one argument.
 * Calling it switches whether the runner validates arguments. The fixture resets options, runs
 * headless and brackets each test with RunWide_Init and RunWide_Release. Call looks the function
 * up by name and calls it by index with null self and other instances, the way compiled game code
 * does.
 */
#include <gtest/gtest.h>

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Runner/Runner_Functions.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

namespace ZK_UNITY_ID {

namespace {

class ReleaseMode : public ::testing::Test {
protected:
    void SetUp() override {
        Options_Reset();
        g_OptHeadless = true;
        RunWide_Init();
    }
    void TearDown() override { RunWide_Release(); }

    // Calls qvl_release_mode the way game code does: by the index its name resolves to.
    static void Call(const RValue& flag) {
        int index = -1;
        ASSERT_TRUE(Function_Find("qvl_release_mode", &index));
        RValue arg = flag;
        RValue* args[] = {&arg};
        RValue result = RValue_MakeUndefined();
        Function_CallByIndex(nullptr, nullptr, result, 1, index, args);
        EXPECT_EQ(result.kind, VALUE_UNDEFINED) << "the result is left alone";
    }
};

TEST_F(ReleaseMode, TheSwitchTurnsArgumentTestsOffFromHalfUpAndRegistrationTurnsThemOn) {
    InitQVLFunctions();
    // Validation is on right after registration.
    ASSERT_TRUE(Runner_ValidatesArguments());
    int index = -1;
    ASSERT_TRUE(Function_Find("qvl_release_mode", &index));
    const FunctionEntry* entry = Function_Entry(index);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->argc, 1);
    EXPECT_EQ(entry->flag, 1);

    struct Case {
        RValue flag;
        bool validates;
    };
    // The argument counts as on from 0.5 upward: 1, 0.5 and true turn validation off, while 0,
    // 0.49 and -3 leave it on.
    const Case cases[] = {
        {RValue_MakeReal(1), false},  {RValue_MakeReal(0), true},      {RValue_MakeReal(0.5), false},
        {RValue_MakeReal(0.49), true}, {RValue_MakeBool(true), false}, {RValue_MakeReal(-3), true},
    };
    for (const Case& c : cases) {
        Call(c.flag);
        // Cases run in order on the same state, so each one must flip or keep the setting the
        // previous case left.
        EXPECT_EQ(Runner_ValidatesArguments(), c.validates) << c.flag.val;
    }

    // The next registration installs the testing forms again, and the setting follows.
    Call(RValue_MakeReal(1));
    Function_FreeAll();
    InitQVLFunctions();
    EXPECT_TRUE(Runner_ValidatesArguments());
}

}  // namespace

}  // namespace ZK_UNITY_ID
