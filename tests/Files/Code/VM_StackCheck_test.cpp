// The load-time check of the value stack: code that would pop items as other types than it pushed
// them as is refused before it runs; code whose paths agree runs as before.
#include <cstring>

#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Files/Code/VmTestSupport.h"
#include "Services/ErrorReport.h"

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

class VmStackCheck : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        GlobalObject_Create(4);
    }
    // A code object over raw bytes, as a damaged or forged data file gives them.
    CCode* Raw(const std::vector<uint8_t>& bytes) {
        auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, false));
        std::memcpy(copy, bytes.data(), bytes.size());
        codes_.push_back(std::make_unique<CCode>(-1, 0));
        CCode* c = codes_.back().get();
        c->m_pName = "code_raw";
        c->m_pVM = new VMBuffer(static_cast<int>(bytes.size()), 4, 0, copy);
        return c;
    }
};

// Found by fuzzing: push.i.e 3; push.l 0x0023fffffffffffc; push.e 0x13; ret.v. The three narrow
// items made a 16-byte value of pointer kind with an owned, wild address, which the caller deleted.
TEST_F(VmStackCheck, TheFuzzedForgedPointerIsRefusedBeforeItRuns) {
    CCode* c = Raw({0x03, 0x00, 0x0F, 0x84, 0x00, 0x00, 0x03, 0xC0, 0xFC, 0xFF, 0xFF, 0xFF,
                    0xFF, 0xFF, 0x23, 0x00, 0x13, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x05, 0x9C});
    EXPECT_FALSE(c->m_pVM->BuildHandlerTable());
    RValue result = RValue_MakeReal(-1);
    EXPECT_EQ(ErrorOf(c, nullptr, &result),
              "Bytecode of code_raw refused: an item is popped as another type than it was pushed as (at offset 20)");
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << "nothing ran";
}

TEST_F(VmStackCheck, ForgedStacksAreRefusedWithTheirReason) {
    constexpr const char* kOtherType = "an item is popped as another type than it was pushed as";
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        // Narrow items taken as a value by every instruction that pops one.
        {"push.i 1\npush.i 2\npush.i 3\npush.i 4\nret.v", kOtherType},
        {"push.i 1\npush.i 2\npush.i 3\npush.i 4\npopz.v\nexit.i", kOtherType},
        {"push.l 1\npush.l 2\npop.v.v self 100000\nexit.i", kOtherType},
        {"push.l 1\npush.l 2\nconv.v.i\nret.i", kOtherType},
        {"push.l 1\npush.l 2\nadd.v.v\nret.v", kOtherType},
        {"push.i 1\npush.i 2\npush.i 3\npush.i 4\ncall.i 500000 1\nret.v", kOtherType},
        {"push.i 1\npush.g.v 100000\ncall.v 0\nret.v", kOtherType},   // "this" under the function
        {"push.l 1\npush.l 2\npushenv.obj end\nend: popenv end", kOtherType},
        {"push.l 1\npush.l 2\nset.v.v eq\nret.i", kOtherType},
        // A number taken as a string handle would release or steal another string.
        {"push.i 5\npopz.s\nexit.i", kOtherType},
        {"push.i 5\nconv.s.v\nret.v", kOtherType},
        // A value's halves taken as numbers, and a branch on a value.
        {"push.g.v 100000\nret.l", kOtherType},
        {"push.g.v 100000\nbt end\nend: exit.i", kOtherType},
        // Copies and rotations that do not follow item bounds.
        {"push.l 1\ndup.v 0\nret.v", "a copy of an item of another type"},
        {"push.i 1\ndup.i 1\nexit.i", "a copy reaches under the items the code pushed"},
        {"push.i 1\npush.i 2\ndup.l 0\nret.l", "a copy of an item of another type"},
        {"push.l 1\npush.i 2\nconv.i.v\npop.e.v 1 0\nexit.i", "a rotation moves bytes that are not whole items the code pushed"},
        {"push.i 1\nconv.i.v\npush.i 2\npop.e.v 1 0\nexit.i", "a rotation's top item is not of its declared type"},
        {"push.d 1\npush.i 2\npush.i 3\npop.e.i 1 3\nexit.i", "a rotation drops part of an item"},
        {"push.g.v 100000\npush.i 2\npush.i 3\npop.e.i 1 6\nexit.i", "a rotation drops an item that holds a reference"},
        // A run that ends without a return takes the 16 bytes on top as its result.
        {"push.i 1\npush.i 2\npush.i 3\npush.i 4\nexit.i", "the run ends with an item on top that is not a value"},
        {"push.l 1\npush.l 2", "the run ends with an item on top that is not a value"},
        {"push.l 1\npush.l 2\nb end\nend:", "the run ends with an item on top that is not a value"},
        {"push.i.e -1\npushenv pe\nexit.i\npe: popenv pe", "the run ends with an item on top that is not a value"},
        // Items that were never pushed.
        {"popz.i\nexit.i", "an item is popped that the code did not push"},
        {"ret.d", "an item is popped that the code did not push"},
        {"popenv exit\nexit.i", "popenv finds no with record"},
        // Paths that meet with different stacks: a loop that grows the stack, an if that leaves an
        // item on one side only.
        {"top: push.i 1\nb top", "paths that join disagree on the stack"},
        {"push.i 1\nbt skip\npush.i 7\nskip: exit.i", "paths that join disagree on the stack"},
        {"push.i 1\nbt skip\npush.d 7\nconv.d.v\nb end\nskip: push.i 7\nend: ret.v", "paths that join disagree on the stack"},
        // Whether a delete leaves its answer depends on its scope: it must be in the word.
        {"push.i -7\npop.v.~ stack 100000\nexit.i", "a delete takes its scope from the stack"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CCode* c = Direct(k.text);
        EXPECT_FALSE(c->m_pVM->BuildHandlerTable());
        ASSERT_NE(c->m_pVM->m_refusal, nullptr);
        EXPECT_STREQ(c->m_pVM->m_refusal, k.reason);
        EXPECT_NE(ErrorOf(c).find("Bytecode of code_direct refused: " + std::string(k.reason)), std::string::npos);
    }
}

TEST_F(VmStackCheck, CodeWhosePathsAgreeIsAcceptedAndRuns) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        // if / else, each side leaving one value.
        {"push.i 0\nbf no\npush.d 2\nconv.d.v\nb end\nno: push.d 3\nconv.d.v\nend: ret.v", 3},
        // A counting loop over a local.
        {"push.i 0\nconv.i.v\npop.v.v local 100000\n"
         "top: push.l.v 100000\npush.i 10\nset.i.v lt\nbf done\n"
         "push.l.v 100000\npush.i 1\nadd.i.v\npop.v.v local 100000\nb top\n"
         "done: push.l.v 100000\nret.v",
         10},
        // A value under a loop that leaves the stack as it found it.
        {"push.d 5\nconv.d.v\npush.i 3\nconv.i.v\npop.v.v local 100000\n"
         "top: push.l.v 100000\npush.i 0\nset.i.v gt\nbf done\n"
         "push.l.v 100000\npush.i 1\nsub.i.v\npop.v.v local 100000\nb top\n"
         "done: ret.v",
         5},
        // A with block over self whose body breaks out.
        {"push.i.e -1\npushenv pe\nbody: popenv exit\nb out\npe: popenv body\nout: push.d 4\nconv.d.v\nret.v", 4},
        // Plain numbers of one size stand for each other: a bool is an int32.
        {"push.i 1\npush.i 2\nset.i.i lt\nconv.b.v\nret.v", 1},
        // Dead code after a branch that lands in the middle of it, and a function body no path
        // reaches that pops from under its own items.
        {"push.d 10\nconv.d.v\npush.i 4\nb op\npush.i 100\nop: sub.i.v\nret.v", 6},
        {"b over\npop.v.v local 100000\nexit.i\nover: push.d 7\nconv.d.v\nret.v", 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CCode* c = Direct(k.text);
        EXPECT_TRUE(c->m_pVM->BuildHandlerTable()) << c->m_pVM->m_refusal;
        EXPECT_EQ(RunNumber(c), k.expected);
    }
}

// Code no path reaches that would misuse its items is kept out of the run: the block is accepted
// and runs, and entering the dead part ends the run with a report.
TEST_F(VmStackCheck, UnreachedCodeThatMisusesItsItemsIsCutOff) {
    const char* text = "b over\npush.i 1\npush.i 2\npush.i 3\npush.i 4\nret.v\nover: push.d 7\nconv.d.v\nret.v";
    CCode* c = Direct(text);
    EXPECT_TRUE(c->m_pVM->BuildHandlerTable());
    EXPECT_EQ(RunNumber(c), 7.0);
    CCode* entered = Direct(text);
    entered->m_codeStart = 4;   // a code object whose start is the dead code
    EXPECT_EQ(ErrorOf(entered), "Bytecode of code_direct entered at 4, where its stack does not fit the code after it");
}

// Whether values lie under a variable access's operands is for the code to say: a scope read
// from the stack never makes the access take a value target from under it.
TEST_F(VmStackCheck, AValueTargetScopeFromTheStackIsRefusedAtRunTime) {
    for (const char* scope : {"-9", "-10"}) {
        SCOPED_TRACE(scope);
        std::string text = std::string("push.i 1\npush.i 2\npush.i 3\npush.i 4\npush.i 5\npush.i 6\npush.i 7\npush.i 8\n"
                                       "push.i ") + scope + "\npush.v stack 100000\nret.v";
        CCode* c = Direct(text);
        ASSERT_TRUE(c->m_pVM->BuildHandlerTable()) << c->m_pVM->m_refusal;
        EXPECT_EQ(ErrorOf(c), std::string("Variable scope ") + scope + " cannot be taken from the stack");
    }
}

// A run ended by an error releases what its stack still holds: the items under the failing
// instruction's operands and, at each open call level, the caller's items under its call. The
// argument is a string value; every copy of it on the stack holds a reference, and ".s" items hold
// string handles.
TEST_F(VmStackCheck, ARunEndedByAnErrorReleasesItsStackItems) {
    struct Case {
        const char* main;
        const char* callee;   // script 0 (call.i 100000), or none
    } cases[] = {
        // The failing instruction's own level: values, a handle, numbers between them.
        {"push.v args 0\npush.s 0\npush.s 7\nret.s", nullptr},
        {"push.v args 0\npush.i 3\npush.v args 0\npush.d 2\npush.s 0\npush.s 7\nret.s", nullptr},
        // A copy and a concatenation of the argument, left by a failing pop.
        {"push.v args 0\ndup.v 0\npush.v args 0\npush.v args 0\nadd.v.v\npush.s 7\nret.s", nullptr},
        // The failing instruction releases its own operands: a call of a script that does not exist.
        {"push.v args 0\npush.s 0\npush.v args 0\ncall.i 100005 1\nret.v", nullptr},
        // Items of the callers of the level that fails.
        {"push.v args 0\npush.s 0\npush.i 1\npush.v args 0\ncall.i 100000 1\nret.v",
         "push.v args 0\npush.s 0\npush.s 7\nret.s"},
        // Items under a with block over self, whose record is passed over by its size.
        {"push.v args 0\npush.i.e -1\npushenv pe\nbody: push.v args 0\npush.s 7\nret.s\npe: popenv body\nexit.i",
         nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.main);
        std::vector<Program> programs = {{"main", k.main}};
        std::vector<int> scripts;
        if (k.callee) {
            programs.push_back({"callee", k.callee});
            scripts.push_back(1);
        }
        auto codes = Load(programs, scripts, {"text"});
        RValue text = RValue_MakeUnset();
        RValue_CreateString(&text, "the argument");
        const int handles = VMString_Live();
        EXPECT_NE(ErrorOf(codes[0], nullptr, nullptr, {text}), "");
        EXPECT_EQ(text.pRefString->m_refCount, 1) << "every copy of the argument was released";
        EXPECT_EQ(VMString_Live(), handles) << "every string handle was released";
        RValue_Free(&text);
    }
}

// A failing instruction's operands are released with the rest of its level, once, in either loop:
// operators, comparisons and conversions refuse a string value or handle and leave them in place;
// a failing store, read or call takes its own. The string handle 0 and the argument (a string
// value) are the counted operands; a handle under them is released as an item of the level.
TEST_F(VmStackCheck, AFailingInstructionsOperandsAreReleasedInBothLoops) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        // Binary operators: a number with a string, a string where none is taken, a handle.
        {"push.d 8\nconv.d.v\npush.v args 0\nadd.v.v\nret.v", "DoAdd :: Execution Error"},
        {"push.d 8\nconv.d.v\npush.s 0\nconv.s.v\nadd.v.v\nret.v", "DoAdd :: Execution Error"},
        {"push.s 0\npush.v args 0\npush.v args 0\nsub.v.v\nret.v", "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.v args 0\npush.d 2\nconv.d.v\nmul.v.v\nret.v", "DoMul :: Execution Error"},
        {"push.s 0\npush.v args 0\ndiv.v.s\nret.v", "DoDiv :1: Execution Engine - Cannot operate on string type"},
        {"push.v args 0\npush.i 2\nrem.i.v\nret.v", "DoRem :: Execution Engine - Cannot operate on string type"},
        {"push.v args 0\npush.d 0\nconv.d.v\nmod.v.v\nret.v", "DoMod :: Execution Engine - Cannot operate on string type"},
        {"push.v args 0\npush.s 0\nand.s.v\nret.v", "DoAnd :: Execution Engine - Cannot operate on string type"},
        {"push.s 0\npush.v args 0\nxor.v.s\nret.v", "DoXor :1: Execution Engine - Cannot operate on string type"},
        {"push.v args 0\npush.i 1\nshl.i.v\nret.v", "DoShl :2: Execution Engine - Cannot operate on string type"},
        {"push.s 0\npush.v args 0\nneg.v.v\nret.v", "DoNeg :1: Execution Engine - Cannot operate on string type"},
        {"push.s 0\npush.v args 0\nnot.v.v\nret.v", "DoNot :: Execution Engine - Cannot operate on string type"},
        // A comparison of no kind; conversions to no type.
        {"push.v args 0\npush.s 0\nset.s.v 0\nret.i", "DoSet :: Execution Engine type error"},
        {"push.s 0\npush.v args 0\nconv.v.~\nret.v", "DoConv :: Execution Error"},
        {"push.v args 0\npush.s 0\nconv.s.~\nret.v", "DoConv :: Execution Error"},
        // Script forms take their operands before they fail: nothing of theirs is released twice.
        {"push.s 0\npush.v args 0\npush.v unset 0\nadd.v.v 1\nret.v", nullptr},
        {"push.s 0\npush.v unset 0\npush.v args 0\nset.v.v 12\nret.i", nullptr},
        {"push.s 0\npush.v unset 0\nconv.v.v 2\nret.v", nullptr},
        // A store, a read and calls that fail.
        {"push.s 0\npush.v args 0\npop.v.v 7 100000\npush.s 0\nret.s", nullptr},
        {"push.s 0\npush.v args 0\npush.i -9\npop.v.v stack 100000\npush.s 0\nret.s",
         "Variable scope -9 cannot be taken from the stack"},
        {"push.v args 0\npush.s 0\npush.i -10\npop.v.s stack 100000\npush.s 0\nret.s",
         "Variable scope -10 cannot be taken from the stack"},
        {"push.v args 0\npush.s 0\npush.v local 100001\nret.v", nullptr},
        {"push.s 0\npush.v args 0\npush.v args 0\ncall.i 99999 2\nret.v",
         "Call to a built-in function that is not registered (index 99999)"},
        {"push.s 0\npush.v args 0\ncall.i -1 1\nret.v", "DoCall :: Execution Engine type error"},
        // An extension function that is not there; the arguments were moved to align them.
        {"push.s 0\npush.v args 0\npush.v args 0\ncall.i 500123 2\nret.v", "Extension function 123 is not available"},
        // A function value that is none: the throw ends the run (no catch), "this" and the argument
        // are the call's.
        {"push.s 0\npush.v args 0\npush.v args 0\npush.v unset 0\ncall.v 1\nret.v", nullptr},
        {"push.s 0\npush.v args 0\npush.v args 0\npush.v args 0\ncall.v 1\nret.v", nullptr},
    };
    for (const Case& k : cases) {
        for (bool attached : {false, true}) {
            SCOPED_TRACE(std::string(k.text) + (attached ? " (debugger's loop)" : " (fast loop)"));
            // Each load registers the built-ins again, after those already there: index 99999 stays
            // unregistered only while the table starts empty.
            Function_FreeAll();
            auto codes = Load({{"main", k.text, 2}}, {}, {"text"});
            RValue text = RValue_MakeUnset();
            RValue_CreateString(&text, "the argument");
            const int handles = VMString_Live();
            Debug_VMSetAttached(attached);
            std::string error = ErrorOf(codes[0], nullptr, nullptr, {text});
            Debug_VMSetAttached(false);
            if (k.error) EXPECT_EQ(error, k.error);
            else EXPECT_NE(error, "");
            EXPECT_EQ(text.pRefString->m_refCount, 1) << "every copy of the argument was released once";
            EXPECT_EQ(VMString_Live(), handles) << "every string handle was released";
            RValue_Free(&text);
        }
    }
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest
