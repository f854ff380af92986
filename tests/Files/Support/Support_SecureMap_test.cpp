// Secure map framing: the machine stamp, and JSON texts through Base64 behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/MemoryManager.h"
#include "Support/Support_SecureMap.h"

namespace {
std::string Take(char* text) {
    std::string out = text ? text : "<null>";
    MM_Free(text);
    return out;
}
std::string Encode(const char* json) {
    size_t n = 0;
    char* bytes = DS_SecureEncode(json, &n);
    std::string out(bytes, n);
    MM_Free(bytes);
    return out;
}
std::string Decode(const std::string& bytes) {
    return Take(DS_SecureDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}
}  // namespace

TEST(SecureMap, StampsAreStablePerIdentifierAndInterleaveTwoDigests) {
    const std::string a = Take(DS_SecureStampOf("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(a.size(), 80u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Take(DS_SecureStampOf("0123456789abcdef0123456789abcdef")), a);
    EXPECT_NE(Take(DS_SecureStampOf("fedcba9876543210fedcba9876543210")), a);
    // The second digest covers only the three-digit code, so its words come from a small set; an
    // empty identifier still stamps.
    EXPECT_EQ(Take(DS_SecureStampOf("")).size(), 80u);
    EXPECT_EQ(Take(DS_SecureStampOf(nullptr)).size(), 80u);
}

TEST(SecureMap, JsonTextsTravelBehindThisMachinesStamp) {
    const char* json = "{ \"key\": 3.0, \"list\": [ 1.0, 2.0 ] }";
    const std::string first = Encode(json);
    const std::string second = Encode("{ \"other\": \"x\" }");
    EXPECT_EQ(first.substr(0, 80), second.substr(0, 80)) << "one stamp for every save";
    EXPECT_EQ(first.find('\n'), std::string::npos);
    EXPECT_EQ(Decode(first), json);
    EXPECT_EQ(Decode(Encode(nullptr)), "{ }") << "no map saves the empty object";

    std::string changed = first;
    changed[0] = changed[0] == 'a' ? 'b' : 'a';
    EXPECT_EQ(Decode(changed), "<null>");
    EXPECT_EQ(Decode(first.substr(0, 79)), "<null>") << "shorter than a stamp";
    EXPECT_EQ(Decode(first.substr(0, 80)), "") << "a stamp with no text decodes to nothing";
    EXPECT_EQ(DS_SecureDecode(nullptr, 100), nullptr);
    // Damaged Base64 after the stamp stops at the damage and stays terminated.
    EXPECT_EQ(Decode(first.substr(0, 80) + "e30=" + "\xff\xff"), "{}");
    EXPECT_TRUE(DS_SecureStampMatches(first.c_str(), first.size()));
    EXPECT_FALSE(DS_SecureStampMatches(first.c_str(), 79));
}
