/*
 * Tests IniFile against inline texts and files, covering parsing, lookup, writing and reading
 * integers. Each test builds an IniFile from text with OpenFromText or from a file name, then
 * queries it with ReadString, ReadInt, FindSection and FindKey or walks the Sections() list
 * directly. Sections and keys are kept newest first, and ToText writes them out in that order. The
 * file tests show that a relative name is looked up in the save area before the game folder, while
 * a path outside both reads as empty.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GameFolders.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Ini.h"

namespace {
// Passing a null default makes an absent key come back as null, so the cases below can tell
// "missing" apart from any real value.
const char* Value(const IniFile& ini, const char* section, const char* key) {
    return ini.ReadString(section, key, nullptr);
}
}  // namespace

TEST(IniFile, ParsesSectionsKeysAndValues) {
    struct Case {
        const char* name;
        const char* text;
        const char* section;
        const char* key;
        const char* expected;  // null: the key does not exist
    };
    const Case cases[] = {
        {"plain", "[Windows]\nSleepMargin=5\n", "Windows", "SleepMargin", "5"},
        {"byte-order mark", "\xEF\xBB\xBF[S]\nk=v", "S", "k", "v"},
        {"CR LF lines", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", "w"},
        {"blanks around name and value", "[S]\n  key \t=   some value \t \n", "S", "key", "some value"},
        {"comment after a value", "[S]\nk=abc ; note\n", "S", "k", "abc"},
        {"hash comment after a value", "[S]\nk=abc# note\n", "S", "k", "abc"},
        {"comment lines", "; top\n# more\n[S]\n; k=1\nk=2\n", "S", "k", "2"},
        {"double quotes keep blanks and comment marks", "[S]\nk = \" a # b \" trailing\n", "S", "k", " a # b "},
        {"single quotes", "[S]\nk='x y'\n", "S", "k", "x y"},
        {"unclosed quote ends at the line", "[S]\nk=\"open\nj=1\n", "S", "k", "open"},
        {"nothing after '=' drops the key", "[S]\nk=\nj=2\n", "S", "k", nullptr},
        {"...and the next key is read", "[S]\nk=\nj=2\n", "S", "j", "2"},
        {"only a comment after '=' drops the key", "[S]\nk= ; c\n", "S", "k", nullptr},
        {"'=' at the very end", "[S]\nk=", "S", "k", nullptr},
        {"a key further down wins", "[S]\nk=1\nk=2\n", "S", "k", "2"},
        {"a section further down wins", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "2"},
        {"names keep their case", "[S]\nKey=1\n", "S", "key", nullptr},
        {"section names keep their case", "[S]\nk=1\n", "s", "k", nullptr},
        {"text before the first section is ignored", "k=1\n[S]\nj=2\n", "S", "k", nullptr},
        {"section name as it stands", "[ Two Words ]\nk=1\n", " Two Words ", "k", "1"},
        {"a '[' without ']' ends the parse", "[S]\na=1\n[broken\nb=2\n", "S", "b", nullptr},
        {"...keeping what came before", "[S]\na=1\n[broken\nb=2\n", "S", "a", "1"},
        {"UTF-8 values", "[S]\nk=caf\xC3\xA9\n", "S", "k", "caf\xC3\xA9"},
        {"no sections at all", "k=1\n", "S", "k", nullptr},
    };
    // Every case parses into a fresh IniFile so that no earlier text can supply a key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        // Every case expects true, even the ones with no section or a broken '['; the null text in
        // a later test is the case that gives false.
        EXPECT_TRUE(ini.OpenFromText(c.text));
        const char* v = Value(ini, c.section, c.key);
        if (c.expected) {
            ASSERT_NE(v, nullptr);
            EXPECT_STREQ(v, c.expected);
        } else {
            EXPECT_EQ(v, nullptr) << "found \"" << v << "\"";
        }
    }
}

TEST(IniFile, ListsAreNewestFirst) {
    IniFile ini;
    // Parsing prepends, so for this text the list is B then A, and inside A it is y then x.
    ASSERT_TRUE(ini.OpenFromText("[A]\nx=1\ny=2\n[B]\nz=3\n"));
    ASSERT_NE(ini.Sections(), nullptr);
    EXPECT_STREQ(ini.Sections()->name, "B");
    ASSERT_NE(ini.Sections()->next, nullptr);
    IniFile::Section* a = ini.Sections()->next;
    EXPECT_STREQ(a->name, "A");
    ASSERT_NE(a->keys, nullptr);
    EXPECT_STREQ(a->keys->name, "y");
    EXPECT_STREQ(a->keys->next->name, "x");
    EXPECT_EQ(a->keys->next->next, nullptr);
    EXPECT_EQ(ini.FindSection("C"), nullptr);
    // Key lookup is per section: z lives in B, so asking A for it finds nothing.
    EXPECT_EQ(ini.FindKey("A", "z"), nullptr);
}

TEST(IniFile, NoTextOrNoFileGivesAnEmptyIni) {
    IniFile fromNull;
    EXPECT_FALSE(fromNull.OpenFromText(nullptr));
    EXPECT_EQ(fromNull.Sections(), nullptr);

    // A file that cannot be found still keeps its name, and each read falls back to the default
    // passed in.
    IniFile missing("/nonexistent/zk/options.ini", true);
    EXPECT_EQ(missing.Sections(), nullptr);
    EXPECT_STREQ(missing.FileName(), "/nonexistent/zk/options.ini");
    EXPECT_EQ(missing.ReadInt("S", "k", 77), 77);
    EXPECT_STREQ(missing.ReadString("S", "k", "dflt"), "dflt");
}

TEST(IniFile, ReadsTheSaveAreaFileElseTheGameFolderFile) {
    GameFolders folders;
    // Longer than one read of the text.
    std::string text = "[DEFAULT]\nDebug=1\n[Windows]\n";
    for (int i = 0; i < 2000; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i * 3) + "\n";
    TempFolder::Write(folders.game() + "options.ini", text);

    {
        IniFile ini("options.ini", true);
        EXPECT_EQ(ini.ReadInt("DEFAULT", "Debug", 0), 1);
        EXPECT_EQ(ini.ReadInt("Windows", "Key0", -1), 0);
        // The last line written was Key1999, whose value is 1999 * 3 = 5997; reading it shows the
        // whole long file was taken in.
        EXPECT_EQ(ini.ReadInt("Windows", "Key1999", -1), 5997);
    }
    {
        IniFile ini((folders.game() + "options.ini").c_str(), true);
        EXPECT_EQ(ini.ReadInt("DEFAULT", "Debug", 0), 1) << "a full path in the game folder";
    }
    // Once the same name exists in the save area, opening "options.ini" finds Debug=2 there
    // instead of Debug=1 from the game folder.
    TempFolder::Write(folders.save() + "options.ini", "[DEFAULT]\nDebug=2\n");
    {
        IniFile ini("options.ini", true);
        EXPECT_EQ(ini.ReadInt("DEFAULT", "Debug", 0), 2) << "the save area comes first";
    }
    {
        // The path exists on the system but lies outside both folders, so nothing is read from it
        // and only its name is kept.
        IniFile ini("/etc/passwd", true);
        EXPECT_EQ(ini.Sections(), nullptr) << "a path outside both places reads as empty";
        EXPECT_STREQ(ini.FileName(), "/etc/passwd");
    }
}

TEST(IniFile, TextToIntLikeTheCLibrary) {
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"5", 5},       {"  -12abc", -12}, {"+7", 7},           {"abc", 0},     {"", 0},
        {"\t\n 42", 42}, {"1e3", 1},       {"0x10", 0},         {"- 3", 0},     {"2147483647", INT_MAX},
        {"2147483648", INT_MAX}, {"-2147483648", INT_MIN}, {"-99999999999999999999", INT_MIN},
        {"99999999999999999999", INT_MAX},
    };
    // The cases follow atoi-style rules: leading blanks and one sign are skipped, parsing stops at
    // the first non-digit ("1e3" gives 1, "0x10" gives 0), and values out of range clamp to
    // INT_MAX or INT_MIN.
    for (const Case& c : cases) EXPECT_EQ(Ini_TextToInt(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(Ini_TextToInt(nullptr), 0);

    IniFile ini;
    ASSERT_TRUE(ini.OpenFromText("[S]\nn= -30 \nt=True\n"));
    EXPECT_EQ(ini.ReadInt("S", "n", 0), -30);
    // The default applies only when the key is absent; "True" is present, so it is parsed and
    // gives 0.
    EXPECT_EQ(ini.ReadInt("S", "t", 5), 0) << "a present key that is not a number reads as 0";
    EXPECT_EQ(ini.ReadInt("S", "absent", 5), 5);
}

// Any bytes at all: the parser stays inside its text (the sanitizers watch) and ends.
TEST(IniFile, ArbitraryBytesParseSafely) {
    // The fixed seed makes every run produce the same 2000 random texts.
    uint32_t x = 12345;
    auto next = [&] { return x = x * 1103515245u + 12345u; };
    const char alphabet[] = "[]=;#\"' \t\r\nab\xEF\xBB\xBF";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        size_t len = next() % 64;
        for (size_t i = 0; i < len; ++i) {
            uint32_t r = next() >> 8;
            // Half the bytes come from the syntax characters and BOM bytes, the other half can be
            // any byte; sizeof alphabet - 1 leaves out the terminating zero.
            text += (r & 1) ? alphabet[(r >> 1) % (sizeof alphabet - 1)] : static_cast<char>(r >> 1);
        }
        IniFile ini;
        ini.OpenFromText(text.c_str());
        for (IniFile::Section* s = ini.Sections(); s; s = s->next)
            for (IniFile::Key* k = s->keys; k; k = k->next) EXPECT_NE(k->value, nullptr);
    }
}

TEST(IniFile, WritesDeletesAndTextsRoundTrip) {
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromText("[a]\nk1=1\nk2=2\n[b]\nk3=3\n"));
    EXPECT_FALSE(ini.Changed());
    EXPECT_FALSE(ini.WriteString(nullptr, "k", "v"));
    EXPECT_FALSE(ini.WriteString("a", nullptr, "v"));
    EXPECT_TRUE(ini.WriteString("b", "k4", "x y"));
    EXPECT_TRUE(ini.WriteString("a", "k1", nullptr)) << "a missing text stores an empty value";
    EXPECT_TRUE(ini.WriteString("new", "k", "v"));
    EXPECT_TRUE(ini.Changed());

    // The expected text lists sections newest first ("new" was added last), quotes every value,
    // ends lines with CR LF, and writes k1 empty after the null write.
    const char* expected = "[new]\r\nk=\"v\"\r\n[b]\r\nk4=\"x y\"\r\nk3=\"3\"\r\n[a]\r\nk2=\"2\"\r\nk1=\"\"\r\n";
    char* text = ini.ToText();
    EXPECT_STREQ(text, expected);
    EXPECT_EQ(ini.TextSize(), std::strlen(expected));
    EXPECT_TRUE(ini.Changed()) << "nothing written without a file name";

    // The text reads back to the same pairs, newest first again after a second reversal.
    IniFile again;
    // The written order new, b, a is reversed again by parsing, so "a" becomes the first section.
    ASSERT_TRUE(again.OpenFromText(text));
    // The text from ToText is released with MM_Free.
    MM_Free(text);
    EXPECT_STREQ(again.ReadString("b", "k4", nullptr), "x y");
    EXPECT_STREQ(again.ReadString("a", "k1", "absent"), "") << "an empty quoted value is a key";
    EXPECT_STREQ(again.Sections()->name, "a");

    EXPECT_TRUE(ini.DeleteKey("b", "k4"));
    // A second delete of the same key, or a delete in a section that does not exist, returns
    // false.
    EXPECT_FALSE(ini.DeleteKey("b", "k4"));
    EXPECT_FALSE(ini.DeleteKey("none", "k"));
    EXPECT_TRUE(ini.DeleteSection("a"));
    EXPECT_FALSE(ini.DeleteSection("a"));
    text = ini.ToText();
    EXPECT_STREQ(text, "[new]\r\nk=\"v\"\r\n[b]\r\nk3=\"3\"\r\n");
    MM_Free(text);

    IniFile empty;
    // An IniFile with no sections still returns an empty string rather than null, and that string
    // must be freed too.
    text = empty.ToText();
    EXPECT_STREQ(text, "");
    EXPECT_EQ(empty.TextSize(), 0u);
    MM_Free(text);
}
