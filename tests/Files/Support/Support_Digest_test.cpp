/*
 * Checks the runner's CRC32, MD5, SHA-1, SipHash-2-4 and Base64 against known outputs. It also
 * covers their edge behaviour: CRC of empty and null input, and split updates. For SHA-1 it covers
 * the refusal of input after a result and a length that wraps. For Base64 it covers where decoding
 * stops and how it respects a small output buffer. Md5Hex and Sha1Hex wrap each digest's required
 * init, update and final sequence and return lowercase hex.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Support/Support_Base64.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Md5.h"
#include "Support/Support_Sha1.h"
#include "Support/Support_SipHash.h"

namespace {
std::string Md5Hex(const std::string& s) {
    MD5Context ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, s.data(), s.size());
    MD5_Final(&ctx);
    // 32 hex digits plus the terminator the std::string conversion relies on.
    char hex[33];
    MD5_ToHex(ctx.digest, hex);
    return hex;
}

std::string Sha1Hex(const std::string& s) {
    SHA1Context ctx;
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, s.data(), s.size());
    // SHA1_Result reports failure by returning false, so an error surfaces here instead of
    // yielding a wrong hex string.
    EXPECT_TRUE(SHA1_Result(&ctx));
    // 40 hex digits plus the terminator.
    char hex[41];
    SHA1_ToHex(&ctx, hex);
    return hex;
}

// An empty or null string leaves the starting value 0xFFFFFFFF untouched, with no final inversion.
// For "123456789" the result is the complement of the standard check value 0xCBF43926.
TEST(Digests, RunnerCrcIsTheComplementOfTheStandardOne) {
    EXPECT_EQ(CRC32_HashData("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(CRC32_HashString(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_HashString(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_HashString("123456789"), ~0xCBF43926u);
    // The eight-byte steps agree with the byte steps at every split.
    const std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
    // Each cut hashes the prefix, then feeds the prefix's running value into the suffix update.
    // For example, cut 0 hashes nothing and then the whole text, and each split must match the
    // one-shot hash.
    for (size_t cut = 0; cut <= text.size(); ++cut)
        ASSERT_EQ(CRC32_Update(text.data() + cut, text.size() - cut, CRC32_Update(text.data(), cut, 0xFFFFFFFFu)),
                  CRC32_HashString(text.c_str()));
}

TEST(Digests, Md5AndSha1OfKnownMessages) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(Digests, SipHashGivesTheReferenceVectors) {
    // Key 00 01 .. 0f, message 00 01 .. (length - 1): the published SipHash-2-4 outputs, which cover
    // the empty message, a part block and a whole block with a part after it.
    const SipKey key{0x0706050403020100u, 0x0F0E0D0C0B0A0908u};
    unsigned char message[16];
    for (int i = 0; i < 16; ++i) message[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(SipHash24(message, 0, key), 0x726FDB47DD0E0E31u);
    EXPECT_EQ(SipHash24(message, 1, key), 0x74F839C593DC67FDu);
    EXPECT_EQ(SipHash24(message, 15, key), 0xA129CA6149BE45E5u);
    // Flipping one bit of the second key word must change the output.
    EXPECT_NE(SipHash24(message, 15, SipKey{key.k0, key.k1 ^ 1}), 0xA129CA6149BE45E5u) << "the key counts";
}

TEST(Digests, Sha1RefusesInputAfterItsResultAndAWrappedLength) {
    SHA1Context ctx;
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&ctx));
    ASSERT_TRUE(SHA1_Result(&ctx)) << "a second result does not pad again";
    char hex[41];
    SHA1_ToHex(&ctx, hex);
    EXPECT_STREQ(hex, "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Input after a result puts the context in error, so the next result fails.
    SHA1_Input(&ctx, "d", 1);
    EXPECT_FALSE(SHA1_Result(&ctx));

    SHA1_Reset(&ctx);
    // The bit count starts at 2^64 - 8. One byte adds 8 bits, which carries out of lengthLow into
    // lengthHigh, and lengthHigh wraps too.
    ctx.lengthLow = 0xFFFFFFF8u;
    ctx.lengthHigh = 0xFFFFFFFFu;
    SHA1_Input(&ctx, "x", 1);
    EXPECT_FALSE(SHA1_Result(&ctx)) << "2^64 bits wrap the length";
}

TEST(Digests, Base64EncodesAndDecodesWithItsStops) {
    char out[64];
    Base64_Encode("a", 1, out);
    EXPECT_STREQ(out, "YQ==");
    Base64_Encode("ab", 2, out);
    EXPECT_STREQ(out, "YWI=");
    Base64_Encode("", 0, out);
    EXPECT_STREQ(out, "");
    // Four bytes need two four-character groups, which is 8 characters, plus one for the
    // terminator.
    EXPECT_EQ(Base64_EncodedSize(4), 9u);

    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"YWJj", "abc"},
        {"YWJjZA==", "abcd"},
        {"YW Jj", "a"},     // stops at the space: "YW" gives one byte
        {"YWJj=ZGVm", "abc"},
        {"YWJjZ", "abc"},   // a lone leftover character gives nothing
        {"YWJjZGV", "abcde"},  // five alphabet characters after the group: two bytes
        {"", ""},
    };
    for (const Case& c : cases) {
        uint8_t buf[32];
        // The 0xEE fill shows which bytes the decoder actually wrote, including the terminator
        // checked at buf[n].
        std::memset(buf, 0xEE, sizeof buf);
        const size_t n = Base64_Decode(c.text, sizeof buf, buf, true);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), c.bytes) << c.text;
        EXPECT_EQ(buf[n], 0) << "terminated";
    }
    uint8_t small[4];
    std::memset(small, 0xEE, sizeof small);
    EXPECT_EQ(Base64_Decode("YWJjZA==", 3, small, true), 2u) << "at most size - 1 bytes";
    EXPECT_EQ(small[2], 0xEE) << "no room left for the terminator";
    // A one-byte output leaves no room for any data byte beside the terminator.
    uint8_t one = 0xEE;
    EXPECT_EQ(Base64_Decode("YWJj", 1, &one, true), 0u);
    EXPECT_EQ(one, 0xEE) << "an output of size 1 gets nothing, not even the terminator";
}
}  // namespace
