// Scripts with bytecode: a failed run as the caller sees it, and the start-up pass of script bodies
// when script objects are in use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Support.h"
#include "Files/Code/VmTestSupport.h"
#include "Script/Script_Main.h"

namespace vmtest {
namespace {

using ScriptRuns = VmTest;

// Script 0's body fails when run, and ErrorOf captures the message that run produces. The pending
// error must repeat that message after a line naming the script.
TEST_F(ScriptRuns, AFailedRunNamesTheScriptReleasesTheResultAndGivesTheCallerItsArguments) {
    auto codes = Load({{"code_a", "push.l.v 100001\nret.v", 2}}, {0});
    const std::string runError = ErrorOf(codes[0]);
    ASSERT_NE(runError, "");

    // The caller's own arguments are made current first, so the test can check they are current
    // again after the failed run.
    RValue outer[1] = {RValue_MakeReal(1)};
    Code_SetCurrentArgs(outer, 1);
    RValue args[1] = {RValue_MakeUndefined()};
    RValue_CreateString(&args[0], "arg");
    RValue result = RValue_MakeUndefined();
    // The result starts as a string so the test can see the failed run release it to undefined.
    RValue_CreateString(&result, "stale");
    bool ran = true;
    varstest::FatalMessageOf([&] { ran = Script_Execute(0, nullptr, nullptr, 1, &result, args); });

    EXPECT_FALSE(ran);
    EXPECT_TRUE(Code_HasPendingError());
    EXPECT_EQ(std::string(Code_PendingErrorText()), "In script scr_0:\n" + runError);
    EXPECT_EQ(RValue_Kind(&result), static_cast<uint32_t>(VALUE_UNDEFINED));
    // The argument passed in is released even though the run failed.
    EXPECT_EQ(RValue_Kind(&args[0]), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Code_CurrentArgs().values, outer);
    EXPECT_EQ(Code_CurrentArgs().count, 1);
    Code_SetCurrentArgs(nullptr, 0);
    Code_ClearPendingError();
}

TEST_F(ScriptRuns, ARunThatSucceedsLeavesNoPendingError) {
    Load({{"code_a", "push.i.e 7\nret.i", 2}}, {0});
    // A stale pending error must be cleared by a run that succeeds.
    Code_SetPendingError("old");
    RValue result = RValue_MakeUndefined();
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_FALSE(Code_HasPendingError());
    EXPECT_STREQ(Code_PendingErrorText(), "");
    EXPECT_EQ(RValue_GetReal(&result), 7);
}

// This is a global because the recorder below is a lambda without captures, which lets
// Function_Add take it as a plain function.
std::vector<CInstance*> g_selves;

TEST_F(ScriptRuns, WithScriptObjectsTheScriptBodiesRunOnceAtStartOnTheGlobalObject) {
    g_selves.clear();
    int record = Function_Add("test_record_self", [](RValue& r, CInstance* self, CInstance* other, int, RValue*) {
        g_selves.push_back(self);
        g_selves.push_back(other);
        r = RValue_MakeReal(0);
    }, 0, 0) - 1;
    const std::string body = "call.i " + std::to_string(record) + " 0\nret.v";
    Load({{"code_a", body, 2}, {"code_b", body, 2}}, {0, -1, 1});
    ASSERT_TRUE(Script_Prepare());
    EXPECT_TRUE(g_selves.empty());  // without script objects no body runs

    // The flag is cleared straight after the second pass so no later code sees it set.
    g_ScriptObjectsInUse = true;
    ASSERT_TRUE(Script_Prepare());
    g_ScriptObjectsInUse = false;
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
    // There are four entries: self then other for each of the two bodies, all the global object.
    // So each body ran exactly once, and only in the second pass.
    EXPECT_EQ(g_selves, (std::vector<CInstance*>{global, global, global, global}));
}

}  // namespace
}  // namespace vmtest
