// The constant table: the built-in list as scripts know it, the two lookups with their case rules,
// macros from the options chunk and the start-up they can stop, and asset names shadowing constants.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Code_Constant.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Code/BuiltinConstantList.h"
#include "Files/Code/LoadTest.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

using namespace zkdata;

namespace {
using Block = std::vector<uint8_t>;

// Each test starts from a freshly built constant table and frees it afterwards, so constants added
// by one test never reach the next.
class ConstantTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        Code_Constant_Init();
    }
    void TearDown() override {
        Code_Constant_Free();
        LoadTest::TearDown();
    }
};

// Answers the resolved real, or -999 when the result is not a real. The case tables expect real -1
// after a miss, so a miss must still leave a real.
double Resolve(const char* name, bool* found) {
    RValue r = RValue_MakeUndefined();
    *found = Code_Constant_ResolveName(name, &r);
    const double d = RValue_Kind(&r) == VALUE_REAL ? r.val : -999;
    RValue_Free(&r);
    return d;
}

// An options chunk of the newer form with the given constant pairs.
Block FileWithMacros(const std::vector<std::pair<std::string, std::string>>& macros) {
    // The options chunk is followed by fifteen header words, the first two set and the rest zero.
    // Then come the macro count and, for each macro, references to its name and value, whose text
    // the string pool chunk writes afterwards.
    DataFileWriter w;
    w.GeneralChunk(General{});
    w.BeginChunk("OPTN");
    w.U32(0x80000000u);
    w.U32(2);
    for (int i = 2; i < 15; ++i) w.U32(0);
    w.U32(static_cast<uint32_t>(macros.size()));
    for (const auto& [name, value] : macros) {
        w.Ref(w.Str(name));
        w.Ref(w.Str(value));
    }
    w.EndChunk();
    w.StringPoolChunk();
    return w.Finish();
}

}  // namespace

TEST_F(ConstantTest, TheBuiltInListHasEveryNameAndValueInRegistrationOrder) {
    // The list is read as whitespace-separated name and value pairs. Each pair must match the
    // table entry at the same position.
    std::istringstream list(kBuiltinConstantList);
    std::string name;
    double value = 0;
    int32_t i = 0;
    while (list >> name >> value) {
        SCOPED_TRACE(name);
        ASSERT_LT(i, Code_Constant_Count());
        EXPECT_STREQ(Code_Constant_NameAt(i), name.c_str());
        const RValue* v = Code_Constant_ValueAt(i);
        ASSERT_EQ(RValue_Kind(v), VALUE_REAL);
        EXPECT_EQ(v->val, value);
        ++i;
    }
    EXPECT_EQ(i, 515);
    // The 94 platform constants (os_psp among them for data below major version 2) come after the list.
    EXPECT_EQ(Code_Constant_Count(), 515 + 94);
}

TEST_F(ConstantTest, PiIsTheSinglePrecisionValueWidened) {
    const RValue* pi = Code_Constant_Find("pi");
    ASSERT_NE(pi, nullptr);
    uint64_t bits;
    // Compared bit by bit because a single-precision pi widened to double differs from the double
    // constant only in the low mantissa bits.
    std::memcpy(&bits, &pi->val, sizeof bits);
    EXPECT_EQ(bits, 0x400921FB60000000ull);
}

TEST_F(ConstantTest, FindIgnoresCaseWhileResolveNameDoesNot) {
    // Find matches any case, while ResolveName needs the exact spelling. An empty name misses
    // both.
    struct Case { const char* name; bool findHits; double findValue; bool resolveHits; double resolveValue; } cases[] = {
        {"vk_left", true, 37, true, 37},
        {"VK_LEFT", true, 37, false, -1},
        {"Vk_Left", true, 37, false, -1},
        {"c_red", true, 255, true, 255},
        {"c_blue", true, 16711680, true, 16711680},
        {"gp_padl", true, 32783, true, 32783},
        {"ev_global_gesture_rotate_end", true, 76, true, 76},
        {"no_such_constant", false, 0, false, -1},
        {"", false, 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RValue* v = Code_Constant_Find(c.name);
        EXPECT_EQ(v != nullptr, c.findHits);
        if (v) {
            EXPECT_EQ(v->val, c.findValue);
        }
        bool found = false;
        EXPECT_EQ(Resolve(c.name, &found), c.resolveValue);
        EXPECT_EQ(found, c.resolveHits);
    }
}

TEST_F(ConstantTest, TheLaterOfTwoEntriesAnswersBothLookups) {
    // Three entries are added, two of them with the same spelling. Find, ignoring case, answers
    // the latest of all three, which is 3. The exact lookup of "TWICE" answers its own entry,
    // which is 2.
    Code_Constant_AddReal("twice", 1);
    Code_Constant_AddReal("TWICE", 2);
    Code_Constant_AddReal("twice", 3);
    EXPECT_EQ(Code_Constant_Find("Twice")->val, 3);
    bool found = false;
    EXPECT_EQ(Resolve("twice", &found), 3);
    EXPECT_TRUE(found);
    EXPECT_EQ(Resolve("TWICE", &found), 2);
    // A string constant resolves to a copy of itself.
    RValue s = RValue_MakeUndefined();
    RValue_CreateString(&s, "text");
    Code_Constant_Add("named_text", &s);
    // The local string is freed after adding, and the constant still resolves, so the table holds
    // its own reference.
    RValue_Free(&s);
    RValue r = RValue_MakeUndefined();
    ASSERT_TRUE(Code_Constant_ResolveName("named_text", &r));
    EXPECT_STREQ(RValue_GetCString(&r), "text");
    RValue_Free(&r);
}

TEST_F(ConstantTest, ValidNames) {
    // A name starts with a letter or underscore and continues with letters, digits or underscores.
    // Any byte outside ASCII, as in the UTF-8 cases, makes it invalid.
    struct Case { const char* text; bool valid; } cases[] = {
        {"_a1", true}, {"a", true}, {"Speed_2", true}, {"", false}, {"1a", false},
        {"a-b", false}, {"a b", false}, {"\xC3\xA9t\xC3\xA9", false}, {"a\xC3\xA9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Code_Constant_IsValidName(c.text), c.valid) << c.text;
}

TEST_F(ConstantTest, MacroValuesAndTrimmedNames) {
    // Names and values are trimmed of spaces, tabs and newlines. A value that parses fully as a
    // number becomes a real, while a partial one such as 12ab stays text. An empty or blank value
    // becomes real 0.
    struct Case { const char* name; const char* value; const char* entered; bool number; double real; const char* text; } cases[] = {
        {"three", "3", "three", true, 3, nullptr},
        {"  speed  ", " 2.5 ", "speed", true, 2.5, nullptr},
        {"\tkilo\n", "1e3", "kilo", true, 1000, nullptr},
        {"mixed", "12ab", "mixed", false, 0, "12ab"},
        {"padded", "  hello world ", "padded", false, 0, "hello world"},
        {"empty", "", "empty", true, 0, nullptr},
        {"blank", "   ", "blank", true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Code_Constant_DefineMacro(c.name, c.value));
        // A new macro is appended, so it is the last entry in the table.
        EXPECT_STREQ(Code_Constant_NameAt(Code_Constant_Count() - 1), c.entered);
        const RValue* v = Code_Constant_Find(c.entered);
        ASSERT_NE(v, nullptr);
        if (c.number) {
            ASSERT_EQ(RValue_Kind(v), VALUE_REAL);
            EXPECT_EQ(v->val, c.real);
        } else {
            EXPECT_STREQ(RValue_GetCString(v), c.text);
        }
    }
}

TEST_F(ConstantTest, AnInvalidMacroNameShowsItsMessageAndEntersNothing) {
    // The message prints the trimmed name followed by two spaces. For a blank name that leaves
    // three spaces after the word name.
    struct Case { const char* name; const char* message; } cases[] = {
        {"9lives", "Constant name 9lives  is not valid.\n"},
        {"   ", "Constant name   is not valid.\n"},
        {" a-b ", "Constant name a-b  is not valid.\n"},
    };
    for (const Case& c : cases) {
        const int32_t before = Code_Constant_Count();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Code_Constant_DefineMacro(c.name, "1"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(Code_Constant_Count(), before);
    }
}

TEST_F(ConstantTest, PrepareEntersTheOptionsMacrosAndStopsAtAnInvalidOne) {
    Block good = FileWithMacros({{"@@SleepMargin", "0"}, {"lives_max", "9"}, {"@@DrawColour", "4294967295"},
                                 {"title", "Vorlo"}});
    ASSERT_TRUE(Load(good));
    ASSERT_TRUE(Code_Constant_Prepare());
    // Of the four macros, only lives_max and title are entered, giving 515 + 2 entries before the
    // platform constants.
    EXPECT_EQ(Code_Constant_Count(), 517 + 94);  // the two names the options act on are not entered
    EXPECT_EQ(Code_Constant_Find("lives_max")->val, 9);
    EXPECT_STREQ(RValue_GetCString(Code_Constant_Find("title")), "Vorlo");
    EXPECT_EQ(Code_Constant_Find("@@SleepMargin"), nullptr);

    Block bad = FileWithMacros({{"fine", "1"}, {"9lives", "3"}, {"after", "2"}});
    ASSERT_TRUE(Load(bad));
    ::testing::internal::CaptureStderr();
    // Entering stops at 9lives: fine, before it, stays entered, while after is never reached.
    EXPECT_FALSE(Code_Constant_Prepare());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Constant name 9lives  is not valid.\n");
    EXPECT_NE(Code_Constant_Find("fine"), nullptr);
    EXPECT_EQ(Code_Constant_Find("after"), nullptr);
}

TEST_F(ConstantTest, AnAssetNameShadowsAConstantAndASpriteShadowsEveryKind) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    // The name shared is sprite 1 and object 0, and it resolves to 1, so the sprite wins. vk_left
    // as object 2 hides the constant 37, while vk_right keeps 39.
    w.NamedListChunk("SPRT", {{"spr_a"}, {"shared"}});
    w.NamedListChunk("OBJT", {{"shared"}, {"obj_only"}, {"vk_left"}});
    w.NamedListChunk("ROOM", {{"room_x"}});
    w.StringPoolChunk();
    Block b = w.Finish();
    ASSERT_TRUE(Load(b));
    struct Case { const char* name; double value; } cases[] = {
        {"shared", 1}, {"obj_only", 1}, {"vk_left", 2}, {"room_x", 0}, {"spr_a", 0}, {"vk_right", 39},
    };
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(Resolve(c.name, &found), c.value) << c.name;
        EXPECT_TRUE(found);
    }
}

TEST_F(ConstantTest, WithoutExternalCallsTheCallingConventionsAreLeftOut) {
    Code_Constant_Free();
    // The flag is read only while the table is built, so it is restored right after Init to keep
    // later tests unaffected. The table then has two fewer entries, 513 + 94.
    g_General.externalCallsDisabled = true;
    Code_Constant_Init();
    g_General.externalCallsDisabled = false;
    EXPECT_EQ(Code_Constant_Count(), 513 + 94);
    EXPECT_EQ(Code_Constant_Find("dll_cdecl"), nullptr);
    EXPECT_NE(Code_Constant_Find("ty_string"), nullptr);
}

}  // namespace ZK_UNITY_ID
