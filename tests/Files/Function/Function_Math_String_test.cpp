/*
 * Checks the string built-ins of the math family by calling each registered routine directly and
 * comparing its text or number with expected values. Each test starts from fresh run-wide state
 * with the family registered. Call looks a routine up by name, passes it a vector of values and
 * releases them afterwards; Text and Number unwrap the result and check its kind. A second fixture
 * keeps the error text a report leaves behind. The last tests compare character lookups over long
 * and mixed texts against per-character expectations.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"

namespace ZK_UNITY_ID {

using valtest::Str;
using valtest::Val;

namespace {
// Fresh run-wide state with the family registered; every test gives back the blocks it took.
class StringBuiltins : public valtest::ValueTest {
protected:
    // ValueTest::SetUp runs last and ValueTest::TearDown first, so the base class brackets only
    // the test body, with the family already registered.
    void SetUp() override {
        RunWide_Init();
        Function_Math_Init();
        ValueTest::SetUp();
    }
    void TearDown() override {
        ValueTest::TearDown();
        RunWide_Release();
    }

    // Linear search of the registered table by exact name. An unknown name records a non-fatal
    // failure and yields nullptr, which Call skips, so its result stays undefined.
    static TRoutine Find(const char* name) {
        for (int i = 0; i < Function_Count(); ++i)
            if (std::strcmp(Function_Entry(i)->name, name) == 0) return Function_Entry(i)->function;
        ADD_FAILURE() << "no built-in " << name;
        return nullptr;
    }

    // Calls the built-in; the arguments are released afterwards.
    static RValue Call(const char* name, std::vector<RValue> args) {
        RValue result = RValue_MakeUndefined();
        // Each argument is freed afterwards whether or not the routine was found, so every value a
        // test builds is released exactly once.
        if (TRoutine fn = Find(name)) fn(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (RValue& a : args) RValue_Free(&a);
        return result;
    }
    static std::string Text(const char* name, std::vector<RValue> args) {
        Val r(Call(name, std::move(args)));
        // A kind mismatch is reported but not fatal, and a null C string reads as "".
        EXPECT_EQ(RValue_Kind(r.get()), VALUE_STRING) << name;
        const char* t = RValue_GetCString(r.get());
        return t ? t : "";
    }
    static double Number(const char* name, std::vector<RValue> args) {
        Val r(Call(name, std::move(args)));
        EXPECT_EQ(RValue_Kind(r.get()), VALUE_REAL) << name;
        return r->val;
    }
};

// Builds a real-number argument; the short name keeps the case tables readable.
RValue N(double d) { return RValue_MakeReal(d); }

TEST_F(StringBuiltins, RegisterTheirNamesInTheFamilyOrder) {
    const char* order[] = {"string", "string_format", "chr", "ansi_char", "ord", "string_length", "string_pos",
                           "string_copy", "string_char_at", "string_ord_at", "string_byte_length", "string_byte_at",
                           "string_set_byte_at", "string_delete", "string_insert", "string_lower", "string_upper",
                           "string_repeat", "string_letters", "string_digits", "string_lettersdigits", "string_replace",
                           "string_replace_all", "string_count", "string_hash_to_newline"};
    // Each name must sit at a later table slot than the one before. A missing name keeps at = -1,
    // which fails even the first comparison against the starting -1.
    int last = -1;
    for (const char* name : order) {
        int at = -1;
        for (int i = 0; i < Function_Count(); ++i)
            if (std::strcmp(Function_Entry(i)->name, name) == 0) at = i;
        EXPECT_GT(at, last) << name;
        last = at;
    }
}

// Fractions print with two decimals (5.5 gives "5.50") and whole numbers with none. -0.0 prints as
// "0", and 1e20, beyond the 64-bit integer range, still prints in full digits.
TEST_F(StringBuiltins, DisplayTextOfNumbersAndKinds) {
    struct Case {
        RValue v;
        const char* text;
    } cases[] = {
        {N(5), "5"},
        {N(5.5), "5.50"},
        {N(0.1), "0.10"},
        {N(1e20), "100000000000000000000.00"},
        {N(-0.0), "0"},
        {N(std::nan("")), "NaN"},
        {N(9223372036854775808.0), "9223372036854775808.00"},
        {RValue_MakeBool(true), "1"},
        {RValue_MakeInt32(-7), "-7"},
        {RValue_MakeUndefined(), "undefined"},
        {Str("héllo"), "héllo"},
    };
    // Each case value is copied into the argument vector and released by Call, so every table
    // entry is freed once.
    for (Case& c : cases) EXPECT_EQ(Text("string", {c.v}), c.text) << c.text;
}

TEST_F(StringBuiltins, EdgeTableOfCharactersBytesAndPositions) {
    // Positions are 1-based and count characters, not bytes. In "héllo" the é is one character of
    // two bytes, giving length 5 and byte length 6. Index 0 reads as the first character, and an
    // index past the end gives "".
    EXPECT_EQ(Text("string_char_at", {Str("héllo"), N(2)}), "é");
    EXPECT_EQ(Number("string_length", {Str("héllo")}), 5);
    EXPECT_EQ(Number("string_byte_length", {Str("héllo")}), 6);
    EXPECT_EQ(Number("string_ord_at", {Str("héllo"), N(2)}), 233);
    EXPECT_EQ(Text("string_char_at", {Str("abc"), N(0)}), "a");
    EXPECT_EQ(Text("string_char_at", {Str("abc"), N(4)}), "");
    // Byte lookups clamp instead of failing. Index 10 on "abc" reads the last byte (99) and -3
    // reads the first (97). An empty text gives 0 here, while string_ord_at on it gives -1.
    EXPECT_EQ(Number("string_byte_at", {Str("abc"), N(10)}), 99);
    EXPECT_EQ(Number("string_byte_at", {Str("abc"), N(-3)}), 97);
    EXPECT_EQ(Number("string_byte_at", {Str(""), N(1)}), 0);
    EXPECT_EQ(Number("string_ord_at", {Str(""), N(1)}), -1);
    // A start of 0 counts as 1 and the count is cut at the end of the text. A start past the end
    // or a negative count gives "".
    EXPECT_EQ(Text("string_copy", {Str("abcdef"), N(0), N(3)}), "abc");
    EXPECT_EQ(Text("string_copy", {Str("abc"), N(2), N(10)}), "bc");
    EXPECT_EQ(Text("string_copy", {Str("abc"), N(9), N(1)}), "");
    EXPECT_EQ(Text("string_copy", {Str("abc"), N(2), N(-1)}), "");
    // Position 0 removes nothing, and a count past the end removes only to the end: "abcdef" from
    // 5 loses "ef".
    EXPECT_EQ(Text("string_delete", {Str("abcdef"), N(0), N(2)}), "abcdef");
    EXPECT_EQ(Text("string_delete", {Str("abcdef"), N(5), N(10)}), "abcd");
    EXPECT_EQ(Text("string_delete", {Str("aébc"), N(2), N(1)}), "abc");
    EXPECT_EQ(Text("string_insert", {Str("X"), Str("abc"), N(0)}), "Xabc");
    EXPECT_EQ(Text("string_insert", {Str("X"), Str("abc"), N(99)}), "abcX");
    EXPECT_EQ(Text("string_insert", {Str("X"), Str("éa"), N(2)}), "éXa");
    EXPECT_EQ(Number("string_pos", {Str(""), Str("abc")}), 0);
    EXPECT_EQ(Number("string_pos", {Str("c"), Str("abc")}), 3);
    EXPECT_EQ(Number("string_pos", {Str("l"), Str("héllo")}), 3) << "positions count characters";
    // Counting allows overlaps: "aa" occurs in "aaaa" at positions 1, 2 and 3. An empty needle
    // counts 3 in "abc".
    EXPECT_EQ(Number("string_count", {Str("aa"), Str("aaaa")}), 3);
    EXPECT_EQ(Number("string_count", {Str("é"), Str("éé")}), 2);
    EXPECT_EQ(Number("string_count", {Str(""), Str("abc")}), 3);
    // Replacement scans only the original text, so "a" to "aa" over "aaa" gives six a's instead of
    // looping. An empty search text leaves the text unchanged.
    EXPECT_EQ(Text("string_replace_all", {Str("aaa"), Str("a"), Str("aa")}), "aaaaaa");
    EXPECT_EQ(Text("string_replace_all", {Str("abc"), Str(""), Str("x")}), "abc");
    EXPECT_EQ(Text("string_replace", {Str("abab"), Str("b"), Str("é")}), "aéab");
    EXPECT_EQ(Text("string_repeat", {Str("ab"), N(0)}), "");
    EXPECT_EQ(Text("string_repeat", {Str("ab"), N(3)}), "ababab");
    EXPECT_EQ(Text("string_digits", {Str("a1b2")}), "12");
    // The letter and digit filters keep only ASCII, so é is dropped.
    EXPECT_EQ(Text("string_letters", {Str("a1éB2")}), "aB");
    EXPECT_EQ(Text("string_lettersdigits", {Str("a1é-B2")}), "a1B2");
    EXPECT_EQ(Number("string_length", {N(123)}), 3) << "a number reads as its display text";
}

TEST_F(StringBuiltins, CharactersFromCodesAndBack) {
    // chr encodes the code as UTF-8: 233 becomes the two bytes C3 A9, and 0x1F600 keeps 0xF600,
    // which takes three bytes.
    EXPECT_EQ(Text("chr", {N(233)}), "\xC3\xA9");
    EXPECT_EQ(Text("chr", {N(0x1F600)}), "\xEF\x98\x80") << "low 16 bits, three bytes";
    EXPECT_EQ(Text("chr", {N(0)}), "");
    // In two's complement, -191 masked with 0x7F leaves 0x41.
    EXPECT_EQ(Text("chr", {N(-191)}), "A") << "(-191) & 0x7F";
    // ansi_char writes one raw byte and gives "" for codes above 255.
    EXPECT_EQ(Text("ansi_char", {N(233)}), "\xE9");
    EXPECT_EQ(Text("ansi_char", {N(256)}), "");
    // ord reads the code point of the first character, decoded from its three UTF-8 bytes, and
    // gives 0 for an empty text.
    EXPECT_EQ(Number("ord", {Str("€x")}), 0x20AC);
    EXPECT_EQ(Number("ord", {Str("")}), 0);
}

TEST_F(StringBuiltins, FormatWidthsPrecisionsAndExtremes) {
    struct Case {
        RValue v;
        int tot, dec;
        const char* text;
    } cases[] = {
        {N(3.14159), 4, 2, "  3.14"},
        {N(-1), 1, 0, "-1"},
        {N(2.5), -4, -1, "2"},
        {N(123456), 2, 0, "123456"},
        {Str("abc"), 10, 3, "abc"},
    };
    for (Case& c : cases) EXPECT_EQ(Text("string_format", {c.v, N(c.tot), N(c.dec)}), c.text) << c.text;
    // "1." followed by forty decimals makes 42 characters.
    EXPECT_EQ(Text("string_format", {N(1), N(0), N(40)}).size(), 42u);
    // Widths and precisions whose text would pass the result limit give "" (no 32-bit overflow).
    const double big = std::numeric_limits<int32_t>::max();
    // Each of these would need over two billion characters, so the result is "" rather than a
    // wrapped length.
    EXPECT_EQ(Text("string_format", {N(1), N(big), N(big)}), "");
    EXPECT_EQ(Text("string_format", {N(1), N(big), N(0)}), "");
    EXPECT_EQ(Text("string_format", {N(1), N(0), N(big)}), "");
    EXPECT_EQ(Text("string_repeat", {Str("abcdefgh"), N(big)}), "");
    // 300 << 20 is 314,572,800 repeats, past the result limit. An empty text stays "" for any
    // count.
    EXPECT_EQ(Text("string_repeat", {Str("x"), N(300 << 20)}), "");
    EXPECT_EQ(Text("string_repeat", {Str(""), N(big)}), "");
}

// The error state keeps the last report's text, so this fixture does not count blocks.
class StringBuiltinReports : public StringBuiltins {
protected:
    // Only the run-wide release runs; skipping ValueTest::TearDown keeps the retained report text
    // from counting as an unreturned block.
    void TearDown() override { RunWide_Release(); }
};

TEST_F(StringBuiltinReports, SetByteAtReplacesOrReportsOutsideTheText) {
    // Headless with errors suppressed, an out-of-range write reports instead of stopping the run,
    // and the test reads the report afterwards.
    g_OptHeadless = true;
    g_OptNoErrors = true;
    // The expected text shows only the low byte is stored: 0x158 puts 0x58 at position 2.
    // Positions 4 and 0, outside "abc", leave the text unchanged.
    EXPECT_EQ(Text("string_set_byte_at", {Str("abc"), N(2), N(0x158)}), "aXc");
    EXPECT_EQ(Text("string_set_byte_at", {Str("abc"), N(2), N(0)}), "a") << "a zero byte ends the text";
    EXPECT_EQ(Text("string_set_byte_at", {Str("abc"), N(4), N(65)}), "abc");
    EXPECT_EQ(Text("string_set_byte_at", {Str("abc"), N(0), N(65)}), "abc");
    EXPECT_NE(std::string(Error_LastText()).find("string_set_byte_at : index beyond end of string"), std::string::npos);
}

TEST_F(StringBuiltins, HashToNewlineKeepsTheEscapedHash) {
    // Each unescaped # becomes "\r\n", while a backslash before # keeps both characters. Numbers
    // are turned into display text first.
    EXPECT_EQ(Text("string_hash_to_newline", {Str("a#b\\#c")}), "a\r\nb\\#c");
    EXPECT_EQ(Text("string_hash_to_newline", {Str("##")}), "\r\n\r\n");
    EXPECT_EQ(Text("string_hash_to_newline", {Str("")}), "");
    EXPECT_EQ(Text("string_hash_to_newline", {N(12)}), "12");
}

TEST_F(StringBuiltins, CaseMappingLeavesTheProcessLocaleAlone) {
    // Copies the locale name into a string, because the pointer setlocale returns may be
    // overwritten by the next call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    EXPECT_EQ(Text("string_upper", {Str("héllo wörld ÿ")}), "HÉLLO WÖRLD Ÿ");
    // ΣΑΣ lowers to σασ with no final-sigma form, and ß is left as it is.
    EXPECT_EQ(Text("string_lower", {Str("ÀÉÎ ΣΑΣ Straße")}), "àéî σασ straße");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST_F(StringBuiltins, LongAsciiAndMixedTextsIndexAlike) {
    std::string ascii(5000, 'a'), mixed;
    // The ASCII text cycles a to z. The mixed one replaces every 37th character, starting with the
    // first, by the two-byte é, so byte and character offsets drift apart along the text.
    for (int i = 0; i < 5000; ++i) ascii[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
    for (int i = 0; i < 5000; ++i) mixed += (i % 37 == 0) ? "é" : std::string(1, ascii[static_cast<size_t>(i)]);
    // Indexes sit at and around multiples of 8 and 32 and at the end of the text. 5001, one past
    // it, must give "".
    for (int index : {1, 7, 8, 9, 31, 32, 33, 40, 999, 4999, 5000, 5001}) {
        const std::string a = Text("string_char_at", {Str(ascii.c_str()), N(index)});
        EXPECT_EQ(a, index <= 5000 ? ascii.substr(static_cast<size_t>(index - 1), 1) : "") << index;
        const std::string m = Text("string_char_at", {Str(mixed.c_str()), N(index)});
        EXPECT_EQ(m, index > 5000 ? "" : ((index - 1) % 37 == 0 ? "é" : ascii.substr(static_cast<size_t>(index - 1), 1))) << index;
    }
}
}  // namespace

namespace {
TEST_F(StringBuiltins, WalksInAnyOrderOverSeveralTextsAgree) {
    // 300 characters, every fifth of them € (three UTF-8 bytes, one UTF-16 unit); units holds the
    // code expected at each position.
    std::string mixed;
    std::u16string units;
    for (int i = 0; i < 300; ++i) {
        if (i % 5 == 0) {
            mixed += "€";
            units += u'€';
        } else {
            mixed += static_cast<char>('a' + i % 26);
            units += static_cast<char16_t>('a' + i % 26);
        }
    }
    Val a(Str(mixed.c_str())), b(Str("xyz"));
    // The owned value is passed without a copy and the arguments are not freed, so a and b keep
    // their texts across calls.
    auto ordAt = [&](Val& v, int i) {
        RValue args[2] = {*v, RValue_MakeReal(i)};
        RValue r = RValue_MakeUndefined();
        Find("string_ord_at")(r, nullptr, nullptr, 2, args);
        return r.val;
    };
    std::vector<int> order;
    for (int i = 1; i <= 301; ++i) order.push_back(i);
    // The walk runs forward over 1 to 301, then backward in steps of 7, with a lookup in "xyz"
    // between each. No answer may depend on the text or position of the call before.
    for (int i = 301; i >= 1; i -= 7) order.push_back(i);
    for (int i : order) {
        EXPECT_EQ(ordAt(a, i), i <= 300 ? units[static_cast<size_t>(i - 1)] : -1) << i;
        // (i % 4) + 1 cycles 1 to 4; position 4 is past "xyz" and gives -1.
        EXPECT_EQ(ordAt(b, (i % 4) + 1), (i % 4) < 3 ? "xyz"[i % 4] : -1) << i;
    }
}
}  // namespace

}  // namespace ZK_UNITY_ID
