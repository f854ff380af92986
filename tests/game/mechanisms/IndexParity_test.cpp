// The test module is the game's catalogue plus test objects: every game resource keeps its index in
// both builds, and the game's own data holds no test object.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

namespace ZK_UNITY_ID {

std::map<std::string, std::string> Indices(const char* header) {
    std::ifstream in(header);
    std::map<std::string, std::string> out;
    const std::regex line(R"(inline constexpr int (\w+) = (-?\d+);)");
    std::string kind, l;
    while (std::getline(in, l)) {
        if (l.rfind("// ", 0) == 0) kind = l.substr(3);
        std::smatch m;
        if (std::regex_search(l, m, line)) out[kind + " " + m[1].str()] = m[2].str();
    }
    return out;
}

TEST(IndexParityTest, GameResourcesKeepTheirIndicesInTheTestBuild) {
    const auto game = Indices(ZK_GAME_RESOURCES);
    const auto test = Indices(ZK_TEST_RESOURCES);
    ASSERT_GT(game.size(), 1000u);
    for (const auto& [name, index] : game) {
        // The object and room counts grow by the test objects and rooms; every index stays.
        if (name == "objects object_count" || name == "rooms room_count") continue;
        const auto found = test.find(name);
        ASSERT_NE(found, test.end()) << name;
        EXPECT_EQ(found->second, index) << name;
    }
    int extra = 0;
    for (const auto& [name, index] : test)
        if (!game.count(name)) {
            ++extra;
            EXPECT_TRUE(name.find("_test_") != std::string::npos || name == "rooms rm_fixture")
                << name << " is only in the test build";
        }
    EXPECT_GT(extra, 0);

    std::ifstream data(ZK_GAME_DATA, std::ios::binary);
    ASSERT_TRUE(data.good());
    const std::string bytes((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("obj_platform_moving"), std::string::npos);
    EXPECT_EQ(bytes.find("obj_test_"), std::string::npos);
    EXPECT_EQ(bytes.find("rm_fixture"), std::string::npos);
}

}  // namespace
