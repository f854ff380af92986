// The game's machine identifier: keyed by the machine's identifier, stable, per game.
#include <gtest/gtest.h>

#include <string>

#include "Platform/MemoryManager.h"
#include "Support/Host/Support_System.h"
#include "TempFolder.h"

namespace {
std::string Id(const std::string& file, const char* game) {
    char* id = OS_MachineIdFrom(file.c_str(), game);
    std::string out = id;
    MM_Free(id);
    return out;
}
}  // namespace

TEST(MachineId, IsAStableHashPerGameThatHidesTheMachineIdentifier) {
    TempFolder tmp;
    TempFolder::Write(tmp / "machine-id", "0123456789abcdef0123456789abcdef\n");
    TempFolder::Write(tmp / "other-id", "fedcba9876543210fedcba9876543210\n");
    const std::string a = Id(tmp / "machine-id", "Game");
    EXPECT_EQ(a.size(), 32u);
    // Python: hmac.new(identifier, label + game name, hashlib.sha1).hexdigest()[:32]
    EXPECT_EQ(a, "77a9bcf57a8748961313ca6d0ffa27d7");
    EXPECT_EQ(Id(tmp / "machine-id", "Game"), a);
    EXPECT_NE(Id(tmp / "machine-id", "Other game"), a);
    EXPECT_NE(Id(tmp / "other-id", "Game"), a);
    EXPECT_NE(a, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(Id(tmp / "missing", "Game"), "NOT SUPPORTED");
    TempFolder::Write(tmp / "empty", "\n");
    EXPECT_EQ(Id(tmp / "empty", "Game"), "NOT SUPPORTED");

    char* id = nullptr;
    OS_GetMachineId(&id);
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(std::string(id) == "NOT SUPPORTED" || std::string(id).size() == 32u);
    MM_Free(id);
}
