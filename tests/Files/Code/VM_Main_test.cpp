// The interpreter's loop, constant pushes, runs, calls and returns.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_CallStack.h"
#include "Code/Code_Function.h"
#include "Code/Code_GC.h"
#include "Code/Code_StackPool.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "Debug/Profiler.h"
#include "Extension/Extension_Main.h"
#include "Files/Code/HandLaidGame.h"
#include "Files/Code/VmTestSupport.h"
#include "Services/ErrorReport.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Services/RunSettings.h"

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

TEST_F(VmTest, ACountingLoopRunsToItsEnd) {
    // i = 0; s = 0; while (i < 10) { s = s + i; i = i + 1 } return s
    CCode* c = Load1(R"(
        push.i.e 0
        conv.i.v
        pop.v.v local 100000
        push.i.e 0
        conv.i.v
        pop.v.v local 100001
      top:
        push.l.v 100000
        push.i.e 10
        set.i.v lt
        bf done
        push.l.v 100001
        push.l.v 100000
        add.v.v
        pop.v.v local 100001
        push.l.v 100000
        push.i.e 1
        add.i.v
        pop.v.v local 100000
        b top
      done:
        push.l.v 100001
        ret.v
    )");
    EXPECT_EQ(RunNumber(c), 45.0);
}

// Each constant push, returned as a value by ret of its type.
TEST_F(VmTest, ConstantPushesGiveTheirValues) {
    struct Case {
        const char* text;
        uint32_t kind;
        double number;
    } cases[] = {
        {"push.d 2.5\nret.d", VALUE_REAL, 2.5},
        {"push.f 0.25\nret.f", VALUE_REAL, 0.25},
        {"push.i -7\nret.i", VALUE_REAL, -7},
        {"push.l 9000000000\nret.l", VALUE_REAL, 9e9},
        {"push.b 1\nret.b", VALUE_BOOL, 1},
        {"push.e -3\nret.i", VALUE_REAL, -3},
        {"push.i.e -32768\nret.i", VALUE_REAL, -32768},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        CCode* c = Load1(k.text);
        RValue r = Run(c);
        EXPECT_EQ(RValue_Kind(&r), k.kind);
        EXPECT_EQ(r.val, k.number);
    }
}

TEST_F(VmTest, StringPushesMakeTheirOwnRecordsAndNullForEmptyEntries) {
    auto codes = Load({{"a", "push.s 0\nret.s"}, {"b", "push.ds 0\nret.s"}, {"c", "push.ds 5\nret.s"}}, {}, {"héllo"});
    RValue r = Run(codes[0]);
    ASSERT_EQ(RValue_Kind(&r), VALUE_STRING);
    EXPECT_STREQ(RValue_GetCString(&r), "héllo");
    EXPECT_EQ(r.pRefString->m_refCount, 1);
    RValue_Free(&r);
    EXPECT_EQ(VMString_Live(), 0);

    Debug_AddConditionString("cond");
    r = Run(codes[1]);
    EXPECT_STREQ(RValue_GetCString(&r), "cond");
    RValue_Free(&r);
    // An entry without text gives a null record.
    r = Run(codes[2]);
    EXPECT_EQ(RValue_Kind(&r), VALUE_STRING);
    EXPECT_EQ(r.pRefString, nullptr);
}

// A game file laid out by hand, byte by byte, from the format (not by the project's writer): a
// general chunk, one code entry whose bytecode shows a string constant, the function binding of
// show_debug_message and the string list, whose entries give each string's length word.
class HandLaidGame : public HandLaidBytes {
public:
    // Offsets in the block.
    static constexpr uint32_t kCode = 184;         // the bytecode
    static constexpr uint32_t kCall = kCode + 12;  // call.i, its operand after it
    static constexpr uint32_t kHello = 260;        // the length word of "hello from creation code"
    static constexpr uint32_t kCodeName = 292;
    static constexpr uint32_t kShowName = 320;
    static constexpr uint32_t kSize = 344;

    static std::vector<uint8_t> Bytes() {
        HandLaidGame g;
        g.Tag("FORM");
        g.U32(kSize - 8);
        g.General();
        // Code chunk: one entry, its bytecode after it inside the chunk.
        g.Tag("CODE");
        g.U32(56);
        g.U32(1);
        g.U32(164);               // the entry
        g.U32(kCodeName + 4);     // name: the text
        g.U32(28);                // bytecode length
        g.U8(0), g.U8(0);         // locals
        g.U8(0), g.U8(0);         // arguments
        g.U32(kCode - 176);       // bytecode, counted from this field
        g.U32(0);                 // start within the bytecode
        g.At(kCode);
        g.U32(0xC0060000), g.U32(0);           // push.s 0
        g.U32(0x07560000);                     // conv.s.v
        g.U32(0xD9020001), g.U32(0);           // call.i (bound below) with 1 argument
        g.U32(0x9E050000);                     // popz.v
        g.U32(0x9D020000);                     // exit.i
        g.At(212);
        // Function binding: count, then {name, occurrences, first occurrence}.
        g.Tag("FUNC");
        g.U32(16);
        g.U32(1);
        g.U32(kShowName + 4);
        g.U32(1);
        g.U32(kCall);
        g.At(236);
        // String list: count, each entry the offset of a length word; then the records.
        g.Tag("STRG");
        g.U32(100);
        g.U32(3);
        g.U32(kHello), g.U32(kCodeName), g.U32(kShowName);
        g.At(kHello);
        g.Counted("hello from creation code");
        g.At(kCodeName);
        g.Counted("gml_RoomCC_start_Create");
        g.At(kShowName);
        g.Counted("show_debug_message");
        g.At(kSize);
        return g.Take();
    }
};

TEST_F(HandLaidGameTest, AStringConstantShowsItsText) {
    ASSERT_TRUE(LoadBlock(HandLaidGame::Bytes())) << debugOutput_.text;
    codes_.push_back(std::make_unique<CCode>(0, 0));
    EXPECT_STREQ(codes_.back()->m_pName, "gml_RoomCC_start_Create");
    RValue r = Run(codes_.back().get());
    RValue_Free(&r);
    EXPECT_EQ(main_.text, "hello from creation code\n");
    EXPECT_EQ(VMString_Live(), 0);
}

TEST_F(HandLaidGameTest, AStringListEntryThatDoesNotHoldAWholeRecordIsRefusedAtLoad) {
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t word;
    } cases[] = {
        {"length word far past the block", HandLaidGame::kHello, 0x7FFFFFF0},
        {"length word one past its zero byte", HandLaidGame::kHello, 25},
        {"zero byte overwritten", HandLaidGame::kHello + 4 + 24, 0x21212121},
        {"entry past the block", 252, HandLaidGame::kSize - 2},
        {"entry at the block's last word", 252, HandLaidGame::kSize - 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> b = HandLaidGame::Bytes();
        for (int i = 0; i < 4; ++i) b[k.at + static_cast<uint32_t>(i)] = static_cast<uint8_t>(k.word >> (8 * i));
        debugOutput_.text.clear();
        block_ = b;
        EXPECT_FALSE(Code_Load(block_.data(), block_.size()));
        EXPECT_EQ(debugOutput_.text, "Game file damaged: string list entry (chunk STRG)\n");
    }
}

TEST_F(VmTest, AStringIndexOutsideTheTableIsReported) {
    auto codes = Load({{"a", "push.s 7\nret.s"}}, {}, {"x"});
    EXPECT_EQ(ErrorOf(codes[0]), "push.s :: string index 7 out of range");
}

TEST_F(VmTest, AFlagWithATypeOfEightOrMoreHasNoOperand) {
    // pop.e.v (rotating pop) has the operand flag and type 15: no operand bytes follow.
    CCode* c = Load1("push.i.e 1\npush.i.e 2\npop.e.i 1 0\nret.i");
    EXPECT_EQ(RunNumber(c), 1.0);   // exchanged: 1 on top
}

TEST_F(VmTest, PushBuiltinAtTheCountAndUnsetLocalsAreReported) {
    CCode* c = Load1("push.b.v " + std::to_string(Variable_BuiltIn_Count()) + "\nret.v");
    EXPECT_EQ(ErrorOf(c), "DoPushBuiltin :: variable index is out of range " + std::to_string(Variable_BuiltIn_Count()) +
                              " max is " + std::to_string(Variable_BuiltIn_Count()));
    c = Load1("push.l.v 100002\nret.v");
    EXPECT_EQ(ErrorOf(c), "local variable <unknown variable>(100002, -2147483648) not set before reading it.");
}

TEST_F(VmTest, ARunThatLeavesNothingKeepsTheCallersResult) {
    CCode* c = Load1("push.i.e 1\npopz.i");
    EXPECT_EQ(RunNumber(c), -1.0);
    c = Load1("exit.i");
    EXPECT_EQ(RunNumber(c), -1.0);
}

// --- calls ------------------------------------------------------------------------------------------

int g_calls = 0;
int g_lastArgc = -1;
const char* g_traceName = nullptr;
double g_firstArg = 0;
void Sum(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ++g_calls;
    g_lastArgc = argc;
    g_traceName = g_CallStackHead ? g_CallStackHead->name : nullptr;
    double s = 0;
    for (int i = 0; i < argc; ++i) s += RValue_GetReal(&args[i]) * (i + 1);
    if (argc > 0) g_firstArg = RValue_GetReal(&args[0]);
    result = RValue_MakeReal(s);
}

TEST_F(VmTest, BuiltInsTakeArgumentsInPlaceAndLeaveOneSlot) {
    int sum = Function_Add("vm_sum", Sum, -1, 0) - 1;
    // sum(1, 2, 3) = 1*1 + 2*2 + 3*3 (argument 0 pushed last)
    CCode* c = Load1("push.i.e 3\nconv.i.v\npush.i.e 2\nconv.i.v\npush.i.e 1\nconv.i.v\ncall.i " +
                     std::to_string(sum) + " 3\nret.v");
    EXPECT_EQ(RunNumber(c), 14.0);
    EXPECT_EQ(g_lastArgc, 3);
    EXPECT_STREQ(g_traceName, "vm_sum");
    EXPECT_EQ(g_CallStackHead, nullptr);
    // No arguments: the result takes a new slot; two results add up.
    c = Load1("call.i " + std::to_string(sum) + " 0\npush.i.e 5\nconv.i.v\ncall.i " + std::to_string(sum) +
              " 1\nadd.v.v\nret.v");
    EXPECT_EQ(RunNumber(c), 5.0);
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
    // Arguments over a 4-byte item still reach the built-in as an aligned array; the item stays.
    c = Load1("push.i.e 9\npush.i.e 5\nconv.i.v\ncall.i " + std::to_string(sum) + " 1\npopz.v\nret.i");
    EXPECT_EQ(RunNumber(c), 9.0);
    EXPECT_EQ(g_firstArg, 5.0);
}

TEST_F(VmTest, BuiltInArgumentsAreReleased) {
    int count = Function_Add("vm_count", [](RValue& r, CInstance*, CInstance*, int argc, RValue*) { r = RValue_MakeReal(argc); }, -1, 0) - 1;
    CCode* c = Load1("push.g.v 100000\npush.g.v 100000\ncall.i " + std::to_string(count) + " 2\nret.v");
    GlobalObject_Create(4);
    RValue s = varstest::Str("abc");
    RValue_Assign(g_pGlobal->SlotAt(0), &s);
    RefString* rec = s.pRefString;
    ASSERT_EQ(rec->m_refCount, 2);
    EXPECT_EQ(RunNumber(c), 2.0);
    EXPECT_EQ(rec->m_refCount, 2);
    RValue_Free(&s);
}

TEST_F(VmTest, ScriptCallsPassArgumentsAndReturnBySize) {
    // Script 0: returns argument 1 - argument 0.
    auto codes = Load({{"main", "push.i.e 10\nconv.i.v\npush.i.e 3\nconv.i.v\ncall.i 100000 2\nret.v"},
                       {"scr", "push.v args 1\npush.v args 0\nsub.v.v\nret.v"}},
                      {1});
    EXPECT_EQ(RunNumber(codes[0]), 7.0);
}

// Calls of scripts and returns of values run inside the loop in their plain case; texts, locals,
// arguments over a 4-byte item and returns as the last instruction of the caller take the same road.
TEST_F(VmTest, ScriptCallsInPlaceReleaseArgumentsLocalsAndKeepTheirCallersPlace) {
    // Script 0 doubles its argument through a local; script 1 returns its text argument.
    auto codes = Load({{"main", "push.i.e 4\nconv.i.v\ncall.i 100000 1\npush.i.e 5\nconv.i.v\ncall.i 100000 1\n"
                                "add.v.v\nret.v"},
                       {"twice", "push.v args 0\npop.v.v local 100000\npush.l.v 100000\npush.l.v 100000\nadd.v.v\nret.v", 1},
                       {"same", "push.v args 0\nret.v"},
                       {"text", "push.g.v 100000\ncall.i 100001 1\nret.v"},
                       {"over", "push.i.e 9\npush.i.e 3\nconv.i.v\ncall.i 100000 1\npopz.v\nret.i"},
                       {"tail", "push.i.e 6\nconv.i.v\ncall.i 100000 1"}},
                      {1, 2});
    EXPECT_EQ(RunNumber(codes[0]), 18.0);
    GlobalObject_Create(4);
    RValue s = varstest::Str("abc");
    RValue_Assign(g_pGlobal->SlotAt(0), &s);
    RefString* rec = s.pRefString;
    ASSERT_EQ(rec->m_refCount, 2);
    RValue r = Run(codes[3]);
    ASSERT_EQ(RValue_Kind(&r), VALUE_STRING);
    EXPECT_EQ(r.pRefString, rec);
    EXPECT_EQ(rec->m_refCount, 3);
    RValue_Free(&r);
    EXPECT_EQ(rec->m_refCount, 2);
    EXPECT_EQ(RunNumber(codes[4]), 9.0);   // the call under a 4-byte item left it in place
    EXPECT_EQ(RunNumber(codes[5]), 12.0);  // the caller's code ends at the call: its result is the run's
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
    RValue_Free(&s);
}

// A call site keeps the callee it resolved only while the scripts stay as they were: a script
// prepared again (a new code object, the old one and its tables freed) is the one the next call
// from the same site enters.
TEST_F(VmTest, ACallSiteEntersTheCodeOfAScriptPreparedAgain) {
    auto codes = Load({{"main", "push.i.e 4\nconv.i.v\ncall.i 100000 1\npush.i.e 5\nconv.i.v\ncall.i 100000 1\n"
                                "add.v.v\nret.v"},
                       {"twice", "push.v args 0\npop.v.v local 100000\npush.v local 100000\npush.v local 100000\n"
                                 "add.v.v\nret.v", 1}},
                      {1});
    EXPECT_EQ(RunNumber(codes[0]), 18.0);
    CScript* script = Script_Find(0);
    ASSERT_NE(script, nullptr);
    for (int again = 0; again < 3; ++again) {
        ASSERT_TRUE(script->Prepare());
        EXPECT_EQ(RunNumber(codes[0]), 18.0) << again;
    }
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
}

// Calls entered in place (arguments, fresh locals stored into by the fused forms, records taken
// down on return) give what the debugger's loop gives, which runs every call and store through its
// handler: the same result bits or the same error.
TEST_F(VmTest, ScriptCallsWithArgumentsAndLocalsRunAlikeInBothLoops) {
    const char* const kCallee =  // x = a * b; y = x + c; return y - a
        "push.v args 0\npush.v args 1\nmul.v.v\npop.v.v local 100000\npush.v local 100000\npush.v args 2\n"
        "add.v.v\npop.v.v local 100001\npush.v local 100001\npush.v args 0\nsub.v.v\nret.v";
    struct Case {
        const char* main;
        const char* callee;
        uint16_t calleeLocals;
        bool fails;
    };
    const Case cases[] = {
        {"push.d 3\nconv.d.v\npush.i.e 2\nconv.i.v\npush.d 7.5\nconv.d.v\ncall.i 100000 3\nret.v", kCallee, 2, false},
        // Called twice: the second call's locals come from the pool, unset again.
        {"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 3\nconv.d.v\ncall.i 100000 3\n"
         "push.d 4\nconv.d.v\npush.d 5\nconv.d.v\npush.d 6\nconv.d.v\ncall.i 100000 3\nadd.v.v\nret.v",
         kCallee, 2, false},
        // A local read before any store.
        {"push.d 1\nconv.d.v\ncall.i 100000 1\nret.v", "push.v local 100001\nret.v", 2, true},
        {"push.d 1\nconv.d.v\ncall.i 100000 1\nret.v",
         "push.v args 0\npop.v.v local 100000\npush.v local 100001\npush.v local 100000\nadd.v.v\nret.v", 2, true},
        // Recursion forty deep, a local each level: s(n) = n < 1 ? 0 : n + s(n - 1).
        {"push.d 40\nconv.d.v\ncall.i 100000 1\nret.v",
         "push.v args 0\npush.i.e 1\nset.i.v lt\nbf rec\npush.d 0\nconv.d.v\nret.v\n"
         "rec:\npush.v args 0\npop.v.v local 100000\npush.v args 0\npush.i.e 1\nsub.i.v\ncall.i 100000 1\n"
         "push.v local 100000\nadd.v.v\nret.v",
         1, false},
        // Three thousand deep, past the first block: the stack grows under the open levels, and the
        // error at the bottom gives every level back on the way out.
        {"push.d 3000\nconv.d.v\ncall.i 100000 1\nret.v",
         "push.v args 0\npush.i.e 1\nset.i.v lt\nbf rec\npush.v local 100001\nret.v\n"
         "rec:\npush.v args 0\npop.v.v local 100000\npush.v args 0\npush.i.e 1\nsub.i.v\ncall.i 100000 1\n"
         "push.v local 100000\nadd.v.v\nret.v",
         2, true},
        {"push.d 3000\nconv.d.v\ncall.i 100000 1\nret.v",
         "push.v args 0\npush.i.e 1\nset.i.v lt\nbf rec\npush.d 0\nconv.d.v\nret.v\n"
         "rec:\npush.v args 0\npop.v.v local 100000\npush.v args 0\npush.i.e 1\nsub.i.v\ncall.i 100000 1\n"
         "push.v local 100000\nadd.v.v\nret.v",
         1, false},
        // More arguments than the callee reads, none of its own locals, and a call off the end.
        {"push.d 8\nconv.d.v\npush.d 9\nconv.d.v\ncall.i 100000 2\nret.v", "push.v args 1\nret.v", 0, false},
        // An argument returned at once keeps every bit, the sign of a zero included.
        {"push.d -0\nconv.d.v\ncall.i 100000 1\nret.v", "push.v args 0\nret.v", 0, false},
        {"push.d 8\nconv.d.v\ncall.i 100000 1\nret.v", "push.v args 0\npopz.v", 0, false},
        // A script index past the table.
        {"push.d 8\nconv.d.v\ncall.i 100005 1\nret.v", "push.v args 0\nret.v", 0, true},
        // An argument or an operator's result returned at once: strings take the handlers, numbers
        // run in place; an argument past the count.
        {"push.s 0\nconv.s.v\ncall.i 100000 1\nret.v", "push.v args 0\nret.v", 0, false},
        {"push.s 0\nconv.s.v\npush.s 1\nconv.s.v\ncall.i 100000 2\nret.v",
         "push.v args 0\npush.v args 1\nadd.v.v\nret.v", 0, false},
        {"push.d 8\nconv.d.v\npush.d 2.5\nconv.d.v\ncall.i 100000 2\nret.v",
         "push.v args 0\npush.v args 1\nsub.v.v\nret.v", 0, false},
        {"push.d 8\nconv.d.v\npush.d 2.5\nconv.d.v\ncall.i 100000 2\nret.v",
         "push.v args 1\npush.v args 0\nmul.v.v\nret.v", 0, false},
        {"push.d 8\nconv.d.v\ncall.i 100000 1\nret.v", "push.v args 3\nret.v", 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.main) + " / " + k.callee);
        uint64_t bits[2] = {};
        uint32_t kind[2] = {};
        std::string error[2], text[2];
        for (bool attached : {false, true}) {
            auto codes = Load({{"main", k.main}, {"callee", k.callee, k.calleeLocals}}, {1}, {"ab", "cd"});
            Debug_VMSetAttached(attached);
            RValue r = RValue_MakeReal(-1);
            error[attached] = ErrorOf(codes[0], nullptr, &r);
            Debug_VMSetAttached(false);
            kind[attached] = RValue_Kind(&r);
            // A string is compared by its text (its record differs from run to run).
            if (kind[attached] == VALUE_STRING) text[attached] = RValue_GetCString(&r);
            else bits[attached] = r.v64;
            RValue_Free(&r);
        }
        EXPECT_EQ(error[0].empty(), !k.fails) << error[0];
        EXPECT_EQ(error[0], error[1]);
        EXPECT_EQ(kind[0], kind[1]);
        EXPECT_EQ(bits[0], bits[1]);
        EXPECT_EQ(text[0], text[1]);
    }
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
}

// While calls are traced every script call is written, also those the fast loop would enter in place.
TEST_F(VmTest, WhileCallsAreTracedEveryScriptCallIsWrittenInBothLoops) {
    // down(n) = n < 1 ? 0 : n + down(n - 1), called with 3: four calls.
    auto codes = Load({{"main", "push.i.e 3\nconv.i.v\ncall.i 100000 1\nret.v"},
                       {"down", "push.v args 0\npush.i.e 1\nset.i.v lt\nbf rec\npush.i.e 0\nconv.i.v\nret.v\n"
                                "rec:\npush.v args 0\npush.i.e 1\nsub.i.v\ncall.i 100000 1\npush.v args 0\nadd.v.v\nret.v"}},
                      {1});
    tagIConsole* saved = dbg_output_csol;
    std::string text[2];
    for (bool attached : {false, true}) {
        TErrStreamConsole console;
        dbg_output_csol = &console;
        Debug_VMSetAttached(attached);
        g_OptTrace = true;
        EXPECT_EQ(RunNumber(codes[0]), 6.0);
        g_OptTrace = false;
        Debug_VMSetAttached(false);
        dbg_output_csol = saved;
        text[attached] = console.Text() ? console.Text() : "";
        int calls = 0;
        for (size_t at = text[attached].find("script call = "); at != std::string::npos;
             at = text[attached].find("script call = ", at + 1))
            ++calls;
        EXPECT_EQ(calls, 4) << text[attached];
    }
    EXPECT_EQ(text[0], text[1]);
    // Untraced, the same run writes nothing.
    TErrStreamConsole quiet;
    dbg_output_csol = &quiet;
    EXPECT_EQ(RunNumber(codes[0]), 6.0);
    dbg_output_csol = saved;
    EXPECT_EQ(std::string(quiet.Text() ? quiet.Text() : "").find("script call"), std::string::npos);
}

// While a frame is profiled every script call opens its section below its caller's, in either loop.
TEST_F(VmTest, WhileProfilingEveryScriptCallOpensItsSectionInBothLoops) {
    // down(n) = n < 1 ? 0 : n + down(n - 1), called with 3: four calls, each inside the one before.
    auto codes = Load({{"main", "push.i.e 3\nconv.i.v\ncall.i 100000 1\nret.v"},
                       {"down", "push.v args 0\npush.i.e 1\nset.i.v lt\nbf rec\npush.i.e 0\nconv.i.v\nret.v\n"
                                "rec:\npush.v args 0\npush.i.e 1\nsub.i.v\ncall.i 100000 1\npush.v args 0\nadd.v.v\nret.v"}},
                      {1});
    const uint32_t savedMajor = g_General.major;
    g_General.major = 2;
    int nodes[2] = {};
    for (bool attached : {false, true}) {
        Profiler_Init(nullptr, 0);
        Profiler_SetEnabled(true);
        Profiler_FrameBegin();
        ASSERT_TRUE(Profiler_Active());
        Debug_VMSetAttached(attached);
        EXPECT_EQ(RunNumber(codes[0]), 6.0);
        Debug_VMSetAttached(false);
        nodes[attached] = Profiler_NodeCount();
        Profiler_FrameEnd();
        Profiler_Shutdown();
    }
    g_General.major = savedMajor;
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_EQ(nodes[0], 5);   // the root and a node for each of the four nested calls
}

// Every open call level's record names the caller's code and the pc after its call (where the
// debugger's call stack shows the caller), whichever loop opened the level.
std::vector<std::pair<std::string, int>> g_levelsSeen;
TEST_F(VmTest, ACallLevelsRecordGivesTheCallersCodeAndReturnPlaceInBothLoops) {
    Extension_SetRoutine(0, [](RValue& r, int, RValue*) {
        const auto* record = reinterpret_cast<const VMCallRecord*>(g_VMFrame->stackBase);
        for (; record && record->code; record = reinterpret_cast<const VMCallRecord*>(VM_CallerBase(record)))
            g_levelsSeen.emplace_back(record->code->m_pName ? record->code->m_pName : "?", VM_ReturnPc(record));
        r = RValue_MakeReal(1);
    });
    // main calls f at pc 16 (back at 24); f calls g at pc 8 (back at 16); g calls the extension.
    auto codes = Load({{"main", "push.d 1\nconv.d.v\ncall.i 100000 1\nret.v"},
                       {"f", "push.v args 0\ncall.i 100001 1\nret.v"},
                       {"g", "call.i 500000 0\nret.v"}},
                      {1, 2});
    for (bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "debugger loop" : "fast loop");
        g_levelsSeen.clear();
        Debug_VMSetAttached(attached);
        EXPECT_EQ(RunNumber(codes[0]), 1.0);
        Debug_VMSetAttached(false);
        const std::vector<std::pair<std::string, int>> expected = {{"f", 16}, {"main", 24}};
        EXPECT_EQ(g_levelsSeen, expected);
    }
}

TEST_F(VmTest, RetSizesComeFromTheWholeTypeByte) {
    struct Case {
        const char* body;
        const char* use;   // what the caller does with the returned item
        double expected;
    } cases[] = {
        // The caller takes every returned item as a value.
        {"push.d 1.5\nret.d", "push.d 1.0\nadd.d.v\nret.v", 2.5},
        {"push.l 4\nret.l", "push.l 1\nadd.l.v\nret.v", 5},
        {"push.i 6\nret.i", "push.i 1\nadd.i.v\nret.v", 7},
        {"push.b 1\nret.b", "conv.v.i\nret.i", 1},
        {"ret.e", "push.i 0\npopz.i\nret.v", -2},   // 0x0F pushes undefined
        {"push.i.e 3\nconv.i.v\nret.v", "ret.v", 3},
        {"ret.u", "ret.v", -2},   // a type byte that returns nothing leaves undefined
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.body);
        auto codes = Load({{"main", std::string("call.i 100000 0\n") + k.use}, {"scr", k.body}}, {1});
        RValue r = Run(codes[0]);
        if (k.expected == -2) EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
        else EXPECT_EQ(RValue_GetReal(&r), k.expected);
        RValue_Free(&r);
    }
}

TEST_F(VmTest, ScriptExecuteCallsTheScriptNamedByItsFirstArgument) {
    auto codes = Load({{"main", "push.i.e 8\nconv.i.v\npush.i.e 5\nconv.i.v\npush.i.e 3\nconv.i.v\n"
                                "call.i 499999 3\nret.v"},
                       {"other", "push.i.e 99\nconv.i.v\nret.v"},
                       {"scr3", "push.v args 1\npush.v args 0\nsub.v.v\nret.v"}},
                      {1, 1, 1, 2});
    EXPECT_EQ(RunNumber(codes[0]), 3.0);   // scr3(5, 8) = 8 - 5
}

TEST_F(VmTest, IdsAtTheTopOfTheScriptRangeAndExtensionsAreTellApart) {
    Extension_SetRoutine(0, [](RValue& r, int argc, RValue*) { r = RValue_MakeReal(100 + argc); });
    // 500000 is extension 0; 499998 the last script id (none there); 499999 script_execute.
    CCode* c = Load1("call.i 500000 0\nret.v");
    EXPECT_EQ(RunNumber(c), 100.0);
    c = Load1("call.i 499998 0\nret.v");
    EXPECT_EQ(ErrorOf(c), "call to non-existent script");
    c = Load1("push.i.e 77\nconv.i.v\ncall.i 499999 1\nret.v");
    EXPECT_EQ(ErrorOf(c), "call to non-existent script");
    c = Load1("call.i 500001 0\nret.v");
    EXPECT_EQ(ErrorOf(c), "Extension function 1 is not available");
}

TEST_F(VmTest, AScriptWithoutBytecodeReturnsZeroAndOffTheEndReturnsZero) {
    auto codes = Load({{"main", "push.i.e 4\nconv.i.v\ncall.i 100000 1\ncall.i 100001 0\nadd.v.v\nret.v"},
                       {"fall", "push.i.e 1\npopz.i"}},
                      {-1, 1});
    // Script 0 is absent: a missing script is reported.
    EXPECT_EQ(ErrorOf(codes[0]), "call to non-existent script");
    codes = Load({{"main", "push.i.e 4\nconv.i.v\ncall.i 100001 1\nret.v"}, {"fall", "push.i.e 1\npopz.i"}}, {1, 1});
    EXPECT_EQ(RunNumber(codes[0]), 0.0);
}

// A call's locals come back unset in the next call, however the last one left them (a value, a
// text, an error mid-call), and what they held is released when the call returns.
TEST_F(VmTest, EachCallStartsWithItsLocalsUnsetAndReleasesWhatTheyHeld) {
    const std::string read = "Variable <unknown_object>.<unknown variable>(100001, -2147483648) not set before reading it.";
    // Script 0 stores its argument in both locals; script 1 reads local 1 before any store; script 2
    // stores its argument in its one local.
    const char* keep = "push.v args 0\npop.v.v local 100000\npush.v args 0\npop.v.v local 100001\npush.i.e 1\nconv.i.v\nret.v";
    const char* early = "push.v local 100001\nret.v";
    const char* one = "push.v args 0\npop.v.v local 100000\npush.i.e 1\nconv.i.v\nret.v";
    struct Case {
        std::string main;
        std::string error;
        double result;
    } cases[] = {
        // First, while no kept locals have room for two: the one local's object grows for the next
        // call, and the slot it gains is unset too.
        {"push.i.e 7\nconv.i.v\ncall.i 100002 1\npopz.v\npush.i.e 0\nconv.i.v\ncall.i 100001 1\nret.v", read, -1},
        {"push.i.e 7\nconv.i.v\ncall.i 100000 1\npopz.v\npush.i.e 0\nconv.i.v\ncall.i 100001 1\nret.v", read, -1},
        {"push.s 0\nconv.s.v\ncall.i 100000 1\npopz.v\npush.i.e 0\nconv.i.v\ncall.i 100001 1\nret.v", read, -1},
        // The same level reused by a call of the same script: its store comes first, so it runs.
        {"push.i.e 7\nconv.i.v\ncall.i 100000 1\npush.i.e 8\nconv.i.v\ncall.i 100000 1\nadd.v.v\nret.v", "", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.main);
        for (bool attached : {false, true}) {
            auto codes = Load({{"main", k.main, 0}, {"keep", keep, 2}, {"early", early, 2}, {"one", one, 1}}, {1, 2, 3},
                              {"held text"});
            Debug_VMSetAttached(attached);
            // Once with empty kept locals, then with those of the first run.
            for (int pass = 0; pass < 2; ++pass) {
                RValue r = RValue_MakeReal(-1);
                EXPECT_EQ(ErrorOf(codes[0], nullptr, &r), k.error);
                EXPECT_EQ(r.val, k.result);
                RValue_Free(&r);
                EXPECT_EQ(VM_KeptLocalsInUse(), 0);
            }
            Debug_VMSetAttached(false);
        }
    }
    // A text held in a local goes with the call.
    auto codes = Load({{"main", "push.g.v 100000\ncall.i 100000 1\nret.v", 0}, {"keep", keep, 2}}, {1});
    GlobalObject_Create(4);
    RValue s = varstest::Str("abc");
    RValue_Assign(g_pGlobal->SlotAt(0), &s);
    ASSERT_EQ(s.pRefString->m_refCount, 2);
    EXPECT_EQ(RunNumber(codes[0]), 1.0);
    EXPECT_EQ(s.pRefString->m_refCount, 2);
    RValue_Free(&s);
}

// A call's arguments are released once when it returns, wherever a text sits among numbers and
// however many there are, whether the callee returns a pushed value or a computed number, in
// either loop.
TEST_F(VmTest, ACallReleasesEachArgumentOnceWhereverItsTextSits) {
    for (int argc = 1; argc <= 6; ++argc) {
        for (int textAt = 0; textAt < argc; ++textAt) {
            // The last pushed is argument 0; the text is main's own argument.
            std::string main;
            for (int i = argc - 1; i >= 0; --i) main += i == textAt ? "push.v args 0\n" : "push.d 2.5\nconv.d.v\n";
            main += "call.i 100000 " + std::to_string(argc) + "\nret.v";
            const std::string number = std::to_string((textAt + 1) % argc);
            struct Callee {
                std::string text;
                double result;
            } callees[] = {
                {"push.i.e 7\nconv.i.v\nret.v", 7},
                {"push.v args " + number + "\npush.v args " + number + "\nadd.v.v\nret.v", 5},
            };
            for (const Callee& callee : callees) {
                if (argc == 1 && callee.result == 5) continue;   // no number to add
                for (bool attached : {false, true}) {
                    SCOPED_TRACE(main + "\n--- callee:\n" + callee.text + (attached ? "\n(debugger's loop)" : ""));
                    auto codes = Load({{"main", main, 0}, {"f", callee.text, 2}}, {1});
                    RValue text = varstest::Str("the argument");
                    Debug_VMSetAttached(attached);
                    EXPECT_EQ(RunNumber(codes[0], {text}), callee.result);
                    Debug_VMSetAttached(false);
                    EXPECT_EQ(text.pRefString->m_refCount, 1);
                    EXPECT_EQ(VM_KeptLocalsInUse(), 0);
                    RValue_Free(&text);
                }
            }
        }
    }
}

// A script call whose word carries a negative argument count is reported, the same in either loop.
TEST_F(VmTest, AScriptCallWithANegativeArgumentCountIsReportedInBothLoops) {
    std::string errors[2];
    for (bool attached : {false, true}) {
        auto codes = Load({{"main", "push.i.e 4\nconv.i.v\ncall.i 100000 -1\nret.v", 0},
                           {"f", "push.i.e 7\nconv.i.v\nret.v", 0}},
                          {1});
        Debug_VMSetAttached(attached);
        errors[attached] = ErrorOf(codes[0]);
        Debug_VMSetAttached(false);
        EXPECT_EQ(VMStackPool_UsedCount(), 0);
        EXPECT_EQ(g_VMFrame, nullptr);
    }
    EXPECT_NE(errors[0], "");
    EXPECT_EQ(errors[0], errors[1]);
}

// A built-in that runs script code while the calling level's locals are live: the inner runs take
// other kept locals, write them and call further, and the outer level finds its own untouched.
TEST_F(VmTest, ABuiltInRunningScriptCodeLeavesTheLiveLevelsLocalsAlone) {
    static CCode* s_inner = nullptr;
    static int s_inUse = 0;
    int inner = Function_Add("vm_inner", [](RValue& r, CInstance*, CInstance*, int argc, RValue* argv) {
        s_inUse = VM_KeptLocalsInUse();
        RValue result = RValue_MakeReal(0);
        VM_Exec(s_inner, nullptr, nullptr, &result, nullptr, argc, argv, nullptr);
        r = result;
    }, 1, 0) - 1;
    // outer(a, b): x = a * b; y = vm_inner(a); return x * 100 + y - b. inner(a) stores 1000 + a in its
    // local 0, and leaves the sum of three calls of script 2, each writing both its locals.
    const std::string outer = "push.v args 0\npush.v args 1\nmul.v.v\npop.v.v local 100000\npush.v args 0\n"
                              "call.i " + std::to_string(inner) + " 1\npop.v.v local 100001\n"
                              "push.v local 100000\npush.i.e 100\nmul.i.v\npush.v local 100001\nadd.v.v\n"
                              "push.v args 1\nsub.v.v\nret.v";
    const char* innerText = "push.v args 0\npush.i 1000\nadd.i.v\npop.v.v local 100000\n"
                            "push.v local 100000\ncall.i 100002 1\npush.v local 100000\ncall.i 100002 1\nadd.v.v\n"
                            "push.v local 100000\ncall.i 100002 1\nadd.v.v\nret.v";
    const char* leaf = "push.v args 0\npop.v.v local 100000\npush.i.e 9\nconv.i.v\npop.v.v local 100001\n"
                       "push.v local 100001\npush.v local 100000\nsub.v.v\nret.v";
    for (bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "debugger's loop" : "fast loop");
        auto codes = Load({{"main", "push.i.e 3\nconv.i.v\npush.i.e 4\nconv.i.v\ncall.i 100000 2\nret.v", 0},
                           {"outer", outer, 2}, {"inner", innerText, 2}, {"leaf", leaf, 2}},
                          {1, 2, 3});
        s_inner = codes[2];
        Debug_VMSetAttached(attached);
        // a = 4 (pushed last), b = 3: x = 12; y = 3 * (9 - 1004) = -2985; 1200 - 2985 - 3.
        EXPECT_EQ(RunNumber(codes[0], {}), 1200.0 - 2985.0 - 3.0);
        Debug_VMSetAttached(false);
        EXPECT_EQ(s_inUse, 1);   // the outer level's, taken while the built-in ran
        EXPECT_EQ(VM_KeptLocalsInUse(), 0);
        EXPECT_EQ(VMStackPool_UsedCount(), 0);
    }
}

// Recursion deeper than the kept locals grows them, each level keeping its own local across its
// inner call; a run that fails at the bottom gives every level back.
TEST_F(VmTest, DeepRecursionKeepsALocalPerLevelAndGivesEveryLevelBack) {
    // s(n) = n <= 0 ? 0 : (x = n; s(n - 1) + x), or at the bottom the read of an unset local.
    auto body = [](const char* bottom) {
        return std::string("push.v args 0\npush.i.e 0\nset.i.v le\nbf more\n") + bottom +
               "more:\npush.v args 0\npop.v.v local 100000\npush.v args 0\npush.i.e 1\nsub.i.v\ncall.i 100000 1\n"
               "push.v local 100000\nadd.v.v\nret.v";
    };
    for (bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "debugger's loop" : "fast loop");
        auto codes = Load({{"main", "push.i 1500\nconv.i.v\ncall.i 100000 1\nret.v", 0},
                           {"s", body("push.i.e 0\nconv.i.v\nret.v\n"), 2}},
                          {1});
        Debug_VMSetAttached(attached);
        const int before = VM_KeptLocalsFree();
        EXPECT_EQ(RunNumber(codes[0]), 1500.0 * 1501.0 / 2.0);
        EXPECT_EQ(VM_KeptLocalsInUse(), 0);
        const int kept = VM_KeptLocalsFree();
        EXPECT_GE(kept, std::max(before, 1500));
        EXPECT_EQ(RunNumber(codes[0]), 1500.0 * 1501.0 / 2.0);
        EXPECT_EQ(VM_KeptLocalsFree(), kept);   // the second run made none
        codes = Load({{"main", "push.i 1500\nconv.i.v\ncall.i 100000 1\nret.v", 0},
                      {"s", body("push.v local 100001\nret.v\n"), 2}},
                     {1});
        EXPECT_EQ(ErrorOf(codes[0]), "Variable <unknown_object>.<unknown variable>(100001, -2147483648) not set before reading it.");
        Debug_VMSetAttached(false);
        EXPECT_EQ(VM_KeptLocalsInUse(), 0);
        EXPECT_EQ(VM_KeptLocalsFree(), kept);
        EXPECT_EQ(VMStackPool_UsedCount(), 0);
        EXPECT_EQ(g_VMFrame, nullptr);
    }
}

TEST_F(VmTest, DeepRecursionGrowsTheStackAndEveryReturnFindsItsCaller) {
    // depth(n) = n <= 0 ? 0 : depth(n - 1) + 1, 2000 deep.
    auto codes = Load({{"main", "push.i 2000\nconv.i.v\ncall.i 100000 1\nret.v"},
                       {"depth", R"(
                            push.v args 0
                            push.i.e 0
                            set.i.v le
                            bf more
                            push.i.e 0
                            conv.i.v
                            ret.v
                          more:
                            push.v args 0
                            push.i.e 1
                            sub.i.v
                            call.i 100000 1
                            push.i.e 1
                            add.i.v
                            ret.v
                        )", 1}},
                      {1});
    EXPECT_EQ(RunNumber(codes[0]), 2000.0);
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
}

TEST_F(VmTest, FunctionCallByIndexReleasesTheOldResultFirst) {
    int none = Function_Add("vm_none", [](RValue&, CInstance*, CInstance*, int, RValue*) {}, 0, 0) - 1;
    RValue result = varstest::Str("old");
    RefString* rec = result.pRefString;
    rec->m_refCount++;   // keep the record to look at it
    Function_CallByIndex(nullptr, nullptr, result, 0, none, nullptr);
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    EXPECT_EQ(rec->m_refCount, 1);
    RefString_Release(rec);
    // More than the fixed 16 arguments still arrive whole.
    int sum = Function_Add("vm_sum", Sum, -1, 0) - 1;
    std::vector<RValue> values(20, RValue_MakeReal(1));
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    Function_CallByIndex(nullptr, nullptr, result, 20, sum, pointers.data());
    EXPECT_EQ(result.val, 210.0);
}

TEST_F(VmTest, MalformedBuffersAreRefusedBeforeAnyInstructionRuns) {
    int sum = Function_Add("vm_sum", Sum, -1, 0) - 1;
    const std::string first = "call.i " + std::to_string(sum) + " 0\npopz.v\n";
    const char* cases[] = {
        ".word 0xB60003E8",                         // b 1000 words ahead
        ".word 0xB6FFFFF0",                         // b before the start
        ".word 0xB6000002\npush.d 1.0\nret.d",      // b into an operand
        ".word 0xBA000009",                         // pushenv past the end
        ".word 0xD902FFFF\n.word 0",                // call with a negative count
        ".word 0xC0020000",                         // push.i whose operand is missing
        ".word 0xC0000000\n.word 0",                // push.d whose operand is cut
        ".word 0xC1050000",                         // push.l without an operand word
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        g_calls = 0;
        CCode* c = Load1(first + text);
        EXPECT_NE(ErrorOf(c).find("refused"), std::string::npos);
        EXPECT_EQ(g_calls, 0);
    }
    // A branch to the end is fine, and so is running an empty program.
    CCode* c = Load1(first + "b end\nend:");
    EXPECT_EQ(ErrorOf(c), "");
    EXPECT_EQ(g_calls, 1);
    CCode empty(-1, 0);
    RValue r = RValue_MakeReal(3);
    VM_Exec(&empty, nullptr, nullptr, &r, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(r.val, 3.0);
}

TEST_F(VmTest, VMErrorEndsTheProcessWith255) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CCode* c = Load1("push.l.v 100003\nret.v");
    EXPECT_EXIT(Run(c), ::testing::ExitedWithCode(255), "");
}

TEST_F(VmTest, ARelaunchedPassEndsTheRunAtTheErrorAndLeaksNothing) {
    // Two levels deep, the inner script fails: both levels give back their locals and arguments.
    auto codes = Load({{"main", "push.i.e 1\nconv.i.v\ncall.i 100000 1\npush.i.e 5\nret.i", 2},
                       {"a", "push.i.e 2\nconv.i.v\ncall.i 100001 1\nret.v", 2},
                       {"b", "push.l.v 100001\nret.v", 2}},
                      {1, 2});
    RValue r;
    EXPECT_EQ(ErrorOf(codes[0], nullptr, &r), "local variable <unknown variable>(100001, -2147483648) not set before reading it.");
    EXPECT_EQ(r.val, -1.0);   // no result
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
    EXPECT_EQ(g_VMFrame, nullptr);
    // A loop whose body fails ends too.
    CCode* c = Load1("top: push.l.v 100003\npopz.v\nb top");
    EXPECT_NE(ErrorOf(c), "");
}

TEST_F(VmTest, NestedRunsPastTheLimitReport) {
    // A built-in that runs the same code again, 257 deep.
    static CCode* s_code = nullptr;
    int again = Function_Add("vm_again", [](RValue& r, CInstance*, CInstance*, int, RValue*) {
        RValue inner = RValue_MakeReal(0);
        VM_Exec(s_code, nullptr, nullptr, &inner, nullptr, 0, nullptr, nullptr);
        r = RValue_MakeReal(inner.val + 1);
    }, 0, 0) - 1;
    s_code = Load1("call.i " + std::to_string(again) + " 0\nret.v");
    std::string message = ErrorOf(s_code);
    EXPECT_EQ(message, "Stack overflow detected - code_main");
    EXPECT_EQ(g_VMNestedRuns, 0);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

TEST_F(VmTest, CallVOfAScriptFunctionPadsToItsLengthAndRunsWithThis) {
    // The script answers whether argument 2 is undefined (kind 5) and self is "this".
    auto codes = Load({{"main", "push.i.e 7\nconv.i.v\npush.g.v 100001\npush.g.v 100000\ncall.v 1\nret.v"},
                       {"fn", "push.v args 2\nret.v", 2}},
                      {1});
    GlobalObject_Create(4);
    CScriptRef* fn = RValue_NewScriptRef(g_pGlobal->SlotAt(0));
    fn->code = Script_Find(0);
    fn->AddRealProperty("length", 3, 0);
    ZKObjectBase* target = ZKObjectBase_New(0, VALUE_UNSET, false);
    *g_pGlobal->SlotAt(1) = RValue_MakeObject(target);
    RValue r = Run(codes[0]);
    EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
    EXPECT_EQ(g_VMFrame, nullptr);
    ZKObjectBase::Free(fn);
    ZKObjectBase::Free(target);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest
