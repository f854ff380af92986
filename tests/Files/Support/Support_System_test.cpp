// The game's machine identifier: keyed by the machine's identifier, stable, per game.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Platform/MemoryManager.h"
#include "Support/Host/Support_System.h"
#include "TempFolder.h"

namespace {
// Reads the identifier from the given file; a missing or blank file gives the text "NOT SUPPORTED"
// rather than null.
std::string Id(const std::string& file, const char* game) {
    char* id = OS_MachineIdFrom(file.c_str(), game);
    std::string out = id;
    MM_Free(id);
    return out;
}
}  // namespace

TEST(MachineId, IsAStableHashPerGameThatHidesTheMachineIdentifier) {
    TempFolder tmp;
    // The trailing newline is part of the file as written, and the expected identifier is computed
    // without it.
    TempFolder::Write(tmp / "machine-id", "0123456789abcdef0123456789abcdef\n");
    TempFolder::Write(tmp / "other-id", "fedcba9876543210fedcba9876543210\n");
    const std::string a = Id(tmp / "machine-id", "Game");
    EXPECT_EQ(a.size(), 32u);
    // Python: hmac.new(identifier, label + game name, hashlib.sha1).hexdigest()[:32]
    EXPECT_EQ(a, "77a9bcf57a8748961313ca6d0ffa27d7");
    EXPECT_EQ(Id(tmp / "machine-id", "Game"), a);
    EXPECT_NE(Id(tmp / "machine-id", "Other game"), a);
    EXPECT_NE(Id(tmp / "other-id", "Game"), a);
    // The result must not simply echo the raw identifier.
    EXPECT_NE(a, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(Id(tmp / "missing", "Game"), "NOT SUPPORTED");
    // A file holding only a newline counts as no identifier.
    TempFolder::Write(tmp / "empty", "\n");
    EXPECT_EQ(Id(tmp / "empty", "Game"), "NOT SUPPORTED");

    char* id = nullptr;
    // Reads this host's real identifier, so either outcome is accepted.
    OS_GetMachineId(&id);
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(std::string(id) == "NOT SUPPORTED" || std::string(id).size() == 32u);
    MM_Free(id);
}

namespace {

TEST(SystemQueries, LanguageAndRegionComeFromTheLocaleText) {
    struct Case {
        const char* locale;
        const char* language;
        const char* region;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "de", "DE"}, {"en_US", "en", "US"},  {"pt_BR.UTF-8@x", "pt", "BR"},
        {"C", "--", ""},             {"", "--", ""},         {"km_KH.UTF-8", "--", "KH"},   // Khmer is "kh" in the table
        {"dsb_DE", "dsb", "DE"},     {"fil_PH", "fil", "PH"}, {"e", "--", ""},
    };
    // The language is the text before the underscore and the region is the text up to "." or "@".
    // "C", "" and "e" have no underscore, so they give "--" and an empty region. Three-letter
    // codes such as dsb and fil are kept.
    for (const Case& c : cases) {
        EXPECT_STREQ(OS_LanguageFromLocale(c.locale), c.language) << c.locale;
        char* region = OS_RegionFromLocale(c.locale);
        EXPECT_STREQ(region, c.region) << c.locale;
        MM_Free(region);
    }
}

TEST(SystemQueries, TheVersionIsMajorTimes65536PlusMinor) {
    // "6.1.0-13-amd64" gives 6 * 65536 + 1 = 393217. Anything after the minor number is ignored.
    EXPECT_EQ(OS_VersionFromRelease("6.1.0-13-amd64"), 6 * 65536 + 1);
    EXPECT_EQ(OS_VersionFromRelease("5.15"), 5 * 65536 + 15);
    EXPECT_EQ(OS_VersionFromRelease("weird"), -1);
    EXPECT_EQ(OS_VersionFromRelease(nullptr), -1);
    // Only a lower bound, since the real release depends on the host.
    EXPECT_GT(OS_GetVersion(), 65536) << "this machine runs some version";
}

TEST(SystemQueries, TheProcessorsAreCounted) {
    int cores = 0, logical = 0;
    CPU_GetCoreCounts(&cores, &logical);
    EXPECT_GE(logical, 1);
    EXPECT_GE(cores, 1);
}

}  // namespace

namespace {

// Priority 3 maps to the strongest nice value, -20, and -3 to the weakest, 19. Any priority
// outside -3..3 gives 0.
TEST(ProcessPriority, OnlyMinusThreeToThreeLeaveNormal) {
    const std::pair<int, int> cases[] = {{-3, 19}, {-2, 10}, {-1, 5}, {0, 0}, {1, -5}, {2, -10}, {3, -20}, {7, 0}, {-4, 0}};
    for (const auto& [priority, nice] : cases) EXPECT_EQ(Process_NiceForPriority(priority), nice) << priority;
}

TEST(TrimmedText, CutsControlBytesSpacesAndUtf8BytesAtBothEnds) {
    const std::pair<const char*, const char*> cases[] = {
        {"  a b\t\n", "a b"}, {"   ", ""}, {"", ""}, {"caf\xc3\xa9", "caf"}, {"\xc3\xa9t\xc3\xa9", "t"}, {"x", "x"},
    };
    char* slot = nullptr;
    for (const auto& [text, trimmed] : cases) {
        // One slot is reused across every case, and each call replaces its text. Bytes of 0x80 and
        // above are trimmed at both ends like spaces, so "café" becomes "caf".
        Text_SetTrimmed(&slot, text);
        ASSERT_NE(slot, nullptr);
        EXPECT_STREQ(slot, trimmed) << text;
    }
    // A null text leaves the slot null.
    Text_SetTrimmed(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
}

}  // namespace
