// The usage report: the JSON text key by key, the payload of the URL, the URL encoding, and the rule
// that nothing is sent unless the data asks for it and an endpoint is set (a fake sender counts).
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/RunWideTest.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_UsageReport.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"
#include "Support/Support_Base64.h"
#include "Support/Support_Md5.h"

namespace ZK_UNITY_ID {

namespace {

// Each field gets its own value, so a key that reads the wrong field or uses the wrong format
// shows up in the expected text.
UsageFacts FixedFacts() {
    UsageFacts f;
    f.machineId = "abc";
    for (int i = 0; i < 16; ++i) {
        f.userDigest[i] = static_cast<uint8_t>(i);
        f.gameDigest[i] = static_cast<uint8_t>(0xF0 + i);
    }
    f.gameName = "Game";
    f.major = 2;
    f.minor = 3;
    f.release = 4;
    f.build = 5;
    f.osType = 6;
    f.osVersion = 6 * 65536 + 1;
    f.language = "de";
    f.region = "AT";
    f.machineInfo = "\"cpu\" : \"x\", ";
    f.displayWidth = 1920;
    f.displayHeight = 1080;
    f.dpiX = 96;
    f.dpiY = 95.5;
    f.recorders = 1;
    f.audioDevice = "Speakers";
    f.pads = {{true, 1118, 654}, {false, 0, 0}, {true, 7, 8}, {false, 0, 0}};
    return f;
}

// The check is one exact string, so key order, the spaces around each colon and the trailing comma
// inside gpad all count. osVersion 6 * 65536 + 1 = 393217 is written as 0x00060001. The first gpad
// number is the slot count, 4. Counting from the last slot, bit (count − index) marks a connected
// slot: slots 0 and 2 give bits 4 and 2, 0x14. Only connected slots add their pair. machineInfo is
// copied in as written.
TEST(UsageReport, TheJsonTextHasEveryKeyInOrderWithItsFormat) {
    const UsageFacts f = FixedFacts();
    EXPECT_EQ(UsageReport_Json(f),
              "{\"mID\" : \"900150983cd24fb0d6963f7d28e17f72\", "
              "\"mUS\" : \"000102030405060708090a0b0c0d0e0f\", "
              "\"mGM\" : \"f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff\", "
              "\"gN\" : \"Game\", \"gV\" : \"2.3.4.5\", \"osT\" : \"6\", \"osV\" : \"0x00060001\", "
              "\"osL\" : \"de\", \"osR\" : \"AT\", \"cpu\" : \"x\", \"win\" : \"1920,1080\", "
              "\"dpi\" : \"96.00,95.50\", \"micN\" : \"1\", \"aud\" : \"Speakers\", "
              "\"gpad\" : \"4,0x00000014,(1118,654),(7,8),\" }");

    // A fractional version is written as a real; the last slot is bit 1 and bit 0 stays 0.
    UsageFacts g = f;
    // An osVersion that is not a whole number takes the six-decimal form rather than hex.
    g.osVersion = 10.5;
    // Two slots, only the last connected: bit 2 − 1 = 1, so 0x00000002.
    g.pads = {{false, 0, 0}, {true, 1, 2}};
    const std::string text = UsageReport_Json(g);
    EXPECT_NE(text.find("\"osV\" : \"10.500000\", "), std::string::npos) << text;
    EXPECT_NE(text.find("\"gpad\" : \"2,0x00000002,(1,2),\" }"), std::string::npos) << text;
}

// Undoes the URL encoding of the query value.
std::string UrlDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A '%' without two characters after it is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

TEST(UsageReport, TheUrlCarriesTheDeflatedTextWithItsZeroAndTheValidation) {
    const std::string json = UsageReport_Json(FixedFacts());
    const std::string url = UsageReport_Url("https://report.invalid", json, "alpha", "omega", 3);
    const std::string head = "https://report.invalid/pingback?data=";
    ASSERT_EQ(url.compare(0, head.size(), head), 0) << url;
    const size_t amp = url.find("&validate=");
    ASSERT_NE(amp, std::string::npos);
    const std::string encoded = url.substr(head.size(), amp - head.size());
    EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos) << "the Base64 signs are percent-encoded";
    const std::string base64 = UrlDecode(encoded);

    // Decoded Base64 is shorter than its text, so base64.size() bytes is enough; the resize keeps
    // only what was decoded.
    std::vector<uint8_t> packed(base64.size());
    packed.resize(Base64_Decode(base64.c_str(), packed.size() + 1, packed.data(), false));
    // The spare room lets uncompress fit the terminating zero. It sets length to the bytes
    // actually produced.
    std::vector<uint8_t> text(json.size() + 16);
    uLongf length = text.size();
    ASSERT_EQ(uncompress(text.data(), &length, packed.data(), packed.size()), Z_OK);
    ASSERT_EQ(length, json.size() + 1);
    EXPECT_EQ(std::string(text.begin(), text.begin() + static_cast<long>(json.size())), json);
    EXPECT_EQ(text[json.size()], 0) << "the terminating zero is deflated too";

    // The validation hashes the secret prefix, the Base64 text before URL encoding, and the
    // suffix.
    const std::string signed_ = "alpha" + base64 + "omega";
    MD5Context ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, signed_.data(), signed_.size());
    MD5_Final(&ctx);
    char expected[5];
    // Only digest bytes 3 and 4 are used, as four lower-case hex digits.
    std::snprintf(expected, sizeof expected, "%02x%02x", ctx.digest[3], ctx.digest[4]);
    // Ten characters skip "&validate=".
    EXPECT_EQ(url.substr(amp + 10), expected);
}

TEST(UsageReport, UrlEncodeKeepsUnreservedBytesAndWritesTheRestAsUpperCaseHex) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b", "a%20b"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"+/=", "%2B%2F%3D"},
        {"\xC3\xA9", "%C3%A9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The result is released with MM_Free, so it comes from the memory manager.
        char* encoded = Url_Encode(c.in);
        EXPECT_STREQ(encoded, c.out) << c.in;
        MM_Free(encoded);
    }
}

// A function-local list, so the lambda given to the sender hook can record URLs without capturing
// anything.
std::vector<std::string>& Sent() {
    static std::vector<std::string> urls;
    return urls;
}

class UsageSendTest : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        Sent().clear();
        // The reset runs on both sides of each test, so the once-per-process limit below starts
        // fresh.
        UsageReport_Reset();
        UsageReport_SetSender([](const char* url) { Sent().push_back(url); });
        g_OptNoAudio = true;
    }
    void TearDown() override {
        // The sender hook and every setting the tests touch are put back, so no test sees
        // another's state.
        UsageReport_SetSender(nullptr);
        UsageReport_Reset();
        g_General.usageReport = false;
        g_General.usageSend = 0;
        Options_SetText(&g_OptUsageEndpoint, nullptr);
        g_OptNoAudio = false;
        RunWideTest::TearDown();
    }
};

TEST_F(UsageSendTest, NothingIsSentWithoutTheBlockASendWordAndAnEndpointAndOnlyOnceWithThem) {
    // Each row lacks one condition. The last row has an endpoint, but a file: URL counts the same
    // as none.
    const struct {
        bool block;
        uint32_t send;
        const char* endpoint;
    } off[] = {
        {false, 1, "https://report.invalid"},
        {true, 0, "https://report.invalid"},
        {true, 1, nullptr},
        {true, 1, "file:///etc/passwd"},
    };
    for (const auto& c : off) {
        g_General.usageReport = c.block;
        g_General.usageSend = c.send;
        Options_SetText(&g_OptUsageEndpoint, c.endpoint);
        EXPECT_FALSE(UsageReport_Send());
    }
    EXPECT_TRUE(Sent().empty());

    g_General.usageReport = true;
    g_General.usageSend = 1;
    Options_SetText(&g_OptUsageEndpoint, "https://report.invalid");
    EXPECT_TRUE(UsageReport_Send());
    // A second call with all conditions met still sends nothing.
    EXPECT_FALSE(UsageReport_Send()) << "once per process";
    ASSERT_EQ(Sent().size(), 1u);
    // rfind at position 0 tests only whether the URL starts with this text.
    EXPECT_EQ(Sent()[0].rfind("https://report.invalid/pingback?data=", 0), 0u);
}

}  // namespace

}  // namespace ZK_UNITY_ID
