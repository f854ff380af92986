// Code line lookup and the line an interpreter error report names.
#include <cstdlib>
#include <string>

#include "Files/Code/VmTestSupport.h"
#include "Code/Code_Function.h"
#include "Code/Code_StackPool.h"
#include "Services/ErrorReport.h"

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

// A line table over entries {code offset, source position}; the buffer owns a copy.
VMBuffer* Table(std::vector<DebugLineEntry> entries) {
    // An empty entry list still asks Alloc for 8 bytes, so it is never asked for zero, while the
    // buffer's recorded size stays 0.
    size_t size = sizeof(DebugLineEntry) * entries.size();
    auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 8, __FILE__, __LINE__, false));
    if (size) std::memcpy(bytes, entries.data(), size);
    return new VMBuffer(static_cast<int>(size), 0, 0, bytes);
}

TEST(VmLineInfo, FindEntryTakesTheLastEntryAtOrBeforeTheOffset) {
    // Entries are ordered by code offset, and a lookup takes the last one at or before the offset.
    // Offset 4 lies before the first entry at 8, so it gets null. Offset 15 falls between 8 and 16
    // and gets position 0. Offset 1000 is past the last entry and gets 9. A null table and an
    // empty one both give null.
    VMBuffer* t = Table({{8, 0}, {16, 5}, {40, 9}});
    EXPECT_EQ(DebugInfo_FindEntry(t, 4), nullptr);
    EXPECT_EQ(DebugInfo_FindEntry(t, 8)->sourcePos, 0u);
    EXPECT_EQ(DebugInfo_FindEntry(t, 15)->sourcePos, 0u);
    EXPECT_EQ(DebugInfo_FindEntry(t, 16)->sourcePos, 5u);
    EXPECT_EQ(DebugInfo_FindEntry(t, 1000)->sourcePos, 9u);
    EXPECT_EQ(DebugInfo_FindEntry(nullptr, 0), nullptr);
    delete t;
    VMBuffer* empty = Table({});
    EXPECT_EQ(DebugInfo_FindEntry(empty, 0), nullptr);
    delete empty;
}

TEST(VmLineInfo, LineNumbersCountNewlinesAndHonourDirectives) {
    const std::string text = "one\ntwo\n#line qvl_Object_x_3 40\nfour\nfive\n";
    struct Case {
        size_t pos;
        int line;
        const char* directive;
    } cases[] = {
        {text.find("two"), 2, nullptr},
        {text.find("five"), 41, "qvl_Object_x_3"},
        {text.find("four"), 40, "qvl_Object_x_3"},
        {0, 1, nullptr},
        {text.size() + 50, 42, "qvl_Object_x_3"},   // past the end: the last character, a newline
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pos);
        DebugLineEntry e{0, static_cast<uint32_t>(k.pos)};
        // The name is handed back allocated when a directive applies, and std::free releases it.
        // In the cases without a directive it stays null, and freeing null does nothing.
        char* name = nullptr;
        EXPECT_EQ(Code_LineNumber(&e, text.c_str(), &name), k.line);
        if (k.directive) {
            EXPECT_STREQ(name, k.directive);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        std::free(name);
    }
    // A null entry gives -1, and the name out-pointer may then be null.
    EXPECT_EQ(Code_LineNumber(nullptr, text.c_str(), nullptr), -1);
}

TEST(VmLineInfo, LineTextUsesBytePositionsAndCutsAt255Bytes) {
    // After a two-byte character, a byte position still finds its own line.
    const std::string text = "é = 1\nsecond line\nthird";
    DebugLineEntry e{0, static_cast<uint32_t>(text.find("second") + 3)};
    EXPECT_STREQ(Code_SourceLineText(&e, text.c_str()), "second line");
    e.sourcePos = static_cast<uint32_t>(text.find("third"));
    EXPECT_STREQ(Code_SourceLineText(&e, text.c_str()), "third");
    e.sourcePos = 2;
    EXPECT_STREQ(Code_SourceLineText(&e, text.c_str()), "é = 1");
    EXPECT_STREQ(Code_SourceLineText(nullptr, text.c_str()), "<unknown source line>");
    // A 300-byte line with no newline comes back cut to 255 bytes.
    std::string longLine(300, 'x');
    e.sourcePos = 10;
    EXPECT_EQ(std::string(Code_SourceLineText(&e, longLine.c_str())).size(), 255u);
}

TEST(VmLineInfo, OperandSizeOfKeepsZeroForConditionStrings) {
    // Indexed by operand type. Types 0 and 3 take 8 bytes, and types 1, 2, 4, 5 and 6 take 4. Type
    // 7 and every type after it take none.
    const int expected[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t t = 0; t < 16; ++t) EXPECT_EQ(VM_OperandSizeOf(t), expected[t]) << t;
    EXPECT_EQ(VM_FetchOperandSize(0x40070000u), 4u);   // the fetch reads a ".ds" operand word
}

TEST_F(VmTest, AnErrorReportNamesTheDirectivesActionAndLine) {
    CCode* c = Direct("push.i.e 1\npopz.i\npush.l.v 100003\nret.v");
    static const char source[] = "x = 1\n#line qvl_Object_x_3 10\nfoo = bar\n";
    c->m_pSource = source;
    c->m_pLineTable = Table({{0, 0}, {8, static_cast<uint32_t>(std::string(source).find("foo") + 2)}});
    std::string report;
    varstest::FatalMessageOf([&] {
        Run(c);
        report = Error_LastText();
    });
    EXPECT_NE(report.find("action number 3\n"), std::string::npos) << report;
    EXPECT_NE(report.find(" at qvl_Object_x_3 (line 10) - foo = bar\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest

namespace vmtest {
namespace ZK_UNITY_ID {
namespace {

// This is the mode the vm_step built-in passes to Debug_RequestStep, and each case sets it before
// its run.
int g_stepMode = -1;

TEST_F(VmTest, StepsStopByLineSourceAndDepth) {
    // Function_Add's result minus one is the index that call.i takes.
    int request = Function_Add("vm_step", [](RValue& r, CInstance*, CInstance*, int, RValue*) {
        Debug_RequestStep(g_stepMode);
        r = RValue_MakeReal(0);
    }, 0, 0) - 1;
    static const char mainSource[] = "a\nb\nc\n";
    static const char scriptSource[] = "x\ny\n";
    // The step is asked for on main's line 2, whose call enters the script.
    auto codes = Load({{"main", "call.i " + std::to_string(request) + " 0\npopz.v\ncall.i 100000 0\npopz.v\n"
                                "push.i.e 1\nret.i"},
                       {"scr", "push.i.e 5\nconv.i.v\nret.v"}},
                      {1});
    codes[0]->m_pSource = mainSource;
    codes[0]->m_pLineTable = Table({{0, 2}, {24, 4}});
    CCode* script = Script_Find(0)->GetCode();
    script->m_pSource = scriptSource;
    script->m_pLineTable = Table({{0, 0}, {8, 2}});
    Debug_VMSetAttached(true);
    struct Case {
        int mode;
        int stops;
        const char* code;
        int line;
    } cases[] = {{0, 1, "scr", 1}, {1, 1, "main", 3}, {2, 0, nullptr, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        // Each case runs after Debug_VMInit and counts only its own stops.
        Debug_VMInit();
        g_stepMode = k.mode;
        EXPECT_EQ(RunNumber(codes[0]), 1.0);
        EXPECT_EQ(Debug_StopCount(), k.stops);
        const char* code = nullptr;
        int line = -1;
        Debug_LastStop(&code, &line);
        if (k.code) {
            EXPECT_STREQ(code, k.code);
        }
        EXPECT_EQ(line, k.line);
    }
}

TEST_F(VmTest, AStepOutOfAScriptStopsInItsCallerAndNowhereInside) {
    int request = Function_Add("vm_step_out", [](RValue& r, CInstance*, CInstance*, int, RValue*) {
        Debug_RequestStep(2);
        r = RValue_MakeReal(0);
    }, 0, 0) - 1;
    static const char mainSource[] = "a\nb\nc\n";
    static const char scriptSource[] = "x\ny\nz\n";
    // The step is asked for inside the script, on its first line; its second line is passed over.
    auto codes = Load({{"main", "call.i 100000 0\npopz.v\npush.i.e 1\nret.i"},
                       {"scr", "call.i " + std::to_string(request) + " 0\npopz.v\npush.i.e 5\nconv.i.v\nret.v"}},
                      {1});
    codes[0]->m_pSource = mainSource;
    codes[0]->m_pLineTable = Table({{0, 2}, {12, 4}});
    CCode* script = Script_Find(0)->GetCode();
    script->m_pSource = scriptSource;
    script->m_pLineTable = Table({{0, 0}, {12, 2}});
    Debug_VMSetAttached(true);
    Debug_VMInit();
    EXPECT_EQ(RunNumber(codes[0]), 1.0);
    EXPECT_EQ(Debug_StopCount(), 1);
    const char* code = nullptr;
    int line = -1;
    Debug_LastStop(&code, &line);
    EXPECT_STREQ(code, "main");
    EXPECT_EQ(line, 2);   // the rest of the calling line
}

TEST_F(VmTest, ASuppressedErrorEndsOnlyItsRunWithoutLeaks) {
    // Script "a" reads unset local 100001 and fails inside main's call, so one level is open when
    // the error comes.
    auto codes = Load({{"main", "push.i.e 1\nconv.i.v\ncall.i 100000 1\npush.i.e 5\nret.i", 2},
                       {"a", "push.l.v 100001\nret.v", 2}},
                      {1});
    // The flag is set only around this run, so later runs report errors again.
    g_ErrorSuppressed = true;
    RValue r = Run(codes[0]);
    g_ErrorSuppressed = false;
    EXPECT_TRUE(g_ErrorAbort);
    // The suppressed error ends the run with no result, leaves the caller's -1, closes the frame
    // and returns every pooled stack block.
    EXPECT_EQ(r.val, -1.0);
    EXPECT_EQ(g_VMFrame, nullptr);
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace vmtest
