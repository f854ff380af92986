// The high-score table: the add rule, the "hiscore.dat" form, loading damaged files, and the load at
// start and the save at shut-down through the save area.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameFolders.h"
#include "Run/Run_HighScore.h"

namespace ZK_UNITY_ID {

namespace {

// SetUp and TearDown both call HighScore_InitTexts, so each test starts from and leaves that
// state. The first test relies on it being ten places of value 0.
class HighScoreTest : public ::testing::Test {
protected:
    void SetUp() override { HighScore_InitTexts(); }
    void TearDown() override { HighScore_InitTexts(); }
    // Places run from 1 to 10. Place 0 reads as value 0 and place 11 as an empty name.
    static std::vector<int32_t> Values() {
        std::vector<int32_t> v;
        for (int p = 1; p <= 10; ++p) v.push_back(HighScore_GetValue(p));
        return v;
    }
    // Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector.
    std::vector<uint8_t> FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Supplies the save folder whose "hiscore.dat" the last test writes and reads.
    GameFolders folders;
};

// Adding 0 to ten places of 0 changes nothing, because an equal value never displaces one. After
// 1000, 300, 300 and 100, a new 300 goes below both existing 300s, at place 4. The 100 moves to
// place 5 and the last 0 drops out.
TEST_F(HighScoreTest, AddGoesBelowEqualValuesAndAFullTableOfBetterOnesIsUnchanged) {
    HighScore_Add("x", 0);
    EXPECT_FALSE(HighScore_IsChanged()) << "ten places of 0 take no 0";
    for (int32_t v : {1000, 300, 300, 100}) HighScore_Add("p", v);
    HighScore_Add("new", 300);
    EXPECT_EQ(Values(), (std::vector<int32_t>{1000, 300, 300, 300, 100, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(HighScore_GetName(4), "new");
    EXPECT_EQ(HighScore_LastAdded(), 4);
    EXPECT_TRUE(HighScore_IsChanged());
    EXPECT_EQ(HighScore_GetValue(0), 0);
    EXPECT_STREQ(HighScore_GetName(11), "");
}

// The form is "HISC" and a 4-byte total length, then for each place a name length, the name padded
// with 0xF0 to a multiple of four, and the value. "abcde" is 5 bytes plus three of padding, so its
// value starts at offset 12 of the entry.
TEST_F(HighScoreTest, TheFileFormPadsNamesAndKeepsTheValueOfANamelessPlace) {
    HighScore_Clear();
    HighScore_Add("abcde", 7);
    HighScore_Add("", 5);
    const std::vector<uint8_t> b = HighScore_Bytes();
    // Large enough to cover the first two places that the checks below slice out.
    ASSERT_GE(b.size(), 40u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "HISC");
    uint32_t total;
    std::memcpy(&total, b.data() + 4, 4);
    EXPECT_EQ(total, b.size());
    const std::vector<uint8_t> first = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0xF0, 0xF0, 0xF0, 7, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 24), first);
    const std::vector<uint8_t> second = {0, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 24, b.begin() + 32), second) << "the empty name keeps its score";
    // Read back into a cleared table.
    HighScore_Clear();
    ASSERT_TRUE(HighScore_LoadBytes(b.data(), b.size()));
    EXPECT_STREQ(HighScore_GetName(1), "abcde");
    EXPECT_EQ(HighScore_GetValue(2), 5);
    // Reading the bytes back and writing them again gives the identical bytes.
    EXPECT_EQ(HighScore_Bytes(), b);
}

TEST_F(HighScoreTest, DamagedFilesLeaveTheTableAsItWas) {
    HighScore_Clear();
    HighScore_Add("keep", 42);
    const std::vector<uint8_t> good = HighScore_Bytes();
    HighScore_Clear();
    HighScore_Add("old", 9);
    const std::vector<uint8_t> before = HighScore_Bytes();
    // Overwrites a 4-byte field at the given offset, in host byte order, the same way the total is
    // read above.
    auto put = [](std::vector<uint8_t>& v, size_t at, uint32_t n) { std::memcpy(v.data() + at, &n, 4); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"foreign magic", good});
    cases.back().bytes[0] = 'X';
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"stated length beyond the file", good});
    put(cases.back().bytes, 4, static_cast<uint32_t>(good.size() + 1));
    cases.push_back({"name length beyond the file", good});
    // Offset 8 is the first place's name length. At 200 the name runs past the end of the file.
    put(cases.back().bytes, 8, 200);
    // The stated total of 20 matches these 20 bytes, so only the missing places make the file
    // fail.
    cases.push_back({"ten places that do not fit", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
    put(cases.back().bytes, 4, 20);
    cases.push_back({"a zero byte in a name", good});
    // Offset 12 is the first byte of the name "keep".
    cases.back().bytes[12] = 0;
    for (const Case& c : cases) {
        EXPECT_FALSE(HighScore_LoadBytes(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(HighScore_Bytes(), before) << c.what;
    }
    // A name longer than 256 stops the reading there: that place loses its name, later ones stay.
    std::vector<uint8_t> longName = good;
    put(longName, 8, 257);
    // After this call, place 1 holds "old" with 9 and place 2 holds "second". The checks below
    // show that the stopped read blanked place 1's name, kept its old value 9 rather than the
    // file's 42, and left place 2 as it was.
    HighScore_Add("second", 1);
    ASSERT_TRUE(HighScore_LoadBytes(longName.data(), longName.size()));
    EXPECT_STREQ(HighScore_GetName(1), "");
    EXPECT_EQ(HighScore_GetValue(1), 9);
    EXPECT_STREQ(HighScore_GetName(2), "second");
}

TEST_F(HighScoreTest, LoadsAtStartAndSavesAtShutDownOnlyWhenChanged) {
    // The same file that HighScore_LoadAtStart reads back below.
    const std::string file = folders.save() + "hiscore.dat";
    HighScore_Clear();
    HighScore_Add("ann", 12);
    HighScore_SaveAtShutdown();
    // A successful save clears the changed flag.
    EXPECT_FALSE(HighScore_IsChanged());
    const std::vector<uint8_t> written = FileBytes(file);
    EXPECT_EQ(written, HighScore_Bytes());

    HighScore_Clear();
    HighScore_LoadAtStart();
    EXPECT_STREQ(HighScore_GetName(1), "ann");
    // Clearing alone does not mark the table, so nothing is written.
    HighScore_Clear();
    HighScore_SaveAtShutdown();
    EXPECT_EQ(FileBytes(file), written);

    // A failing write (a folder in the way) keeps the old file and the flag.
    HighScore_Add("bob", 99);
    // Replacing the file with a folder of the same name makes the next write fail.
    std::remove(file.c_str());
    ASSERT_EQ(mkdir(file.c_str(), 0777), 0);
    HighScore_SaveAtShutdown();
    EXPECT_TRUE(HighScore_IsChanged());
    rmdir(file.c_str());
    // With the folder gone, the save succeeds and clears the flag. The reload below shows that
    // "bob" was written.
    HighScore_SaveAtShutdown();
    EXPECT_FALSE(HighScore_IsChanged());
    HighScore_Clear();
    HighScore_LoadAtStart();
    EXPECT_STREQ(HighScore_GetName(1), "bob");
}

}  // namespace

}  // namespace ZK_UNITY_ID
