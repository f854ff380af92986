#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Function/Function_Families.h"
#include "Function/Function_Misc.h"
#include "Runner/Runner_Globals.h"

using builtintest::Call;
using builtintest::MainConsoleCapture;
using builtintest::N;
using valtest::Str;

namespace {
class MiscBuiltins : public valtest::ValueTest {
protected:
    void SetUp() override {
        RunWide_Init();
        Function_Misc_Init();
        ValueTest::SetUp();
    }
    void TearDown() override {
        ValueTest::TearDown();
        RunWide_Release();
    }
    // The pieces show_debug_message writes for one value.
    static std::vector<std::string> Shown(RValue v) {
        MainConsoleCapture capture;
        RValue r = Call("show_debug_message", {v});
        EXPECT_EQ(RValue_Kind(&r), VALUE_UNDEFINED);
        RValue_Free(&r);
        return capture.console.pieces;
    }
};

TEST_F(MiscBuiltins, ShowDebugMessageWritesOwnOrDisplayTextAsOneLine) {
    struct Case {
        RValue v;
        const char* line;
    } cases[] = {
        {Str("hello"), "hello\n"},
        {N(5), "5\n"},
        {N(5.5), "5.50\n"},
        {RValue_MakeBool(true), "1\n"},
        {RValue_MakeUndefined(), "undefined\n"},
    };
    for (Case& c : cases) {
        const std::vector<std::string> pieces = Shown(c.v);
        ASSERT_EQ(pieces.size(), 1u) << c.line;
        EXPECT_EQ(pieces[0], c.line);
    }
}

TEST_F(MiscBuiltins, ShowDebugMessageSplitsLongTextsIntoPiecesOf1023Bytes) {
    struct Case {
        size_t length;
        std::vector<size_t> pieces;   // bytes of text in each piece; the last also ends the line
    } cases[] = {
        {1024, {1024}},
        {1025, {1023, 2}},
        {2046, {1023, 1023}},
        {2047, {1023, 1023, 1}},
    };
    for (const Case& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        const std::vector<std::string> pieces = Shown(Str(text.c_str()));
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.length;
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const bool last = i + 1 == pieces.size();
            EXPECT_EQ(pieces[i].size(), c.pieces[i] + (last ? 1 : 0)) << c.length << " piece " << i;
            EXPECT_EQ(pieces[i].back() == '\n', last) << c.length << " piece " << i;
            joined += pieces[i];
        }
        EXPECT_EQ(joined, text + "\n");
    }
}

}  // namespace
