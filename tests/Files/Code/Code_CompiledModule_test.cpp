#include <gtest/gtest.h>

#include "Code/Code_CallStack.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/FakeModule.h"
#include "Files/Code/RunWideTest.h"

namespace ZK_UNITY_ID {

namespace {
bool Getter(CInstance*, int, RValue*) { return true; }
void Nop(RValue&, CInstance*, CInstance*, int, RValue*) {}
}  // namespace

class CompiledModule : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        fake_module::Reset();
        for (const char* name : {"direction", "x", "y", "image_index", "speed"})
            Variable_BuiltIn_Add(name, Getter, nullptr);  // x is 1, speed is 4
        Function_Add("sin", Nop, 1, 0);
        Function_Add("abs", Nop, 1, 0);             // 1
        Function_Add("script_execute", Nop, -1, 0); // 2
    }
};

TEST_F(CompiledModule, WithoutAModuleTheRunnerRunsBytecode) {
    EXPECT_FALSE(CompiledModule_Load(nullptr));
    EXPECT_FALSE(CompiledModule_Active());
    EXPECT_EQ(CompiledModule_Get(), nullptr);
    EXPECT_EQ(CompiledModule_Function(0), nullptr);
}

TEST_F(CompiledModule, LoadRemembersTheCodeCountAndTheCallStackHead) {
    ASSERT_TRUE(CompiledModule_Load(fake_module::Describe));
    EXPECT_TRUE(CompiledModule_Active());
    EXPECT_EQ(CompiledModule_FunctionCount(), 3);
    EXPECT_EQ(Code_GameCodeCount(), 3);
    EXPECT_EQ(CompiledModule_CallStackHead(), &g_CallStackHead);
    EXPECT_EQ(CompiledModule_Function(2), &fake_module::g_functions[2]);
    EXPECT_EQ(CompiledModule_Function(3), nullptr);
    EXPECT_EQ(CompiledModule_Function(-1), nullptr);
}

TEST_F(CompiledModule, RegisteringVariablesSizesTheTablesAndNamesTheModulesOwnVariables) {
    ASSERT_TRUE(CompiledModule_Load(fake_module::Describe));
    EXPECT_EQ(CompiledModule_RegisterVariables(true), 3);
    EXPECT_EQ(VariableNames_GlobalCapacity(), 3);
    EXPECT_EQ(VariableNames_InstanceCapacity(), 3);
    EXPECT_EQ(VariableName_Find("lives"), 1);
    EXPECT_EQ(VariableName_GlobalIndex("speed"), 2);
    EXPECT_STREQ(VariableName_FromId(nullptr, -1, 100000), "score");
    EXPECT_EQ(VariableName_Find("x"), -1);  // built-ins are not the module's own variables
    EXPECT_EQ(fake_module::g_x.id, 1);      // an entry without id is given its built-in's index
    EXPECT_EQ(fake_module::g_speed.id, 2);  // own ids stay until the names are bound
    // Marked with the id, which alone cannot tell: index 1 is x's, slot 1 is lives'.
    EXPECT_TRUE(fake_module::g_x.builtIn);
    for (const CompiledVariable* own : {&fake_module::g_score, &fake_module::g_lives, &fake_module::g_speed})
        EXPECT_FALSE(own->builtIn) << own->name;
}

TEST_F(CompiledModule, BindingByNameGivesBuiltInsTheirIndexAndUnknownBuiltInsMinusOne) {
    ASSERT_TRUE(CompiledModule_Load(fake_module::Describe));
    CompiledModule_RegisterVariables(true);
    CompiledModule_BindByName();
    EXPECT_EQ(fake_module::g_score.id, 0);
    EXPECT_EQ(fake_module::g_lives.id, 1);
    EXPECT_EQ(fake_module::g_speed.id, 4);  // a built-in variable wins over the name-table slot
    EXPECT_EQ(fake_module::g_x.id, 1);
    EXPECT_EQ(fake_module::g_abs.slot, 1);
    EXPECT_EQ(fake_module::g_missing.slot, -1);
    EXPECT_EQ(fake_module::g_scriptExecute.slot, 2);  // an ordinary built-in with compiled code
    // Own slots 0 and 1 are also built-in indices 0 and 1: only the mark tells them apart.
    struct Row {
        const CompiledVariable* v;
        bool builtIn;
    };
    for (const Row& r : {Row{&fake_module::g_score, false}, Row{&fake_module::g_lives, false},
                         Row{&fake_module::g_speed, true}, Row{&fake_module::g_x, true}})
        EXPECT_EQ(r.v->builtIn, r.builtIn) << r.v->name;
}

TEST_F(CompiledModule, BindingAgainMarksAnEntryByItsNewId) {
    ASSERT_TRUE(CompiledModule_Load(fake_module::Describe));
    CompiledModule_RegisterVariables(true);
    CompiledModule_BindByName();
    ASSERT_TRUE(fake_module::g_speed.builtIn);
    // The next run's built-ins lack speed: its entry becomes the module's own slot again.
    Variable_BuiltIn_FreeAll();
    for (const char* name : {"direction", "x"}) Variable_BuiltIn_Add(name, Getter, nullptr);
    CompiledModule_BindByName();
    EXPECT_EQ(fake_module::g_speed.id, 2);
    EXPECT_FALSE(fake_module::g_speed.builtIn);
    EXPECT_EQ(fake_module::g_x.id, 1);
    EXPECT_TRUE(fake_module::g_x.builtIn);
}

TEST_F(CompiledModule, RegisteringWithAGlobalObjectInPlaceKeepsTheTableSizes) {
    VariableNames_Init(10, 12);
    ASSERT_TRUE(CompiledModule_Load(fake_module::Describe));
    EXPECT_EQ(CompiledModule_RegisterVariables(false), 12);
    EXPECT_EQ(VariableNames_GlobalCapacity(), 10);
    EXPECT_EQ(VariableNames_InstanceCapacity(), 12);
    EXPECT_EQ(VariableName_Find("x"), 3);  // every entry up to the instance count is named
}

}  // namespace ZK_UNITY_ID
