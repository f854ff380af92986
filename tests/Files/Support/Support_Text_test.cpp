/*
 * Checks the UTF-8 helpers on malformed and valid texts. Length and decoding must stop at the
 * terminator, and every 16-bit value must encode and decode back to itself. Compare, find and
 * index calls must return byte pointers, character indexes or -1 as each case shows. The
 * owned-text helpers must replace their output, and Text_HashToNewlineFor must turn unescaped #
 * into \r.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/MemoryManager.h"
#include "Services/RunSettings.h"
#include "Support/Support_Text.h"

namespace {
// A text in a block of exactly its size, so ASan sees any read past the terminator.
struct Exact {
    explicit Exact(const std::string& s) : block(static_cast<char*>(std::malloc(s.size() + 1))) {
        std::memcpy(block, s.c_str(), s.size() + 1);
    }
    ~Exact() { std::free(block); }
    char* block;
};

TEST(Utf8, DecodingStopsAtTheTerminatorOfMalformedTexts) {
    struct Case {
        std::string text;
        int32_t length;
    } cases[] = {
        {"a\xC3", 2},             // two-byte lead cut by the terminator
        {"a\xE2", 2},             // three-byte lead cut after one byte
        {"a\xE2\x82", 2},         // three-byte lead cut after two bytes
        {"\xF0\x9F\x98\x80", 2},  // four bytes read as three, then a lone continuation byte
        {"\xF0\x9F", 1},
        {"\x80\x80\x80", 2},
        {"héllo", 5},
        {"", 0},
    };
    for (const Case& c : cases) {
        Exact t(c.text);
        // Counts characters rather than bytes: "héllo" is 6 bytes but 5 characters.
        EXPECT_EQ(UTF8_Length(t.block), c.length) << c.text;
        const char* p = t.block;
        int steps = 0;
        while (*p) {
            UTF8_DecodeChar(p);
            ++steps;
            // The decode pointer must never pass the terminator.
            ASSERT_LE(p, t.block + c.text.size());
        }
        EXPECT_EQ(steps, c.length);
        EXPECT_EQ(UTF8_FindLastOf(t.block, '/', 0), t.block + c.text.size()) << "0 finds the end";
        // These results are left unchecked; the calls run so that any read past the exact block
        // would surface.
        EXPECT_EQ(UTF8_IndexOf("\xE2", t.block) >= -1, true);
        UTF8_CompareNoCase(t.block, "a");
        UTF8_CompareN(t.block, t.block, 10);
        UTF8_Find(t.block, "\xC3");
        char* copy = static_cast<char*>(std::malloc(c.text.size() + 1));
        std::memcpy(copy, t.block, c.text.size() + 1);
        // The copy is rewritten in place, and its returned count must not exceed its byte length.
        EXPECT_LE(static_cast<size_t>(Text_HashToNewlineFor(copy, false)), c.text.size());
        EXPECT_LE(std::strlen(copy), c.text.size()) << "rewriting never outgrows the text";
        std::free(copy);
        EXPECT_LE(UTF8_ByteOffsetIn(t.block, c.text.size(), 100), c.text.size());
    }
}

TEST(Utf8, EncodeAndDecodeEverySixteenBitValue) {
    char buf[4];
    // Starts at 1 because 0 would be the terminator. Decoding must land exactly where encoding
    // stopped.
    for (uint32_t v = 1; v <= 0xFFFF; ++v) {
        char* w = buf;
        UTF8_EncodeChar(w, static_cast<uint16_t>(v));
        *w = 0;
        ASSERT_EQ(w - buf, UTF8_EncodedSize(static_cast<uint16_t>(v)));
        const char* r = buf;
        ASSERT_EQ(UTF8_DecodeChar(r), v);
        ASSERT_EQ(r, w);
    }
}

TEST(Utf8, ComparesFindsAndIndexes) {
    EXPECT_EQ(UTF8_CompareNoCase("HeLLo", "hello"), 0);
    EXPECT_EQ(UTF8_CompareNoCase("É", "é"), 0xC9 - 0xE9) << "only A-Z fold";
    EXPECT_LT(UTF8_CompareNoCase("ab", "abc"), 0);
    EXPECT_EQ(UTF8_CompareN("abcX", "abcY", 3), 0);
    // The terminator of "ab" meets 'c', giving 0 - 'c'.
    EXPECT_EQ(UTF8_CompareN("ab", "abc", 3), -'c');
    const char* text = "xéyéz";
    // The result is a byte pointer. In "xéyéz" each é takes two bytes, so the second é starts at
    // byte 4.
    EXPECT_EQ(UTF8_Find(text, "éz"), text + 4);
    EXPECT_EQ(UTF8_Find(text, ""), text);
    // An empty needle finds the start of a non-empty text, but returns null in an empty one.
    EXPECT_EQ(UTF8_Find("", ""), nullptr);
    // The result is a character index: y is byte 3 but character 2.
    EXPECT_EQ(UTF8_IndexOf("y", text), 2);
    EXPECT_EQ(UTF8_IndexOf("", text), -1);
    EXPECT_EQ(UTF8_IndexOf("q", text), -1);
    const char* path = "a\\b/cé/d";
    // Bytes of "a\b/cé/d": the last "/" is at byte 7. Searching for 0xE9 points at é's lead byte,
    // byte 5.
    EXPECT_EQ(UTF8_FindLastOf(path, '\\', '/'), path + 7);
    EXPECT_EQ(UTF8_FindLastOf(path, 0xE9, 0xE9), path + 5);
    EXPECT_EQ(UTF8_FindLastOf("abc", '/', '\\'), nullptr);
}

TEST(Utf8, OwnedTextOperations) {
    char* owned = nullptr;
    // Start 1 and length 3 count characters, giving "éll". A start past the end gives an empty
    // text.
    UTF8_SubString(owned, "héllo", 1, 3);
    EXPECT_STREQ(owned, "éll");
    UTF8_SubString(owned, "héllo", 9, 3);
    EXPECT_STREQ(owned, "");
    Text_Append(owned, "ab");
    Text_Append(owned, "cé");
    EXPECT_STREQ(owned, "abcé");
    // true replaces every match, false only the first; an empty source gives an empty result.
    String_Replace(owned, "aXbXc", "X", "YY", true);
    EXPECT_STREQ(owned, "aYYbYYc");
    String_Replace(owned, "aXbXc", "X", "", false);
    EXPECT_STREQ(owned, "abXc");
    String_Replace(owned, "", "X", "Y", true);
    EXPECT_STREQ(owned, "");
    MM_Free(owned);

    char text[] = "héllo";
    // Positions count from 1, so deleting two characters at 2 removes é and the first l. Position
    // 4 is past the three characters left, so nothing changes.
    UTF8_DeleteChars(text, 2, 2);
    EXPECT_STREQ(text, "hlo");
    UTF8_DeleteChars(text, 4, 1);
    EXPECT_STREQ(text, "hlo");
}

TEST(Utf8, HashToNewlineForDisplay) {
    struct Case {
        const char* in;
        const char* out;
        int32_t count;
    } cases[] = {
        {"a#b", "a\rb", 3}, {"a\\#b", "a#b", 3}, {"#", "\r", 1}, {"é#", "é\r", 2}, {"\\\\#", "\\#", 2}, {"#\\#", "\r#", 2},
    };
    for (const Case& c : cases) {
        std::string buf = c.in;
        // The return is the result's length in characters: "é#" becomes é and \r, so 2.
        EXPECT_EQ(Text_HashToNewlineFor(buf.data(), false), c.count) << c.in;
        EXPECT_STREQ(buf.c_str(), c.out) << c.in;
    }
    std::string newer = "a#é";
    // With true, # is left as it is, but the characters are still counted.
    EXPECT_EQ(Text_HashToNewlineFor(newer.data(), true), 3);
    EXPECT_EQ(newer, "a#é") << "newer text is left as it is";
    EXPECT_EQ(Text_HashToNewline(nullptr), 0);
    // Text_HashToNewline follows g_General.major, and major 2 keeps # as it is. The shared value
    // is restored so later tests see the original.
    const uint32_t major = g_General.major;
    g_General.major = 2;
    std::string v2 = "a#b";
    EXPECT_EQ(Text_HashToNewline(v2.data()), 3);
    EXPECT_EQ(v2, "a#b");
    g_General.major = major;
}
}  // namespace
