// Branches, popz, dup, the rotating pop, break with its breakpoints, the debugger loop, call.v and
// the script exceptions the interpreter raises.
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Code/Code_GC.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Code/VmPrograms.h"
#include "Files/Code/VmTestSupport.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Main.h"

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

int g_pumps = 0;
void CountPump() { ++g_pumps; }

class VmControl : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        g_pumps = 0;
        g_VMPumpMessages = CountPump;
        g_VMBranchCount = 0;
        GlobalObject_Create(4);
    }
    void TearDown() override {
        g_VMPumpMessages = Platform_ProcessMessages;
        g_VMClock = s_realClock;
        VmTest::TearDown();
    }
    static inline uint64_t (*s_realClock)() = g_VMClock;
};

TEST_F(VmControl, TenThousandBackwardBranchesPumpTheMessagesTwice) {
    CCode* c = Direct(R"(
        push.i 10000
        conv.i.v
        pop.v.v local 100000
      top:
        push.l.v 100000
        push.i.e 1
        sub.i.v
        pop.v.v local 100000
        push.l.v 100000
        push.i.e 0
        set.i.v gt
        bt top
        push.l.v 100000
        ret.v
    )");
    EXPECT_EQ(RunNumber(c), 0.0);
    EXPECT_EQ(g_VMBranchCount, 10000u);
    EXPECT_EQ(g_pumps, 2);
}

// s = s + i*3 - i mod 7 while i < n: the jump back runs the test of two locals, each statement runs
// in fused forms, and every taken or passed branch is still counted for the pump.
TEST_F(VmControl, ALoopOfFusedStatementsCountsEveryBranch) {
    CCode* c = Direct(vmprograms::kLoop);
    double expected = 0;
    for (int i = 0; i < 10000; ++i) expected = expected + i * 3 - i % 7;
    EXPECT_EQ(RunNumber(c, {RValue_MakeReal(10000)}), expected);
    EXPECT_EQ(g_VMBranchCount, 20001u);   // bf and b each pass, and the last bf
    EXPECT_EQ(g_pumps, 4);
    // A count of -3 never enters the loop.
    EXPECT_EQ(RunNumber(c, {RValue_MakeReal(-3)}), 0.0);
}

TEST_F(VmControl, DupCopiesItemsByTheirKindsAndSwapsValues) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"push.i.e 4\ndup.i 0\nadd.i.i\nret.i", 8},                        // the top item
        {"push.i.e 1\npush.i.e 2\npush.i.e 3\ndup.i 0x8002\nret.i", 1},     // two below the top
        {"push.i.e 5\npush.i.e 7\ndup.i 1\nsub.i.i\npopz.i\nsub.i.i\nret.i", -2},   // block of two, order kept
        {"push.i.e 5\nconv.i.v\npush.i.e 9\nconv.i.v\ndup.v 0x0111\nsub.v.v\nret.v", 4},   // swap: 5 on top
        {"push.d 1.5\ndup.d 0\nadd.d.d\nret.d", 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(RunNumber(Direct(k.text)), k.expected);
    }
    // Only values trade places: a swap of other items is refused when the code is checked.
    EXPECT_EQ(ErrorOf(Direct("push.i.e 1\npush.i.e 2\ndup.i 0x0111")),
              "Bytecode of code_direct refused: a swap of items that are not values (at offset 8)");
}

TEST_F(VmControl, DupOfAStringValueSharesItAndDupOfAStringItemCopiesIt) {
    RValue s = varstest::Str("abc");
    RValue_Assign(g_pGlobal->SlotAt(0), &s);
    RefString* rec = s.pRefString;
    ASSERT_EQ(rec->m_refCount, 2);
    // dup.v adds a reference; popz.v of the copy drops it.
    CCode* c = Direct("push.g.v 100000\ndup.v 0\npopz.v\nret.v");
    RValue r = Run(c);
    EXPECT_EQ(r.pRefString, rec);
    EXPECT_EQ(rec->m_refCount, 3);
    RValue_Free(&r);
    RValue_Free(&s);
    EXPECT_EQ(VMString_Live(), 0);
}

TEST_F(VmControl, RotatingPopExchangesAndPutsAValueUnderItsOperands) {
    // n = 16, a = 2: the value goes under [index][scope]; the store then finds its operands.
    CCode* c = Direct("push.i.e -1\npush.i.e 0\npush.i.e 6\nconv.i.v\npop.e.v 2 0\npop.v.v stack 100000 []\n"
                      "push.i.e 0\npush.v self 100000 []\nret.v");
    Object(0, "obj_a");
    CInstance* i = Make(100001, 0);
    EXPECT_EQ(RunNumber(c, {}, i), 6.0);
    // b moves the stack pointer: 1 word up drops the exchanged int.
    EXPECT_EQ(RunNumber(Direct("push.i.e 3\npush.i.e 4\npop.e.i 1 1\nret.i")), 4.0);
    // A rotation reaching under the items the code pushed is refused when the code is checked.
    EXPECT_EQ(ErrorOf(Direct("push.i.e 3\nconv.i.v\npop.e.v 2 0")),
              "Bytecode of code_direct refused: a rotation moves bytes that are not whole items the code pushed (at offset 8)");
}

TEST_F(VmControl, BreakChecksArrayIndicesAndLeavesThemOnTheStack) {
    struct Case {
        int index;
        const char* message;
    } cases[] = {{31999, ""}, {32000, "Array index must be < 32000"}, {-1, "Array index must be positive"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        CCode* c = Direct("push.i " + std::to_string(k.index) + "\nbreak -1\nret.i");
        RValue r = RValue_MakeReal(0);
        EXPECT_EQ(ErrorOf(c, nullptr, &r), k.message);
        if (!*k.message) {
            EXPECT_EQ(r.val, k.index);
        }
    }
}

TEST_F(VmControl, BreakpointsStopByVersionAndConditionAndRunTheInstructionTheyReplaced) {
    Debug_VMSetAttached(true);
    // Conditions travel as expression blocks: a name, the code and four empty fix-up lists.
    auto block = [](const char* text) {
        std::vector<uint32_t> code = vmasm::AssembleOrThrow(text);
        // The name "c" is {u32 2, 'c', 0}: the words after it are unaligned, so the block is built
        // byte by byte.
        std::vector<uint8_t> bytes = {2, 0, 0, 0, 'c', 0};
        auto word = [&](uint32_t w) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
        };
        word(static_cast<uint32_t>(4 * code.size()));
        for (uint32_t w : code) word(w);
        for (int i = 0; i < 4; ++i) word(0);
        return bytes;
    };
    std::vector<uint8_t> yes = block("push.d 0.6\nret.d");
    std::vector<uint8_t> no = block("push.d 0.4\nret.d");
    std::vector<uint8_t> fails = block("push.l.v 100005\nret.v");
    struct Case {
        uint32_t major;
        const std::vector<uint8_t>* condition;
        int stops;
    } cases[] = {{2, nullptr, 1}, {2, &no, 0}, {2, &yes, 1}, {2, &fails, 1}, {1, &no, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stops);
        g_General.major = k.major;
        Debug_VMInit();
        CCode* c = Direct("push.i.e 20\npush.i.e 22\nadd.i.i\nret.i");
        auto* add = const_cast<uint8_t*>(c->m_pVM->m_pCode) + 8;
        const uint8_t* bytes = k.condition ? k.condition->data() : nullptr;
        Debug_SetBreakpoint(add, bytes, k.condition ? static_cast<int>(k.condition->size()) : 0);
        EXPECT_TRUE(g_VMCodePatched);   // the fast loop's fused forms then run one instruction at a time
        EXPECT_EQ(RunNumber(c), 42.0);
        EXPECT_EQ(Debug_StopCount(), k.stops);
        EXPECT_EQ(VM_Load<uint32_t>(add), VM_BREAK_WORD);   // applied again
        EXPECT_TRUE(g_VMCodePatched);
        Debug_RemoveBreakpoints();
        EXPECT_FALSE(g_VMCodePatched);
        Debug_ApplyBreakpoints();
        EXPECT_TRUE(g_VMCodePatched);
        Debug_ClearBreakpoints();
        EXPECT_FALSE(g_VMCodePatched);
    }
    g_General.major = 0;
}

TEST_F(VmControl, TheBreakpointTableKeepsOneRecordPerAddressAndPutsWordsBackWhenItLetsGo) {
    CCode* c = Direct("push.i.e 20\npush.i.e 22\nadd.i.i\nret.i");
    auto* add = const_cast<uint8_t*>(c->m_pVM->m_pCode) + 8;
    const uint32_t written = VM_Load<uint32_t>(add);
    // A second add on the same address is ignored: it would otherwise save the break word.
    EXPECT_GE(Debug_SetBreakpoint(add, nullptr, 0), 0);
    EXPECT_EQ(Debug_SetBreakpoint(add, nullptr, 0), -1);
    EXPECT_EQ(Debug_BreakpointCount(), 1);
    EXPECT_EQ(VM_Load<uint32_t>(add), VM_BREAK_WORD);
    Debug_RemoveBreakpoints();
    EXPECT_EQ(VM_Load<uint32_t>(add), written);
    Debug_ApplyBreakpoints();
    // Deleting while applied puts the word back at once.
    Debug_DeleteBreakpoint(add);
    EXPECT_EQ(VM_Load<uint32_t>(add), written);
    EXPECT_FALSE(g_VMCodePatched);
    Debug_ApplyBreakpoints();
    EXPECT_EQ(VM_Load<uint32_t>(add), written);
    // Clearing while applied too.
    Debug_SetBreakpoint(add, nullptr, 0);
    Debug_ClearBreakpoints();
    EXPECT_EQ(VM_Load<uint32_t>(add), written);
    EXPECT_EQ(RunNumber(c), 42.0);
    // 255 records: the 256th address finds no room.
    std::vector<uint32_t> words(300, written);
    for (int i = 0; i < 256; ++i) Debug_SetBreakpoint(reinterpret_cast<uint8_t*>(&words[size_t(i)]), nullptr, 0);
    EXPECT_EQ(Debug_BreakpointCount(), 255);
    EXPECT_EQ(words[255], written);
    Debug_ClearBreakpoints();
    for (uint32_t w : words) ASSERT_EQ(w, written);
}

// The address of instruction `n` (counted from 0) of a code object.
uint8_t* InstructionAt(CCode* c, int n) {
    auto* code = const_cast<uint8_t*>(c->m_pVM->m_pCode);
    int pc = 0;
    for (int i = 0; i < n; ++i) pc += 4 + static_cast<int>(VM_FetchOperandSize(VM_Load<uint32_t>(code + pc)));
    return code + pc;
}

CCode* g_laterCode = nullptr;
void SetBreakpointOnSixth(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Debug_SetBreakpoint(InstructionAt(g_laterCode, 6), nullptr, 0);
    r = RValue_MakeReal(0);
}

TEST_F(VmControl, WithoutADebuggerAPatchedInstructionRunsAsItWasWritten) {
    // Code that has run once (its instruction table is built), then gets a break word on its
    // operator: the instruction under the break word runs as written.
    struct Case {
        const char* text;
        double result;
    } cases[] = {
        {"push.i.e 84\nconv.i.v\npush.i.e 2\nconv.i.v\ndiv.v.v\nret.v", 42},
        {"push.i.e 47\nconv.i.v\npush.i.e 5\nconv.i.v\nrem.v.v\nret.v", 9},
        {"push.i.e 40\nconv.i.v\npush.i.e 2\nconv.i.v\nadd.v.v\nret.v", 42},
        {"push.i.e 50\nconv.i.v\npush.i.e 8\nconv.i.v\nsub.v.v\nret.v", 42},
        {"push.i.e 40\nconv.i.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 2\nadd.i.v\nret.v", 42},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        Debug_VMInit();
        CCode* c = Direct(k.text);
        ASSERT_EQ(RunNumber(c), k.result);
        uint8_t* op = InstructionAt(c, 4);
        uint32_t written = VM_Load<uint32_t>(op);
        Debug_SetBreakpoint(op, nullptr, 0);
        ASSERT_FALSE(Debug_VMAttached());
        RValue r = RValue_MakeReal(-1);
        EXPECT_EQ(ErrorOf(c, nullptr, &r), "");
        EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
        EXPECT_EQ(r.val, k.result);
        EXPECT_EQ(Debug_StopCount(), 0) << "nothing waits without a debugger";
        EXPECT_EQ(VM_Load<uint32_t>(op), VM_BREAK_WORD) << "the break word stays in";
        Debug_RemoveBreakpoints();
        EXPECT_EQ(VM_Load<uint32_t>(op), written);
    }
    // A break word patched in while the run is under way (by a built-in the code calls).
    Debug_VMInit();
    int setter = Function_Add("vm_set_breakpoint", SetBreakpointOnSixth, 0, 0) - 1;
    g_laterCode = Direct("call.i " + std::to_string(setter) +
                         " 0\npopz.v\npush.i.e 84\nconv.i.v\npush.i.e 2\nconv.i.v\ndiv.v.v\nret.v");
    RValue r = RValue_MakeReal(-1);
    EXPECT_EQ(ErrorOf(g_laterCode, nullptr, &r), "");
    EXPECT_EQ(r.val, 42.0);
    EXPECT_EQ(VM_Load<uint32_t>(InstructionAt(g_laterCode, 6)), VM_BREAK_WORD);
    Debug_ClearBreakpoints();
}

TEST_F(VmControl, CodeFirstRunWhileABreakWordIsInHoldsTheInstructionAsWritten) {
    // The break word sits on push.l.v, whose operand follows it: the code's instructions are the
    // written ones whether the break word is in or not, in either loop.
    const char* text = "push.i.e 40\nconv.i.v\npop.v.v local 100000\npush.l.v 100000\npush.i.e 2\nadd.i.v\nret.v";
    CCode* c = Direct(text);
    uint8_t* push = InstructionAt(c, 3);
    Debug_SetBreakpoint(push, nullptr, 0);
    EXPECT_EQ(ErrorOf(c), "");
    EXPECT_EQ(RunNumber(c), 42.0);
    Debug_RemoveBreakpoints();
    EXPECT_EQ(RunNumber(c), 42.0);
    Debug_ApplyBreakpoints();
    Debug_VMSetAttached(true);
    EXPECT_EQ(RunNumber(c), 42.0);
    EXPECT_EQ(Debug_StopCount(), 1);
    Debug_ClearBreakpoints();
    EXPECT_EQ(RunNumber(c), 42.0);
}

TEST_F(VmControl, ABreakWordNoBreakpointPatchedIsPassedOver) {
    EXPECT_EQ(RunNumber(Direct("push.i.e 1\nbreak 0\nret.i")), 1.0);
}

uint64_t g_now = 0;
uint64_t FakeClock() { return g_now += 1000000; }
uint64_t FrozenClock() { return 0; }

TEST_F(VmControl, TheDebuggerLoopServicesTheLinkEvery20000InstructionsAfterHalfASecond) {
    Debug_VMSetAttached(true);
    CCode* c = Direct("push.i 25000\nconv.i.v\npop.v.v local 100000\ntop:\npush.l.v 100000\npush.i.e 1\nsub.i.v\n"
                      "pop.v.v local 100000\npush.l.v 100000\npush.i.e 0\nset.i.v gt\nbt top\nexit.i");
    g_VMClock = FakeClock;
    Run(c);   // about 200,000 instructions: ten services
    EXPECT_EQ(Debug_UpdateCount(), 200003 / 20001);
    Debug_VMInit();
    g_VMClock = FrozenClock;
    Run(c);
    EXPECT_EQ(Debug_UpdateCount(), 0);
}

TEST_F(VmControl, APauseRequestStopsAtTheNextInstruction) {
    Debug_VMSetAttached(true);
    Debug_RequestPause();
    EXPECT_EQ(RunNumber(Direct("push.i.e 9\nret.i")), 9.0);
    EXPECT_EQ(Debug_StopCount(), 1);
}

// --- call.v and exceptions --------------------------------------------------------------------------

ZKObjectBase* g_this = nullptr;
void Native(RValue& r, CInstance* self, CInstance*, int argc, RValue* args) {
    g_this = self;
    r = RValue_MakeReal(argc > 0 ? RValue_GetReal(&args[0]) * 2 : -5);
}

TEST_F(VmControl, CallVCallsNativeFunctionsWithThisOrTheBoundObject) {
    CScriptRef* fn = RValue_NewScriptRef(g_pGlobal->SlotAt(0));
    fn->nativeFunction = Native;
    ZKObjectBase* target = ZKObjectBase_New(0, VALUE_UNSET, false);
    *g_pGlobal->SlotAt(1) = RValue_MakeObject(target);
    CCode* c = Direct("push.i.e 21\nconv.i.v\npush.g.v 100001\npush.g.v 100000\ncall.v 1\nret.v");
    EXPECT_EQ(RunNumber(c), 42.0);
    EXPECT_EQ(g_this, target);
    ZKObjectBase* bound = ZKObjectBase_New(0, VALUE_UNSET, false);
    fn->boundThis = RValue_MakeObject(bound);
    EXPECT_EQ(RunNumber(c), 42.0);
    EXPECT_EQ(g_this, bound);
    ZKObjectBase::Free(fn);
    ZKObjectBase::Free(target);
    ZKObjectBase::Free(bound);
}

TEST_F(VmControl, BadCallVTargetsAndUnsetPopsThrow) {
    CScriptRef* empty = RValue_NewScriptRef(g_pGlobal->SlotAt(2));
    *g_pGlobal->SlotAt(1) = RValue_MakeReal(3);
    struct Case {
        const char* text;
        const char* kind;
        const char* thrown;
    } cases[] = {
        {"push.i.e 0\nconv.i.v\npush.v unset 0\ncall.v 0\nret.v", "ReferenceError", "Invalid callv target"},
        {"push.i.e 0\nconv.i.v\npush.g.v 100001\ncall.v 0\nret.v", "TypeError", "Invalid callv target #2"},
        {"push.i.e 0\nconv.i.v\npush.g.v 100002\ncall.v 0\nret.v", "TypeError", "Invalid callv target #1"},
        {"push.v unset 0\npopz.v\nexit.i", "ReferenceError", "DoPopNull : Could not find variable"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        JS_ResetExceptions();
        std::string message = ErrorOf(Direct(k.text));
        EXPECT_EQ(PendingErrorText("name"), k.kind);
        EXPECT_EQ(PendingErrorText("message"), k.thrown);
        EXPECT_EQ(message.rfind("Unable to find a handler for exception ", 0), 0u) << message;
        EXPECT_EQ(g_VMFrame, nullptr);
    }
    // Ignored, a bad target still takes the call's items and leaves one undefined value, so the
    // item under the call stays where the code expects it.
    g_VMBadRefsIgnore = true;
    for (const char* call : {"push.i.e 4\nconv.i.v\npush.g.v 100001\ncall.v 0\n",
                             "push.i.e 8\nconv.i.v\npush.i.e 4\nconv.i.v\npush.g.v 100001\ncall.v 1\n"}) {
        SCOPED_TRACE(call);
        RValue r = Run(Direct(std::string("push.i.e 7\n") + call + "popz.v\nret.i"));
        EXPECT_EQ(RValue_GetReal(&r), 7.0);
        RValue_Free(&r);
        r = Run(Direct(std::string(call) + "ret.v"));
        EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
    }
    ZKObjectBase::Free(empty);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest
